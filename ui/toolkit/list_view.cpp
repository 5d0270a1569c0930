#include "ui/toolkit/list_view.hpp"

#include <QListView>

#include <utility>

namespace vesk::ui::toolkit {

namespace {

std::unique_ptr<QAbstractItemView> makeListWidget() {
  requireUiThread();
  auto list = std::make_unique<QListView>();
  list->setUniformItemSizes(true);
  list->setResizeMode(QListView::Adjust);
  list->setSpacing(0);
  return list;
}

}  // namespace

std::shared_ptr<ListView> ListView::create(std::shared_ptr<Items> items) {
  auto view = std::shared_ptr<ListView>(new ListView("ListView", {"list-view"}, std::move(items)), UiDeleter());
  view->placeCells();
  return view;
}

ListView::ListView(std::string type, std::vector<std::string> styleClasses, std::shared_ptr<Items> items)
    : ItemListView(std::move(type), makeListWidget(), std::move(styleClasses), std::move(items)) {}

ListView::~ListView() = default;

void ListView::setCellFactory(CellFactory factory) {
  cellFactory_ = std::move(factory);
  refresh();
}

std::shared_ptr<IndexedCell> ListView::makeCell(int) {
  if (cellFactory_) return cellFactory_(*this);
  return TextCell<ListCell>::create();
}

void ListView::fillCell(IndexedCell& cell, int row, int) {
  cell.updateIndex(row);
  cell.updateItem(itemAt(row), false);
}

QString ListView::rowText(int row, int) const {
  if (row < 0 || row >= rowCount()) return {};
  return QString::fromStdString(itemAt(row).toString());
}

}  // namespace vesk::ui::toolkit
