/*
 * Checks the value types that name and locate source text: files, spans, URIs and module
 * coordinates. Files are built through one helper with a fixed default URI, so two calls with the
 * same text give equal but separate objects, and the equality checks rely on this. Positions,
 * equality, ordering and the printed forms are compared with literal values, so a change to a
 * printed form or to the counting of offsets shows up here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/source/document.hpp"
#include "runtime/core/source/module_coordinate.hpp"
#include "runtime/core/source/span.hpp"
#include "runtime/core/source/uri.hpp"

namespace vesk::core::source {
namespace {

// Files made with only a text share one URI and have no path, so in the tests that use the
// defaults just the text can make two files differ.
SourceFilePtr fileOf(std::string text, std::string uri = "stdlib:/std/test.vesk",
                     std::optional<std::filesystem::path> path = std::nullopt) {
  return std::make_shared<const SourceFile>(DocumentId(Uri(std::move(uri))), std::move(path), std::move(text));
}

TEST(SourceFile, LineAndColumnOfOffsets) {
  // Offsets and columns count UTF-16 units: "é" is one, "😀" (U+1F600) two.
  const struct {
    // Printed when a case fails, since the loop reports the same source line for each of them.
    const char* name;
    std::string text;
    std::int32_t offset;
    SourcePosition expected;
  } cases[] = {
      {"start of file", "let a\nlet b\n", 0, {1, 1}},
      {"inside first line", "let a\nlet b\n", 4, {1, 5}},
      {"the line feed itself", "let a\nlet b\n", 5, {1, 6}},
      {"right after a line feed", "let a\nlet b\n", 6, {2, 1}},
      {"end of text", "let a\nlet b\n", 12, {3, 1}},
      {"carriage return ends its line", "ab\r\ncd", 2, {1, 3}},
      {"line feed of a CRLF pair", "ab\r\ncd", 3, {1, 4}},
      {"after a CRLF pair", "ab\r\ncd", 5, {2, 2}},
      {"after a non-ASCII character", "\xC3\xA9x", 1, {1, 2}},
      {"after an astral character", "\xF0\x9F\x98\x80x\ny", 2, {1, 3}},
      {"line after an astral character", "\xF0\x9F\x98\x80x\ny", 4, {2, 1}},
      {"three-byte character", "\xE4\xB8\xAD\xE6\x96\x87\nz", 3, {2, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileOf(c.text)->positionOf(c.offset), c.expected) << c.name;
  }
  // Six bytes and two characters, yet three units: two for the surrogate pair and one for "é".
  EXPECT_EQ(fileOf("\xF0\x9F\x98\x80\xC3\xA9")->length(), 3);
  // The text has length 2, so 3 is the first offset past the valid end position.
  EXPECT_THROW(fileOf("ab")->positionOf(3), IndexOutOfRangeFailure);
  EXPECT_THROW(fileOf("ab")->positionOf(-1), IndexOutOfRangeFailure);
}

TEST(SourceSpan, PositionIsThatOfItsStart) {
  const SourceFilePtr file = fileOf("fun main() {\r\n  print(\"\xC3\xA9\")\r\n}\r\n");
  const SourceSpan body(file, 16, 27, 0);
  EXPECT_EQ(body.line(), 2);
  EXPECT_EQ(body.column(), 3);
  // A non-ASCII character before a span moves its offsets by one unit.
  const SourceSpan close(file, 25, 26, 0);
  // The closing parenthesis is at unit 25, and 25 - 14 + 1 gives column 12. Counted in bytes it
  // would be at 26, because "é" takes two.
  EXPECT_EQ(close.position(), (SourcePosition{2, 12}));
  EXPECT_EQ(SourceSpan(file, 26, 27, 0).position(), (SourcePosition{2, 13}));  // the carriage return
  EXPECT_EQ(SourceSpan(file, 28, 29, 0).position(), (SourcePosition{3, 1}));
}

TEST(SourceSpan, EqualityAndText) {
  // Two separate objects with equal content, so the equalities below fail if spans compare their
  // files by pointer.
  const SourceFilePtr file = fileOf("abc");
  const SourceFilePtr sameFile = fileOf("abc");
  EXPECT_EQ(SourceSpan(file, 0, 2, 0), SourceSpan(sameFile, 0, 2, 0));
  EXPECT_EQ(SourceSpan(file, 0, 2, 0).hash(), SourceSpan(sameFile, 0, 2, 0).hash());
  EXPECT_NE(SourceSpan(file, 0, 2, 0), SourceSpan(file, 0, 2, 3));  // only the expansion differs
  EXPECT_NE(SourceSpan(file, 0, 2, 0), SourceSpan(file, 1, 2, 0));
  // Same URI and offsets, and the covered "ab" is the same too; only the file's text beyond the
  // span differs, and that is enough.
  EXPECT_NE(SourceSpan(file, 0, 2, 0), SourceSpan(fileOf("abd"), 0, 2, 0));
  EXPECT_EQ(SourceSpan(file, 0, 2, 5).toString(),
            "SourceSpan[source=SourceFile[id=DocumentId[uri=stdlib:/std/test.vesk]], startOffset=0, endOffset=2, "
            "expansion=5]");
  FailurePtr failure = failureOf([] { SourceSpan(nullptr, 0, 1, 0); });
  // Stops the test here when nothing was thrown, as the next line dereferences the failure.
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->toString(), "java.lang.NullPointerException: source");
}

TEST(SourceFile, EqualityByIdPathAndText) {
  const std::string uri = "file:/work/app/main.vesk";
  // URI, path and text are varied one at a time below, so each inequality can come from one part
  // only.
  const auto withPath = fileOf("x", uri, std::filesystem::path("/work/app/main.vesk"));
  const auto samePath = fileOf("x", uri, std::filesystem::path("/work/app/main.vesk"));
  const auto withoutPath = fileOf("x", uri);
  EXPECT_EQ(*withPath, *samePath);
  EXPECT_EQ(withPath->hash(), samePath->hash());
  EXPECT_NE(*withPath, *withoutPath);
  EXPECT_NE(*withPath, *fileOf("x", uri, std::filesystem::path("/work/app/other.vesk")));
  EXPECT_NE(*withPath, *fileOf("y", uri, std::filesystem::path("/work/app/main.vesk")));
  EXPECT_NE(*fileOf("x", "stdlib:/std/a.vesk"), *fileOf("x", "stdlib:/std/b.vesk"));
}

TEST(Uri, EqualityFollowsHostRules) {
  // Spellings that differ in scheme case, host case, escape digits or an empty authority are
  // equal; case in the path or user info and a "." segment keep URIs apart.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"stdlib:/std/yaml/yaml.vesk", "stdlib:/std/yaml/yaml.vesk", true},
      {"STDLIB:/std/yaml/yaml.vesk", "stdlib:/std/yaml/yaml.vesk", true},
      {"stdlib:/std/Yaml.vesk", "stdlib:/std/yaml.vesk", false},
      {"file:///work/a.vesk", "file:/work/a.vesk", true},
      {"file://HOST/a.vesk", "file://host/a.vesk", true},
      {"file://User@host/a.vesk", "file://user@host/a.vesk", false},
      {"file:/work/a%2fb.vesk", "file:/work/a%2Fb.vesk", true},
      {"file:/work/./a.vesk", "file:/work/a.vesk", false},
      {"bootstrap:/module.vesk", "stdlib:/module.vesk", false},
  };
  for (const auto& c : cases) {
    const Uri a(c.a), b(c.b);
    EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
    // Hashes are compared only for equal pairs, since different URIs may share a hash.
    if (c.equal) {
      EXPECT_EQ(a.hash(), b.hash()) << c.a;
    }
  }
  // The capital letter shows that the scheme and the printed text stay as written while the lookup
  // ignores case.
  const Uri uri("Stdlib:/std/a.vesk");
  EXPECT_EQ(uri.scheme(), "Stdlib");
  EXPECT_TRUE(uri.hasScheme("stdlib"));
  EXPECT_FALSE(uri.hasScheme("file"));
  EXPECT_EQ(Uri("relative/a.vesk").scheme(), "");
  EXPECT_EQ(DocumentId(uri).toString(), "DocumentId[uri=Stdlib:/std/a.vesk]");
}

TEST(ModuleCoordinates, OrdersAndTexts) {
  // The name decides before the version, so "ui" 12 comes before "ui.desktop" 1. Versions compare
  // as numbers: 9 comes before 10, although "10" sorts before "9" as text.
  const ModuleCoordinate ui11("ui", 11), ui12("ui", 12), desktop("ui.desktop", 1), v9("m", 9), v10("m", 10);
  EXPECT_LT(ui11.compareTo(ui12), 0);
  EXPECT_LT(ui12.compareTo(desktop), 0);
  EXPECT_LT(v9.compareTo(v10), 0);
  EXPECT_EQ(ui11.compareTo(ModuleCoordinate("ui", 11)), 0);
  // Names compare by UTF-16 code unit, not by UTF-8 bytes.
  EXPECT_LT(ModuleCoordinate("\xF0\x9F\x98\x80", 1).compareTo(ModuleCoordinate("\xEF\xBC\xA1", 1)), 0);
  EXPECT_EQ(ui11.toString(), "ModuleCoordinate[name=ui, version=11]");

  const ModuleSourceCoordinate bytes(ModuleCoordinate("std", 1), "std/io/bytes.vesk");
  const ModuleSourceCoordinate console(ModuleCoordinate("std", 1), "std/io/console.vesk");
  // Its path sorts before both others, so it can come last only if the module's version outweighs
  // the path.
  const ModuleSourceCoordinate later(ModuleCoordinate("std", 2), "a.vesk");
  EXPECT_LT(bytes.compareTo(console), 0);
  EXPECT_LT(console.compareTo(later), 0);  // the module decides first
  EXPECT_EQ(bytes.toString(),
            "ModuleSourceCoordinate[module=ModuleCoordinate[name=std, version=1], relativePath=std/io/bytes.vesk]");
  // Inserted in descending order, so the first element is right only if the set's ordering agrees
  // with compareTo.
  std::set<ModuleSourceCoordinate> sorted{later, console, bytes};
  EXPECT_EQ(*sorted.begin(), bytes);
}

}  // namespace
}  // namespace vesk::core::source
