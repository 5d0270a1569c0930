#pragma once
// Carrying retained values (what running code still holds when the
// program's definitions change: a loop's live iterator and current element,
// and everything they reach) to their current types inside one state
// transaction. include() queues them after checking that none blocks the
// update; at commit, transform() moves objects to their current layouts,
// migrates enum values, and rebuilds collections and pairs element by
// element with the element types of their new container types. Every value
// is transformed once per transaction, through the transaction's identity
// map, so shared parts and cycles resolve to one result.

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/state/state_transaction.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::migration {

class ProgramStateMigration;

class RetainedValues {
 public:
  // The type constructors whose layout or contract changes.
  using Evolving = std::vector<core::ir::CoreTypeConstructorPtr>;
  using Seen = std::unordered_set<const values::HeapValue*>;

  RetainedValues(values::RuntimeStateTransaction& transaction, ProgramStateMigration& layouts) noexcept
      : transaction_(transaction), layouts_(layouts) {}

  // Pending "State update awaits an active iterator with an evolving element
  // contract" when a live native iterator reached from the roots yields an
  // evolving type; otherwise the roots are queued for the commit.
  void include(const std::vector<values::Value>& roots);
  // Adds what `value` and everything it reaches tell of evolving types, and
  // the native iterators among them; each heap value once.
  void scanTypeEvolution(const values::Value& value, Seen& seen, Evolving& evolving,
                         std::vector<values::NativeIteratorValue*>& iterators);
  static bool typeUses(const core::ir::CoreTypePtr& type, const Evolving& evolving);
  // The values `value` holds, in order (none for scalars and other leaves).
  std::vector<values::Value> children(const values::Value& value);
  // `value` carried to `target` (checked against it).
  values::Value transform(const values::Value& value, const core::ir::CoreTypePtr& target);
  // Pending "State update cannot bind retained value to target type: <type>"
  // unless `target` holds `value`.
  void validateType(const core::ir::CoreTypePtr& target, const values::Value& value) const;
  // The type a rebuilt container takes: the target when it names the
  // container's own kind, else its own type, non-null either way.
  static core::ir::CoreTypePtr containerType(const core::ir::CoreTypePtr& own, const core::ir::CoreTypePtr& target);
  // Argument `index` of a declared type; the dynamic type otherwise.
  static core::ir::CoreTypePtr containerArgument(const core::ir::CoreTypePtr& type, std::size_t index);
  static core::ir::CoreTypePtr instanceType(const core::ir::CoreTypePtr& type);

 private:
  values::Value transformObject(values::ObjectValue& object, const core::ir::CoreTypePtr& target);
  values::Value transformEnum(const values::Value& value);
  // A stack, queue or deque rebuilt with its elements carried over.
  template <class D>
  values::Value rebuildDeque(const values::Value& value, const core::ir::CoreTypePtr& target);
  // Records `from` -> `to` and `to` -> `to`.
  void record(const values::Value& from, const values::Value& to);

  values::RuntimeStateTransaction& transaction_;
  ProgramStateMigration& layouts_;
};

}  // namespace vesk::interpreter::migration
