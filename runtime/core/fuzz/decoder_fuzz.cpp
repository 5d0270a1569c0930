// libFuzzer target of the strict decoder. Every input is read as a definition
// group, a single definition, a type and a program artifact. Each reading must
// either succeed or fail with a CanonicalDecodingFailure; any other failure,
// a crash or a sanitizer report is a finding. What decodes must encode back
// to exactly the input, since the encoding of a value is unique.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/core_decoder.hpp"
#include "runtime/core/encoding/program_artifact.hpp"

namespace {

using namespace vesk::core;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "decoder fuzz finding: %s\n", what);
  std::abort();
}

template <class Read>
void attempt(Read read) {
  try {
    read();
  } catch (const encoding::CanonicalDecodingFailure&) {
    // The expected refusal of malformed input.
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s\n", failure.toString().c_str());
    finding("a failure other than a decoding failure escaped");
  }
}

bool same(const std::vector<std::uint8_t>& encoded, std::span<const std::uint8_t> input) {
  return encoded.size() == input.size() && std::equal(encoded.begin(), encoded.end(), input.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  attempt([&] {
    const auto definitions = encoding::CoreDecoder::decodeGroup(input);
    if (!same(encoding::CoreCodec::encodeGroup(definitions), input)) finding("a decoded group encodes differently");
  });
  attempt([&] {
    const auto definition = encoding::CoreDecoder::decodeDefinition(input);
    if (!same(encoding::CoreCodec::encodeDefinition(definition), input))
      finding("a decoded definition encodes differently");
  });
  attempt([&] {
    const auto type = encoding::CoreDecoder::decodeType(input);
    if (!same(encoding::CoreCodec::typeKey(type), input)) finding("a decoded type encodes differently");
  });
  attempt([&] {
    const auto artifact = encoding::ProgramArtifact::load(input, {true});
    if (!same(artifact->encode(), input)) finding("a loaded artifact encodes differently");
  });
  return 0;
}
