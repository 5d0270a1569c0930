// The kit's lists: the virtualised list's reports of its visible items,
// coalesced and deferred, the guest's nodes placed into the visible cells,
// its refusals and its close; the display adapter's items and selection.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScrollBar>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/lists.hpp"
#include "ui/desktop/kit/component/tests/app/app_fixture.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;
// The windows the tests close leave the toolkit running.
class ListsTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    onUi([] { toolkit::Platform::instance().setImplicitExit(false); });
  }
};
using testing::messageOf;

// What the guest's receiver heard, each list as "a b c".
struct Reports final : binding::HostConsumer {
  void accept(const HostValue& value) override {
    auto list = std::dynamic_pointer_cast<core::execution::HostList>(value.object());
    if (!list) {
      heard.push_back(value.toString());
      return;
    }
    std::string text;
    for (std::int32_t i = 0; i < list->size(); ++i) text += (i > 0 ? " " : "") + list->get(i).toString();
    heard.push_back(text);
  }
  std::vector<std::string> heard;
};

std::shared_ptr<core::execution::HostList> hostItems(const std::vector<std::string>& texts) {
  std::vector<HostValue> items(texts.begin(), texts.end());
  return std::make_shared<core::execution::HostArrayList>(std::move(items));
}

// A listy shown in a window of its own, 100 pixels high with rows of 20.
struct Shown {
  Shown() {
    listy->setRowHeight(20);
    root->getChildren().add(listy);
    stage->setScene(toolkit::Scene::create(root, 200, 100));
    stage->show();
    listy->resizeRelocate(0, 0, 200, 100);
    static_cast<QAbstractItemView*>(listy->widget())->setFrameShape(QFrame::NoFrame);
    QCoreApplication::processEvents();
    listy->layout();
  }
  ~Shown() { stage->close(); }
  std::vector<std::shared_ptr<toolkit::Node>> labels(std::size_t count) {
    std::vector<std::shared_ptr<toolkit::Node>> nodes;
    for (std::size_t i = 0; i < count; ++i) nodes.push_back(toolkit::Label::create("row " + std::to_string(i)));
    return nodes;
  }
  std::shared_ptr<Listy> listy = Listy::create();
  std::shared_ptr<toolkit::StackPane> root = toolkit::StackPane::create();
  std::shared_ptr<toolkit::Stage> stage = toolkit::Stage::create(toolkit::Platform::instance());
};

TEST_F(ListsTest, AListyReportsItsVisibleItemsOnceAndPlacesTheGuestsNodes) {
  std::unique_ptr<Shown> shown;
  auto reports = std::make_shared<Reports>();
  std::vector<std::shared_ptr<toolkit::Node>> nodes;
  onUi([&] {
    shown = std::make_unique<Shown>();
    DisplayAdapter::items(shown->listy, hostItems({"a", "b", "c"}));
    // Before the guest connects, rows show their items' text.
    EXPECT_EQ(shown->listy->cellAt(1, 0)->getText(), "b");
  });
  onUi([&] {
    shown->listy->rows(reports);
    EXPECT_EQ(reports->heard, (std::vector<std::string>{"a b c"}));  // the first receiver hears at once
    EXPECT_EQ(shown->listy->cellAt(1, 0)->getText(), "b");
  });
  onUi([&] {
    // The queued report found the same items: nobody heard again.
    EXPECT_EQ(reports->heard.size(), 1U);
    nodes = shown->labels(3);
    shown->listy->rowNodes(nodes);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(shown->listy->cellAt(row, 0)->getGraphic(), nodes[static_cast<std::size_t>(row)]);
      EXPECT_EQ(shown->listy->cellAt(row, 0)->getText(), "");
    }
    EXPECT_EQ(messageOf([&] { shown->listy->rowNodes(shown->labels(2)); }), "visible row count");
    EXPECT_EQ(shown->listy->cellAt(0, 0)->getGraphic(), nodes[0]);
    // Every cell made anew, the same items in view: one report, which puts
    // the same nodes into the new cells without asking the guest.
    shown->listy->refresh();
  });
  onUi([&] {
    EXPECT_EQ(reports->heard.size(), 1U);
    EXPECT_EQ(shown->listy->cellAt(2, 0)->getGraphic(), nodes[2]);
    // Ten new items: ten cell updates in one pass, one report.
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back("n" + std::to_string(i));
    DisplayAdapter::items(shown->listy, hostItems(ten));
  });
  onUi([&] {
    EXPECT_EQ(reports->heard, (std::vector<std::string>{"a b c", "n0 n1 n2 n3 n4"}));
    EXPECT_EQ(messageOf([&] { shown->listy->setRowHeight(0.0); }), "row height");
    EXPECT_EQ(messageOf([&] { shown->listy->setRowHeight(std::nan("")); }), "row height");
    EXPECT_EQ(shown->listy->getFixedCellSize(), 20);
    shown->listy->close();
    shown->listy->close();
    EXPECT_EQ(messageOf([&] { shown->listy->rows(reports); }), "list is closed");
    shown->listy->rowNodes(shown->labels(7));  // ignored
    EXPECT_TRUE(shown->listy->visibleItems().empty());
    EXPECT_EQ(reports->heard.size(), 2U);
    shown.reset();
  });
}

TEST_F(ListsTest, AHundredThousandItemsKeepCellsForTheVisibleRowsOnly) {
  std::unique_ptr<Shown> shown;
  auto reports = std::make_shared<Reports>();
  onUi([&] {
    shown = std::make_unique<Shown>();
    std::vector<std::string> many;
    for (int i = 0; i < 100000; ++i) many.push_back(std::to_string(i));
    DisplayAdapter::items(shown->listy, hostItems(many));
    shown->listy->rows(reports);
    auto* bar = static_cast<QAbstractItemView*>(shown->listy->widget())->verticalScrollBar();
    bar->setValue(bar->maximum());
  });
  onUi([&] {
    EXPECT_EQ(reports->heard.back(), "99995 99996 99997 99998 99999");
    EXPECT_LE(shown->listy->liveCells().size(), 10U);
    shown.reset();
  });
}

TEST_F(ListsTest, TheAdapterKeepsTheSelectionThroughNewItemsAndLinksIt) {
  onUi([] {
    auto list = List::create();
    const auto& classes = list->styleClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), "vesk-list"), classes.end());
    DisplayAdapter::items(list, hostItems({"a", "b", "c"}));
    auto link = DisplayAdapter::selected(list);
    auto reports = std::make_shared<Reports>();
    link->update(HostValue("b"), reports);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    DisplayAdapter::items(list, hostItems({"c", "b"}));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    list->selectIndex(0);  // the user's choice
    DisplayAdapter::items(list, hostItems({"x"}));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(reports->heard, (std::vector<std::string>{"c", "null"}));
    link->update(HostValue(), reports);
    link->close();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
