#pragma once
// Turns a reference held by a definition into the id it denotes. The program
// implements it over its groups; the interpreter's run-time program and the
// type relations implement it over their own tables.

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"

namespace vesk::core::ir {

class DefinitionResolver {
 public:
  virtual ~DefinitionResolver() = default;

  // The id that `reference`, held by the definition `owner`, denotes. An
  // absent reference fails with a null-pointer failure "reference".
  virtual ids::DefinitionId resolve(const ids::DefinitionReferencePtr& reference,
                                    const ids::DefinitionId& owner) const = 0;
};

}  // namespace vesk::core::ir
