#pragma once
// The two structural rewrites of the definition references inside a type,
// shared by every part of the runtime that changes how a type names its
// definitions: mapLinks (any link mapper) and absolute (every reference made
// external against an owner).

#include <functional>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition_resolver.hpp"

namespace vesk::core::identity {

// Replaces one definition link by another: the same function type the
// encoder takes, so one mapper serves the rewrite and the encoding.
using LinkMapper = encoding::LinkMapper;

class CoreTypes {
 public:
  CoreTypes() = delete;

  // A structural copy of `type` in which the link of every user-type
  // constructor is replaced by what `mapper` answers for it. Builtin
  // constructors, categories and nullabilities are kept; a type parameter or
  // a special type comes back as the very same object. An absent type fails
  // with a null-pointer failure "type", an empty mapper with "mapper" (the
  // type is checked first).
  static ir::CoreTypePtr mapLinks(const ir::CoreTypePtr& type, const LinkMapper& mapper);

  // `type` with every definition reference resolved against `owner` by
  // `resolver` and made an external reference to the resolved id. A pending
  // link fails with "canonical core type contains a pending reference"; an
  // absent type with a null-pointer failure "type".
  static ir::CoreTypePtr absolute(const ir::CoreTypePtr& type, const ids::DefinitionId& owner,
                                  const ir::DefinitionResolver& resolver);

  // The mapper `absolute` uses, for callers that rewrite more than one type
  // against the same owner.
  static LinkMapper absoluteMapper(const ids::DefinitionId& owner, const ir::DefinitionResolver& resolver);
};

}  // namespace vesk::core::identity
