#pragma once
// The input of program assembly: the lowered definitions of a whole
// compilation, each with the data of its one authored occurrence, and the side
// tables the artifact carries. Definitions, occurrences and tables name each
// other by symbols: texts unique in the compilation (the declaration key when
// the definition has one, else a synthetic name the lowering makes). Assembly
// groups the definitions by their references, encodes and hashes the groups
// bottom-up, merges identical groups and turns every symbol into the ids of
// the finished program.
//
// How a lowered definition names another authored one. The model's link
// fields are of two sorts:
//   - the link of a user type (CoreType::User) takes any link: write
//     `PendingDefinitionReference::of(symbol, module)` (the symbol as the
//     name, the referring definition's module) or `authoredReference(symbol)`;
//   - every other link field (call and closure targets, constructions,
//     dispatch slots and targets, witnesses, declared methods, field
//     initializers, constructors, interceptors, callable annotation values)
//     must hold a DefinitionReference: write `authoredReference(symbol)`, an
//     External reference to a stand-in id made from the symbol alone.
// Stand-in ids live under a hash domain of their own, so they can never be
// mistaken for the id of a real group. Nothing else may appear: a
// RecursiveMember, an External to anything but a stand-in, or a symbol that
// names no definition of the program is an internal error of the compiler.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/source/document.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::compiler::assembly {

// The stand-in reference for the definition named `symbol` (see above). The
// same symbol always gives an equal reference.
core::ids::DefinitionReferencePtr authoredReference(std::string_view symbol);
// The stand-in id inside it: member 0 of the hash of the symbol under the
// domain "veskc:authored-symbol:v1" and NUL.
core::ids::DefinitionId authoredId(std::string_view symbol);

// One lowered definition and its authored occurrence.
struct AuthoredDefinition {
  // Unique in the compilation.
  std::string symbol;
  // The dotted name of the module the definition was written in.
  std::string module;
  // The lowered definition, links written as described above. Its sorted
  // lists need not be in canonical order yet: assembly sorts them.
  core::ir::CoreDefinitionPtr definition;
  core::ir::CoreDefinitionRole role;
  // Name, root span, node spans (by node index), declaration identity and
  // local names, exactly as the finished occurrence carries them.
  core::ir::CoreDefinitionOrigin origin;
  // Node index -> the symbol of the definition that node names (a call,
  // interface call, construction, enum construction, closure or field
  // initializer).
  std::map<std::int32_t, std::string> references;
};

// A place in annotation metadata whose owner is either an authored
// definition (by symbol) or an annotation application.
struct AuthoredSite {
  std::variant<std::string, core::ir::CoreAnnotationApplicationId> owner;
  core::ir::CoreAnnotationPath path;
};

// The declaration an application sits on:
//   TYPE       `symbol` is the type definition (stored under its run-time
//              type identity)
//   FIELD      `symbol` is the owning aggregate, `fieldName` the field
//   CALLABLE   `symbol` is the function, method or constructor (stored under
//              that occurrence's declaration identity)
//   PARAMETER  `symbol` is the callable, `parameterIndex` the position
//   PACKAGE    `symbol` is the package name, `module` the declaring module
struct AuthoredDeclaration {
  core::encoding::AnnotatedDeclaration::Kind kind;
  std::string symbol;
  std::string fieldName;
  std::int32_t parameterIndex = 0;
  std::optional<core::source::ModuleCoordinate> module;

  static AuthoredDeclaration type(std::string symbol) {
    return {core::encoding::AnnotatedDeclaration::Kind::TYPE, std::move(symbol), {}, 0, std::nullopt};
  }
  static AuthoredDeclaration field(std::string owner, std::string fieldName) {
    return {core::encoding::AnnotatedDeclaration::Kind::FIELD, std::move(owner), std::move(fieldName), 0, std::nullopt};
  }
  static AuthoredDeclaration callable(std::string symbol) {
    return {core::encoding::AnnotatedDeclaration::Kind::CALLABLE, std::move(symbol), {}, 0, std::nullopt};
  }
  static AuthoredDeclaration parameter(std::string callable, std::int32_t parameterIndex) {
    return {
        core::encoding::AnnotatedDeclaration::Kind::PARAMETER, std::move(callable), {}, parameterIndex, std::nullopt};
  }
  static AuthoredDeclaration package(core::source::ModuleCoordinate module, std::string packageName) {
    return {core::encoding::AnnotatedDeclaration::Kind::PACKAGE, std::move(packageName), {}, 0, std::move(module)};
  }
};

