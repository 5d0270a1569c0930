#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/execution/error_codes.hpp"

namespace vesk::core::execution {
namespace {

TEST(RuntimeErrorCode, CodesFollowTheOrdinalOrder) {
  int ordinal = 0;
  for (auto value : kRuntimeErrorCodes) {
    EXPECT_EQ(static_cast<int>(value), ordinal);
    EXPECT_EQ(code(value), "VESK-RUNTIME-000" + std::to_string(ordinal + 1));
    ++ordinal;
  }
  EXPECT_EQ(ordinal, 9);
  EXPECT_EQ(enumName(RuntimeErrorCode::JAVA_MIGRATION_REQUIRED), "JAVA_MIGRATION_REQUIRED");
}

TEST(VeskExecutionException, KeepsItsOwnCopyOfTheFrames) {
  std::vector<GuestStackFrame> frames{GuestStackFrame("main", source::Uri("stdlib:/std/a.vesk"), 3, 7)};
  auto cause = std::make_shared<IllegalStateFailure>("inner");
  VeskExecutionException failure(RuntimeErrorCode::DIVISION_BY_ZERO, std::string("division by zero"),
                                 source::Uri("bootstrap:/main.vesk"), 4, 2, frames, cause);
  frames.push_back(GuestStackFrame("<guest>", source::Uri("x:/y"), 1, 1));
  ASSERT_EQ(failure.frames().size(), 1u);
  EXPECT_EQ(failure.frames()[0].name(), "main");
  EXPECT_EQ(failure.code(), RuntimeErrorCode::DIVISION_BY_ZERO);
  EXPECT_EQ(failure.messageText(), "division by zero");
  EXPECT_EQ(failure.cause(), cause);
  EXPECT_EQ(failure.line(), 4);
  EXPECT_EQ(failure.column(), 2);
  // A clone keeps the dynamic kind and every component.
  FailurePtr copy = failure.clone();
  auto* again = dynamic_cast<const VeskExecutionException*>(copy.get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->uri(), source::Uri("bootstrap:/main.vesk"));
}

TEST(GuestStackFrame, ComparesAndHashesByAllComponents) {
  GuestStackFrame a("f", source::Uri("stdlib:/std/x.vesk"), 1, 2);
  GuestStackFrame b("f", source::Uri("stdlib:/std/x.vesk"), 1, 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_FALSE(a == GuestStackFrame("f", source::Uri("stdlib:/std/x.vesk"), 1, 3));
  EXPECT_EQ(a.toString(), "GuestStackFrame[name=f, uri=stdlib:/std/x.vesk, line=1, column=2]");
}

}  // namespace
}  // namespace vesk::core::execution
