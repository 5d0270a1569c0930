#pragma once
// Shared pieces of the collection operation tests: the registered
// operations, typed collections of integers, and readable failures.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/intrinsics/collection_intrinsics.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/state_transaction.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter::collection_testing {

using core::abi::IntrinsicId;
using values::Ref;

// The call site every test calls from: node 7 of some definition.
inline const PlacedNode& site() {
  static const PlacedNode node = [] {
    core::ids::ContentHash::Bytes bytes{};
    bytes.fill(0x5A);
    core::ids::DefinitionId definition(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), 0);
    return PlacedNode(NodePlace(DefinitionOccurrenceId(definition, 0), 7));
  }();
  return node;
}

inline const IntrinsicTable& operations() {
  static const IntrinsicTable table = [] {
    IntrinsicTable made;
    registerCollectionIntrinsics(made);
    return made;
  }();
  return table;
}

// Runs the operation of `id` as a call site does.
inline Value call(IntrinsicId id, const Value& receiver, std::vector<Value> arguments = {},
                  const CoreTypePtr& type = nullptr) {
  IntrinsicCallPtr operation = operations().find(id);
  if (!operation) throw core::IllegalStateFailure("no operation for " + std::string(core::abi::enumName(id)));
  return operation->execute(receiver, arguments, type, &site(), nullptr);
}

inline const CoreTypePtr& integerType() { return core::ir::WellKnownTypes::integerType(); }
inline CoreTypePtr builtin(const char* name, std::vector<CoreTypePtr> arguments) {
  return values::builtinDeclared(std::string("std.core.") + name, std::move(arguments),
                                 core::ir::CoreValueCategory::VALUE);
}

inline Value integer(std::int32_t value) { return Value::integer(value); }
inline Value text(const char* value) { return Value::string(value); }

// A collection of kind V over integers, typed V<Integer> (Map<Integer, Integer>
// for maps, whose entries are the pairs (v, 10 * v)).
template <class V>
Ref<V> ints(const char* typeName, std::initializer_list<int> elements) {
  auto made = values::makeRef<V>(builtin(typeName, {integerType()}));
  for (int element : elements) made->write().push_back(Value::integer(element));
  return made;
}
inline Ref<values::ListValue> list(std::initializer_list<int> elements) {
  return ints<values::ListValue>("List", elements);
}
inline Ref<values::MapValue> map(std::initializer_list<int> keys) {
  auto made = values::makeRef<values::MapValue>(builtin("Map", {integerType(), integerType()}));
  for (int key : keys) made->write().put(Value::integer(key), Value::integer(10 * key));
  return made;
}

// The text form of a value ("[1, 2]", "{1=10}").
inline std::string form(const Value& value) { return values::textForm(value); }

// "VESK-RUNTIME-0001 @7: message" for a guest failure, "Kind: message" for
// any other, "none" when `body` succeeds.
template <class F>
std::string failureOf(F&& body) {
  try {
    body();
  } catch (const values::VeskGuestException& failure) {
    std::string out(core::execution::code(failure.code()));
    if (failure.location()) out += " @" + std::to_string(failure.location()->nodeIndex());
    return out + ": " + failure.message().value_or("");
  } catch (const core::Failure& failure) {
    std::string out(failure.hostTypeName());
    if (failure.message()) out += ": " + *failure.message();
    return out;
  }
  return "none";
}

// Every test leaves no transaction open and no heap object behind.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values::GuestHeap::collectCycles();
    baseline_ = values::GuestHeap::liveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(values::currentStateTransaction(), nullptr);
    values::GuestHeap::collectCycles();
    EXPECT_EQ(values::GuestHeap::liveObjects(), baseline_) << "heap objects left behind";
  }

 private:
  std::int64_t baseline_ = 0;
};

}  // namespace vesk::interpreter::collection_testing
