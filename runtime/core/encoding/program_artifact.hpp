#pragma once
// The program artifact: the pre-built guest program as the guest compiler
// writes it and the runtime loads it, in the canonical token format. It holds
// the definition groups (each as its id and its canonical encoding) and the
// side tables the group encoding does not cover:
//
//   - the source text of every document that a span points into;
//   - the authoring map: occurrences with their origins (names, root and node
//     spans, declaration identities, local names) and node references, and
//     the annotation reference sites with the occurrences they name;
//   - the annotation tables: every stored annotation application with its
//     argument values and its site, the policy of every annotation type, and
//     the parameter layout of every constructor occurrence;
//   - the run-time type identity of every aggregate, enum and interface;
//   - the provider table: for each application service interface that the
//     program asks for its providers, the classes registered for it.
//
// One loader turns the bytes into a CoreArtifact (the CoreProgram and its
// CoreAuthoringMap) plus these tables, rebuilding every record through the
// model's constructors. Group ids are stored, not recomputed; the loader can
// check each against the hash of its bytes, which tests and debug builds do.
//
// Layout (the record forms of core_codec.hpp):
//
//   symbol "vesk-program-artifact", int32 format version (2),
//   int32 schema number, int32 semantics number,
//   symbol "documents", list of document: string uri, optional string path, string text
//   symbol "groups", list of group: bytes id (32), bytes canonical encoding
//   symbol "occurrences", list of occurrence:
//       occurrence id; list of definition id (ascending); role as symbol;
//       origin: string name, span, list of (int32 node, span) (ascending),
//               optional string declaration identity, list of (int32 local, string) (ascending);
//       list of (int32 node, occurrence id) (ascending)
//   symbol "annotation-references", list of (site, occurrence id)
//   symbol "annotation-applications", list of application:
//       definition id annotation; target as symbol; declaration; list of annotation value; site
//   symbol "annotation-policies", list of (definition id, list of target symbols (ascending),
//       retention symbol, boolean repeatable, boolean inherited)
//   symbol "constructor-layouts", list of (occurrence id, int32 count, list of int32 (ascending))
//   symbol "type-identities", list of (definition id, definition id)
//   symbol "providers", list of (definition id service,
//       list of (string qualified name, definition id implementation))
//
// Format 1 had no provider table and is refused like any other unknown
// format: its programs are rebuilt, never converted.
//
//   definition id:  bytes (32) group hash, int32 member
//   occurrence id:  definition id, int32 ordinal
//   span:           int32 document position in the list, int32 start, int32 end, int32 expansion
//   site:           owner ("definition-owner" occurrence id | "metadata-owner" string module,
//                   int32 version, string path, int32 ordinal), list of (step kind symbol, int32 index)
//   declaration:    "type-declaration" definition id | "field-declaration" definition id, string name
//                   | "callable-declaration" string key | "parameter-declaration" string key, int32 index
//                   | "package-declaration" string module, int32 version, string package
//   annotation value: type, then "literal" scalar | "list-value" list of values | "null-value"
//                   | "class-reference" type | "callable-reference" reference, list of run-time type,
//                   list of run-time type, boolean | "field-reference" int32, type, type
//                   | "enum-reference" type, string
//   scalar:         "boolean" boolean | "integer" int32 | "long" int64 | "float" int32 bits
//                   | "double" int64 bits | "string" string
//
// Maps and sets are written in ascending key order without repeats, and the
// loader refuses any other order, so one artifact has exactly one encoding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/identity_version.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/program.hpp"
#include "runtime/core/source/document.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::core::encoding {

inline constexpr std::int32_t kProgramArtifactFormat = 2;

// The largest artifact, in bytes. Every length, count and source position of
// the format is a 32-bit number and the token stream is addressed as one
// byte array, so an artifact never exceeds 2147483647 bytes: the writer
// refuses to make a larger one and the loader refuses a larger file before
// reading it.
inline constexpr std::int64_t kMaxProgramArtifactBytes = 2147483647;

// The declaration an annotation application sits on, in the form the
// annotation runtime keys its tables by: a type by its run-time type identity,
// a field by its owner's type identity and its name, a function or
// constructor by its declaration key, a parameter by its callable's
// declaration key and its position, a package by its name and the module
// whose files declare it.
class AnnotatedDeclaration {
 public:
  enum class Kind : std::uint8_t { TYPE, FIELD, CALLABLE, PARAMETER, PACKAGE };

  static AnnotatedDeclaration type(ids::DefinitionId typeIdentity);
  static AnnotatedDeclaration field(ids::DefinitionId ownerIdentity, std::string fieldName);
  static AnnotatedDeclaration callable(std::string declarationKey);
  // A negative position fails with "parameter index must not be negative".
  static AnnotatedDeclaration parameter(std::string declarationKey, std::int32_t parameterIndex);
  static AnnotatedDeclaration package(source::ModuleCoordinate module, std::string packageName);

