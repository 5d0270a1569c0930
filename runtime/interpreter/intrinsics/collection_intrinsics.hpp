#pragma once
// The operations of the built-in collections: construction, size and
// emptiness, element access and mutation of arrays, lists, maps, sets,
// stacks, queues and deques, index reads and writes, pairs, ranges, and the
// native iterators behind every built-in `iterator()` and `for` loop.
//
// Every operation reads and writes the collections through their storages,
// so inside an open state transaction it sees and changes the transaction's
// private copy. Values enter a collection as copies and leave it as copies
// through the members that hand them out (get, last, removeAt, removeLast,
// pop, peek, first, second, next); index reads answer the stored element
// itself. Operations that change their receiver in place run inside the
// value-observation mutation protocol themselves: register them as they
// are, without another mutation wrapper, or observers would be told twice.
//
// Guest-visible failures (an index outside the collection, a missing map
// key, an empty collection, an exhausted iterator, a bad range or size) are
// VeskGuestExceptions located at the call site; a receiver or argument of the
// wrong representation is an internal error.

#include <cstddef>
#include <cstdint>

#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

// The index check shared by every indexed access.
class CollectionBounds {
 public:
  CollectionBounds() = delete;
  // The position `index` names in a collection of `size` elements. An index
  // that is not an Integer is an internal error; one below 0 or not below
  // `size` raises "index <i> is outside collection size <n>" (code
  // "VESK-RUNTIME-0001") at `node`.
  static std::size_t index(const Value& index, std::size_t size, const RuntimeLocation* node);
};

// Registers the operation of every collection intrinsic in `table`.
void registerCollectionIntrinsics(IntrinsicTable& table);

}  // namespace vesk::interpreter
