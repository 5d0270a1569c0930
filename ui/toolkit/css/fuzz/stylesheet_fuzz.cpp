// libFuzzer target of the style sheet and inline style parsers. Every input
// parses, whatever it holds, into well-formed rules and declarations; a rule
// or declaration written before it is kept whatever follows; and the work
// stays linear in the input's length.
//
// The work is counted, not timed: this target compiles the parser's sources
// itself with -fsanitize-coverage=trace-loads, so every memory load they make
// while parsing (the inline code of the standard library they use included)
// calls a __sanitizer_cov_load function below. The count for an input is the
// same on every run, and it must stay within a fixed number of loads per
// byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/css/stylesheet.hpp"

namespace {

std::uint64_t loads = 0;

}  // namespace

extern "C" {
void __sanitizer_cov_load1(std::uint8_t*) { ++loads; }
void __sanitizer_cov_load2(std::uint16_t*) { ++loads; }
void __sanitizer_cov_load4(std::uint32_t*) { ++loads; }
void __sanitizer_cov_load8(std::uint64_t*) { ++loads; }
void __sanitizer_cov_load16(__int128*) { ++loads; }
}

namespace {

using namespace vesk::ui::toolkit::css;

// Loads per byte of input, and for any input at all. Fuzzing finds no input
// past about 80 loads per byte, so a linear parse stays well within them;
// work that grows with the square of the length leaves them behind within
// the fuzzer's inputs of up to 16384 bytes.
constexpr std::uint64_t kLoadsPerByte = 400;
constexpr std::uint64_t kLoadsPerParse = 20000;

[[noreturn]] void fail(const char* what, std::size_t size) {
  std::fprintf(stderr, "style sheet fuzz: %s (input of %zu bytes)\n", what, size);
  std::abort();
}

void checkWork(std::uint64_t work, std::size_t size, const char* parser) {
  if (work > kLoadsPerParse + kLoadsPerByte * size) {
    std::fprintf(stderr, "style sheet fuzz: %s made %llu loads for %zu bytes\n", parser,
                 static_cast<unsigned long long>(work), size);
    std::abort();
  }
}

void checkDeclarations(const std::vector<Declaration>& declarations, std::size_t size) {
  for (const Declaration& declaration : declarations) {
    if (declaration.property.empty()) fail("a declaration without a property", size);
    for (const char c : declaration.property) {
      if (c >= 'A' && c <= 'Z') fail("a property name that is not lower-cased", size);
    }
    if (declaration.value.empty()) fail("a declaration without a value", size);
  }
}

void checkSheet(const Stylesheet& sheet, std::size_t size) {
  for (const Rule& rule : sheet.rules()) {
    if (rule.selectors.empty()) fail("a rule without a selector", size);
    for (const Selector& selector : rule.selectors) {
      if (selector.compounds.empty()) fail("a selector without a compound", size);
      if (selector.combinators.size() + 1 != selector.compounds.size()) {
        fail("a selector whose combinators do not join its compounds", size);
      }
    }
    checkDeclarations(rule.declarations, size);
  }
}

std::shared_ptr<const Stylesheet> countedSheet(std::string_view text) {
  loads = 0;
  auto sheet = Stylesheet::parse(text);
  checkWork(loads, text.size(), "the style sheet parser");
  return sheet;
}

std::vector<Declaration> countedInlineStyle(std::string_view text) {
  loads = 0;
  auto declarations = parseInlineStyle(text);
  checkWork(loads, text.size(), "the inline style parser");
  return declarations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkSheet(*countedSheet(text), size);
  checkDeclarations(countedInlineStyle(text), size);

  // What comes first is read before the input can spoil it.
  static const std::string kRule = "k.c > #i:hover { color: red; -vesk-pad: 1px 2em !important }";
  static const Rule kExpectedRule = Stylesheet::parse(kRule)->rules().at(0);
  const auto sheet = countedSheet(kRule + std::string(text));
  checkSheet(*sheet, size);
  if (sheet->rules().empty() || sheet->rules()[0].selectors != kExpectedRule.selectors ||
      sheet->rules()[0].declarations != kExpectedRule.declarations) {
    fail("a rule before the input was lost", size);
  }
  static const std::string kDeclaration = "color: rgba(1, 2, 3, 0.5);";
  static const Declaration kExpectedDeclaration = parseInlineStyle(kDeclaration).at(0);
  const auto declarations = countedInlineStyle(kDeclaration + std::string(text));
  checkDeclarations(declarations, size);
  if (declarations.empty() || declarations[0] != kExpectedDeclaration) {
    fail("a declaration before the input was lost", size);
  }
  return 0;
}
