// Malformed sources (the front end's fixtures, faulty ones included) never
// crash the checker and never reach a core record it cannot build.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

TEST(Robustness, FrontEndFixturesCompileWithoutInternalErrors) {
  std::filesystem::path folder(VESKC_FRONTEND_FIXTURE_DIR);
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".vesk") continue;
    ++seen;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Compilation compilation = compile(text.str());
    EXPECT_EQ(compilation.diagnostics.find("internal compiler error"), std::string::npos) << entry.path() << "\n"
                                                                                          << compilation.diagnostics;
  }
  EXPECT_GT(seen, 0);
}

// A part in error (reported where it is) takes part in nothing further:
// no core record is built around it, which would refuse it.
TEST(Robustness, APartInErrorBuildsNoCoreRecord) {
  const std::string cases[] = {
      // A method whose name could not be read.
      "interface Sized { fun @size(): Integer }",
      // Arguments without a value: of a builtin construction, and of a
      // null-safe call of a private method, whose receiver is tested first.
      "fun f(x: Integer) {\n  val r = Range(x, { y -> y })\n}",
      "class A {\n  private fun g(n: Integer): Integer = n\n  fun h(o: A?): Integer? = o?.g(missing)\n}",
  };
  for (const auto& declaration : cases) {
    Compilation compilation = compile("package qorvex.cli\n" + declaration + "\n");
    EXPECT_NE(compilation.diagnostics, "") << declaration;
    EXPECT_EQ(compilation.diagnostics.find("internal compiler error"), std::string::npos) << declaration << "\n"
                                                                                          << compilation.diagnostics;
  }
}

// Syntax past the parser's bounds is reported once, by the parser; the
// checker says nothing about the part that was read.
TEST(Robustness, SyntaxPastItsBoundsGetsOneReport) {
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string high = "expression is nested too deeply (more than 1000 levels)";
  const std::string deep = "nesting is too deep (more than 256 levels)";
  const struct {
    std::string declaration;
    std::string message;
  } cases[] = {
      {"fun main() {\n  val s = \" x \"" + repeat(".trim()", 3000) + "\n}", high},
      {"fun main() {\n  val n = 1" + repeat(" + 1", 3000) + "\n}", high},
      // The innermost lambda is cut off: what the ones around it give stays
      // unknown rather than Void.
      {"fun f(x: Integer): Integer = " + repeat("{ -> ", 130) + "x" + repeat(" }()", 130), deep},
  };
  for (const auto& c : cases) {
    Compilation compilation = compile("package qorvex.cli\n" + c.declaration + "\n");
    EXPECT_EQ(std::count(compilation.diagnostics.begin(), compilation.diagnostics.end(), '\n'), 1)
        << c.declaration.substr(0, 40) << "\n"
        << compilation.diagnostics;
    EXPECT_NE(compilation.diagnostics.find(c.message), std::string::npos) << compilation.diagnostics;
  }
}

// Long flat constructs are lowered without recursing over their length and
// without a core tree as deep as they are long.
TEST(Robustness, LongFlatConstructsNeitherCrashNorNestDeeply) {
  std::string parts;
  for (int i = 0; i < 100000; ++i) parts += i % 2 ? "${i}" : "-";
  Compilation longTemplate = compile("package qorvex.cli\nfun main() {\n  val i = 1\n  val s = \"" + parts + "\"\n}\n");
  EXPECT_EQ(longTemplate.diagnostics, "");
  EXPECT_NE(assembleOrFail(longTemplate), nullptr);

  std::string entries;
  for (int i = 0; i < 20000; ++i) entries += "    " + std::to_string(i) + " -> " + std::to_string(i) + "\n";
  Compilation longWhen = compile("package qorvex.cli\nfun f(x: Integer): Integer {\n  return when (x) {\n" + entries +
                                 "    else -> 0\n  }\n}\n");
  EXPECT_EQ(longWhen.diagnostics, uriOf("app/main.vesk") +
                                      ":3:10: error: expression is nested too deeply once lowered (more than 1024 "
                                      "levels)\n");
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
