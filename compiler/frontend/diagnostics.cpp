#include "compiler/frontend/diagnostics.hpp"

#include <algorithm>

namespace vesk::compiler {

void DiagnosticSink::error(const SourceTextPtr& source, Span span, std::string message) {
  if (!seen_.emplace(source.get(), span.start, message).second) return;
  diagnostics_.push_back(Diagnostic{source, span, std::move(message)});
}

std::vector<Diagnostic> DiagnosticSink::sorted() const {
  std::vector<Diagnostic> out = diagnostics_;
  std::stable_sort(out.begin(), out.end(), [](const Diagnostic& a, const Diagnostic& b) {
    const std::string& an = a.source ? a.source->name() : std::string();
    const std::string& bn = b.source ? b.source->name() : std::string();
    if (an != bn) return an < bn;
    if (a.span.start != b.span.start) return a.span.start < b.span.start;
    return a.span.end < b.span.end;
  });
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
  for (const Diagnostic& diagnostic : sorted()) {
    out += formatDiagnostic(diagnostic);
    out += '\n';
  }
  return out;
}

}  // namespace vesk::compiler
