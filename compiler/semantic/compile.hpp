#pragma once
// The compiler's middle: name resolution, type checking and the lowering of
// every declaration of a workspace to core IR definitions with their
// authored occurrences, ready for assembly.

#include <optional>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/frontend/diagnostics.hpp"
#include "compiler/modules/workspace.hpp"

namespace vesk::compiler::semantic {

// Parses, resolves, checks and lowers every source unit of `workspace`'s
// modules (the bootstrap library is the module evaluator's and is not part
// of the program). Every fault goes into `sink` as
// "FILE:LINE:COLUMN: error: MESSAGE"; the result is empty when the sink holds
// an error afterwards (also one reported before the call). Malformed input
// never throws.
std::optional<assembly::AuthoredProgram> compileWorkspace(const modules::Workspace& workspace, DiagnosticSink& sink);

}  // namespace vesk::compiler::semantic
