#pragma once
// What the migration tests share: definition ids made from one byte, the
// message of a failure, and a fixture that checks that a test leaves no
// guest object and no open transaction behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter::migration::test_support {

// A definition id whose content hash is `seed` in every byte.
inline core::ids::DefinitionId definition(std::uint8_t seed) {
  core::ids::ContentHash::Bytes bytes{};
  bytes.fill(seed);
  return core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), 0);
}

// The message of the failure `body` raises, or "none".
inline std::string failureText(const std::function<void()>& body) {
  try {
    body();
  } catch (const core::Failure& failure) {
    return failure.message().value_or("");
  }
  return "none";
}

class HeapBalancedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values::GuestHeap::collectCycles();
    baseline_ = values::GuestHeap::liveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(values::RuntimeStateTransaction::current(), nullptr);
    values::GuestHeap::collectCycles();
    EXPECT_EQ(values::GuestHeap::liveObjects(), baseline_) << "heap objects left behind";
  }

 private:
  std::int64_t baseline_ = 0;
};

}  // namespace vesk::interpreter::migration::test_support
