#pragma once
// Small builders shared by the state tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::values::state_testing {

inline const core::ir::CoreTypePtr& anyType() { return core::ir::WellKnownTypes::anyType(); }

inline std::vector<Value> ints(std::initializer_list<int> values) {
  std::vector<Value> out;
  for (int v : values) out.push_back(Value::integer(v));
  return out;
}

template <class V>
Ref<V> collection(std::initializer_list<int> values) {
  auto ints_ = ints(values);
  return makeRef<V>(anyType(), typename V::Contents(ints_.begin(), ints_.end()));
}

// The integers of a sequence of values, as text: "1,2,3".
template <class Sequence>
std::string text(const Sequence& values) {
  std::string out;
  for (const Value& v : values) {
    if (!out.empty()) out += ",";
    out += v.isInteger() ? std::to_string(v.asInteger()) : (v.isAbsent() ? "-" : "?");
  }
  return out;
}

// "Kind: message" of the failure `body` raises, or "none".
template <class F>
std::string failureText(F&& body) {
  try {
    body();
  } catch (const core::Failure& failure) {
    std::string out(failure.hostTypeName());
    if (failure.message()) out += ": " + *failure.message();
    return out;
  }
  return "none";
}

// Every test leaves the thread without an open transaction, and every heap
// object it made (cursors, staged copies and observers included) is freed.
class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuestHeap::collectCycles();
    baseline_ = GuestHeap::liveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(RuntimeStateTransaction::current(), nullptr);
    EXPECT_EQ(currentStateTransaction(), nullptr);
    GuestHeap::collectCycles();
    EXPECT_EQ(GuestHeap::liveObjects(), baseline_) << "heap objects left behind";
  }

 private:
  std::int64_t baseline_ = 0;
};

}  // namespace vesk::values::state_testing
