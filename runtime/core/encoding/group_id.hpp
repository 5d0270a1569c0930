#pragma once
// The id of a definition group: the content hash of the group's canonical
// encoding under a domain of its own.

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/identity_version.hpp"

namespace vesk::core::encoding {

// The identity version the program is built with; it enters every group id.
inline constexpr ids::CoreIdentityVersion kProgramIdentityVersion{ids::CoreSchemaVersion::V22,
                                                                  ids::LanguageSemanticsVersion::V15};

// The group domain: ASCII ending in one NUL, which is hashed as the byte 0.
// It is kept apart from the run-time identity domains ("vesk:runtime:member:v1",
// "vesk:runtime:constructor:v1", "vesk:runtime:type:v1") so that no group id
// can coincide with a run-time identity made from the same payload.
inline constexpr std::string_view kDefinitionGroupDomain{"vesk:core:group:v1\0", 19};

// ContentHasher over the group domain, `version` and `encoding` (the bytes of
// a "core-group" production).
ids::DefinitionGroupId definitionGroupId(std::span<const std::uint8_t> encoding,
                                         const ids::CoreIdentityVersion& version = kProgramIdentityVersion);

}  // namespace vesk::core::encoding
