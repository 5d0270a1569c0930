#pragma once
// Compiler diagnostics. Every stage reports into one sink; the sink hands them
// out sorted by file and position, so the output does not depend on the order
// in which stages or files ran.
//
// A sink keeps at most kMaxKeptDiagnostics of them, the first by file and
// position, and counts the others: however many faults an input has, the
// report stays that long, with a last line that says how many more there are.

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

inline constexpr std::size_t kMaxKeptDiagnostics = 100;

class DiagnosticSink {
 public:
  // Records an error. An error equal to one already recorded (same file,
  // start and message) is dropped: recovery may meet one fault twice.
  void error(const SourceTextPtr& source, Span span, std::string message);

  // Every error recorded, also those not kept.
  std::size_t errorCount() const noexcept { return count_; }
  bool hasErrors() const noexcept { return count_ != 0; }
  // The errors recorded but not kept.
  std::size_t droppedCount() const noexcept { return count_ - kept_.size(); }

  // The kept errors by file name, then start offset, then end offset; reports
  // at the same place keep the order in which they were made.
  std::vector<Diagnostic> sorted() const;

  // "FILE:LINE:COLUMN: error: MESSAGE", one line per kept diagnostic, sorted,
  // then, when some were not kept, "N more errors not shown".
  std::string formatAll() const;

 private:
  struct Kept {
    std::string file;
    std::uint64_t order;  // the order in which it was made
    Diagnostic diagnostic;
  };
  struct ByPlace {
    bool operator()(const Kept& a, const Kept& b) const noexcept;
  };

  std::multiset<Kept, ByPlace> kept_;
  std::size_t count_ = 0;
  // Membership only; the output order never comes from this set.
  std::set<std::tuple<const SourceText*, std::int32_t, std::string>> seen_;
};

// "FILE:LINE:COLUMN: error: MESSAGE" (no line end).
std::string formatDiagnostic(const Diagnostic& diagnostic);

}  // namespace vesk::compiler
