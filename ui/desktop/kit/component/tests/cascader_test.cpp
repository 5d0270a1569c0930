// The cascader's option record as a record: equality at every depth, the
// hash over its four components, its text form and the refused nulls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/cascader_item.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;
using CascaderItemPtr = std::shared_ptr<CascaderItem>;

CascaderItemPtr cascaderOption(HostValue value, std::string label, std::vector<CascaderItemPtr> children = {},
                               bool lazy = false) {
  return std::make_shared<CascaderItem>(std::move(value), std::move(label), std::move(children), lazy);
}

TEST(CascaderItemTest, ItemsAreEqualWhenEqualAtEveryDepth) {
  const auto tree = [](const std::string& leaf) {
    return cascaderOption("a", "A", {cascaderOption("b", "B", {cascaderOption(leaf, "C")})});
  };
  EXPECT_TRUE(tree("c")->equals(*tree("c")));
  EXPECT_EQ(tree("c")->hashCode(), tree("c")->hashCode());
  EXPECT_FALSE(tree("c")->equals(*tree("d")));

  struct Case {
    const char* name;
    CascaderItemPtr other;
  };
  const CascaderItemPtr base = cascaderOption("a", "A");
  const std::vector<Case> differing{
      {"value", cascaderOption("b", "A")},          {"null value", cascaderOption(HostValue(), "A")},
      {"label", cascaderOption("a", "a")},          {"children", cascaderOption("a", "A", {cascaderOption("x", "X")})},
      {"lazy", cascaderOption("a", "A", {}, true)},
  };
  for (const auto& c : differing) EXPECT_FALSE(base->equals(*c.other)) << c.name;
  EXPECT_TRUE(cascaderOption(HostValue(), "A")->equals(*cascaderOption(HostValue(), "A")));
}

TEST(CascaderItemTest, TheHashAndTheTextFollowTheRecordsComponents) {
  const auto leaf = cascaderOption("a", "A");
  EXPECT_EQ(leaf->toString(), "Item[value=a, label=A, children=[], lazy=false]");
  const std::size_t expected =
      31 * 31 * 31 * HostValue("a").hash() + 31 * 31 * HostValue("A").hash() + 31 * leaf->children()->hashCode() + 1237;
  EXPECT_EQ(leaf->hashCode(), expected);
  const auto lazyNull = cascaderOption(HostValue(), "N", {}, true);
  EXPECT_EQ(lazyNull->hashCode(), 31 * 31 * HostValue("N").hash() + 31 * lazyNull->children()->hashCode() + 1231);
  EXPECT_EQ(cascaderOption("p", "P", {leaf})->toString(),
            "Item[value=p, label=P, children=[Item[value=a, label=A, children=[], lazy=false]], lazy=false]");
}

TEST(CascaderItemTest, NullsAreRefusedAndTheChildrenAreACopyNoOneCanChange) {
  core::execution::HostArrayList children;
  children.add(HostValue(core::execution::HostObjectPtr(cascaderOption("c", "C"))));
  const std::string label = "P";
  CascaderItem item("p", &label, &children, false);
  children.clear();
  ASSERT_EQ(item.children()->size(), 1);
  EXPECT_THROW(item.children()->clear(), core::UnsupportedOperationFailure);
  EXPECT_THROW(item.children()->add(HostValue()), core::UnsupportedOperationFailure);

  EXPECT_THROW(CascaderItem("p", nullptr, &children, false), core::NullPointerFailure);
  EXPECT_THROW(CascaderItem("p", &label, nullptr, false), core::NullPointerFailure);
  core::execution::HostArrayList withNull;
  withNull.add(HostValue());
  EXPECT_THROW(CascaderItem("p", &label, &withNull, false), core::NullPointerFailure);
  core::execution::HostArrayList withText;
  withText.add(HostValue("x"));
  EXPECT_THROW(CascaderItem("p", &label, &withText, false), core::ClassCastFailure);
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
