// Packages, imports and scopes across files, and the round trip of a
// compiled program through its encoding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"
#include "runtime/core/ir/definition_numbering.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// Checks name lookup by compiling a few files together and comparing the whole diagnostics text,
// so a case that should compile must leave that text empty. Two tables share this scheme, one for
// imports and one for qualified type names; each puts a row's source beside fixed helper files and
// prefixes the expected message with the main file's URI. Separate tests cover module order and
// package privacy. The last two go on to the assembled artifact, comparing it with its decoded
// form and checking which identity of a function survives a change of its body.
const SourceFile kUtil{"util/text.vesk",
                       "package app.util\n"
                       "fun shout(s: String): String = s + \"!\"\n"
                       "private fun secret(): Integer = 1\n"};
// Declares shout with the same signature as app.util does, so the two wildcard imports clash by
// name and the parameter types cannot settle it.
const SourceFile kOther{"other/text.vesk",
                        "package app.other\n"
                        "fun shout(s: String): String = s\n"};

struct ImportCase {
  const char* name;
  std::string main;
  // Starts at the line number and leaves out the file's URI and the closing newline, which the
  // test adds.
  std::string diagnostics;  // empty: compiles
};

class Imports : public ::testing::TestWithParam<ImportCase> {};

// The helper files are compiled with every row, imported or not, so a name that stays unknown is
// out of scope and not simply absent.
TEST_P(Imports, ResolveOrReportExactly) {
  const ImportCase& c = GetParam();
  Compilation compilation = compile({kUtil, kOther, SourceFile{"app/main.vesk", c.main}});
  std::string expected;
  // Builds one full line, for example the URI followed by ":2:14: error: unknown name shout" and a
  // newline. As the comparison is for equality, a row can expect one message at most, and an extra
  // one in a helper file fails it too.
  if (!c.diagnostics.empty()) expected = uriOf("app/main.vesk") + ":" + c.diagnostics + "\n";
  EXPECT_EQ(compilation.diagnostics, expected);
}

// Positions count from 1: in "fun main() { shout" thirteen characters precede the name, hence
// column 14. A bad import points at the last name, column 17, but an unknown package at the start
// of its path, column 8. OwnFileFirst tells the two functions apart by type, as only the local
// shout returns the Integer that main needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imports,
    ::testing::Values(
        ImportCase{"Single", "package qorvex.cli\nimport app.util.shout\nfun main() { shout(\"a\") }\n", ""},
        ImportCase{"Group", "package qorvex.cli\nimport app.util.{shout}\nfun main() { shout(\"a\") }\n", ""},
        // An explicit import wins over a wildcard one.
        ImportCase{"ExplicitBeforeWildcard",
                   "package qorvex.cli\nimport app.other.*\nimport app.util.shout\nfun main() { shout(\"a\") }\n", ""},
        // The file's own declaration wins over an import.
        ImportCase{"OwnFileFirst",
                   "package qorvex.cli\nimport app.util.shout\nfun shout(s: String): Integer = 1\n"
                   "fun main(): Integer = shout(\"a\")\n",
                   ""},
        ImportCase{"TwoWildcardsClashWhereUsed",
                   "package qorvex.cli\nimport app.util.*\nimport app.other.*\nfun main() { shout(\"a\") }\n",
                   "4:14: error: name shout is ambiguous: imported from app.util and app.other"},
        ImportCase{"TwoWildcardsUnused", "package qorvex.cli\nimport app.util.*\nimport app.other.*\nfun main() {}\n",
                   ""},
        ImportCase{"MissingName", "package qorvex.cli\nimport app.util.whisper\nfun main() {}\n",
                   "2:17: error: package app.util has no public declaration whisper"},
        ImportCase{"PrivateIsNotImported", "package qorvex.cli\nimport app.util.secret\nfun main() {}\n",
                   "2:17: error: package app.util has no public declaration secret"},
        ImportCase{"UnknownPackage", "package qorvex.cli\nimport app.nowhere.*\nfun main() {}\n",
                   "2:8: error: unknown package app.nowhere"},
        ImportCase{"NotImported", "package qorvex.cli\nfun main() { shout(\"a\") }\n",
                   "2:14: error: unknown name shout"}),
    [](const auto& test) { return std::string(test.param.name); });

const SourceFile kShapes{"shapes/shapes.vesk",
                         "package app.shapes\n"
                         "class Circle(val radius: Integer)\n"
                         "class Box<T>(val item: T)\n"
                         "private class Hidden\n"};

struct QualifiedCase {
  const char* name;
  // Must stay on one line and use the full package path, because the test adds no import.
  std::string declaration;  // one line of app/main.vesk, the third
  std::string diagnostics;  // empty: compiles
};

class QualifiedTypes : public ::testing::TestWithParam<QualifiedCase> {};

// A qualified type name needs no import; it sees what an import would.
TEST_P(QualifiedTypes, ResolveOrReportExactly) {
  const QualifiedCase& c = GetParam();
  Compilation compilation =
      compile({kShapes, SourceFile{"app/main.vesk", "package qorvex.cli\n\n" + c.declaration + "\n"}});
  std::string expected;
  if (!c.diagnostics.empty()) expected = uriOf("app/main.vesk") + ":" + c.diagnostics + "\n";
  EXPECT_EQ(compilation.diagnostics, expected);
}

