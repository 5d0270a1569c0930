#pragma once
// The canonical orders the guest compiler emits, so that what it builds is
// what the loader decodes:
//
//  - The six lists the encoding writes sorted (see core_codec.hpp) are put in
//    that order in the model itself. Decoding keeps the written order, so a
//    definition compiled with these lists sorted equals its decoded copy,
//    record by record.
//
//  - The members of a definition group are ordered by an index-free key. The
//    order must not depend on the order of compilation, nor on the member
//    indexes themselves (RecursiveMember indexes sit inside the hashed bytes).
//    The key of a member is taken from its first authored occurrence (the one
//    whose origin is least by CoreDefinitionOrigin's order): the occurrence's
//    declaration identity, or, for a builtin conformance, which has none, its
//    definition name. Keys order by their unsigned UTF-8 bytes.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"

namespace vesk::core::encoding {

// Each list sorted stably by the canonical bytes of its elements' keys (the
// identity link mapper). Conformances are also given their witnesses in order.
std::vector<ir::CoreConformance> canonicalConformances(const std::vector<ir::CoreConformance>& conformances);
std::vector<ir::CoreWitness> canonicalWitnesses(const std::vector<ir::CoreWitness>& witnesses);
std::vector<ir::CoreMethodDispatch> canonicalDispatch(const std::vector<ir::CoreMethodDispatch>& dispatch);
std::vector<ir::CoreTypePtr> canonicalDirectParents(const std::vector<ir::CoreTypePtr>& parents);
std::vector<ids::DefinitionReferencePtr> canonicalDeclaredMethods(
    const std::vector<ids::DefinitionReferencePtr>& methods);

// `definition` with every one of its sorted lists in canonical order: the
// same pointer when they already are, else a copy rebuilt through the
// constructors. An absent definition fails with a null-pointer failure
// "definition".
ir::CoreDefinitionPtr withCanonicalLists(const ir::CoreDefinitionPtr& definition);

// The key of one group member, given the origins of all its authored
// occurrences (in any order). No origin fails with an invalid-argument
// failure "group member has no authored occurrence"; an absent one with a
// null-pointer failure "origin".
std::string groupMemberKey(std::span<const ir::CoreDefinitionOrigin* const> origins);

// The canonical order of a group's members given their keys: the positions
// of `keys` sorted by the keys' unsigned bytes. Two equal keys fail with
// "definition group member keys must be unique", since no index-free rule
// could then order the two.
std::vector<std::size_t> canonicalMemberOrder(std::span<const std::string> keys);

}  // namespace vesk::core::encoding
