// libFuzzer entry for the front end: any byte string must lex and parse
// without a crash, a hang or a sanitizer report, as a source file and as a
// module declaration, and dump without fault.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/dump.hpp"
#include "compiler/frontend/parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk::compiler;
  auto source = std::make_shared<const SourceText>("fuzz.vesk", std::string(reinterpret_cast<const char*>(data), size));
  for (FileKind kind : {FileKind::Source, FileKind::ModuleDeclaration}) {
    DiagnosticSink sink;
    std::unique_ptr<syntax::File> file = parseFile(source, kind, sink);
    const std::string dump = dumpTree(*file, *source);
    const std::string diagnostics = sink.formatAll();
    if (dump.empty()) __builtin_trap();
  }
  return 0;
}
