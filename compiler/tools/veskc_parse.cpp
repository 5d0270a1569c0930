// veskc-parse [--dump] [--source] FILE...
//
// Parses each file and prints its diagnostics, "FILE:LINE:COLUMN: error:
// MESSAGE", sorted by file and position, on standard error; with --dump it
// prints the syntax tree of each file on standard output. A file named
// "module.vesk" is read as a module declaration unless --source is given.
// Exit status: 0 without errors, 1 with errors, 2 for a wrong command line.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/dump.hpp"
#include "compiler/frontend/parser.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"

namespace {

int usage() {
  std::cerr << "usage: veskc-parse [--dump] [--source] FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  using namespace vesk::compiler;
  bool dump = false;
  bool forceSource = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--dump") {
      dump = true;
    } else if (argument == "--source") {
      forceSource = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usage();
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.empty()) return usage();

  DiagnosticSink sink;
  std::string dumps;
  // A file that cannot be read is reported at its start, sorted with the rest.
  const auto unreadable = [&](const std::string& path, std::string message) {
    sink.error(std::make_shared<const SourceText>(path, ""), Span{0, 0}, std::move(message));
  };
  for (const std::string& path : paths) {
    std::error_code error;
    std::ifstream in(path, std::ios::binary);
    if (std::filesystem::is_directory(path, error) || !in) {
      unreadable(path, "cannot read the file");
      continue;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      unreadable(path, "cannot read the file");
      continue;
    }
    SourceTextPtr source;
    try {
      source = std::make_shared<const SourceText>(path, std::move(text));
    } catch (const vesk::core::Failure& failure) {
      unreadable(path, failure.messageText());
      continue;
    }
    const FileKind kind = forceSource ? FileKind::Source : fileKindForName(path);
    std::unique_ptr<syntax::File> file = parseFile(source, kind, sink);
    if (dump) {
      if (paths.size() > 1) dumps += "# " + path + "\n";
      dumps += dumpTree(*file, *source);
    }
  }
  std::cout << dumps << std::flush;
  std::cerr << sink.formatAll() << std::flush;
  return sink.hasErrors() ? 1 : 0;
}
