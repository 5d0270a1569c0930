// The built-in functions `require` and `classOf`. The standard library's
// `__` calls are shown by the guest programs of
// compiler/tools/tests/end_to_end.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"
#include "runtime/core/execution/error_codes.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// The text of every lowered definition whose symbol contains `name`.
std::string loweredText(const assembly::AuthoredProgram& program, const std::string& name) {
  std::string out;
  for (const auto& definition : program.definitions) {
    if (definition.symbol.find(name) != std::string::npos) out += definition.definition->toString() + "\n";
  }
  return out;
}

TEST(BuiltinFunctions, RequireAndClassOfLowerToTheirOperationsInEveryModule) {
  Compilation compilation = compile(
      "package qorvex.cli\n"
      "class Box\n"
      "fun check(): Class<Box> {\n"
      "  require(message: \"m\", condition: 1 < 2)\n"
      "  return classOf(Box())\n"
      "}\n"
      "fun main() { require(true, \"fine\") }\n");
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  const std::string check = loweredText(*compilation.program, "check");
  // Named arguments keep the order written, each with its parameter index.
  EXPECT_NE(check.find("intrinsic=REQUIRE_ARGUMENT"), std::string::npos) << check;
  EXPECT_LT(check.find("parameterIndex=1"), check.find("parameterIndex=0")) << check;
  const auto classOf = check.find("intrinsic=VALUE_CLASS");
  ASSERT_NE(classOf, std::string::npos) << check;
  EXPECT_NE(check.find("runtimeType=Optional[CoreRuntimeType[template=Declared[constructor=Builtin[id=BuiltinTypeId["
                       "value=std.core.Class]]",
                       classOf),
            std::string::npos)
      << check;
  EXPECT_FALSE(run(assembleOrFail(compilation)).has_value());
}

TEST(BuiltinFunctions, ADeclaredFunctionOfTheNameWinsAndWrongArgumentsAreRefused) {
  Compilation own = compile(
      "package qorvex.cli\n"
      "fun require(text: String): String = text\n"
      "fun main() { val s: String = require(\"x\") }\n");
  ASSERT_TRUE(own.program) << own.diagnostics;
  EXPECT_EQ(loweredText(*own.program, "main").find("REQUIRE_ARGUMENT"), std::string::npos);

  Compilation wrong = compile("package qorvex.cli\nfun main() {\n  require(\"no\", \"m\")\n  val c = classOf()\n}\n");
  EXPECT_EQ(wrong.diagnostics, uriOf("app/main.vesk") + ":3:3: error: no function require accepts these arguments\n" +
                                   uriOf("app/main.vesk") +
                                   ":4:11: error: no function classOf accepts these arguments\n");
}

TEST(BuiltinFunctions, AFailedRequireStopsTheRunWithItsMessage) {
  Compilation compilation = compile(
      "package qorvex.cli\n"
      "fun main() {\n"
      "  try { require(false, \"limit must be positive\") } catch (e: Exception) {}\n"
      "}\n"
      "class Exception(val message: String)\n");
  auto failure = run(assembleOrFail(compilation));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code(), core::execution::RuntimeErrorCode::INVALID_ARGUMENT);
  EXPECT_EQ(failure->message(), std::optional<std::string>("limit must be positive"));
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
