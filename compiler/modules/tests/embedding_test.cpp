// The build integration: bytes embedded through the generated assembler file
// are the file's bytes, and a guest program compiled at build time loads.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "compiler/modules/tests/support/byte_fixture.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "veskc_test_byte_fixture.hpp"
#include "veskc_test_program.hpp"

namespace vesk::compiler::modules {
namespace {

// A file that cannot be opened gives an empty vector rather than an error, so callers have to rule
// that out themselves.
std::vector<std::uint8_t> readBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Embedding, HoldsExactlyTheBytesOfTheFile) {
  const std::span<const std::uint8_t> embedded = veskc_test_byte_fixture();
  ASSERT_EQ(embedded.size(), testing::kByteFixtureSize);
  // The address must be a multiple of 16, which checks where the bytes are placed as well as what
  // they are.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(embedded.data()) % 16, 0u);
  std::set<std::uint8_t> values;
  for (std::size_t i = 0; i < embedded.size(); ++i) {
    ASSERT_EQ(embedded[i], testing::byteFixtureAt(i)) << "at " << i;
    values.insert(embedded[i]);
  }
  // 7 is odd, so 7 * i + 3 takes 256 different values over 256 consecutive indexes, and 5003 bytes
  // cover them. For example index 36 gives 255 and index 37 wraps from 262 to 6.
  EXPECT_EQ(values.size(), 256u);
  const std::vector<std::uint8_t> file = readBytes(VESKC_BYTE_FIXTURE);
  // With four iterators std::equal also compares the lengths, so a short or missing file fails
  // here.
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), file.begin(), file.end()));
}

TEST(Embedding, AProgramCompiledAtBuildTimeLoads) {
  const std::span<const std::uint8_t> embedded = veskc_test_program();
  const std::vector<std::uint8_t> file = readBytes(VESKC_TEST_PROGRAM_ARTIFACT);
  // Without this an empty file and an empty span would compare equal below.
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), file.begin(), file.end()));

  core::encoding::ArtifactLoadOptions options;
  options.verifyGroupIds = true;
  const auto artifact = core::encoding::ProgramArtifact::load(embedded, options);
  std::vector<std::string> uris;
  for (const auto& document : artifact->documents()) uris.push_back(document->id().uri().text());
  // The standard library and the platform module it imports are compiled
  // with every program, before it.
  ASSERT_FALSE(uris.empty());
  EXPECT_EQ(uris.back(), "file:///vesk/workspace/qorvex/cli/1/hello/main.vesk");
  // The program's own document comes last; with it removed, what remains must come from the
  // libraries.
  uris.pop_back();
  // The loop below would pass without checking anything if no library document were left.
  EXPECT_FALSE(uris.empty());
  for (const auto& uri : uris) {
    EXPECT_TRUE(uri.starts_with("stdlib:/std/") || uri.starts_with("stdlib:/java/base/")) << uri;
  }
  EXPECT_FALSE(artifact->program().groups().empty());
}

}  // namespace
}  // namespace vesk::compiler::modules
