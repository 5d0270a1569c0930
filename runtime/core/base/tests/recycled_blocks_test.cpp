#include "runtime/core/base/recycled_blocks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace vesk::core {
namespace {

struct Recorded {
  explicit Recorded(std::int64_t given) : value(given) {}
  std::int64_t value;
  std::int64_t check = ~value;
};

constexpr std::uint32_t kKept = 32;

std::shared_ptr<const Recorded> recorded(std::int64_t value) {
  return std::allocate_shared<const Recorded>(RecycledAllocator<Recorded, kKept>(), value);
}

// Live objects never share a block, whether it came from the thread's list
// or from the general allocator, and a block taken back holds only its new
// object; more are freed at once than a thread keeps.
void expectDistinctAndIntact(const std::vector<std::shared_ptr<const Recorded>>& live, std::int64_t first) {
  std::set<const void*> blocks;
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_TRUE(blocks.insert(live[i].get()).second);
    EXPECT_EQ(live[i]->value, first + static_cast<std::int64_t>(i));
    EXPECT_EQ(live[i]->check, ~live[i]->value);
  }
}

TEST(RecycledBlocksTest, ReusedBlocksNeverServeTwoLiveObjects) {
  constexpr int kMany = 3 * static_cast<int>(kKept);
  std::vector<std::shared_ptr<const Recorded>> live;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kMany; ++i) live.push_back(recorded(round * 1000 + i));
    expectDistinctAndIntact(live, round * 1000);
    live.resize(kMany / 2);
    for (int i = kMany / 2; i < kMany; ++i) live.push_back(recorded(round * 1000 + i));
    expectDistinctAndIntact(live, round * 1000);
    live.clear();
  }
}

TEST(RecycledBlocksTest, BlocksFreedOnAnotherThreadServeThatThread) {
  std::vector<std::shared_ptr<const Recorded>> made;
  for (std::uint32_t i = 0; i < kKept; ++i) made.push_back(recorded(i));
  std::thread([&made] {
    made.clear();  // into this thread's list
    std::vector<std::shared_ptr<const Recorded>> again;
    for (std::uint32_t i = 0; i < 2 * kKept; ++i) again.push_back(recorded(500 + i));
    expectDistinctAndIntact(again, 500);
  }).join();  // the thread's list is emptied as it ends
  std::vector<std::shared_ptr<const Recorded>> here;
  for (int i = 0; i < 4; ++i) here.push_back(recorded(900 + i));
  expectDistinctAndIntact(here, 900);
}

// A thread keeps at most its limit of blocks, and hands a kept block back
// first; under AddressSanitizer it keeps none, so that a use after free
// stays visible to it.
TEST(RecycledBlocksTest, KeepsUpToItsLimitAndNothingUnderAddressSanitizer) {
  using Blocks = RecycledBlocks<48, 2>;
  std::vector<void*> blocks = {::operator new(48), ::operator new(48), ::operator new(48)};
  std::vector<bool> kept;
  for (void* block : blocks) kept.push_back(Blocks::keep(block));
  if (kRecyclesBlocks) {
    EXPECT_EQ(kept, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Blocks::take(), blocks[1]);
    EXPECT_EQ(Blocks::take(), blocks[0]);
  } else {
    EXPECT_EQ(kept, (std::vector<bool>{false, false, false}));
  }
  EXPECT_EQ(Blocks::take(), nullptr);
  for (void* block : blocks) ::operator delete(block);
}

}  // namespace
}  // namespace vesk::core
