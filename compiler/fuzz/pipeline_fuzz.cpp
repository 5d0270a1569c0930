// libFuzzer entry for veskc's whole pipeline past the parser: the input is
// the one source file of a module qorvex.cli, which is checked and lowered.
// A program that compiles is assembled and encoded, loaded back with every
// group id checked against its bytes, encoded again (which must give the same
// bytes) and prepared for the interpreter. A failure anywhere on that road,
// an internal compiler error among the diagnostics, a crash, a hang past the
// per-input time limit or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/frontend/diagnostics.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/compile.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/source/module_coordinate.hpp"
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace {

using namespace vesk;
using namespace vesk::compiler;

modules::Workspace workspaceOf(std::string text) {
  const core::source::ModuleCoordinate module("qorvex.cli", 1);
  modules::ModuleDeclaration declaration;
  declaration.name = module.name();
  declaration.version = module.version();
  std::vector<modules::SourceUnit> sources;
  sources.push_back(modules::makeSourceUnit(core::source::ModuleSourceCoordinate(module, "app/main.vesk"),
                                            std::move(text), FileKind::Source));
  return modules::Workspace{
      modules::makeSourceUnit(
          core::source::ModuleSourceCoordinate(
              core::source::ModuleCoordinate(std::string(modules::kBootstrapModule), modules::kBootstrapVersion),
              "module.vesk"),
          "", FileKind::Source),
      {modules::LoadedModule{module, declaration, std::move(sources)}}};
}

// Stops the run: libFuzzer keeps the input.
[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pipeline fuzz finding: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Loading a workspace refuses a file that is not UTF-8 before anything
  // reads it (the parser's fuzzer covers what the front end does with one).
  if (!core::isWellFormedUtf8(text)) return 0;
  const modules::Workspace workspace = workspaceOf(std::move(text));
  DiagnosticSink sink;
  std::optional<assembly::AuthoredProgram> program = semantic::compileWorkspace(workspace, sink);
  for (const Diagnostic& diagnostic : sink.sorted()) {
    if (diagnostic.message.find("internal compiler error") != std::string::npos) finding(formatDiagnostic(diagnostic));
  }
  if (program.has_value() == sink.hasErrors()) finding("a result with an error, or none without one");
  if (!program) return 0;

  try {
    const auto artifact = assembly::assemble(*program);
    const std::vector<std::uint8_t> bytes = artifact->encode();
    core::encoding::ArtifactLoadOptions options;
    options.verifyGroupIds = true;
    const auto loaded = core::encoding::ProgramArtifact::load(bytes, options);
    if (loaded->encode() != bytes) finding("the loaded artifact encodes to other bytes");
    interpreter::ProgramBuilder::build(loaded->artifact(), interpreter::artifactBuilderOptions(*loaded));
  } catch (const core::Failure& failure) {
    finding(failure.toString());
  }
  return 0;
}
