// The collection operations as the interpreter's nodes call them (one
// virtual execute per operation, arguments on the caller's stack), on the
// collection workloads of the interpreter benchmarks: 10^6 list appends plus
// a sum, 2x10^5 string-key map put+get, and a for-each over 10^6 elements.
// These time the operation layer alone; collection_compare runs the same
// algorithms in Lua and CPython for scale.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/interpreter/intrinsics/collection_intrinsics.hpp"
#include "runtime/values/model/semantics.hpp"

namespace {

using vesk::core::abi::IntrinsicId;
using vesk::interpreter::IntrinsicCall;
using vesk::interpreter::IntrinsicTable;
using vesk::values::Value;

// Looks each operation up once, so that the timed loops pay for the call and not for the table
// search. The raw pointers borrow operations held by the table, so they must not be used after it
// is gone.
struct Operations {
  Operations() {
    vesk::interpreter::registerCollectionIntrinsics(table);
    listConstruct = table.find(IntrinsicId::LIST_CONSTRUCT).get();
    listAdd = table.find(IntrinsicId::LIST_ADD).get();
    listIterator = table.find(IntrinsicId::LIST_ITERATOR).get();
    hasNext = table.find(IntrinsicId::ITERATOR_HAS_NEXT).get();
    next = table.find(IntrinsicId::ITERATOR_NEXT).get();
    mapConstruct = table.find(IntrinsicId::MAP_CONSTRUCT).get();
    mapPut = table.find(IntrinsicId::MAP_PUT).get();
    mapGet = table.find(IntrinsicId::MAP_GET).get();
  }
  IntrinsicTable table;
  const IntrinsicCall* listConstruct;
  const IntrinsicCall* listAdd;
  const IntrinsicCall* listIterator;
  const IntrinsicCall* hasNext;
  const IntrinsicCall* next;
  const IntrinsicCall* mapConstruct;
  const IntrinsicCall* mapPut;
  const IntrinsicCall* mapGet;
};

// Built on the first call and kept until the process ends. The benchmarks call this before their
// timed loops, which keeps the registration out of the measurement.
const Operations& operations() {
  static const Operations made;
  return made;
}

// Names a built-in type by its full name: "List" becomes "std.core.List".
vesk::core::ir::CoreTypePtr builtin(const char* name, std::vector<vesk::core::ir::CoreTypePtr> arguments) {
  return vesk::values::builtinDeclared(std::string("std.core.") + name, std::move(arguments),
                                       vesk::core::ir::CoreValueCategory::VALUE);
}

Value newList() {
  // The type is made on the first call only; later lists share it.
  static const auto type = builtin("List", {vesk::core::ir::WellKnownTypes::integerType()});
  return operations().listConstruct->execute({}, {}, type, nullptr, nullptr);
}

// Walks the list as a guest loop would, with two virtual calls per element. The total is 64 bits
// wide because the numbers 0 to 999999 add up to 499999500000, which does not fit in 32.
std::int64_t sum(const Value& list) {
  const Operations& ops = operations();
  Value iterator = ops.listIterator->execute(list, {}, nullptr, nullptr, nullptr);
  std::int64_t total = 0;
  while (ops.hasNext->execute(iterator, {}, nullptr, nullptr, nullptr).asBoolean()) {
    total += ops.next->execute(iterator, {}, nullptr, nullptr, nullptr).asInteger();
  }
  return total;
}

void ListAppendAndSum(benchmark::State& state) {
  const Operations& ops = operations();
  for (auto _ : state) {
    // A new list per iteration, so that the growth of its storage is timed along with the appends.
    Value list = newList();
    Value argument[1];
    for (std::int32_t i = 0; i < 1000000; ++i) {
      argument[0] = Value::integer(i);
      ops.listAdd->execute(list, argument, nullptr, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(sum(list));
  }
}
BENCHMARK(ListAppendAndSum)->Unit(benchmark::kMillisecond);

void ForEach(benchmark::State& state) {
  const Operations& ops = operations();
  // The list is filled before the timed loop, so only the walk is measured. Each walk makes its
  // own iterator, since a used one is exhausted.
  Value list = newList();
  Value argument[1];
  for (std::int32_t i = 0; i < 1000000; ++i) {
    argument[0] = Value::integer(i);
    ops.listAdd->execute(list, argument, nullptr, nullptr, nullptr);
  }
  for (auto _ : state) benchmark::DoNotOptimize(sum(list));
}
BENCHMARK(ForEach)->Unit(benchmark::kMillisecond);

void MapPutGet(benchmark::State& state) {
  const Operations& ops = operations();
  // The type is built outside the timed loop; only the map itself is made anew in each iteration.
  const auto type = builtin("Map", {builtin("String", {}), vesk::core::ir::WellKnownTypes::integerType()});
  for (auto _ : state) {
    Value map = ops.mapConstruct->execute({}, {}, type, nullptr, nullptr);
    Value arguments[2];
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < 200000; ++i) {
      // The key is made per step, as guest code would make it.
      arguments[0] = Value::string("key" + std::to_string(i));
      arguments[1] = Value::integer(i);
      ops.mapPut->execute(map, arguments, nullptr, nullptr, nullptr);
      // The span is cut to one element, so the lookup receives the key alone and not the value
      // stored beside it.
      total += ops.mapGet->execute(map, std::span<const Value>(arguments, 1), nullptr, nullptr, nullptr).asInteger();
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(MapPutGet)->Unit(benchmark::kMillisecond);

}  // namespace
