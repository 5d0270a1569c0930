#pragma once
// The parser: tokens in, one syntax tree per file out, faults into the sink.
// It never fails on malformed input: it reports, recovers at the next
// declaration or statement and goes on, so one run finds as many faults as it
// can. Nesting is bounded, so no input can exhaust the stack: kMaxNesting
// levels of statements, expressions, types, patterns and collection elements
// inside each other (an `if` inside an `if` takes two: its statement and its
// expression), and kMaxTreeHeight levels of tree (long operator chains such as
// `a + b + ...` nest to the left).

#include <memory>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/source.hpp"
#include "compiler/frontend/syntax.hpp"

namespace vesk::compiler {

inline constexpr int kMaxNesting = 256;
inline constexpr int kMaxTreeHeight = 1000;

// Lexes and parses one file.
std::unique_ptr<syntax::File> parseFile(const SourceTextPtr& source, FileKind kind, DiagnosticSink& sink);

}  // namespace vesk::compiler
