#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::values {
namespace {

// The map's entries in order, as (key text, value) pairs.
std::vector<std::pair<std::string, std::int32_t>> listed(const OrderedMap& map) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (const auto& [key, value] : map.entries()) out.emplace_back(textForm(key), value.asInteger());
  return out;
}

Value keyOf(std::uint32_t n) {
  // Integers and texts mixed, so that lookups compare across kinds too.
  return n % 3 == 0 ? Value::string("k" + std::to_string(n)) : Value::integer(static_cast<std::int32_t>(n));
}

// Puts, removals and lookups checked against a plain ordered list, over maps
// small enough to be searched in order and large enough to be indexed, with
// removals that leave holes and close them up again.
TEST(OrderedMapTest, KeepsInsertionOrderThroughPutsAndRemovals) {
  for (const std::uint32_t keys : {5u, 40u, 300u}) {
    OrderedMap map;
    std::vector<std::pair<std::string, std::int32_t>> expected;
    auto at = [&](const Value& key) {
      for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].first == textForm(key)) return static_cast<std::ptrdiff_t>(i);
      }
      return std::ptrdiff_t{-1};
    };
    std::uint32_t seed = 12345;
    for (int step = 0; step < 4000; ++step) {
      seed = seed * 1103515245u + 12345u;
      const Value key = keyOf((seed >> 8) % keys);
      const auto value = static_cast<std::int32_t>(step);
      const std::ptrdiff_t present = at(key);
      switch ((seed >> 20) % 4) {
        case 0: {
          const Value previous = map.put(key, Value::integer(value));
          ASSERT_EQ(previous.isAbsent(), present < 0) << keys << " step " << step;
          if (present < 0) {
            expected.emplace_back(textForm(key), value);
          } else {
            expected[present].second = value;
          }
          break;
        }
        case 1: {
          Value* slot = map.putNew(key);
          ASSERT_EQ(slot == nullptr, present >= 0) << keys << " step " << step;
          if (slot) {
            *slot = Value::integer(value);
            expected.emplace_back(textForm(key), value);
          }
          break;
        }
        default: {
          const Value removed = map.remove(key);
          ASSERT_EQ(removed.isAbsent(), present < 0) << keys << " step " << step;
          if (present >= 0) {
            EXPECT_EQ(removed.asInteger(), expected[present].second);
            expected.erase(expected.begin() + present);
          }
          break;
        }
      }
      ASSERT_EQ(map.size(), expected.size()) << keys << " step " << step;
      const Value* found = map.get(key);
      ASSERT_EQ(found != nullptr, at(key) >= 0) << keys << " step " << step;
    }
    EXPECT_EQ(listed(map), expected) << keys;
    const OrderedMap copied = map;
    EXPECT_EQ(listed(copied), expected) << keys;
    for (const auto& [text, value] : expected) {
      EXPECT_TRUE(copied.containsKey(text[0] == 'k' ? Value::string(text) : Value::integer(std::stoi(text))));
    }
  }
}

// A NaN key is never found by a lookup, so each put adds one; a cursor tells
// them apart by their rank among the same NaN.
TEST(OrderedMapTest, NanKeysAreReachedOnlyThroughTheStoredForms) {
  for (const std::int32_t others : {0, 20}) {
    OrderedMap map;
    const Value nan = Value::doubleValue(std::numeric_limits<double>::quiet_NaN());
    for (std::int32_t i = 0; i < others; ++i) map.put(Value::integer(i), Value::integer(i));
    map.put(nan, Value::integer(100));
    map.put(nan, Value::integer(101));
    EXPECT_EQ(map.size(), static_cast<std::size_t>(others) + 2);
    EXPECT_EQ(map.get(nan), nullptr);
    EXPECT_EQ(map.getStored(nan, 1)->asInteger(), 101);
    map.putStored(nan, 0, Value::integer(200));
    EXPECT_EQ(map.removeStored(nan, 1).asInteger(), 101);
    EXPECT_EQ(map.size(), static_cast<std::size_t>(others) + 1);
    EXPECT_EQ(map.getStored(nan, 0)->asInteger(), 200);
    EXPECT_EQ(map.getStored(nan, 1), nullptr);
  }
}

}  // namespace
}  // namespace vesk::values
