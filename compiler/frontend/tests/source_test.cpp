#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/source.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::compiler {
namespace {

TEST(VeskSourceText, PositionsCountUtf16UnitsAndLineFeedsOnly) {
  const struct {
    std::string text;
    std::int32_t offset;
    LineColumn expected;
  } cases[] = {
      {"abc", 0, {1, 1}},
      {"abc", 3, {1, 4}},
      {"ab\ncd", 2, {1, 3}},    // the line feed is the last column of its line
      {"ab\ncd", 3, {2, 1}},    // right after it: column 1 of the next line
      {"ab\r\ncd", 2, {1, 3}},  // a carriage return belongs to the line it ends
      {"ab\r\ncd", 3, {1, 4}},
      {"ab\r\ncd", 4, {2, 1}},
      {"a\rb", 2, {1, 3}},               // a lone carriage return ends no line
      {"\xF0\x9F\x98\x80x", 2, {1, 3}},  // U+1F600 takes two units
      {"\xC3\xA9x", 1, {1, 2}},          // U+00E9 takes one
      {"\xEF\xBB\xBFx", 1, {1, 2}},      // a byte-order mark is a unit like any other
      {"a\n\nb", 2, {2, 1}},
      {"a\n\nb", 3, {3, 1}},
      {"abc", 99, {1, 4}},  // clamped to the end
      {"abc", -5, {1, 1}},
  };
  for (const auto& c : cases) {
    SourceText source("x.vesk", c.text);
    EXPECT_EQ(source.position(c.offset), c.expected) << c.text << " @" << c.offset;
  }
  EXPECT_EQ(SourceText("x", "\xF0\x9F\x98\x80\xC3\xA9\n").length(), 4);
}

TEST(VeskSourceText, FileKindFromName) {
  EXPECT_EQ(fileKindForName("module.vesk"), FileKind::ModuleDeclaration);
  EXPECT_EQ(fileKindForName("app/cli/module.vesk"), FileKind::ModuleDeclaration);
  EXPECT_EQ(fileKindForName("app/cli/mymodule.vesk"), FileKind::Source);
  EXPECT_EQ(fileKindForName("module.vesk/main.vesk"), FileKind::Source);
  EXPECT_EQ(fileKindForName("main.vesk"), FileKind::Source);
}

TEST(VeskDiagnosticSink, SortsByFileThenPositionAndKeepsOrderAtOnePlace) {
  auto b = std::make_shared<const SourceText>("b.vesk", "one\ntwo\n");
  auto a = std::make_shared<const SourceText>("a.vesk", "x\xF0\x9F\x98\x80y\n");
  DiagnosticSink sink;
  sink.error(b, Span{4, 5}, "second line");
  sink.error(b, Span{0, 1}, "first line");
  sink.error(a, Span{3, 4}, "after the emoji");
  sink.error(b, Span{4, 6}, "same start, longer");
  sink.error(b, Span{4, 5}, "same place, later");
  EXPECT_EQ(sink.formatAll(),
            "a.vesk:1:4: error: after the emoji\n"
            "b.vesk:1:1: error: first line\n"
            "b.vesk:2:1: error: second line\n"
            "b.vesk:2:1: error: same place, later\n"
            "b.vesk:2:1: error: same start, longer\n");
}

TEST(VeskDiagnosticSink, DropsARepeatedReport) {
  auto source = std::make_shared<const SourceText>("a.vesk", "abc");
  DiagnosticSink sink;
  sink.error(source, Span{1, 2}, "bad");
  sink.error(source, Span{1, 3}, "bad");  // same start and message
  sink.error(source, Span{1, 2}, "other");
  sink.error(source, Span{2, 3}, "bad");
  EXPECT_EQ(sink.errorCount(), 3u);
  EXPECT_TRUE(sink.hasErrors());
  EXPECT_FALSE(DiagnosticSink().hasErrors());
}

// However many errors come in, and in whatever order, the report holds the
// first kMaxKeptDiagnostics by place and one line counting the rest.
TEST(VeskDiagnosticSink, KeepsTheFirstByPlaceAndCountsTheRest) {
  auto report = [](int errors) {
    std::string text(static_cast<std::size_t>(errors), 'x');
    auto source = std::make_shared<const SourceText>("a.vesk", text);
    DiagnosticSink sink;
    for (int at = errors; at-- > 0;) {
      sink.error(source, Span{at, at + 1}, "bad");
      sink.error(source, Span{at, at + 1}, "bad");  // met twice, counted once
    }
    EXPECT_EQ(sink.errorCount(), static_cast<std::size_t>(errors));
    EXPECT_EQ(sink.sorted().size(), std::min<std::size_t>(errors, kMaxKeptDiagnostics));
    return sink.formatAll();
  };
  const std::string few = report(100);
  EXPECT_EQ(std::count(few.begin(), few.end(), '\n'), 100);
  EXPECT_EQ(few.find("not shown"), std::string::npos);

  const std::string one = report(101);
  EXPECT_EQ(one.substr(one.rfind("a.vesk")), "a.vesk:1:100: error: bad\n1 more error not shown\n");

  // A thousand times the errors: the same report but for the count.
  const std::string some = report(1000);
  const std::string many = report(1000000);
  EXPECT_EQ(some.substr(0, some.find("900 more")), many.substr(0, many.find("999900 more")));
  EXPECT_EQ(many.size(), some.size() + 3);
  EXPECT_EQ(many.substr(many.rfind('\n', many.size() - 2) + 1), "999900 more errors not shown\n");
}

}  // namespace
}  // namespace vesk::compiler
