// libFuzzer target of the JSON lexer: every input reads as tokens or fails
// with a coded failure; what reads re-writes with the compact writer and
// reads back to the same tokens.

#include <cstddef>
#include <cstdint>

#include "runtime/formats/fuzz/token_round_trip.hpp"
#include "runtime/formats/json_lexer.hpp"
#include "runtime/formats/json_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk::formats;
  fuzz::roundTrip<JsonLexer, JsonWriter>({reinterpret_cast<const char*>(data), size});
  return 0;
}
