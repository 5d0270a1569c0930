/*
 * Turns a group's bytes into its id; the same bytes under another version or domain are hashed as
 * different input.
 */
#include "runtime/core/encoding/group_id.hpp"

#include "runtime/core/ids/content_hash.hpp"

namespace vesk::core::encoding {

ids::DefinitionGroupId definitionGroupId(std::span<const std::uint8_t> encoding,
                                         const ids::CoreIdentityVersion& version) {
  return ids::DefinitionGroupId(ids::ContentHasher::hash(kDefinitionGroupDomain, version, encoding));
}

}  // namespace vesk::core::encoding
