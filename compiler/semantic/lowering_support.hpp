#pragma once
// Helpers the lowering's files share: spans in a unit's document, whether
// statements complete normally, the output of a definition, and the types
// of builtin members. Internal to compiler/semantic.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/semantic/semantic_model.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/source/span.hpp"

namespace vesk::compiler::semantic {

template <class Pointer>
Span spanOf(const Pointer& node) {
  return node ? node->span : Span{};
}

// The span of `span` in the unit's document. Every node carries a non-empty
// span; a zero-width place (a recovered part) widens to the unit next to it.
core::source::SourceSpan spanIn(const UnitInfo& unit, Span span);

// Whether the statement never completes normally: it returns, throws or
// breaks on every path.
bool alwaysLeaves(const syntax::Statement& statement);
// Whether the statements can complete normally (none of them always leaves).
bool completesNormally(const std::vector<std::unique_ptr<syntax::Statement>>& statements);

// Whether the defaults of `function`'s parameters take its receiver.
bool takesReceiver(const FunctionInfo& function);

// The report of a construct whose core form would nest deeper than the core
// IR's bound (ir::kMaxNodeDepth levels), which the loader refuses.
std::string loweredTooDeep();

// Adds a lowered definition with its origin, references and the host-call
// keys its body names to the output; a definition that could not be finished
// (null, its fault reported) is left out.
void emit(Program& program, const std::string& module, std::string symbol, ir::CoreDefinitionRole role,
          ir::CoreDefinitionPtr definition, ir::CoreDefinitionOrigin origin,
          const std::map<std::int32_t, std::string>& references, const std::vector<std::string>& hostCallKeys = {});

// A builtin member's contract type as a value of type `receiver` has it:
// the type's own parameters replaced by the receiver's arguments; null for
// what the checker cannot express (a method's own type parameter, the
// error type).
CoreTypePtr builtinMemberType(const core::abi::AbiType& type, const CoreTypePtr& receiver);

// A type in the signature of a builtin type's method with type parameters
// of its own, read as a generic callable's: the type's parameters are
// Parameter(0..n), the method's follow them (the receiver's arguments are
// bound to the first ones at the call).
CoreTypePtr builtinGenericMemberType(const core::abi::AbiType& type,
                                     const core::abi::BuiltinContracts::TypeDefinition& contract,
                                     const core::abi::BuiltinContracts::Symbol& member);

}  // namespace vesk::compiler::semantic
