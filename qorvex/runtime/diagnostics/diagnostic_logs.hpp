#pragma once
// The recent output of the client and of the local tool server, for the
// control interface's log view: the tails of "stdout.log" and "stderr.log" of
// the launcher's newest run folder, and of "logs/windows-mcp.log" in the local
// state folder.
//
// A run folder is a folder directly in the launcher's log folder whose whole
// name matches "\d{8}T\d{9}-\d+"; the newest is the greatest name in plain
// character order. A tail is at most the last 65,536 bytes of a file, starting
// at a character boundary, and at most its last 200 lines; a cut file also
// loses its first, partial line.
//
// read() answers {"cliStdout", "cliStderr", "windowsMcp"}, each a tail object
// {"available", "truncated", "text"}. Missing folders and files are no failure
// ("available" false); an input/output failure fails the call with
// "无法读取 CLI 日志" (cause attached).

#include <filesystem>
#include <optional>

#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime {

class DiagnosticLogs {
 public:
  static constexpr std::size_t kTailBytes = 65536;
  static constexpr std::size_t kTailLines = 200;

  DiagnosticLogs(std::filesystem::path base, std::optional<std::filesystem::path> logDirectory);

  // The launcher's log folder named by the process environment's
  // VESK_WINDOWED_LOG_DIRECTORY, or none when it is unset or blank.
  static std::optional<std::filesystem::path> environmentLogDirectory();

  JsonValue read() const;
  static JsonValue tail(const std::optional<std::filesystem::path>& path);

 private:
  std::optional<std::filesystem::path> newestRunFolder() const;

  std::filesystem::path base_;
  std::optional<std::filesystem::path> logDirectory_;
};

}  // namespace qorvex::runtime