  Kind kind() const noexcept { return kind_; }
  // TYPE: the type; FIELD: the owner. Empty for the other kinds.
  const std::optional<ids::DefinitionId>& definition() const noexcept { return definition_; }
  // FIELD: the field's name; CALLABLE and PARAMETER: the declaration key;
  // PACKAGE: the dotted package name.
  const std::string& name() const noexcept { return name_; }
  // PARAMETER: the parameter's position; empty for the other kinds.
  const std::optional<std::int32_t>& parameterIndex() const noexcept { return parameterIndex_; }
  // PACKAGE: the module; empty for the other kinds.
  const std::optional<source::ModuleCoordinate>& module() const noexcept { return module_; }

  bool operator==(const AnnotatedDeclaration& other) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  AnnotatedDeclaration(Kind kind, std::optional<ids::DefinitionId> definition, std::string name,
                       std::optional<std::int32_t> parameterIndex,
                       std::optional<source::ModuleCoordinate> module = std::nullopt)
      : kind_(kind),
        definition_(std::move(definition)),
        name_(std::move(name)),
        parameterIndex_(parameterIndex),
        module_(std::move(module)) {}

  Kind kind_;
  std::optional<ids::DefinitionId> definition_;
  std::string name_;
  std::optional<std::int32_t> parameterIndex_;
  std::optional<source::ModuleCoordinate> module_;
};

std::string_view enumName(AnnotatedDeclaration::Kind value) noexcept;

// One stored annotation application: the annotation type (its run-time type
// identity), the kind of declaration and the declaration it is applied to, its
// argument values in the order of the annotation type's fields, and its site
// in the authored metadata.
class AnnotationApplication {
 public:
  // The target must fit the declaration: TYPE a type, FIELD a field,
  // FUNCTION and CONSTRUCTOR a callable, PARAMETER a parameter; anything else
  // fails with "annotation target does not match its declaration".
  AnnotationApplication(ids::DefinitionId annotation, ir::AnnotationTarget target, AnnotatedDeclaration declaration,
                        std::vector<ir::CoreAnnotationValue> values, ir::CoreAnnotationReferenceSite site);

  const ids::DefinitionId& annotation() const noexcept { return annotation_; }
  ir::AnnotationTarget target() const noexcept { return target_; }
  const AnnotatedDeclaration& declaration() const noexcept { return declaration_; }
  const std::vector<ir::CoreAnnotationValue>& values() const noexcept { return values_; }
  const ir::CoreAnnotationReferenceSite& site() const noexcept { return site_; }

  bool operator==(const AnnotationApplication& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ids::DefinitionId annotation_;
  ir::AnnotationTarget target_;
  AnnotatedDeclaration declaration_;
  std::vector<ir::CoreAnnotationValue> values_;
  ir::CoreAnnotationReferenceSite site_;
};

// The policy of one annotation type, under its run-time type identity.
class AnnotationPolicyEntry {
 public:
  AnnotationPolicyEntry(ids::DefinitionId annotationType, ir::CoreAnnotationPolicy policy)
      : annotationType_(annotationType), policy_(std::move(policy)) {}

  const ids::DefinitionId& annotationType() const noexcept { return annotationType_; }
  const ir::CoreAnnotationPolicy& policy() const noexcept { return policy_; }

  bool operator==(const AnnotationPolicyEntry& other) const = default;
  std::string toString() const;

 private:
  ids::DefinitionId annotationType_;
  ir::CoreAnnotationPolicy policy_;
};

// The parameter layout of one constructor occurrence.
class ConstructorLayout {
 public:
  ConstructorLayout(ids::DefinitionOccurrenceId constructor, ir::CoreConstructorParameters parameters)
      : constructor_(constructor), parameters_(std::move(parameters)) {}

  const ids::DefinitionOccurrenceId& constructor() const noexcept { return constructor_; }
  const ir::CoreConstructorParameters& parameters() const noexcept { return parameters_; }

  bool operator==(const ConstructorLayout& other) const = default;
  std::string toString() const;

 private:
  ids::DefinitionOccurrenceId constructor_;
  ir::CoreConstructorParameters parameters_;
};

// The run-time type identity of one aggregate, enum or interface.
class TypeIdentityEntry {
 public:
  TypeIdentityEntry(ids::DefinitionId definition, ids::DefinitionId identity)
      : definition_(definition), identity_(identity) {}

  const ids::DefinitionId& definition() const noexcept { return definition_; }
  const ids::DefinitionId& identity() const noexcept { return identity_; }

  bool operator==(const TypeIdentityEntry& other) const = default;
  std::string toString() const;

 private:
  ids::DefinitionId definition_;
  ids::DefinitionId identity_;
};

// The classes registered for one application service interface: each by
// its qualified name ("std.logging.ConsoleLogOutputer") and its definition.
// Services are listed by ascending id, each one's classes by ascending
// qualified name.
class ProviderEntry {
 public:
  class Implementation {
   public:
    Implementation(std::string qualifiedName, ids::DefinitionId type)
        : qualifiedName_(std::move(qualifiedName)), type_(type) {}

    const std::string& qualifiedName() const noexcept { return qualifiedName_; }
    const ids::DefinitionId& type() const noexcept { return type_; }

    bool operator==(const Implementation& other) const = default;
    std::string toString() const;

