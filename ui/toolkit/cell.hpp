#pragma once
// The cells of the item views (item_view.hpp): labeled nodes that the view
// takes from its cell factory, one per visible row (and column), and moves
// from row to row as the user scrolls. The view tells a cell where it is
// with `updateIndex` and what it shows with `updateItem(item, empty)`; a
// subclass overrides both to follow them (calling the base first), setting
// its text and graphic.
//
// A cell's text and box are painted by the view's delegate from the cell's
// computed style, so that the sheets' cell rules apply to plain rows too;
// its widget, which takes no mouse input of its own (clicks reach the view
// beneath), shows on the view's viewport over the row only while the cell
// has a graphic, and then paints the same box and text itself, with the
// graphic in it. Without text the graphic takes the cell's whole content
// area; beside a text it sits before it at its preferred size.
//
// Pseudo classes: ":selected" while the row is selected, ":empty" while the
// cell shows no item, ":even" and ":odd" by index. A cell the view parks
// (no row for it) is out of the view and its scene. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include <QRect>
#include <QString>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/labeled.hpp"

class QPainter;

namespace vesk::ui::toolkit {

class ItemView;

class IndexedCell : public Labeled {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().indexedCell; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  ~IndexedCell() override;

  // The row the cell shows, -1 for none.
  int getIndex() const noexcept { return index_; }
  const core::execution::HostValue& getItem() const noexcept { return item_; }
  bool isEmpty() const noexcept { return empty_; }
  bool isSelected() const noexcept { return selected_; }

  // The view gives the cell its row and its item; overrides call these first.
  virtual void updateIndex(int index);
  virtual void updateItem(const core::execution::HostValue& item, bool empty);
  void updateSelected(bool selected);

  // The view that holds the cell, while one does.
  ItemView* view() const noexcept { return view_; }

  // For the view and the cell's widget: paints the cell's box and its text
  // into `box` (the cell's rectangle in the painter's coordinates).
  void paintCell(QPainter& painter, const QRect& box) const;
  // Pixels before the cell's content (a tree row's indentation and arrow).
  virtual int leadingRoom() const { return 0; }

  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  IndexedCell(std::string type, std::vector<std::string> styleClasses);

  void showText(const QString& text) override;
  QRect textBox() const override;
  void layoutChildren() override;
  // Draws what the cell shows before its content (a tree row's arrow).
  virtual void paintLeading(QPainter&, const QRect&) const {}

 private:
  friend class ItemView;
  class Widget;
  // The area inside the padding, border and leading room, in the cell's box.
  QRect contentBox(const QRect& box) const;
  void repaint();

  ItemView* view_ = nullptr;
  int index_ = -1;
  core::execution::HostValue item_;
  bool empty_ = true;
  bool selected_ = false;
};

// The cell of a list view: type selector "ListCell", style classes "cell",
// "indexed-cell" and "list-cell". As it stands it shows no text; the list
// view's own default cell shows each item's text form.
class ListCell : public IndexedCell {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().listCell; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<ListCell> create();
  ListCell();

 protected:
  ListCell(std::string type, std::vector<std::string> styleClasses)
      : IndexedCell(std::move(type), std::move(styleClasses)) {}
};

// A cell that shows the host text form of its item ("null" for the host
// null) and nothing when empty: the views' cells without a factory.
template <class Base>
class TextCell final : public Base {
 public:
  static std::shared_ptr<TextCell> create() { return std::shared_ptr<TextCell>(new TextCell(), UiDeleter()); }
  void updateItem(const core::execution::HostValue& item, bool empty) override {
    Base::updateItem(item, empty);
    this->setText(empty ? std::string() : item.toString());
  }
};

}  // namespace vesk::ui::toolkit
