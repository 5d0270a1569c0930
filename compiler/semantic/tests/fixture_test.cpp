// Golden fixtures: each fixtures/NAME.vesk is compiled as the file NAME.vesk
// of module qorvex.cli. With NAME.errors beside it the diagnostics must be
// exactly that file; otherwise the lowered definitions must print as
// NAME.ir. VESKC_UPDATE_FIXTURES=1 rewrites the expected files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, so comparisons are byte for byte. A file that cannot
// be opened reads as an empty string, so a missing expected file shows up as a mismatch with any
// non-empty output.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, because an empty one matches at every position
  // and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Each definition by symbol: role, the core record's text form with the
// stand-in references written as the symbols they stand for, the local
// names and the node spans as LINE:COLUMN-LINE:COLUMN.
std::string dump(const assembly::AuthoredProgram& program) {
  std::vector<const assembly::AuthoredDefinition*> definitions;
  for (const auto& definition : program.definitions) definitions.push_back(&definition);
  // Sorting by symbol keeps the dump independent of the order in which the definitions were
  // produced. Pointers are sorted, so the program itself stays unchanged.
  std::sort(definitions.begin(), definitions.end(), [](const auto* a, const auto* b) { return a->symbol < b->symbol; });
  std::string out;
  for (const auto* definition : definitions) {
    std::string text = definition->definition->toString();
    // Each text is checked against all definitions, its own included, so a recursive reference is
    // also written by symbol.
    for (const auto* other : definitions) {
      replaceAll(text, assembly::authoredReference(other->symbol)->toString(), "Authored[" + other->symbol + "]");
    }
    // Shortens the long text form of common builtin types to keep the expected files readable:
    // std.core.Integer with nullability=NULLABLE becomes "Integer?", and with NON_NULL just
    // "Integer". Types outside this list keep their full form.
    for (const char* name : {"Integer", "Long", "Double", "Float", "Boolean", "String", "CodePoint"}) {
      for (const char* nullability : {"NON_NULL", "NULLABLE"}) {
        replaceAll(text,
                   std::string("Declared[constructor=Builtin[id=BuiltinTypeId[value=std.core.") + name +
                       "]], arguments=[], category=VALUE, nullability=" + nullability + "]",
                   std::string(name) + (std::string(nullability) == "NULLABLE" ? "?" : ""));
      }
    }
    out += "== " + definition->symbol + "\n";
    out += std::string(core::ir::enumName(definition->role)) + " " + definition->origin.definitionName() + "\n";
    out += text + "\n";
    out += "locals:";
    for (const auto& [index, name] : definition->origin.localNames()) out += " " + std::to_string(index) + "=" + name;
    out += "\nspans:";
    for (const auto& [index, span] : definition->origin.nodeSpans()) {
      auto start = span.source()->positionOf(span.startOffset());
      auto end = span.source()->positionOf(span.endOffset());
      out += " " + std::to_string(index) + "@" + std::to_string(start.line) + ":" + std::to_string(start.column) + "-" +
             std::to_string(end.line) + ":" + std::to_string(end.column);
    }
    out += "\nreferences:";
    for (const auto& [index, symbol] : definition->references) out += " " + std::to_string(index) + "=" + symbol;
    out += "\n";
  }
  return out;
}

std::vector<fs::path> fixtures() {
  std::vector<fs::path> result;
  for (const auto& entry : fs::directory_iterator(VESKC_SEMANTIC_FIXTURE_DIR)) {
    if (entry.path().extension() == ".vesk") result.push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting makes the fixtures run in the same
  // order everywhere.
  std::sort(result.begin(), result.end());
  return result;
}

TEST(Fixtures, EachFixtureLowersOrReportsAsRecorded) {
  // Only the presence of the variable counts, so setting it to 0 also turns on rewriting.
  bool update = std::getenv("VESKC_UPDATE_FIXTURES") != nullptr;
  auto all = fixtures();
  // Without this check an empty fixture directory would let the test pass without comparing
  // anything.
  ASSERT_FALSE(all.empty());
  for (const fs::path& source : all) {
    SCOPED_TRACE(source.filename().string());
    Compilation compilation = compile({SourceFile{source.filename().string(), readFile(source)}});
    fs::path errors = fs::path(source).replace_extension(".errors");
    fs::path lowered = fs::path(source).replace_extension(".ir");
    // The presence of NAME.errors alone decides the kind, in update mode too. To record a new
    // negative fixture, create that file first, even an empty one.
    bool negative = fs::exists(errors);
    // When a fixture without an .errors file fails to compile, its diagnostics take the place of
    // the dump, so the mismatch below shows why it failed.
    std::string actual = negative || !compilation.program ? compilation.diagnostics : dump(*compilation.program);
    fs::path expectedFile = negative ? errors : lowered;
    if (update) {
      std::ofstream(expectedFile, std::ios::binary) << actual;
      // Skips the checks below, so an updating run records results without verifying them.
      continue;
    }
    EXPECT_EQ(actual, readFile(expectedFile));
    if (negative) {
      EXPECT_FALSE(compilation.program.has_value());
    } else if (compilation.program) {
      // Every lowered fixture also assembles.
      EXPECT_TRUE(assembleOrFail(compilation));
    }
  }
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