   private:
    std::string qualifiedName_;
    ids::DefinitionId type_;
  };

  ProviderEntry(ids::DefinitionId service, std::vector<Implementation> implementations)
      : service_(service), implementations_(std::move(implementations)) {}

  const ids::DefinitionId& service() const noexcept { return service_; }
  const std::vector<Implementation>& implementations() const noexcept { return implementations_; }

  bool operator==(const ProviderEntry& other) const = default;
  std::string toString() const;

 private:
  ids::DefinitionId service_;
  std::vector<Implementation> implementations_;
};

#ifdef VESK_DEBUG_CHECKS
inline constexpr bool kVerifyGroupIdsByDefault = true;
#else
inline constexpr bool kVerifyGroupIdsByDefault = false;
#endif

struct ArtifactLoadOptions {
  // Recompute every group id from its bytes and refuse a mismatch.
  bool verifyGroupIds = kVerifyGroupIdsByDefault;
};

// The loaded (or to-be-written) artifact. Immutable; compared by identity.
class ProgramArtifact {
 public:
  // Checks, in order: "artifact" present; the documents copied (an absent one
  // fails with a message-less null-pointer failure) and their ids unique
  // ("artifact documents must have unique ids").
  ProgramArtifact(ids::CoreIdentityVersion version, std::vector<source::SourceFilePtr> documents,
                  std::shared_ptr<const ir::CoreArtifact> artifact, std::vector<AnnotationApplication> applications,
                  std::vector<AnnotationPolicyEntry> policies, std::vector<ConstructorLayout> constructorLayouts,
                  std::vector<TypeIdentityEntry> typeIdentities, std::vector<ProviderEntry> providers = {});

  ProgramArtifact(const ProgramArtifact&) = delete;
  ProgramArtifact& operator=(const ProgramArtifact&) = delete;

  const ids::CoreIdentityVersion& version() const noexcept { return version_; }
  const std::vector<source::SourceFilePtr>& documents() const noexcept { return documents_; }
  const std::shared_ptr<const ir::CoreArtifact>& artifact() const noexcept { return artifact_; }
  const ir::CoreProgram& program() const noexcept { return *artifact_->program(); }
  const ir::CoreAuthoringMap& authoringMap() const noexcept { return *artifact_->authoringMap(); }
  const std::vector<AnnotationApplication>& applications() const noexcept { return applications_; }
  const std::vector<AnnotationPolicyEntry>& policies() const noexcept { return policies_; }
  const std::vector<ConstructorLayout>& constructorLayouts() const noexcept { return constructorLayouts_; }
  const std::vector<TypeIdentityEntry>& typeIdentities() const noexcept { return typeIdentities_; }
  const std::vector<ProviderEntry>& providers() const noexcept { return providers_; }
  // The providers registered for `service`, or nullptr when it has none.
  const ProviderEntry* providersOf(const ids::DefinitionId& service) const;

  // The artifact's bytes. Groups are written with the bytes they hold. A span
  // into a document that is not among `documents` fails with "source span
  // names a document outside the artifact"; bytes beyond the format's bound
  // with "program artifact is larger than 2147483647 bytes".
  std::vector<std::uint8_t> encode() const;

  // Rebuilds an artifact from its bytes. Malformed input fails with a
  // CanonicalDecodingFailure naming the byte offset. Besides the checks of
  // the token format, of the group decoder and of the model's constructors,
  // the loader refuses: an unknown format version or identity version; a
  // group whose id differs from the hash of its bytes (when verifying); an
  // external reference of a group that names no definition of the program; a
  // span outside its document or naming no document; maps and sets out of
  // ascending order; a provider entry naming no definition of the program.
  static std::shared_ptr<const ProgramArtifact> load(std::span<const std::uint8_t> bytes,
                                                     const ArtifactLoadOptions& options = {});
  // Reads a prepared artifact file; a file that cannot be read fails with an
  // I/O failure, and so does one larger than kMaxProgramArtifactBytes ("program
  // artifact P is larger than 2147483647 bytes"), without reading it.
  static std::shared_ptr<const ProgramArtifact> loadFile(const std::filesystem::path& path,
                                                         const ArtifactLoadOptions& options = {});

 private:
  ids::CoreIdentityVersion version_;
  std::vector<source::SourceFilePtr> documents_;
  std::shared_ptr<const ir::CoreArtifact> artifact_;
  std::vector<AnnotationApplication> applications_;
  std::vector<AnnotationPolicyEntry> policies_;
  std::vector<ConstructorLayout> constructorLayouts_;
  std::vector<TypeIdentityEntry> typeIdentities_;
  std::vector<ProviderEntry> providers_;
};

// A group built by the compiler: the definitions (their sorted lists already
// canonical, see canonical_order.hpp), encoded and named by the hash of the
// encoding under `version`.
ir::CoreDefinitionGroupPtr makeDefinitionGroup(std::vector<ir::CoreDefinitionPtr> definitions,
                                               const ids::CoreIdentityVersion& version = kProgramIdentityVersion);

}  // namespace vesk::core::encoding
