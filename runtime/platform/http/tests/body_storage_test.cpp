#include "runtime/platform/http/body_storage.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace vesk::platform::http {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(BodyStorageTest, ReadsFillItInOrderWithinWhatIsLent) {
  const struct {
    std::size_t size;
    std::size_t most;
  } cases[] = {{100, 64}, {100, 1000}, {kMiB, 65536}, {kMiB + 1, 65536}, {5 * kMiB + 12345, 65536}};
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", reads of " + std::to_string(c.most));
    BodyStorage storage(c.size);
    EXPECT_EQ(storage.bytes().size(), c.size);
    std::size_t lent = 0;
    std::size_t reads = 0;
    while (storage.hasRoom()) {
      const BodyStorage::Room room = storage.nextRead(c.most);
      if (!room.lend.empty()) {
        // The lent part grows by one step from the start, to the end at most.
        EXPECT_EQ(room.lend.data(), storage.bytes().data());
        EXPECT_EQ(room.lend.size(), std::min(c.size, lent + BodyStorage::kLentStep));
        lent = room.lend.size();
      }
      EXPECT_EQ(room.read.data(), storage.bytes().data() + storage.filledSize());
      EXPECT_EQ(room.read.size(), std::min(c.most, lent - storage.filledSize()));
      ASSERT_GT(room.read.size(), 0u);
      std::memset(room.read.data(), 'x', room.read.size());  // as the transport would
      storage.filled(room.read.size());
      ++reads;
    }
    EXPECT_EQ(storage.filledSize(), c.size);
    EXPECT_EQ(lent, c.size);
    EXPECT_EQ(reads, (c.size + c.most - 1) / c.most);
  }
  EXPECT_FALSE(BodyStorage().hasRoom());
}

}  // namespace
}  // namespace vesk::platform::http
