#pragma once
// Checking and lowering of bodies, and the name and type lookups the
// declaration pass shares with it. Internal to compiler/semantic.

#include <string>
#include <vector>

#include "compiler/semantic/semantic_model.hpp"

namespace vesk::compiler::semantic {

// The package's parts the unit's module may use.
std::vector<PackagePart*> visibleParts(Program& program, const UnitInfo& unit, const std::string& package);

// The type a written type names in `unit`, or null after reporting why not.
CoreTypePtr resolveType(Program& program, UnitInfo& unit, const syntax::TypeNode& type);

// The overload set a simple function name finds from `unit` (scopes 4 to 8
// of the lookup order); empty when no scope has the name. Reports an
// ambiguity between wildcard imports at `span` and sets `ambiguous` then.
std::vector<FunctionInfo*> lookupFunctions(Program& program, UnitInfo& unit, const std::string& name, Span span,
                                           bool& ambiguous);

// The user type a simple name finds from `unit`, or null.
TypeInfo* lookupType(Program& program, UnitInfo& unit, const std::string& name);

// The user type `name` of `package` that `unit` may name by its qualified
// name (a visible module's part, private only in its own file), or null.
TypeInfo* lookupQualifiedType(Program& program, UnitInfo& unit, const std::string& package, const std::string& name);

// Lowers a type's own definitions (the aggregate, interface and its method
// signatures, or enum) and its field initializers.
void lowerType(Program& program, TypeInfo& type);

// The provider table of the compilation: for each service interface that a
// providers<T>() call asks for, every public class of the program that
// conforms to it, has no type parameters and has a public constructor
// without parameters, by qualified name.
void collectProviders(Program& program);
// Fills the output's host-call keys: those of the definitions reachable from
// the definitions of the modules that are not binding modules.
void collectHostCallKeys(Program& program);

// Checks and stores every annotation application, and the policy of every
// annotation type.
void lowerAnnotations(Program& program);

// Lowers the function (its body and its parameter defaults) into the
// program's output once; computes an expression body's result type on the way.
void lowerFunction(Program& program, FunctionInfo& function);

}  // namespace vesk::compiler::semantic
