// Writes the embedding tests' binary fixture: kByteFixtureSize bytes in which
// every byte value occurs (byte i is (7 * i + 3) mod 256).
#include <cstdio>
#include <fstream>

#include "compiler/modules/tests/support/byte_fixture.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_byte_fixture FILE\n", stderr);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < vesk::compiler::modules::testing::kByteFixtureSize; ++i) {
    out.put(static_cast<char>(vesk::compiler::modules::testing::byteFixtureAt(i)));
  }
  out.close();
  return out ? 0 : 1;
}
