#pragma once
// Compiler diagnostics. Every stage reports into one sink; the sink hands them
// out sorted by file and position, so the output does not depend on the order
// in which stages or files ran.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/frontend/source.hpp"

namespace vesk::compiler {

struct Diagnostic {
  SourceTextPtr source;  // the file the span points into
  Span span;
  std::string message;
};

class DiagnosticSink {
 public:
  // Records an error. An error equal to one already recorded (same file,
  // start and message) is dropped: recovery may meet one fault twice.
  void error(const SourceTextPtr& source, Span span, std::string message);

  std::size_t errorCount() const noexcept { return diagnostics_.size(); }
  bool hasErrors() const noexcept { return !diagnostics_.empty(); }

  // By file name, then start offset, then end offset; reports at the same
  // place keep the order in which they were made.
  std::vector<Diagnostic> sorted() const;

  // "FILE:LINE:COLUMN: error: MESSAGE", one line per diagnostic, sorted.
  std::string formatAll() const;

 private:
  std::vector<Diagnostic> diagnostics_;
  // Membership only; the output order never comes from this set.
  std::set<std::tuple<const SourceText*, std::int32_t, std::string>> seen_;
};

// "FILE:LINE:COLUMN: error: MESSAGE" (no line end).
std::string formatDiagnostic(const Diagnostic& diagnostic);

}  // namespace vesk::compiler
