// The cascader's option record as a record: equality at every depth, the
// hash over its four components, its text form and the refused nulls. The
// cascader as the user and the path link drive it: levels added and dropped
// by choices, paths checked before they change anything, resets by new
// options, options rebuilt inside a list's own signal, and children loaded
// on demand.

#include <gtest/gtest.h>

#include <QComboBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "ui/desktop/kit/component/cascader.hpp"
#include "ui/desktop/kit/component/cascader_item.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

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

using CascaderTest = toolkit::testing::OffscreenToolkit;

// The option tree the cases walk: a → (b → c, d), e, and a null-valued n.
std::vector<CascaderItemPtr> cascaderTree(const std::string& leaf = "c") {
  return {cascaderOption("a", "A", {cascaderOption("b", "B", {cascaderOption(leaf, "C")}), cascaderOption("d", "D")}),
          cascaderOption("e", "E"), cascaderOption(HostValue(), "N", {cascaderOption("m", "M")})};
}

std::string cascaderPathText(const Cascader& cascader) { return cascader.getValue()->toString(); }

// The user's choice of the item at `index` in the level list at `level`.
void chooseInCascader(Cascader& cascader, std::size_t level, int index) {
  static_cast<QComboBox*>(cascader.levels().at(level)->widget())->setCurrentIndex(index);
}

std::shared_ptr<core::execution::HostArrayList> cascaderPathOf(std::vector<HostValue> values) {
  return std::make_shared<core::execution::HostArrayList>(std::move(values));
}

class CascaderHeard final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { paths.push_back(value.toString()); }
  std::vector<std::string> paths;
};

TEST_F(CascaderTest, ChoicesAddAndDropLevelsAndSetThePath) {
  onUi([] {
    auto empty = Cascader::create();
    EXPECT_TRUE(empty->levels().empty());
    empty->selectPath(std::vector<HostValue>{});
    EXPECT_EQ(cascaderPathText(*empty), "[]");
    try {
      empty->selectPath(std::vector<HostValue>{"x"});
      ADD_FAILURE() << "an unknown value passed";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_STREQ(failure.what(), "Unknown path value: x");
    }

    auto cascader = Cascader::create(cascaderTree());
    ASSERT_EQ(cascader->levels().size(), 1U);
    struct Step {
      std::size_t level;
      int index;
      std::string path;
      std::size_t levels;
    };
    const std::vector<Step> steps{
        {0, 1, "[e]", 1},     // a leaf adds no list
        {0, 0, "[a]", 2},     // an inner option adds its children
        {1, 0, "[a, b]", 3},  //
        {1, 1, "[a, d]", 2},  // a new second choice drops the third list
        {0, 2, "[]", 2},      // an option valued null adds nothing to the path
    };
    for (const auto& step : steps) {
      chooseInCascader(*cascader, step.level, step.index);
      EXPECT_EQ(cascaderPathText(*cascader), step.path) << step.path;
      EXPECT_EQ(cascader->levels().size(), step.levels) << step.path;
    }
    chooseInCascader(*cascader, 0, 0);
    const auto added = cascader->levels().at(1);
    EXPECT_FALSE(added->getValue().has_value());
    EXPECT_EQ(static_cast<QComboBox*>(added->widget())->currentText().toStdString(), "");
  });
}

TEST_F(CascaderTest, APathIsCheckedWholeBeforeAnythingChanges) {
  onUi([] {
    auto twins = Cascader::create({cascaderOption("x", "X1"), cascaderOption("x", "X2")});
    twins->selectPath(std::vector<HostValue>{"x"});
    EXPECT_EQ((*twins->levels().at(0)->getValue())->label(), "X1");

    auto cascader = Cascader::create(cascaderTree());
    cascader->selectPath(std::vector<HostValue>{"a", "b"});
    EXPECT_EQ(cascaderPathText(*cascader), "[a, b]");
    ASSERT_EQ(cascader->levels().size(), 3U);
    const auto before = cascader->levels();
    EXPECT_THROW(cascader->selectPath(std::vector<HostValue>{"a", "zz"}), core::InvalidArgumentFailure);
    EXPECT_EQ(cascaderPathText(*cascader), "[a, b]");
    EXPECT_EQ(cascader->levels(), before);
    EXPECT_THROW(cascader->selectPath(static_cast<const core::execution::HostList*>(nullptr)),
                 core::NullPointerFailure);
  });
}

