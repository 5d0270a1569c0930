/*
 * Builds an in-memory workspace from source texts, compiles it, and returns the program together
 * with its formatted diagnostics. The two overloads that take lists fill loaded modules with
 * source units, add an empty bootstrap unit and call compileWorkspace with a sink of their own, so
 * no diagnostics carry over between compilations. The result then goes through assembleOrFail to
 * run; a failed compilation yields a null artifact, which run does not test for.
 */
#include "compiler/semantic/tests/compile_support.hpp"

#include <gtest/gtest.h>

#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/compile.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/runner/artifact_runner.hpp"

namespace vesk::compiler::semantic::testing {

namespace {

// Shared by uriOf and the single-module compile, so the URIs a test expects are built from the
// same coordinate as the sources.
core::source::ModuleCoordinate module() { return core::source::ModuleCoordinate("qorvex.cli", 1); }

}  // namespace

std::string uriOf(const std::string& path) {
  return modules::documentUri(core::source::ModuleSourceCoordinate(module(), path));
}

Compilation compile(const std::vector<SourceFile>& files) {
  modules::ModuleDeclaration declaration;
  declaration.name = module().name();
  declaration.version = module().version();
  std::vector<modules::SourceUnit> sources;
  for (const auto& file : files) {
    sources.push_back(modules::makeSourceUnit(core::source::ModuleSourceCoordinate(module(), file.path), file.text,
                                              FileKind::Source));
  }
  modules::Workspace workspace{
      modules::makeSourceUnit(
          core::source::ModuleSourceCoordinate(
              core::source::ModuleCoordinate(std::string(modules::kBootstrapModule), modules::kBootstrapVersion),
              "module.vesk"),
          "", FileKind::Source),
      {modules::LoadedModule{module(), declaration, std::move(sources)}}};
  DiagnosticSink sink;
  Compilation result;
  result.program = compileWorkspace(workspace, sink);
  result.diagnostics = sink.formatAll();
  // A program must be present exactly when no error was reported. Being an EXPECT, a mismatch
  // fails the test but still returns the result.
  EXPECT_EQ(result.program.has_value(), !sink.hasErrors());
  return result;
}

Compilation compile(const std::vector<ModuleSources>& modules) {
  std::vector<modules::LoadedModule> loaded;
  // Grows by one entry per module, so the order of the list matters: for std, java.base,
  // qorvex.cli the first depends on nothing and the last on both others.
  std::vector<modules::ModuleRequirement> earlier;
  for (const auto& given : modules) {
    core::source::ModuleCoordinate coordinate(given.name, 1);
    modules::ModuleDeclaration declaration;
    declaration.name = given.name;
    declaration.version = 1;
    declaration.dependencies = earlier;
    if (given.binding)
      declaration.binding = modules::JarBinding{modules::JarTarget{"jdk", "", "", given.name, "", {}}, {}};
    std::vector<modules::SourceUnit> sources;
    for (const auto& file : given.files) {
      sources.push_back(modules::makeSourceUnit(core::source::ModuleSourceCoordinate(coordinate, file.path), file.text,
                                                FileKind::Source, given.binding));
    }
    loaded.push_back(modules::LoadedModule{coordinate, declaration, std::move(sources)});
    // Added only after the module itself is loaded, so that no module lists itself as a
    // dependency.
    earlier.push_back(modules::ModuleRequirement{"workspace", given.name, 1, false, {}});
  }
  modules::Workspace workspace{
      modules::makeSourceUnit(
          core::source::ModuleSourceCoordinate(
              core::source::ModuleCoordinate(std::string(modules::kBootstrapModule), modules::kBootstrapVersion),
              "module.vesk"),
          "", FileKind::Source),
      std::move(loaded)};
  DiagnosticSink sink;
  Compilation result;
  result.program = compileWorkspace(workspace, sink);
  result.diagnostics = sink.formatAll();
  EXPECT_EQ(result.program.has_value(), !sink.hasErrors());
  return result;
}

Compilation compile(const std::string& text) { return compile({SourceFile{"app/main.vesk", text}}); }

std::shared_ptr<const core::encoding::ProgramArtifact> assembleOrFail(const Compilation& compilation) {
  if (!compilation.program) {
    // This failure is not fatal and does not leave the calling test, hence the null result, which
    // callers can stop on with ASSERT_TRUE.
    ADD_FAILURE() << "the compilation failed:\n" << compilation.diagnostics;
    return nullptr;
  }
  return assembly::assemble(*compilation.program);
}

std::optional<core::execution::VeskExecutionException> run(
    const std::shared_ptr<const core::encoding::ProgramArtifact>& artifact) {
  runner::ArtifactProgram program(artifact);
  try {
    program.execute(core::execution::ExecutionContext::Builder().build());
  } catch (const core::execution::VeskExecutionException& failure) {
    // Other exception types are not caught here and pass through to the caller.
    return failure;
  }
  return std::nullopt;
}

}  // namespace vesk::compiler::semantic::testing
