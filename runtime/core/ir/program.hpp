#pragma once
// The whole guest program in core form: every definition, grouped into
// definition groups named by the content hash of their canonical encoding.
//
// The program is built ahead of time and never changes; every operation here
// is a lookup and may run on any thread without locking. Lookups go through
// a hash map keyed by the group id, then by position in the group's list, and
// allocate nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/definition_resolver.hpp"

namespace vesk::core::ir {

// Hashes for maps keyed by ids: the group id's own hash, with the member
// positions mixed in. They read the bytes in place and allocate nothing.
struct DefinitionGroupIdHash {
  static std::size_t mix(std::uint64_t value) noexcept {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return static_cast<std::size_t>(value);
  }
  std::size_t operator()(const ids::DefinitionGroupId& id) const noexcept { return id.hashValue(); }
};

struct DefinitionIdHash {
  std::size_t operator()(const ids::DefinitionId& id) const noexcept {
    return DefinitionGroupIdHash{}(id.group()) ^ DefinitionGroupIdHash::mix(static_cast<std::uint32_t>(id.member()));
  }
};

struct DefinitionOccurrenceIdHash {
  std::size_t operator()(const ids::DefinitionOccurrenceId& id) const noexcept {
    const std::uint64_t position =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id.representative().member())) << 32) |
        static_cast<std::uint32_t>(id.ordinal());
    return DefinitionGroupIdHash{}(id.representative().group()) ^ DefinitionGroupIdHash::mix(position + 1);
  }
};

// ---------------------------------------------------------------------------

// A strongly connected set of definitions, named by the content hash of its
// canonical encoding. The definition at position i is DefinitionId(id, i).
// Two groups are equal when their ids and encodings are equal; the
// definitions are not compared, since the encoding describes them.
class CoreDefinitionGroup {
 public:
  // An absent definition fails with a message-less null-pointer failure. The
  // id is taken as given: it is made when the program is built and never
  // recomputed.
  CoreDefinitionGroup(ids::DefinitionGroupId id, std::vector<CoreDefinitionPtr> definitions,
                      std::vector<std::uint8_t> bytes);

  const ids::DefinitionGroupId& id() const noexcept { return id_; }
  // In member order.
  const std::vector<CoreDefinitionPtr>& definitions() const noexcept { return definitions_; }
  // The canonical encoding of the group.
  const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

  bool operator==(const CoreDefinitionGroup& other) const noexcept {
    return id_ == other.id_ && bytes_ == other.bytes_;
  }
  // That of the id.
  std::size_t hash() const noexcept { return id_.hashValue(); }

 private:
  ids::DefinitionGroupId id_;
  std::vector<CoreDefinitionPtr> definitions_;
  std::vector<std::uint8_t> bytes_;
};

using CoreDefinitionGroupPtr = std::shared_ptr<const CoreDefinitionGroup>;

// A definition under the id by which it is known at run time.
class CoreDefinitionRecord {
 public:
  // A missing definition fails with a null-pointer failure "definition".
  CoreDefinitionRecord(ids::DefinitionId id, CoreDefinitionPtr definition);

  const ids::DefinitionId& id() const noexcept { return id_; }
  const CoreDefinitionPtr& definition() const noexcept { return definition_; }

  bool operator==(const CoreDefinitionRecord& other) const {
    return id_ == other.id_ && *definition_ == *other.definition_;
  }
  std::size_t hash() const noexcept;
  // "CoreDefinitionRecord[id=<identity text>, definition=...]"
  std::string toString() const;

 private:
  ids::DefinitionId id_;
  CoreDefinitionPtr definition_;
};

// The program: its groups in the order they were added, each under its own
// id. Compared by identity (it is neither copied nor moved).
class CoreProgram final : public DefinitionResolver {
 public:
  // An absent group fails with a message-less null-pointer failure; two
  // groups with one id fail with "definition group ids must be unique".
  explicit CoreProgram(std::vector<CoreDefinitionGroupPtr> groups);

  CoreProgram(const CoreProgram&) = delete;
  CoreProgram& operator=(const CoreProgram&) = delete;

  // In the order they were added.
  const std::vector<CoreDefinitionGroupPtr>& groups() const noexcept { return groups_; }
  // The group of that id, or an empty pointer.
  const CoreDefinitionGroupPtr& group(const ids::DefinitionGroupId& id) const noexcept;

  // The definition at position id.member() of group id.group(), or an empty
  // pointer when there is no such group or the group is shorter. The result
  // refers into the program; copy it to keep the definition beyond the
  // program's life.
  const CoreDefinitionPtr& definition(const ids::DefinitionId& id) const noexcept;

  // An External comes back unchanged, even when it names no definition of
  // the program; a RecursiveMember comes back as the id of that position in
  // the owner's group, and fails with "recursive definition reference is
  // outside its group" when the group has no such position. An absent
  // reference fails with a null-pointer failure "reference".
  ids::DefinitionId resolve(const ids::DefinitionReferencePtr& reference,
                            const ids::DefinitionId& owner) const override;

 private:
  std::vector<CoreDefinitionGroupPtr> groups_;
  std::unordered_map<ids::DefinitionGroupId, const CoreDefinitionGroupPtr*, DefinitionGroupIdHash> byId_;
};

}  // namespace vesk::core::ir
