#pragma once
// The source workspace: every module root given to the build, its evaluated
// `module.vesk` and the source files of its source roots, named the same way
// on every machine.
//
// Document URIs never show the build machine's folders:
//   - the bootstrap library is "bootstrap:/module.vesk";
//   - the files of the standard library module `std` are
//     "stdlib:/std/<module-relative path>";
//   - the files of a binding module (one whose module.vesk declares a host
//     library binding) are "stdlib:/java/base/<module-relative path>"; two
//     binding modules' files of one path are reported;
//   - every other module's files are "file:" URIs under a fixed root:
//     "file://" + kWorkspaceRoot + "/<name segments>/<version>/<path>", e.g.
//     "file:///vesk/workspace/qorvex/cli/1/app/main.vesk" for the file
//     "app/main.vesk" of module ("qorvex.cli", 1). Characters outside the
//     URI's path characters are percent-escaped (UTF-8 bytes).
// The module name "bootstrap" is reserved for the bootstrap library.
// So two checkouts of the same sources give the same URIs, spans and
// artifact bytes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/source.hpp"
#include "compiler/modules/module_declaration.hpp"
#include "runtime/core/source/document.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::compiler::modules {

// The fixed folder that workspace documents claim to live in.
inline constexpr std::string_view kWorkspaceRoot = "/vesk/workspace";
inline constexpr std::string_view kBootstrapUri = "bootstrap:/module.vesk";
// The standard library's module name; its files get "stdlib:" URIs.
inline constexpr std::string_view kStandardLibraryModule = "std";
// The coordinate the bootstrap library's one file is filed under.
inline constexpr std::string_view kBootstrapModule = "bootstrap";
inline constexpr std::int32_t kBootstrapVersion = 1;

// One source file, ready for the front end.
struct SourceUnit {
  core::source::ModuleSourceCoordinate coordinate;
  // The document the program's spans point into: its id is the URI, its path
  // the fixed workspace path for "file:" documents (absent otherwise).
  core::source::SourceFilePtr document;
  // The same text for the front end; its name (what diagnostics show) is the URI.
  SourceTextPtr text;
  FileKind kind = FileKind::Source;
  // A guest source that vesk-bindgen wrote for an application module from a
  // declaration file kept in its root: it may call the host as a binding
  // module's sources do. Hand-written sources never are.
  bool generatedBinding = false;

  const std::string& uri() const noexcept { return text->name(); }
};

// One module root after loading.
struct LoadedModule {
  core::source::ModuleCoordinate coordinate;
  ModuleDeclaration declaration;
  // The `.vesk` files of the source roots (module.vesk and test roots left
  // out), sorted by module-relative path (by UTF-16 code unit).
  std::vector<SourceUnit> sources;
};

struct Workspace {
  // The bootstrap library (module "bootstrap", version 1, "module.vesk").
  SourceUnit bootstrap;
  // Every module, each after all of its dependencies; modules that do not
  // depend on each other in name order (by UTF-16 code unit).
  std::vector<LoadedModule> modules;
};

// Loads the given module roots. Every fault is reported into `sink` with a
// position ("FILE:LINE:COLUMN: error: MESSAGE"), never thrown: a missing or
// malformed module.vesk, a module without a name or version, two roots
// declaring one module, a dependency on a module that is not among the roots
// (or not in the version asked for), a dependency cycle, a source root outside
// the module, a file that cannot be read or is not UTF-8 (left out of the
// workspace). A dependency on `std` may be absent from the roots: the standard
// library is not built from sources yet. Folders below a source root that hold
// a module.vesk of their own belong to another module and are skipped, and so
// are the test roots; symbolic links that lead out of the module root are not
// followed. Reports about a module.vesk name it by its URI once the module's
// name and version are known, else by the path as given.
// When the sink has errors afterwards the workspace holds what could be loaded.
// Guest sources that vesk-bindgen generated for an application module (the
// module at `moduleRoot`, one of the roots) from declaration files in its
// root: the `.vesk` files directly in `folder` join it as the module's files
// "bindings/NAME.vesk", marked generatedBinding. A module root that is not
// among the roots, or a generated file whose path a file of the module's own
// already has, is reported.
struct GeneratedSources {
  std::filesystem::path moduleRoot;
  std::filesystem::path folder;
};
inline constexpr std::string_view kGeneratedBindingsFolder = "bindings";

Workspace loadWorkspace(const std::vector<std::filesystem::path>& moduleRoots, DiagnosticSink& sink,
                        const std::vector<GeneratedSources>& generated = {});

// The URI of a module's file (`relativePath` "/"-separated, as in the
// coordinate); "bootstrap:/module.vesk" for the bootstrap library's file.
// `bindingModule` tells whether the file's module is a binding module.
std::string documentUri(const core::source::ModuleSourceCoordinate& file, bool bindingModule = false);

// A source unit named by documentUri(coordinate, bindingModule); its
// document's path is the fixed workspace path for "file:" URIs, absent
// otherwise. Fails with an invalid-argument failure "source text is too long"
// when the text has more UTF-16 units than an offset can count.
SourceUnit makeSourceUnit(core::source::ModuleSourceCoordinate coordinate, std::string text, FileKind kind,
                          bool bindingModule = false);

}  // namespace vesk::compiler::modules
