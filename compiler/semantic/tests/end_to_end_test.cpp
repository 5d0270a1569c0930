// Guest programs compiled from source, assembled and run by the interpreter.

#include <gtest/gtest.h>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// The loop adds 0 to 9, giving 45, and the named arguments are written in reverse order, so text
// becomes "Hello Ada? 45". Only when both conditions hold does main return early; otherwise it
// reaches 1 / 0, and the wrong value shows up as a runtime failure.
TEST(EndToEnd, MainThatReturnsNormallyEndsTheRun) {
  auto artifact =
      assembleOrFail(compile("package qorvex.cli\n"
                             "fun greet(name: String, punct: String = \"!\"): String = \"Hello \" + name + punct\n"
                             "fun main() {\n"
                             "    var total = 0\n"
                             "    var i = 0\n"
                             "    while (i < 10) { total += i; i = i + 1 }\n"
                             "    val text = \"${greet(punct: \"?\", name: \"Ada\")} $total\"\n"
                             "    if (text == \"Hello Ada? 45\" && -total == 0 - 45) return\n"
                             "    val broken = 1 / 0\n"
                             "}\n"));
  ASSERT_TRUE(artifact);
  auto failure = run(artifact);
  EXPECT_FALSE(failure.has_value()) << failure->toString();
}

TEST(EndToEnd, IntegerDivisionByZeroOnLineThreeReportsItsPlace) {
  auto artifact =
      assembleOrFail(compile("package qorvex.cli\n"
                             "fun main(): Integer {\n"
                             "    return 10 / zero()\n"
                             "}\n"
                             "fun zero(): Integer = 0\n"));
  ASSERT_TRUE(artifact);
  auto failure = run(artifact);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(core::execution::code(failure->code()), "VESK-RUNTIME-0004");
  EXPECT_EQ(failure->message(), std::optional<std::string>("division by zero"));
  EXPECT_EQ(failure->uri().text(), uriOf("app/main.vesk"));
  EXPECT_EQ(failure->line(), 3);
  EXPECT_EQ(failure->column(), 12);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
