#include "qorvex/runtime/diagnostics/diagnostic_logs.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "qorvex/runtime/testing/temp_folder.hpp"

namespace qorvex::runtime {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string lines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

TEST(DiagnosticLogsTest, TailsByLinesAndBytes) {
  TempFolder temp;
  struct Case {
    const char* name;
    std::string content;
    bool truncated;
    std::string text;
  };
  std::string big;
  while (big.size() < 1024 * 1024) big += "a line of the log 日志\n";
  const Case cases[] = {
      {"300 lines", lines(1, 300), true, lines(101, 300)},
      {"200 lines", lines(1, 200), false, lines(1, 200)},
      {"no final break", "a\nb", false, "a\nb"},
      {"empty", "", false, ""},
  };
  for (const auto& c : cases) {
    auto path = temp.path() / c.name;
    write(path, c.content);
    JsonValue tail = DiagnosticLogs::tail(path);
    EXPECT_EQ(Json::write(tail), Json::write(JsonValue::object({{"available", JsonValue::boolean(true)},
                                                                {"truncated", JsonValue::boolean(c.truncated)},
                                                                {"text", JsonValue::string(c.text)}})))
        << c.name;
  }

  write(temp.path() / "big", big);
  JsonValue tail = DiagnosticLogs::tail(temp.path() / "big");
  EXPECT_TRUE(tail["truncated"].text() == "true");
  std::string text = tail["text"].text();
  EXPECT_LE(text.size(), DiagnosticLogs::kTailBytes);
  EXPECT_EQ(text.rfind("a line", 0), 0u) << "starts at a line start";
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);

  // A cut in the middle of a multi-byte character starts at the next whole one.
  std::string content = std::string(10, 'p') + "中" + std::string(DiagnosticLogs::kTailBytes - 2, 'q');
  write(temp.path() / "cut", content);
  JsonValue cut = DiagnosticLogs::tail(temp.path() / "cut");
  // No line break at all: the partial first line stays, without its broken character.
  EXPECT_EQ(cut["text"].text(), std::string(DiagnosticLogs::kTailBytes - 2, 'q'));
  EXPECT_EQ(cut["truncated"].text(), "true");

  EXPECT_EQ(Json::write(DiagnosticLogs::tail(temp.path() / "missing")),
            R"({"available":false,"truncated":false,"text":""})");
  EXPECT_EQ(Json::write(DiagnosticLogs::tail(temp.path())), R"({"available":false,"truncated":false,"text":""})");
  EXPECT_EQ(Json::write(DiagnosticLogs::tail(std::nullopt)), R"({"available":false,"truncated":false,"text":""})");
}

TEST(DiagnosticLogsTest, ReadsTheNewestRunFolder) {
  TempFolder temp;
  auto base = temp.path() / "state";
  auto logs = temp.path() / "launcher";
  write(base / "logs" / "windows-mcp.log", "mcp ready\n");
  write(logs / "20250131T080000000-12" / "stdout.log", "older\n");
  write(logs / "20250131T080000000-9" / "stdout.log", "newest out\n");
  write(logs / "20250131T080000000-9" / "stderr.log", "newest err\n");
  write(logs / "20991231T000000000-1x" / "stdout.log", "not a run folder\n");
  write(logs / "20991231T000000000-1", "a file, not a folder\n");
  write(logs / "2099123T000000000-1" / "stdout.log", "short date\n");

  JsonValue answer = DiagnosticLogs(base, logs).read();
  EXPECT_EQ(Json::write(answer), R"({"cliStdout":{"available":true,"truncated":false,"text":"newest out\n"},)"
                                 R"("cliStderr":{"available":true,"truncated":false,"text":"newest err\n"},)"
                                 R"("windowsMcp":{"available":true,"truncated":false,"text":"mcp ready\n"}})");

  JsonValue without = DiagnosticLogs(base, std::nullopt).read();
  EXPECT_EQ(without["cliStdout"]["available"].text(), "false");
  EXPECT_EQ(without["cliStderr"]["text"].text(), "");
  EXPECT_EQ(without["windowsMcp"]["text"].text(), "mcp ready\n");
  EXPECT_EQ(DiagnosticLogs(base, temp.path() / "nowhere").read()["cliStdout"]["available"].text(), "false");
}

}  // namespace
}  // namespace qorvex::runtime
