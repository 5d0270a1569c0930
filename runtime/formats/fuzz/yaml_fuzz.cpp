// libFuzzer target of the YAML reader: every input reads as tokens or fails
// with a coded failure; what reads without anchors, tags or aliases
// re-writes with the block emitter and reads back to the same tokens.

#include <cstddef>
#include <cstdint>

#include "runtime/formats/fuzz/token_round_trip.hpp"
#include "runtime/formats/yaml_emitter.hpp"
#include "runtime/formats/yaml_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk::formats;
  fuzz::roundTrip<YamlReader, YamlEmitter>({reinterpret_cast<const char*>(data), size});
  return 0;
}