TEST_F(CascaderTest, ThePathLinkWritesOnceAndNewOptionsResetOnlyWhenTheyDiffer) {
  onUi([] {
    auto cascader = Cascader::create(cascaderTree());
    auto link = InputAdapter::cascaderPath(cascader);
    auto heard = std::make_shared<CascaderHeard>();
    link->update(HostValue(core::execution::HostObjectPtr(cascaderPathOf({"a", "b"}))), heard);
    const auto written = cascader->getValue();
    link->update(HostValue(core::execution::HostObjectPtr(cascaderPathOf({"a", "b"}))), heard);
    EXPECT_EQ(cascader->getValue(), written);  // no second selectPath
    EXPECT_TRUE(heard->paths.empty());

    const auto asHostList = [](const std::vector<CascaderItemPtr>& items) {
      auto list = std::make_shared<core::execution::HostArrayList>();
      for (const auto& item : items) list->add(HostValue(core::execution::HostObjectPtr(item)));
      return list;
    };
    InputAdapter::cascaderOptions(cascader, asHostList(cascaderTree()));
    EXPECT_EQ(cascader->getValue(), written);
    EXPECT_EQ(cascader->levels().size(), 3U);
    InputAdapter::cascaderOptions(cascader, asHostList(cascaderTree("z")));
    EXPECT_EQ(cascaderPathText(*cascader), "[]");
    EXPECT_EQ(cascader->levels().size(), 1U);
    EXPECT_EQ(heard->paths, std::vector<std::string>{"[]"});
    link->close();
  });
}

TEST_F(CascaderTest, OptionsRebuiltInsideAListsOwnSignalLeaveTheControlWorking) {
  onUi([] {
    auto cascader = Cascader::create(cascaderTree());
    int rebuilt = 0;
    // The options follow the path: every choice brings a new tree.
    cascader->valueProperty().addListener(toolkit::InvalidationListener::of([&](toolkit::Observable&) {
      if (cascader->getValue()->size() == 0) return;
      ++rebuilt;
      cascader->getItems().setAll(cascaderTree("c" + std::to_string(rebuilt)));
    }));
    chooseInCascader(*cascader, 0, 0);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(cascader->levels().size(), 1U);
    chooseInCascader(*cascader, 0, 1);
    EXPECT_EQ(rebuilt, 2);
  });
  onUi([] {});  // the lists let go of run now
}

class CascaderLoads final : public binding::HostFunction {
 public:
  HostValue apply(const HostValue&) override {
    futures.push_back(core::execution::HostCompletionFuture::create());
    return HostValue(core::execution::HostObjectPtr(futures.back()));
  }
  std::vector<std::shared_ptr<core::execution::HostCompletionFuture>> futures;
};

TEST_F(CascaderTest, LazyChildrenLoadBehindAnIndicatorAndStaleAnswersAreDropped) {
  std::shared_ptr<Cascader> cascader;
  auto loads = std::make_shared<CascaderLoads>();
  onUi([&] {
    cascader = Cascader::create({cascaderOption("p", "P", {}, true), cascaderOption("q", "Q", {}, true)});
    cascader->setChildrenProvider(loads);
    chooseInCascader(*cascader, 0, 0);
    ASSERT_EQ(loads->futures.size(), 1U);
    EXPECT_EQ(cascaderPathText(*cascader), "[p]");
    EXPECT_TRUE(std::dynamic_pointer_cast<toolkit::ProgressIndicator>(cascader->getChildren().items().back()));
    chooseInCascader(*cascader, 0, 1);  // the first load is stale now
  });
  const auto answer = [](const std::string& value) {
    auto list = std::make_shared<core::execution::HostArrayList>();
    list->add(HostValue(core::execution::HostObjectPtr(cascaderOption(value, value))));
    return HostValue(core::execution::HostObjectPtr(list));
  };
  loads->futures.at(0)->complete(answer("stale"));
  loads->futures.at(1)->complete(answer("fresh"));
  ASSERT_TRUE(toolkit::testing::pumpUntil([&] {
    bool shown = false;
    onUi([&] { shown = cascader->levels().size() == 2; });
    return shown;
  }));
  onUi([&] {
    EXPECT_EQ(cascader->getChildren().size(), 2);
    EXPECT_EQ(cascader->levels().at(1)->getItems().at(0)->label(), "fresh");
    cascader.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
