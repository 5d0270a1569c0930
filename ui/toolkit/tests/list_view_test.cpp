// The list view and its pool of cells: cells for the visible rows only,
// moved from row to row as the view scrolls; the selection following the
// items; graphics as widgets on the viewport over their rows.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/list_view.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using ListViewTest = testing::OffscreenToolkit;
using core::execution::HostValue;

std::shared_ptr<ListView::Items> numberedItems(int count) {
  auto items = std::make_shared<ListView::Items>();
  std::vector<HostValue> all;
  for (int i = 0; i < count; ++i) all.emplace_back("item " + std::to_string(i));
  items->setAll(std::move(all));
  return items;
}

// A shown list of rows 20 pixels high, 100 pixels of viewport.
std::shared_ptr<ListView> shownList(std::shared_ptr<ListView::Items> items) {
  auto list = ListView::create(std::move(items));
  list->setFixedCellSize(20);
  auto* view = static_cast<QAbstractItemView*>(list->widget());
  view->setFrameShape(QFrame::NoFrame);
  view->show();
  view->resize(200, 100);
  QCoreApplication::processEvents();
  list->resizeRelocate(0, 0, view->width(), view->height());
  return list;
}

std::vector<std::string> cellTexts(const ListView& list) {
  std::vector<std::string> texts;
  for (const auto& cell : list.placedCells()) texts.push_back(std::to_string(cell->getIndex()) + ":" + cell->getText());
  return texts;
}

TEST_F(ListViewTest, CellsCoverTheVisibleRowsOnlyAndMoveAsTheViewScrolls) {
  onUi([] {
    std::vector<std::weak_ptr<ListCell>> made;
    auto list = shownList(numberedItems(100000));
    list->setCellFactory([&](ListView&) {
      auto cell = TextCell<ListCell>::create();
      made.push_back(cell);
      return cell;
    });
    EXPECT_EQ(cellTexts(*list), (std::vector<std::string>{"0:item 0", "1:item 1", "2:item 2", "3:item 3", "4:item 4"}));
    for (const auto& cell : list->placedCells()) {
      EXPECT_EQ(cell->getParent(), list);
      EXPECT_EQ(cell->getHeight(), 20);
    }
    const std::size_t first = made.size();

    // Half a row down: one more row shows; the five that stay keep their cells.
    const auto before = list->placedCells();
    auto* view = static_cast<QAbstractItemView*>(list->widget());
    view->verticalScrollBar()->setValue(10);
    ASSERT_EQ(list->placedCells().size(), 6U);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(list->placedCells()[i], before[i]);
    EXPECT_EQ(list->placedCells()[0]->getLayoutY(), -10);

    // To the end: the cells move to the last rows; no row's cell is kept
    // beyond those in view and the few parked.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_EQ(cellTexts(*list).back(), "99999:item 99999");
    EXPECT_LE(list->placedCells().size(), 6U);
    std::size_t alive = 0;
    for (const auto& cell : made) alive += cell.expired() ? 0 : 1;
    EXPECT_LE(alive, 6U + 4U);
    EXPECT_LE(made.size(), first + 1);

    // A change of the items gives every placed cell its row's item again.
    list->getItems()->set(99999, HostValue("last"));
    EXPECT_EQ(cellTexts(*list).back(), "99999:last");
    list->getItems()->clear();
    EXPECT_TRUE(list->placedCells().empty());
  });
}

TEST_F(ListViewTest, TheSelectionFollowsTheItemsAndMarksItsCells) {
  onUi([] {
    auto list = shownList(numberedItems(3));
    std::vector<std::string> heard;
    list->selectedItemProperty().addListener(
        InvalidationListener::of([&](Observable&) { heard.push_back(list->getSelectedItem().toString()); }));

    list->select(HostValue("item 1"));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_TRUE(list->cellAt(1, 0)->isSelected());
    EXPECT_TRUE(list->cellAt(1, 0)->hasPseudoClass("selected"));
    EXPECT_FALSE(list->cellAt(0, 0)->isSelected());

    // The selected item moves with an insertion before it, and stays
    // selected through a replacement that keeps an equal one.
    list->getItems()->add(0, HostValue("new"));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    list->getItems()->setAll({HostValue("item 1"), HostValue("other")});
    EXPECT_EQ(list->getSelectedIndex(), 0);
    list->getItems()->setAll({HostValue("other")});
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(heard, (std::vector<std::string>{"item 1", "null"}));

    // A click on a row selects it; in multiple mode a selection adds to it.
    list->getItems()->setAll({HostValue("a"), HostValue("b"), HostValue("c")});
    auto* viewport = static_cast<QAbstractItemView*>(list->widget())->viewport();
    const QPointF at(50, 50);  // row 2
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    EXPECT_EQ(list->getSelectedItem().toString(), "c");
    list->setSelectionMode(SelectionMode::MULTIPLE);
    list->select(HostValue("a"));
    EXPECT_EQ(list->getSelectedIndices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list->getSelectedItem().toString(), "a");
    list->setSelectionMode(SelectionMode::SINGLE);
    EXPECT_EQ(list->getSelectedIndices(), (std::vector<int>{0}));
  });
}

// A cell that shows a label of its own as its graphic, on rows with an item.
class GraphicCell final : public ListCell {
 public:
  static std::shared_ptr<GraphicCell> create() { return std::shared_ptr<GraphicCell>(new GraphicCell(), UiDeleter()); }
  void updateItem(const HostValue& item, bool empty) override {
    ListCell::updateItem(item, empty);
    setGraphic(empty ? nullptr : label_);
    if (!empty) label_->setText(item.toString());
  }
  std::shared_ptr<Label> label_ = Label::create();
};

TEST_F(ListViewTest, AGraphicIsAWidgetOverItsRowThatLetsClicksThrough) {
  onUi([] {
    auto list = shownList(numberedItems(3));
    list->setCellFactory([](ListView&) { return GraphicCell::create(); });
    auto* view = static_cast<QAbstractItemView*>(list->widget());
    const auto cell = std::static_pointer_cast<GraphicCell>(list->cellAt(1, 0));
    ASSERT_NE(cell, nullptr);
    list->layout();
    EXPECT_EQ(cell->getGraphic(), cell->label_);
    EXPECT_EQ(cell->label_->getParent(), cell);
    EXPECT_EQ(cell->widget()->parentWidget(), view->viewport());
    EXPECT_TRUE(cell->widget()->isVisible());
    EXPECT_EQ(cell->widget()->geometry(), QRect(0, 20, view->viewport()->width(), 20));
    EXPECT_EQ(cell->label_->widget()->parentWidget(), cell->widget());

    // Rows past the items: the cells there are empty, their widgets hidden.
    EXPECT_EQ(list->placedCells().size(), 3U);
    // A press on the cell's widget reaches the view, which selects the row.
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, cell->widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(cell->widget(), &press);
    EXPECT_EQ(list->getSelectedIndex(), 1);

    // refresh makes every cell anew: the old one leaves the view and its scene.
    list->refresh();
    EXPECT_NE(list->cellAt(1, 0), cell);
    EXPECT_EQ(cell->getParent(), nullptr);
    EXPECT_EQ(cell->getGraphic(), nullptr);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
