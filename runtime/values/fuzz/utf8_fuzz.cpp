// libFuzzer target of the strict UTF-8 codec. Every input is decoded as UTF-8
// and, read as native UTF-16 code units, encoded. What decodes must encode
// back to exactly the input; what encodes must decode back to the text; a
// refusal must hold on every try and wherever the input sits in memory (the
// ASCII runs are read in blocks); any crash or sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/values/text/strict_utf8.hpp"

namespace {

using namespace vesk::values;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "utf8 fuzz finding: %s\n", what);
  std::abort();
}

std::optional<std::u16string> decoded(std::span<const std::uint8_t> bytes) {
  auto text = strict_utf8::decode(bytes);
  if (!text) return std::nullopt;
  return std::u16string(text->view());
}

bool wellFormed(std::u16string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (unit >= 0xd800 && unit <= 0xdbff) {
      if (at + 1 == text.size() || text[at + 1] < 0xdc00 || text[at + 1] > 0xdfff) return false;
      ++at;
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      return false;
    }
  }
  return true;
}

void checkDecoding(std::span<const std::uint8_t> input) {
  const std::optional<std::u16string> text = decoded(input);
  // The same verdict and text at every alignment.
  std::vector<std::uint8_t> shifted(input.size() + 8);
  for (std::size_t shift = 1; shift < 8; ++shift) {
    if (!input.empty()) std::memcpy(shifted.data() + shift, input.data(), input.size());
    if (decoded(std::span(shifted.data() + shift, input.size())) != text) finding("decoding depends on the alignment");
  }
  if (!text) return;
  const auto encoded = strict_utf8::encode(*text);
  if (!encoded) finding("decoded text does not encode");
  if (encoded->size() != input.size() || !std::equal(encoded->begin(), encoded->end(), input.begin())) {
    finding("decoded text encodes differently");
  }
}

void checkEncoding(std::span<const std::uint8_t> input) {
  std::u16string text(input.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), input.data(), text.size() * 2);
  const auto encoded = strict_utf8::encode(text);
  if (encoded.has_value() != wellFormed(text)) finding("encoding refused well-formed text or took a lone surrogate");
  if (strict_utf8::encode(text) != encoded) finding("encoding answered differently on a second try");
  if (!encoded) return;
  if (decoded(*encoded) != text) finding("encoded text decodes differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  checkDecoding(input);
  checkEncoding(input);
  return 0;
}
