// veskc: compiles guest modules into a program artifact.
//
//   veskc --output FILE [--host-call-keys KEYS]
//         [--shell-manifest MANIFEST [--shells DECLARATIONS]...]
//         [--generated-sources MODULE_ROOT FOLDER]... MODULE_ROOT...
//
// Loads the workspace of the module roots (each with its module.vesk),
// resolves, checks and lowers every source file, assembles the program and
// writes the artifact to FILE atomically (a reader never sees a partial
// file, and a failed run leaves FILE as it was). With --host-call-keys it
// also writes, the same way, the host-call keys the program can reach to
// KEYS: one per line, in ascending order, each line ending in "\n". With
// --shell-manifest it writes, the same way, the shell manifest of the guest
// types that the `shell` lines of the DECLARATIONS files list
// (compiler/assembly/shell_manifest.hpp); a listed type that does not exist
// or cannot have a shell is reported as "veskc: error: FILE:LINE: MESSAGE"
// and nothing is written. --generated-sources adds the guest sources that
// vesk-bindgen wrote into FOLDER from declaration files kept in an
// application module's root to that module (modules::GeneratedSources):
// they, and no hand-written file, may call the host. Diagnostics go to standard
// error as "FILE:LINE:COLUMN: error: MESSAGE", FILE being the document's URI.
// Exit status: 0 when the artifact was written, 1 when any error was
// reported, 2 for a bad command line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/assembly/shell_manifest.hpp"
#include "compiler/bindgen/declarations.hpp"
#include "compiler/frontend/diagnostics.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/compile.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: veskc --output FILE [--host-call-keys KEYS] [--shell-manifest MANIFEST [--shells DECLARATIONS]...] "
    "[--generated-sources MODULE_ROOT FOLDER]... MODULE_ROOT...";

int usage() {
  std::cerr << kUsage << '\n';
  return 2;
}

int report(const vesk::compiler::DiagnosticSink& sink) {
  std::cerr << sink.formatAll();
  std::cerr.flush();
  return 1;
}

// Writes the text through a temporary file beside `path` and a rename.
void writeAtomically(const std::string& text, const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw vesk::core::IoFailure("cannot write " + temporary.string());
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw vesk::core::IoFailure("cannot write " + path.string());
  }
}

std::string keysText(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += key + '\n';
  return text;
}

// The shell requests of the declaration files, in the order given.
std::vector<vesk::compiler::assembly::ShellRequest> shellRequests(const std::vector<std::filesystem::path>& files) {
  std::vector<vesk::compiler::assembly::ShellRequest> requests;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw vesk::core::IoFailure("cannot read " + file.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto list = vesk::compiler::bindgen::readShellList(text, file.filename().string());
    for (const auto& shell : list.shells) requests.push_back({list.module, shell.qualifiedName, list.name, shell.line});
  }
  return requests;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  std::filesystem::path output;
  bool haveOutput = false;
  std::filesystem::path keysOutput;
  bool haveKeys = false;
  std::filesystem::path manifestOutput;
  bool haveManifest = false;
  std::vector<std::filesystem::path> shellFiles;
  std::vector<vesk::compiler::modules::GeneratedSources> generated;
  std::vector<std::filesystem::path> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--output") {
      if (haveOutput || i + 1 >= argc) return usage();
      output = argv[++i];
      haveOutput = true;
    } else if (argument == "--host-call-keys") {
      if (haveKeys || i + 1 >= argc) return usage();
      keysOutput = argv[++i];
      haveKeys = true;
    } else if (argument == "--shell-manifest") {
      if (haveManifest || i + 1 >= argc) return usage();
      manifestOutput = argv[++i];
      haveManifest = true;
    } else if (argument == "--shells") {
      if (i + 1 >= argc) return usage();
      shellFiles.emplace_back(argv[++i]);
    } else if (argument == "--generated-sources") {
      if (i + 2 >= argc) return usage();
      generated.push_back({argv[i + 1], argv[i + 2]});
      i += 2;
    } else if (argument == "--") {
      for (++i; i < argc; ++i) roots.emplace_back(argv[i]);
    } else if (argument.starts_with("-")) {
      return usage();
    } else {
      roots.emplace_back(argument);
    }
  }
  if (!haveOutput || output.empty() || roots.empty() || (haveKeys && keysOutput.empty()) ||
      (haveManifest && manifestOutput.empty()) || (!haveManifest && !shellFiles.empty())) {
    return usage();
  }

  using namespace vesk::compiler;
  DiagnosticSink sink;
  try {
    const modules::Workspace workspace = modules::loadWorkspace(roots, sink, generated);
    // Faults in the module layout make every later report unreliable.
    if (sink.hasErrors()) return report(sink);
    std::optional<assembly::AuthoredProgram> program = semantic::compileWorkspace(workspace, sink);
    if (!program || sink.hasErrors()) return report(sink);
    const auto artifact = assembly::assemble(*program);
    std::string manifest;
    if (haveManifest) {
      try {
        manifest = assembly::shellManifest(*artifact, shellRequests(shellFiles));
      } catch (const vesk::core::InvalidArgumentFailure& failure) {
        std::cerr << "veskc: error: " << failure.message().value_or("invalid shell list") << '\n';
        return 1;
      }
    }
    assembly::writeArtifactFile(*artifact, output);
    if (haveKeys) writeAtomically(keysText(program->hostCallKeys), keysOutput);
    if (haveManifest) writeAtomically(manifest, manifestOutput);
  } catch (const vesk::core::IoFailure& failure) {
    std::cerr << sink.formatAll() << "veskc: error: " << failure.message().value_or("I/O failure") << '\n';
    return 1;
  } catch (const vesk::core::Failure& failure) {
    std::cerr << sink.formatAll() << "veskc: internal error: " << failure.toString() << '\n';
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << sink.formatAll() << "veskc: internal error: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
