// The table view: a cell per visible row and column, the header clicks'
// sort order and the comparator a sorted view follows, and the columns'
// widths with the rest going to the last column first.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/table_view.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using TableViewTest = testing::OffscreenToolkit;
using core::execution::HostValue;

// Rows "name:number"; column "name" shows the name, "number" the number.
struct People {
  // The fields below are initialised before this body runs, so the source list and the sorted view
  // over it already exist when the rows are filled in and the view is handed to the table.
  People() {
    source->setAll({HostValue("bo:2"), HostValue("al:3"), HostValue("cy:1")});
    for (const char* id : {"name", "number"}) {
      auto column = TableColumn::create(id);
      column->setId(id);
      // Worked out here and captured by value, because the table calls the factory long after this
      // pass of the loop has ended.
      const bool name = std::string(id) == "name";
      column->setCellValueFactory([name](const HostValue& row) {
        const std::string text = row.toString();
        // For "bo:2" the colon is at 2, so the name is the first two characters, "bo", and the
        // number starts at 3, "2". The number stays text, so it is compared as text unless a
        // comparator says otherwise; the one-digit numbers here order the same either way.
        const std::size_t colon = text.find(':');
        return HostValue(name ? text.substr(0, colon) : text.substr(colon + 1));
      });
      columns.push_back(column);
    }
    table = TableView::create();
    table->setFixedCellSize(20);
    // The table shows the sorted view and not the source, so a sort changes what rows() reads
    // while the source keeps its order.
    table->setItems(sorted);
    table->getColumns().setAll(columns);
    auto* view = static_cast<QTableView*>(table->widget());
    view->show();
    // The size is set and the pending events are run before any test reads a width or a position,
    // since those come from a finished layout.
    view->resize(300, 200);
    QCoreApplication::processEvents();
  }
  std::string rows() const {
    std::string text;
    for (const HostValue& row : table->getItems()->items()) text += row.toString() + " ";
    return text;
  }
  // Lists the sorted columns with the primary one first, "+" for ascending and "-" otherwise, each
  // followed by a space that the expected strings must carry too.
  std::string order() const {
    std::string text;
    for (const auto& column : table->getSortOrder().items()) {
      text += column->getId() + (column->getSortType() == SortType::ASCENDING ? "+ " : "- ");
    }
    return text;
  }
  std::shared_ptr<ObservableList<HostValue>> source = std::make_shared<ObservableList<HostValue>>();
  // Has to stay declared after the source, because members are initialised in the order of
  // declaration.
  std::shared_ptr<TableView::Sorted> sorted = TableView::Sorted::create(source);
  std::vector<std::shared_ptr<TableColumn>> columns;
  std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, HeaderClicksCycleTheSortOrderThatTheSortedViewFollows) {
  onUi([] {
    People people;
    const auto& name = people.columns[0];
    const auto& number = people.columns[1];
    struct Step {
      std::shared_ptr<TableColumn> column;
      bool append;
      const char* order;
      const char* rows;
    };
    // The steps build on each other: each starts from the order the one before left. Plain clicks
    // take a column through ascending, descending and out, and replace any other column; appending
    // clicks cycle one column and leave the rest. Names and numbers run in opposite directions, so
    // "name-" and "number+" give the same rows and only the order string tells them apart. The
    // names are all different, so an appended number never has a tie to break.
    const std::vector<Step> steps = {
        {name, false, "name+ ", "al:3 bo:2 cy:1 "},
        {name, false, "name- ", "cy:1 bo:2 al:3 "},
        {name, false, "", "bo:2 al:3 cy:1 "},
        {number, false, "number+ ", "cy:1 bo:2 al:3 "},
        {name, false, "name+ ", "al:3 bo:2 cy:1 "},
        {number, true, "name+ number+ ", "al:3 bo:2 cy:1 "},
        {number, true, "name+ number- ", "al:3 bo:2 cy:1 "},
        {number, true, "name+ ", "al:3 bo:2 cy:1 "},
    };
    for (const Step& step : steps) {
      people.table->headerClicked(step.column, step.append);
      EXPECT_EQ(people.order(), step.order) << step.column->getId();
      EXPECT_EQ(people.rows(), step.rows) << step.column->getId();
    }
    // The guest's order stays in the source; a column that cannot sort ignores clicks.
    EXPECT_EQ(people.source->at(0).toString(), "bo:2");
    number->setSortable(false);
    people.table->headerClicked(number, false);
    EXPECT_EQ(people.order(), "name+ ");
    // A sorted column taken out leaves the order.
    people.table->getColumns().remove(name);
    EXPECT_EQ(people.order(), "");
    EXPECT_EQ(people.rows(), "bo:2 al:3 cy:1 ");
  });
}

TEST_F(TableViewTest, CellsCoverEachVisibleRowAndColumnAndMoveWithTheSort) {
  onUi([] {
    People people;
    auto* view = static_cast<QTableView*>(people.table->widget());
    const int width = view->viewport()->width();
    // 80 and the rest: the extra width goes to the last column.
    EXPECT_EQ(view->columnWidth(0), 80);
    EXPECT_EQ(view->columnWidth(1), width - 80);
    people.columns[0]->setPrefWidth(width);
    // The first column now asks for the whole viewport; the last one shrinks to 10 and the first
    // gets what is left, so the two still add up to the viewport's width.
    EXPECT_EQ(view->columnWidth(0), width - 10);
    EXPECT_EQ(view->columnWidth(1), 10);

    const auto cells = people.table->placedCells();
    // Three rows of 20 fit into the viewport, so all three have a cell in both columns: 3 * 2 = 6.
    ASSERT_EQ(cells.size(), 6U);
    const auto cell = std::static_pointer_cast<TableCell>(people.table->cellAt(1, 1));
    EXPECT_EQ(cell->getTableColumn(), people.columns[1]);
    EXPECT_EQ(cell->getText(), "3");
    EXPECT_EQ(cell->getLayoutX(), view->columnViewportPosition(1));
    EXPECT_EQ(cell->getLayoutY(), 20);
    people.table->headerClicked(people.columns[1], false);
    // Ascending by number the rows are cy:1, bo:2, al:3, so the same place now shows bo's number.
    EXPECT_EQ(people.table->cellAt(1, 1)->getText(), "2");

    // The selection keeps its row through the sort.
    people.table->select(HostValue("al:3"));
    // The second click turns the sort to descending, which moves al:3 from index 2 to index 0; the
    // selection has to follow the row and not the index.
    people.table->headerClicked(people.columns[1], false);
    EXPECT_EQ(people.table->getSelectedItem().toString(), "al:3");
    EXPECT_EQ(people.table->getSelectedIndex(), 0);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
