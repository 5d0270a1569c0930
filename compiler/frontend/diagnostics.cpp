/*
 * Collects errors, drops repeats and turns the first ones by place into text. error() is the one
 * way in and updates the seen set, the total and the kept set together; sorted() and formatAll()
 * read the kept set in its own order and need no sort.
 */
#include "compiler/frontend/diagnostics.hpp"

#include <iterator>

namespace vesk::compiler {

// Files compare by name, not by address, so the order is the same from run to run.
bool DiagnosticSink::ByPlace::operator()(const Kept& a, const Kept& b) const noexcept {
  if (a.file != b.file) return a.file < b.file;
  if (a.diagnostic.span.start != b.diagnostic.span.start) return a.diagnostic.span.start < b.diagnostic.span.start;
  if (a.diagnostic.span.end != b.diagnostic.span.end) return a.diagnostic.span.end < b.diagnostic.span.end;
  return a.order < b.order;
}

void DiagnosticSink::error(const SourceTextPtr& source, Span span, std::string message) {
  // The span's end is not part of the key. A repeat leaves before count_ grows.
  if (!seen_.emplace(source.get(), span.start, message).second) return;
  Kept kept{source ? source->name() : std::string(), count_++, Diagnostic{source, span, std::move(message)}};
  if (kept_.size() == kMaxKeptDiagnostics) {
    // Full: the new one takes the place of the last by place, if it comes
    // before it.
    auto last = std::prev(kept_.end());
    // A refused error was already counted above, so it shows up in droppedCount().
    if (!ByPlace()(kept, *last)) return;
    kept_.erase(last);
  }
  kept_.insert(std::move(kept));
}

std::vector<Diagnostic> DiagnosticSink::sorted() const {
  std::vector<Diagnostic> out;
  out.reserve(kept_.size());
  for (const Kept& kept : kept_) out.push_back(kept.diagnostic);
  return out;
}

std::string formatDiagnostic(const Diagnostic& diagnostic) {
  std::string out;
  if (diagnostic.source) {
    const LineColumn at = diagnostic.source->position(diagnostic.span.start);
    out += diagnostic.source->name();
    out += ':';
    out += std::to_string(at.line);
    out += ':';
    out += std::to_string(at.column);
    out += ": ";
  }
  out += "error: ";
  out += diagnostic.message;
  return out;
}

std::string DiagnosticSink::formatAll() const {
  std::string out;
  for (const Kept& kept : kept_) {
    out += formatDiagnostic(kept.diagnostic);
    out += '\n';
  }
  // With 103 errors and 100 kept this gives "3 more errors not shown".
  if (const std::size_t more = droppedCount()) {
    out += std::to_string(more) + (more == 1 ? " more error" : " more errors") + " not shown\n";
  }
  return out;
}

}  // namespace vesk::compiler
