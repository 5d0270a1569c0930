#include "runtime/binding/recycled_blocks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace vesk::binding {
namespace {

struct Recorded {
  explicit Recorded(std::int64_t given) : value(given) {}
  std::int64_t value;
  std::int64_t check = ~value;
};

std::shared_ptr<const Recorded> recorded(std::int64_t value) {
  return std::allocate_shared<const Recorded>(RecycledAllocator<Recorded>(), value);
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
  constexpr int kMany = 3 * recycled::kKept;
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
  for (int i = 0; i < recycled::kKept; ++i) made.push_back(recorded(i));
  std::thread([&made] {
    made.clear();  // into this thread's list
    std::vector<std::shared_ptr<const Recorded>> again;
    for (int i = 0; i < 2 * recycled::kKept; ++i) again.push_back(recorded(500 + i));
    expectDistinctAndIntact(again, 500);
  }).join();  // the thread's list is emptied as it ends
  std::vector<std::shared_ptr<const Recorded>> here;
  for (int i = 0; i < 4; ++i) here.push_back(recorded(900 + i));
  expectDistinctAndIntact(here, 900);
}

}  // namespace
}  // namespace vesk::binding
