// vesk-bindgen: makes a binding module's guest source from its binding
// declarations and checks a program's host calls against the declarations
// (docs/binding-declarations.md).
//
//   vesk-bindgen guest --output FILE DECLARATIONS [IMPORTABLE...]
//   vesk-bindgen check --keys KEYS DECLARATIONS...
//   vesk-bindgen tables --keys KEYS --output FILE
//                [--manifest MANIFEST --shells-header HEADER [--shell-section SECTION]] DECLARATIONS...
//
// Reads the declaration file, derives and checks every descriptor, makes the
// host-call keys and writes the guest source of the module's view to FILE
// atomically: a temporary file beside it and a rename, only when the bytes
// differ from what FILE holds, so a rebuild from the same declarations
// leaves FILE as it was. The IMPORTABLE files are the program's other
// declaration files, whose classes DECLARATIONS may import. A fault is printed as "vesk-bindgen: error: NAME:LINE:
// MESSAGE".
//
// check reads the reachable host-call keys that veskc wrote (one per line)
// and fails when one of them is declared by none of the declaration files,
// naming each such key.
//
// tables makes the same check and writes the C++ source of the program's
// host-call stubs and link tables to FILE, as guest writes its source. With a
// shell manifest (veskc --shell-manifest) it also writes the program's shells
// to HEADER, and FILE gets their application stubs and the shell makers; with
// SECTION those go to SECTION, a source of their own that FILE calls, which
// programs with the same manifest can share.
//
// Exit status: 0 when FILE holds the output or every key is declared, 1
// after an error, 2 for a bad command line.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"
#include "compiler/bindgen/link_tables.hpp"
#include "compiler/bindgen/linked_calls.hpp"
#include "runtime/core/base/failure.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: vesk-bindgen guest --output FILE DECLARATIONS [IMPORTABLE...]\n"
    "       vesk-bindgen check --keys KEYS DECLARATIONS...\n"
    "       vesk-bindgen tables --keys KEYS --output FILE [--manifest MANIFEST --shells-header HEADER "
    "[--shell-section SECTION]] DECLARATIONS...";

int usage() {
  std::cerr << kUsage << '\n';
  return 2;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw vesk::core::IoFailure("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeIfChanged(const std::string& bytes, const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    std::ifstream in(path, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == bytes) return;
  }
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    if (!out) throw vesk::core::IoFailure("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw vesk::core::IoFailure("cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  const std::string_view command = argv[1];
  const std::string_view option = argv[2];
  const bool guest = command == "guest" && option == "--output";
  const bool check = command == "check" && option == "--keys";
  const bool tables = command == "tables" && option == "--keys" && argc >= 7 && std::string_view(argv[4]) == "--output";
  if (!guest && !check && !tables) return usage();
  for (int i = 3; i < argc; ++i) {
    if (std::string_view(argv[i]).empty()) return usage();
  }
  using namespace vesk::compiler::bindgen;
  // The declaration files from argv[first] on, each named once, read as one
  // program's set (imports resolved among them).
  auto declarationSet = [argc, argv](int first) {
    std::vector<DeclarationSource> sources;
    std::vector<std::filesystem::path> seen;
    for (int i = first; i < argc; ++i) {
      const std::filesystem::path input = argv[i];
      std::error_code error;
      std::filesystem::path canonical = std::filesystem::weakly_canonical(input, error);
      if (error) canonical = input;
      if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
      seen.push_back(canonical);
      sources.push_back(DeclarationSource{input.filename().string(), readFile(input)});
    }
    return parseDeclarationSet(sources);
  };
  try {
    if (guest) {
      writeIfChanged(generateGuestModule(declarationSet(4).front()).source, argv[3]);
      return 0;
    }
    std::vector<std::string> keys;
    const std::string text = readFile(argv[3]);
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) keys.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (tables) {
      if (std::string_view(argv[6]) != "--manifest") {
        writeIfChanged(generateLinkTables(declarationSet(6), keys), argv[5]);
        return 0;
      }
      if (argc < 10 || std::string_view(argv[8]) != "--shells-header") return usage();
      const std::filesystem::path manifest = argv[7];
      const std::filesystem::path header = argv[9];
      const bool apart = argc >= 12 && std::string_view(argv[10]) == "--shell-section";
      const ShellSources shells =
          generateShellSources(readFile(manifest), manifest.filename().string(), header.string());
      const std::string links = generateLinkTables(declarationSet(apart ? 12 : 10), keys, &shells, apart);
      writeIfChanged(shells.header, header);
      if (apart) writeIfChanged(generateShellSection(shells, manifest.filename().string()), argv[11]);
      writeIfChanged(links, argv[5]);
      return 0;
    }
    std::vector<GuestModule> modules;
    for (const auto& file : declarationSet(4)) modules.push_back(generateGuestModule(file));
    linkedCalls(modules, keys);
  } catch (const vesk::core::Failure& failure) {
    std::string text = failure.messageText();
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 1) {
      text.insert(at + 1, "vesk-bindgen: error: ");
    }
    std::cerr << "vesk-bindgen: error: " << text << '\n';
    return 1;
  }
  return 0;
}
