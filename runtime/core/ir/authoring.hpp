#pragma once
// Where each definition was authored. The authoring map holds one occurrence
// per authored place of a definition (identical definitions written in
// several places share one DefinitionId and keep one occurrence each), with
// the spans of the definition and of its nodes, the names of its locals and
// the occurrences its nodes refer to; and, for each annotation reference
// site that names a definition, the occurrence it names.
//
// The pair (occurrence, node index) is how the rest of the system names a
// place in guest source: the origin's nodeSpans give its span, the
// occurrence's references the occurrence it names. A node index without an
// entry has no span of its own; the root span stands in for it.
//
// Built ahead of time and never changed; lookups are hash-map lookups that
// allocate nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/program.hpp"
#include "runtime/core/source/span.hpp"

namespace vesk::core::ir {

// What was authored, with the definition kind each role goes with:
//   AGGREGATE            Aggregate           a class, value or annotation type
//   ENUM                 Enum
//   INTERFACE            Interface
//   METHOD_SIGNATURE     MethodSignature     a method declared in an interface
//   BUILTIN_CONFORMANCE  BuiltinConformance
//   CONSTRUCTOR          Callable
//   FUNCTION             Callable            a top-level function
//   EXTENSION            Callable            an extension function
//   METHOD               Callable            a method with a body
//   LAMBDA               Callable
//   DEFAULT_VALUE        Callable            the default of a field or parameter
enum class CoreDefinitionRole : std::uint8_t {
  AGGREGATE,
  ENUM,
  INTERFACE,
  METHOD_SIGNATURE,
  BUILTIN_CONFORMANCE,
  CONSTRUCTOR,
  FUNCTION,
  EXTENSION,
  METHOD,
  LAMBDA,
  DEFAULT_VALUE,
};
inline constexpr std::array kCoreDefinitionRoles{CoreDefinitionRole::AGGREGATE,
                                                 CoreDefinitionRole::ENUM,
                                                 CoreDefinitionRole::INTERFACE,
                                                 CoreDefinitionRole::METHOD_SIGNATURE,
                                                 CoreDefinitionRole::BUILTIN_CONFORMANCE,
                                                 CoreDefinitionRole::CONSTRUCTOR,
                                                 CoreDefinitionRole::FUNCTION,
                                                 CoreDefinitionRole::EXTENSION,
                                                 CoreDefinitionRole::METHOD,
                                                 CoreDefinitionRole::LAMBDA,
                                                 CoreDefinitionRole::DEFAULT_VALUE};
std::string_view enumName(CoreDefinitionRole value);
std::optional<CoreDefinitionRole> parseCoreDefinitionRole(std::string_view name);

// Where a definition was authored.
//   definitionName       the authored name: the type's name; the function's or
//                        method's name; the aggregate's name for a
//                        constructor; "<field>/initializer" or
//                        "<callable>/argument/<position>" for default values;
//                        the whole declaration identity for a lambda;
//                        "<builtin> : <interface>" for a builtin conformance
//   rootSpan             the span of the whole definition
//   nodeSpans            node index -> span; 0 maps to the root span
//   declarationIdentity  the declaration key ("authored/..."); absent only for
//                        builtin conformances
//   localNames           local index -> name, for callables (parameters
//                        included, the receiver of a method or constructor
//                        excluded; synthesised locals begin with "$")
class CoreDefinitionOrigin {
 public:
  CoreDefinitionOrigin(std::string definitionName, source::SourceSpan rootSpan,
                       std::map<std::int32_t, source::SourceSpan> nodeSpans,
                       std::optional<std::string> declarationIdentity, std::map<std::int32_t, std::string> localNames);

  const std::string& definitionName() const noexcept { return definitionName_; }
  const source::SourceSpan& rootSpan() const noexcept { return rootSpan_; }
  const std::map<std::int32_t, source::SourceSpan>& nodeSpans() const noexcept { return nodeSpans_; }
  const std::optional<std::string>& declarationIdentity() const noexcept { return declarationIdentity_; }
  const std::map<std::int32_t, std::string>& localNames() const noexcept { return localNames_; }

  // By the URI text of the root span's document (by UTF-16 code unit), then
  // the root span's start offset, then its end offset (the shorter span
  // first), then the definition name (by UTF-16 code unit). Nothing else
  // takes part: two origins of one name and root span order as equal.
  int compareTo(const CoreDefinitionOrigin& other) const noexcept;
  bool operator<(const CoreDefinitionOrigin& other) const noexcept { return compareTo(other) < 0; }

