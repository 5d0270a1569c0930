// veskc: compiles guest modules into a program artifact.
//
//   veskc --output FILE [--host-call-keys KEYS] MODULE_ROOT...
//
// Loads the workspace of the module roots (each with its module.vesk),
// resolves, checks and lowers every source file, assembles the program and
// writes the artifact to FILE atomically (a reader never sees a partial
// file, and a failed run leaves FILE as it was). With --host-call-keys it
// also writes, the same way, the host-call keys the program can reach to
// KEYS: one per line, in ascending order, each line ending in "\n". Diagnostics go to standard
// error as "FILE:LINE:COLUMN: error: MESSAGE", FILE being the document's URI.
// Exit status: 0 when the artifact was written, 1 when any error was
// reported, 2 for a bad command line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/frontend/diagnostics.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/compile.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"

namespace {

constexpr std::string_view kUsage = "usage: veskc --output FILE [--host-call-keys KEYS] MODULE_ROOT...";

int usage() {
  std::cerr << kUsage << '\n';
  return 2;
}

int report(const vesk::compiler::DiagnosticSink& sink) {
  std::cerr << sink.formatAll();
  std::cerr.flush();
  return 1;
}

// Writes the keys through a temporary file beside `path` and a rename.
void writeKeys(const std::vector<std::string>& keys, const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const std::string& key : keys) out << key << '\n';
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

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  std::filesystem::path output;
  bool haveOutput = false;
  std::filesystem::path keysOutput;
  bool haveKeys = false;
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
    } else if (argument == "--") {
      for (++i; i < argc; ++i) roots.emplace_back(argv[i]);
    } else if (argument.starts_with("-")) {
      return usage();
    } else {
      roots.emplace_back(argument);
    }
  }
  if (!haveOutput || output.empty() || roots.empty() || (haveKeys && keysOutput.empty())) return usage();

  using namespace vesk::compiler;
  DiagnosticSink sink;
  try {
    const modules::Workspace workspace = modules::loadWorkspace(roots, sink);
    // Faults in the module layout make every later report unreliable.
    if (sink.hasErrors()) return report(sink);
    std::optional<assembly::AuthoredProgram> program = semantic::compileWorkspace(workspace, sink);
    if (!program || sink.hasErrors()) return report(sink);
    const auto artifact = assembly::assemble(*program);
    assembly::writeArtifactFile(*artifact, output);
    if (haveKeys) writeKeys(program->hostCallKeys, keysOutput);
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