// A private type gets the same message as one that does not exist. The wrong argument count is
// reported differently, which shows that Box was found before its arguments were counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, QualifiedTypes,
    ::testing::Values(
        QualifiedCase{"OtherPackage", "fun f(c: app.shapes.Circle): Integer = c.radius", ""},
        QualifiedCase{"GenericNullable", "fun f(b: app.shapes.Box<std.core.String>?): String? = b?.item", ""},
        QualifiedCase{"BuiltinOfCore", "fun f(xs: std.core.List<std.core.Integer>): Integer = xs.size()", ""},
        QualifiedCase{"UnknownType", "fun f(c: app.shapes.Square?) {}", "3:10: error: unknown type app.shapes.Square"},
        QualifiedCase{"UnknownPackage", "fun f(c: app.nowhere.Circle?) {}",
                      "3:10: error: unknown type app.nowhere.Circle"},
        // A package path is no type.
        QualifiedCase{"PackageOnly", "fun f(c: app.shapes?) {}", "3:10: error: unknown type app.shapes"},
        // The builtin types belong to std.core only.
        QualifiedCase{"BuiltinOfAnotherPackage", "fun f(s: app.shapes.String) {}",
                      "3:10: error: unknown type app.shapes.String"},
        QualifiedCase{"PrivateOfAnotherFile", "fun f(h: app.shapes.Hidden?) {}",
                      "3:10: error: unknown type app.shapes.Hidden"},
        QualifiedCase{"WrongArgumentCount", "fun f(b: app.shapes.Box?) {}",
                      "3:10: error: type app.shapes.Box takes 1 type argument"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QualifiedTypes, ReachOnlyTheModulesDependedOn) {
  // Each module depends on those before it: lib sees qorvex.cli, not the other way round.
  const std::vector<SourceFile> app{{"app/main.vesk", "package qorvex.cli\nclass Local\nfun f(t: lib.Thing?) {}\n"}};
  const std::vector<SourceFile> lib{{"lib/thing.vesk", "package lib\nclass Thing(val local: qorvex.cli.Local)\n"}};
  // The order of the list is what decides visibility. The text expected below holds only the error
  // from app/main.vesk, so the reference from lib back to qorvex.cli must resolve without a
  // message; swapping the modules would turn that around.
  Compilation compilation = compile(std::vector<ModuleSources>{{"qorvex.cli", false, app}, {"lib", false, lib}});
  EXPECT_EQ(compilation.diagnostics, uriOf("app/main.vesk") + ":3:10: error: unknown type lib.Thing\n");
}

TEST(Packages, FilesOfOnePackageSeeEachOtherButNotTheirPrivates) {
  Compilation compilation = compile({SourceFile{"app/a.vesk", "package app\nfun a(): Integer = b() + c()\n"},
                                     SourceFile{"app/b.vesk",
                                                "package app\nfun b(): Integer = 1\n"
                                                "private fun c(): Integer = 2\n"}});
  // Only c, at column 26, is reported. The call of b just before it resolves across the files
  // without an import.
  EXPECT_EQ(compilation.diagnostics, uriOf("app/a.vesk") + ":2:26: error: unknown name c\n");
}

TEST(RoundTrip, EncodingAndDecodingGiveTheSameNumberedProgram) {
  // The source mixes a default argument, named arguments given out of order, a while loop, string
  // templates and an if used as a value. It is compiled and encoded but not run.
  auto artifact = assembleOrFail(
      compile("package qorvex.cli\n"
              "fun f(a: Integer, b: Integer = 2): Integer { var x = a; while (x < 10) { x += b }; return x }\n"
              "fun main(): String = \"${f(1)} ${-f(b: 3, a: 0)}\" + if (f(1) > 3) \"big\" else \"small\"\n"));
  ASSERT_TRUE(artifact);
  auto bytes = artifact->encode();
  auto decoded = core::encoding::ProgramArtifact::load(bytes);
  // Stops before the loop when the counts differ, as the loop uses one index for both programs.
  ASSERT_EQ(decoded->program().groups().size(), artifact->program().groups().size());
  for (std::size_t g = 0; g < artifact->program().groups().size(); ++g) {
    const auto& original = *artifact->program().groups()[g];
    const auto& loaded = *decoded->program().groups()[g];
    ASSERT_EQ(original.definitions().size(), loaded.definitions().size());
    for (std::size_t d = 0; d < original.definitions().size(); ++d) {
      EXPECT_EQ(*original.definitions()[d], *loaded.definitions()[d]);
      // Renumbering the loaded definition must give the original, so the decoded numbering agrees
      // with the walk that numberDefinition performs.
      EXPECT_EQ(*core::ir::numberDefinition(loaded.definitions()[d]), *original.definitions()[d]);
    }
  }
  EXPECT_EQ(decoded->encode(), bytes);
}

TEST(Identity, AFunctionKeepsItsDeclarationIdentityWhenItsBodyChanges) {
  // Compiles f with the given body and returns two strings: its declaration identity and the first
  // definition it represents. Both stay empty if no occurrence is named f.
  auto identityOf = [](const std::string& body) {
    auto artifact = assembleOrFail(compile("package qorvex.cli\nfun f(a: Integer): Integer = " + body + "\n"));
    std::pair<std::string, std::string> result;
    for (const auto& occurrence : artifact->authoringMap().occurrences()) {
      if (occurrence->origin().definitionName() == "f") {
        // A missing identity becomes an empty string, which the caller then rejects.
        result = {occurrence->origin().declarationIdentity().value_or(""),
                  occurrence->representedDefinitions().begin()->toString()};
      }
    }
    return result;
  };
  auto before = identityOf("a + 1");
  auto after = identityOf("a * 2");
  // Needed before the comparison below, since two missing identities would also be equal.
  EXPECT_FALSE(before.first.empty());
  EXPECT_EQ(before.first, after.first);
  // The represented definition follows the content, so a + 1 and a * 2 must differ here although
  // the declaration is the same.
  EXPECT_NE(before.second, after.second);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
