#include "runtime/binding/linked_call_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::binding {
namespace {

// Keys of the real shape share their first ~140 bytes per module and
// signature; these differ only in the owner and member at the end, and in
// length, so a hash that drops the tail or a probe that stops early loses them.
std::vector<std::string> moduleKeys(std::size_t count) {
  const std::string prefix = "java-v19:" + std::string(64, 'a') + ":" + std::string(64, 'b') + ":instance_method:";
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    keys.push_back(prefix + "app.Owner" + std::to_string(i % 7) + ":m" + std::to_string(i) + ":()V");
  }
  return keys;
}

TEST(LinkedCallIndexTest, FindsEveryKeyAtItsPositionAcrossGrowth) {
  LinkedCallIndex index;
  std::vector<std::string> keys = moduleKeys(1000);
  // Short keys exercise the partial last word: "", "a", ..., and ones that
  // differ only in their last byte.
  for (std::size_t length = 0; length <= 17; ++length) {
    keys.push_back(std::string(length, 'k'));
    if (length > 0) keys.push_back(std::string(length - 1, 'k') + 'j');
  }
  for (const std::string& key : keys) ASSERT_TRUE(index.add(key)) << key;
  ASSERT_EQ(index.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(index.find(keys[i]), i) << keys[i];

  for (const std::string& absent : {std::string("kkkkkkkkkkkkkkkkkk"), moduleKeys(1001).back(),
                                    keys.front().substr(0, keys.front().size() - 1), keys.front() + "V"}) {
    EXPECT_EQ(index.find(absent), LinkedCallIndex::kAbsent) << absent;
  }
}

TEST(LinkedCallIndexTest, RefusesAKeyGivenTwiceAndAnswersAbsentWhenEmpty) {
  LinkedCallIndex index;
  EXPECT_EQ(index.find("anything"), LinkedCallIndex::kAbsent);
  index.reserve(2);
  EXPECT_TRUE(index.add("first"));
  EXPECT_TRUE(index.add("second"));
  EXPECT_FALSE(index.add("first"));
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.find("first"), 0u);
  EXPECT_EQ(index.find("second"), 1u);
}

}  // namespace
}  // namespace vesk::binding
