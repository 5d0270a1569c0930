#pragma once
// Compiles small workspaces for the tests: sources in, diagnostics or an
// assembled artifact out, and a run of the artifact's entry function.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/execution/error_codes.hpp"

namespace vesk::compiler::semantic::testing {

// One source file: its module-relative path and text.
struct SourceFile {
  std::string path;
  std::string text;
};

struct Compilation {
  std::optional<assembly::AuthoredProgram> program;
  // Every diagnostic, one "FILE:LINE:COLUMN: error: MESSAGE" line each.
  std::string diagnostics;
};

// Compiles the files as module ("qorvex.cli", 1).
Compilation compile(const std::vector<SourceFile>& files);
// The same for one file "app/main.vesk".
Compilation compile(const std::string& text);
// The URI the module's file gets.
std::string uriOf(const std::string& path);

// One module of a several-module compilation, version 1; a binding module
// declares a host library binding. Each module depends on those before it.
struct ModuleSources {
  std::string name;
  bool binding = false;
  std::vector<SourceFile> files;
};
Compilation compile(const std::vector<ModuleSources>& modules);

// The artifact of a compilation that must succeed (a test failure otherwise).
std::shared_ptr<const core::encoding::ProgramArtifact> assembleOrFail(const Compilation& compilation);

// Runs qorvex.cli.main; the failure it leaves with, if any.
std::optional<core::execution::VeskExecutionException> run(
    const std::shared_ptr<const core::encoding::ProgramArtifact>& artifact);

}  // namespace vesk::compiler::semantic::testing
