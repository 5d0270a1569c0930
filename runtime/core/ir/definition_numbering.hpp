#pragma once
// Numbering the nodes of a whole definition. Node indexes are not part of the
// canonical encoding, so the guest compiler and the program loader build
// definitions with placeholder indexes and number them here:
//   - a callable's body through the body walk (the body block is node 1);
//   - an aggregate's field initializers, which stand outside any body, 1 to n
//     in field order (fields without an initializer are passed over);
//   - every other kind has no nodes and comes back as it is.
// Index 0 stands for the definition itself.

#include "runtime/core/ir/definition.hpp"

namespace vesk::core::ir {

// `definition` rebuilt through the constructors with its nodes numbered,
// everything else kept. An absent definition fails with a null-pointer
// failure "definition"; the body walk's failures pass out unchanged.
CoreDefinitionPtr numberDefinition(const CoreDefinitionPtr& definition);

}  // namespace vesk::core::ir
