// The built-in functions `require` and `classOf`, and the provider table
// that calls of std.application.providers<T>() ask for. The standard
// library's `__` calls are shown by the guest programs of
// compiler/tools/tests/end_to_end.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/execution/error_codes.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// The text of every lowered definition whose symbol contains `name`.
std::string loweredTextOf(const assembly::AuthoredProgram& program, const std::string& name) {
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
  const std::string check = loweredTextOf(*compilation.program, "check");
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
  EXPECT_EQ(loweredTextOf(*own.program, "main").find("REQUIRE_ARGUMENT"), std::string::npos);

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

// A service fixture: std.application.providers<T>() asked for Output (twice)
// and for Defaults, which nothing implements; Quiet is no Output.
const SourceFile kApplication{"std/application/application.vesk",
                              "package std.application\n"
                              "public fun providers<T>(): List<T> = List<T>()\n"};
const char* kServices =
    "package app.logs\n"
    "import std.application.providers\n"
    "interface Output\n"
    "interface Styled : Output\n"
    "interface Defaults\n"
    "interface Quiet\n"
    "class Console : Output\n"
    "class Fancy : Styled\n"
    "class Base : Output\n"
    "class Derived : Base()\n"
    "class File(val path: String = \"x\") : Output\n"
    "class Named(val name: String) : Output {\n"
    "  constructor() : this(\"n\")\n"
    "}\n"
    "private class Hidden : Output\n"
    "class Boxed<T> : Output\n"
    "class Silent : Quiet\n"
    "fun outputs(): Integer = providers<Output>().size() + providers<Output>().size()\n"
    "fun defaults(): Integer = providers<Defaults>().size()\n"
    "fun generic<T>(): Integer = providers<T>().size()\n";

TEST(ProviderTable, ListsTheConstructibleClassesOfEachRequestedServiceByName) {
  Compilation compilation = compile({kApplication, {"app/logs.vesk", kServices}});
  auto artifact = assembleOrFail(compilation);
  ASSERT_TRUE(artifact);
  std::vector<std::string> table;
  for (const auto& entry : artifact->providers()) {
    std::string line;
    for (const auto& implementation : entry.implementations()) {
      line += (line.empty() ? "" : " ") + implementation.qualifiedName();
      EXPECT_TRUE(artifact->program().definition(implementation.type())) << implementation.qualifiedName();
    }
    table.push_back(line.empty() ? "(none)" : line);
  }
  // A constructor with parameters, even defaulted ones, is not one without;
  // a written constructor without parameters is. Private and generic classes
  // and classes of other services are left out.
  std::sort(table.begin(), table.end());
  EXPECT_EQ(table, (std::vector<std::string>{"(none)",
                                             "app.logs.Base app.logs.Console app.logs.Derived "
                                             "app.logs.Fancy app.logs.Named"}));

  // The table is part of the artifact's bytes.
  const auto bytes = artifact->encode();
  const auto loaded = core::encoding::ProgramArtifact::load(bytes);
  EXPECT_EQ(loaded->providers(), artifact->providers());
  EXPECT_EQ(loaded->encode(), bytes);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