// One stored annotation application. `annotation` is the symbol of the
// annotation aggregate (stored under its run-time type identity); the links
// inside `values` are written as above and stored the way the annotation
// tables key definitions: a type by its run-time type identity, anything
// else by its program id.
struct AuthoredApplication {
  std::string annotation;
  core::ir::AnnotationTarget target;
  AuthoredDeclaration declaration;
  std::vector<core::ir::CoreAnnotationValue> values;
  AuthoredSite site;
};

// The policy of the annotation aggregate `annotationType` (a symbol).
struct AuthoredPolicy {
  std::string annotationType;
  core::ir::CoreAnnotationPolicy policy;
};

// The parameter layout of the constructor `constructor` (a symbol).
struct AuthoredConstructorLayout {
  std::string constructor;
  core::ir::CoreConstructorParameters parameters;
};

// The classes registered for the application service interface `service`
// (a symbol): each by its qualified name and its symbol.
struct AuthoredProvider {
  std::string service;
  std::vector<std::pair<std::string, std::string>> implementations;
};

// A whole compilation.
struct AuthoredProgram {
  // Every document a span points into, each once.
  std::vector<core::source::SourceFilePtr> documents;
  // In source order. The artifact does not depend on this order beyond the
  // order of occurrences that assembly derives from the origins.
  std::vector<AuthoredDefinition> definitions;
  // Annotation reference sites and the definition (symbol) each one names,
  // and the stored applications: both kept in the order given (source order).
  std::vector<std::pair<AuthoredSite, std::string>> annotationReferences;
  std::vector<AuthoredApplication> applications;
  // At most one per annotation type and per constructor; written sorted by
  // their ids.
  std::vector<AuthoredPolicy> policies;
  std::vector<AuthoredConstructorLayout> constructorLayouts;
  // At most one per service; written sorted by the services' ids, each
  // one's classes by qualified name.
  std::vector<AuthoredProvider> providers;
  // The host-call keys the program can reach, each once, in ascending order
  // (byte order; keys are ASCII). Not part of the artifact: the build links
  // exactly these host calls.
  std::vector<std::string> hostCallKeys;
};

// The finished artifact: groups as strongly connected components of the
// reference graph, hashed bottom-up, identical groups merged, the authoring
// map, the annotation tables and constructor layouts in ids, and the run-time
// type identity of every type definition. The same program gives the same
// artifact, byte for byte, whatever the order of `definitions`.
//
// Groups are listed dependencies first, and among groups whose
// dependencies are all listed, by ascending id; occurrences by id. Identical
// definitions share one id, and their occurrences are numbered 0, 1, ... in
// the order of their origins (ties by symbol).
//
// Broken input is an internal error of the compiler and fails with the
// core's failures: a null-pointer failure "definition"; "duplicate
// definition symbol: S"; "unknown definition symbol: S" (a pending name, a
// references entry or a side-table symbol); "unexpected definition
// reference: R" (a RecursiveMember, or an External that is no stand-in);
// "definition role R does not fit a K definition: S"; "not a type
// definition: S" and "definition has no declaration identity: S" in the
// side tables; "annotation type has two policies: S", "constructor has two
// layouts: S"; and the checks of the model, of the canonical member order,
// of the run-time identities and of the artifact.
std::shared_ptr<const core::encoding::ProgramArtifact> assemble(const AuthoredProgram& program);

// Writes `artifact.encode()` to `path` atomically: into a temporary file in
// the same directory, flushed, then renamed over `path`, so a reader never
// sees a partial artifact. Fails with an I/O failure naming the path.
void writeArtifactFile(const core::encoding::ProgramArtifact& artifact, const std::filesystem::path& path);

}  // namespace vesk::compiler::assembly
