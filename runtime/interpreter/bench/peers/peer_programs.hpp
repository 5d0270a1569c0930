#pragma once
// The guest programs that the interpreter runs against the same algorithms
// in the peer interpreters (peers.lua, peers.py). Each program's entry is
// bench.main(), which returns a result that the benchmark checks, so that a
// program that does less than its peer cannot pass unnoticed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/interpreter/program/program_execution.hpp"

namespace vesk::interpreter::bench {

inline constexpr const char* kEntryPackage = "bench";
inline constexpr const char* kEntryFunction = "main";

struct PeerProgram {
  // The name the peer scripts know the algorithm by.
  std::string name;
  std::shared_ptr<const PreparedProgram> program;
  // What main returns when the run did all of its work.
  std::function<bool(const Value&)> check;
};

// fib(30), recursive, over Integer.
PeerProgram fibonacci(std::int32_t n);
// A while loop summing 0 .. count-1 over Long.
PeerProgram longSum(std::int64_t count);
// `count` calls of a virtual method through the receiver's dispatch table.
PeerProgram dispatchedCalls(std::int32_t count);
// `count` times o.x = o.x + 1 on a class object.
PeerProgram fieldUpdates(std::int32_t count);
// Hands a class object through `depth` nested calls, `count` times.
PeerProgram objectPassing(std::int32_t depth, std::int32_t count);
// The same with a list of `size` elements.
PeerProgram listPassing(std::int32_t size, std::int32_t depth, std::int32_t count);
// `count` appends to a list; answers its size (the baseline of the next two).
PeerProgram listBuild(std::int32_t count);
// A List nested `depth` deep, built one level at a time (next = [];
// next.add(v); v = next), then walked down by index reads; answers the depth.
// It has no peer: its time must grow in proportion to the depth.
PeerProgram nestedLists(std::int32_t depth);
// `count` appends to a list, then a for-each summing the elements.
PeerProgram listAppendSum(std::int32_t count);
// `count` puts of "k" + i -> i into a map, then `count` gets summed.
PeerProgram stringMap(std::int32_t count);
// `count` appends of i.toString() to a string builder; answers the text.
PeerProgram builderAppends(std::int32_t count);

// The run of a prepared program, with the setup the benchmarks share.
Value run(const PeerProgram& program);

}  // namespace vesk::interpreter::bench
