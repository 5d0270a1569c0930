#pragma once
// Run-time identities: names of guest types and members that do not depend
// on where a definition sits in the current program. Program ids are content
// hashes of definition groups and change with every change of a group; host
// shells, generated stubs, the bridge and the run-time tables name types and
// members by these identities instead.
//
//   type identity    an aggregate, enum or interface: member 0 of the group
//                    id that is the content hash of its declaration key
//                    (canonical string token) under "vesk:runtime:type:v1"
//                    and NUL. Stable across builds while the key is.
//   member identity  a callable or method signature (slot): member 0 of the
//                    content hash, under "vesk:runtime:member:v1" and NUL
//                    ("vesk:runtime:constructor:v1" and NUL for constructors),
//                    of its method signature in canonical encoding when it
//                    has a receiver, else of its declaration key. A method's
//                    identity thus survives changes of its body and of its
//                    parameter names.
//
// The tables are immutable and every operation is free of side effects, so
// any thread may use them without a lock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/core/identity/core_types.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::core::identity {

class CoreRuntimeIdentity {
 public:
  using IdTable = std::unordered_map<ids::DefinitionId, ids::DefinitionId, ir::DefinitionIdHash>;
  using OccurrenceTexts = std::unordered_map<ids::DefinitionOccurrenceId, std::string, ir::DefinitionOccurrenceIdHash>;
  using OccurrenceIds =
      std::unordered_map<ids::DefinitionOccurrenceId, ids::DefinitionId, ir::DefinitionOccurrenceIdHash>;

  // The hash domains, each with its final NUL.
  static constexpr std::string_view kTypeDomain{"vesk:runtime:type:v1\0", 21};
  static constexpr std::string_view kMemberDomain{"vesk:runtime:member:v1\0", 23};
  static constexpr std::string_view kConstructorDomain{"vesk:runtime:constructor:v1\0", 28};

  // Prebuilt tables: `id` maps the program id of every type definition to its
  // type identity, `key` and `name` give each occurrence its declaration key
  // and run-time member name, `sourceMember` maps member identities to program
  // ids. The inverse of `id` is made here. Fails (invalid argument) with
  // "runtime identities must have member index 0", "runtime type identities
  // must be unique" or "runtime identity falls in a program group";
  // a null-pointer failure "artifact".
  CoreRuntimeIdentity(std::shared_ptr<const ir::CoreArtifact> artifact, IdTable id, OccurrenceTexts key,
                      OccurrenceTexts name, IdTable sourceMember);

  // Derives every table from the artifact: keys and names from the origins,
  // a type identity for each type definition from the key of its first
  // authored occurrence, and the member identity of every member occurrence.
  // Where an interface method signature and its default body share an
  // identity, the entry names the default body. Fails with "type definition
  // has no authored occurrence: " and the id, "type occurrence has no
  // declaration identity: " and the occurrence, or "runtime member identity
  // is not unique: " and the identity.
  static std::shared_ptr<const CoreRuntimeIdentity> derive(std::shared_ptr<const ir::CoreArtifact> artifact);

  // The type identity of a declaration key.
  static ids::DefinitionId typeIdentity(std::string_view declarationKey);

  // These tables, with `id` also answering the program ids of an earlier
  // revision of the program (its typeIdentities()), as an update links the
  // two. The inverse keeps this program's own ids. An id both revisions hold
  // must have one identity in both ("linked definition changes its runtime
  // identity: " and the id otherwise); an earlier id that names another of
  // this program's definitions fails with "linked definition falls in the
  // program: " and the id.
  std::shared_ptr<const CoreRuntimeIdentity> linked(const IdTable& earlier) const;

  const ir::CoreArtifact& artifact() const noexcept { return *artifact_; }
  const IdTable& typeIdentities() const noexcept { return id_; }
  const IdTable& memberSources() const noexcept { return sourceMember_; }
  // The earlier revisions' program ids that `id` answers too (see linked).
  const IdTable& linkedIdentities() const noexcept { return linked_; }

  // The type identity of a program type definition; any other id unchanged.
  ids::DefinitionId id(const ids::DefinitionId& definition) const;
  // The program id of a type identity; any other id unchanged.
  ids::DefinitionId source(const ids::DefinitionId& runtimeId) const;
  // The program id of a member identity; any other id unchanged.
  ids::DefinitionId sourceMember(const ids::DefinitionId& runtimeId) const;

  // The occurrence's declaration key; without one "artifact:" and the
  // occurrence id's text.
  std::string key(const ids::DefinitionOccurrenceId& occurrence) const;
  // The occurrence's run-time member name; without one a null-pointer
  // failure "runtime member name".
  const std::string& name(const ids::DefinitionOccurrenceId& occurrence) const;

  // `type` (already absolute: every reference external) with every reference
  // replaced by its type identity. Any other link fails with "runtime type
  // requires an absolute reference".
  ir::CoreTypePtr absoluteType(const ir::CoreTypePtr& type) const;

  // `definition`, held by `representative`, with every reference resolved in
  // the program against the representative and passed through `id`; a
  // callable's body first replaced by an empty block of node index 0.
  ir::CoreDefinitionPtr definition(const ids::DefinitionId& representative,
                                   const ir::CoreDefinitionPtr& definition) const;

  // The member identity of an occurrence. A representative the program does
  // not hold, or an occurrence the authoring map does not know, fails with a
  // no-such-element failure.
  ids::DefinitionId slot(const ids::DefinitionOccurrenceId& occurrence) const;

 private:
  ids::DefinitionId computeSlot(const ids::DefinitionOccurrenceId& occurrence) const;

  std::shared_ptr<const ir::CoreArtifact> artifact_;
  IdTable id_;
  // Earlier revisions' program ids (see linked), consulted after id_.
  IdTable linked_;
  IdTable source_;
  OccurrenceTexts key_;
  OccurrenceTexts name_;
  IdTable sourceMember_;
  // The member identity of every member occurrence, as `derive` computed it,
  // so that a run's many lookups of one slot hash it once.
  OccurrenceIds slots_;
};

}  // namespace vesk::core::identity