  // All components.
  bool operator==(const CoreDefinitionOrigin& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string definitionName_;
  source::SourceSpan rootSpan_;
  std::map<std::int32_t, source::SourceSpan> nodeSpans_;
  std::optional<std::string> declarationIdentity_;
  std::map<std::int32_t, std::string> localNames_;
};

// One authored occurrence of a definition.
//   representedDefinitions  in a finished program exactly the representative;
//                           iterated in id order
//   references              node index -> the occurrence that node names (a
//                           call, interface call, construction, enum
//                           construction, closure or field initializer)
class CoreDefinitionOccurrence {
 public:
  CoreDefinitionOccurrence(ids::DefinitionOccurrenceId id, std::set<ids::DefinitionId> representedDefinitions,
                           CoreDefinitionRole role, CoreDefinitionOrigin origin,
                           std::map<std::int32_t, ids::DefinitionOccurrenceId> references);

  const ids::DefinitionOccurrenceId& id() const noexcept { return id_; }
  const std::set<ids::DefinitionId>& representedDefinitions() const noexcept { return representedDefinitions_; }
  CoreDefinitionRole role() const noexcept { return role_; }
  const CoreDefinitionOrigin& origin() const noexcept { return origin_; }
  const std::map<std::int32_t, ids::DefinitionOccurrenceId>& references() const noexcept { return references_; }

  bool operator==(const CoreDefinitionOccurrence& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ids::DefinitionOccurrenceId id_;
  std::set<ids::DefinitionId> representedDefinitions_;
  CoreDefinitionRole role_;
  CoreDefinitionOrigin origin_;
  std::map<std::int32_t, ids::DefinitionOccurrenceId> references_;
};

using CoreDefinitionOccurrencePtr = std::shared_ptr<const CoreDefinitionOccurrence>;

// Compared by identity (neither copied nor moved).
class CoreAuthoringMap {
 public:
  // An annotation reference site and the occurrence it names.
  using Reference = std::pair<CoreAnnotationReferenceSite, ids::DefinitionOccurrenceId>;

  // Each occurrence is keyed by its own id, in the order given; two
  // occurrences with one id fail with "definition occurrence ids must be
  // unique", two references from one site with "annotation reference sites
  // must be unique".
  CoreAuthoringMap(std::vector<CoreDefinitionOccurrence> occurrences, std::vector<Reference> references);

  CoreAuthoringMap(const CoreAuthoringMap&) = delete;
  CoreAuthoringMap& operator=(const CoreAuthoringMap&) = delete;

  // In insertion order.
  const std::vector<CoreDefinitionOccurrencePtr>& occurrences() const noexcept { return occurrences_; }
  // The occurrence stored under `id`, or an empty pointer. The result refers
  // into the map; copy it to keep the occurrence beyond the map's life.
  const CoreDefinitionOccurrencePtr& occurrence(const ids::DefinitionOccurrenceId& id) const noexcept;

  // In insertion order.
  const std::vector<Reference>& references() const noexcept { return references_; }
  // The occurrence that `site` names, or empty.
  std::optional<ids::DefinitionOccurrenceId> reference(const CoreAnnotationReferenceSite& site) const;

 private:
  struct SiteHash {
    std::size_t operator()(const CoreAnnotationReferenceSite* site) const noexcept { return site->hash(); }
  };
  struct SiteEqual {
    bool operator()(const CoreAnnotationReferenceSite* a, const CoreAnnotationReferenceSite* b) const {
      return *a == *b;
    }
  };

  std::vector<CoreDefinitionOccurrencePtr> occurrences_;
  std::unordered_map<ids::DefinitionOccurrenceId, const CoreDefinitionOccurrencePtr*, DefinitionOccurrenceIdHash>
      occurrenceById_;
  std::vector<Reference> references_;
  std::unordered_map<const CoreAnnotationReferenceSite*, std::size_t, SiteHash, SiteEqual> referenceBySite_;
};

// The program and its authoring map together: what the runtime-identity
// service derives the stable run-time names of types and members from.
// Compared by identity (neither copied nor moved).
class CoreArtifact {
 public:
  // Checks, in order: null-pointer failures "program" and "authoringMap".
  CoreArtifact(std::shared_ptr<const CoreProgram> program, std::shared_ptr<const CoreAuthoringMap> authoringMap);

  CoreArtifact(const CoreArtifact&) = delete;
  CoreArtifact& operator=(const CoreArtifact&) = delete;

  const std::shared_ptr<const CoreProgram>& program() const noexcept { return program_; }
  const std::shared_ptr<const CoreAuthoringMap>& authoringMap() const noexcept { return authoringMap_; }

 private:
  std::shared_ptr<const CoreProgram> program_;
  std::shared_ptr<const CoreAuthoringMap> authoringMap_;
};

}  // namespace vesk::core::ir
