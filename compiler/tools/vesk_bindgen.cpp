// vesk-bindgen: makes a binding module's guest source from its binding
// declarations (docs/binding-declarations.md).
//
//   vesk-bindgen guest --output FILE DECLARATIONS
//
// Reads the declaration file, derives and checks every descriptor, makes the
// host-call keys and writes the guest source of the module's view to FILE
// atomically: a temporary file beside it and a rename, only when the bytes
// differ from what FILE holds, so a rebuild from the same declarations
// leaves FILE as it was. A fault is printed as "vesk-bindgen: error: NAME:LINE:
// MESSAGE". Exit status: 0 when FILE holds the source, 1 after an error, 2
// for a bad command line.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"
#include "runtime/core/base/failure.hpp"

namespace {

constexpr std::string_view kUsage = "usage: vesk-bindgen guest --output FILE DECLARATIONS";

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
  if (argc != 5 || std::string_view(argv[1]) != "guest" || std::string_view(argv[2]) != "--output") return usage();
  const std::filesystem::path output = argv[3];
  const std::filesystem::path input = argv[4];
  if (output.empty() || input.empty()) return usage();
  using namespace vesk::compiler::bindgen;
  try {
    const DeclarationFile file = parseDeclarations(readFile(input), input.filename().string());
    writeIfChanged(generateGuestModule(file).source, output);
  } catch (const vesk::core::Failure& failure) {
    std::cerr << "vesk-bindgen: error: " << failure.messageText() << '\n';
    return 1;
  }
  return 0;
}
