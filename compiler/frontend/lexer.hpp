#pragma once
// Turns a source text into tokens. Faults are reported into the sink and leave
// an Error token (or a closed string) behind, so the parser always gets a
// complete token list ending in EndOfFile.

#include <vector>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/source.hpp"
#include "compiler/frontend/token.hpp"

namespace vesk::compiler {

std::vector<Token> lex(const SourceTextPtr& source, DiagnosticSink& sink);

}  // namespace vesk::compiler
