/*
 * Lays out a list of nodes in a QSplitter and draws the splitter's handles from styled divider
 * nodes. A change of the items runs the list's rules, which move parents and widgets, and a
 * listener that matches dividers to gaps, restores the widget order and asks for a layout. The
 * layout pass sizes the splitter, applies waiting positions and copies the widgets' geometry back
 * to the nodes. Splitter, handles and dividers hold raw pointers to the split pane, which its
 * destructor clears.
 */
#include "ui/toolkit/split_pane.hpp"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QSplitterHandle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {

// A divider part: its new style reaches the splitter's handles.
class SplitPane::Divider final : public StackPane {
 public:
  explicit Divider(SplitPane& pane) : pane_(&pane) { getStyleClass().add("split-pane-divider"); }
  void release() noexcept { pane_ = nullptr; }
  void applyStyle(const css::ComputedStyle& style) override {
    StackPane::applyStyle(style);
    if (pane_ != nullptr) pane_->showDividers();
  }

 private:
  SplitPane* pane_;
};

// A handle of the splitter, drawn as the divider part of its gap says.
class SplitPane::Handle final : public QSplitterHandle {
 public:
  Handle(Qt::Orientation orientation, QSplitter* parent, SplitPane* pane)
      : QSplitterHandle(orientation, parent), pane_(pane) {}
  void release() noexcept { pane_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const std::shared_ptr<StackPane> divider = this->divider();
    if (!divider || !divider->paintedStyle().backgroundColor) {
      QSplitterHandle::paintEvent(event);
      return;
    }
    QPainter painter(this);
    RegionPainter::paintBox(painter, QRectF(rect()), divider->paintedStyle());
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      if (const std::shared_ptr<StackPane> divider = this->divider()) {
        divider->pseudoClassStateChanged("hover", event->type() == QEvent::Enter);
      }
    }
    return QSplitterHandle::event(event);
  }

 private:
  // Handle i stands before item i; the first one is never shown.
  std::shared_ptr<StackPane> divider() const {
    if (pane_ == nullptr || splitter() == nullptr) return nullptr;
    // The handle at index 2 shows divider 1. Index 0, and the -1 Qt gives for a handle it doesn't
    // know, turn negative and find no divider; the upper bound covers a handle whose divider isn't
    // made yet.
    const int index = splitter()->indexOf(const_cast<Handle*>(this)) - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= pane_->dividers_.size()) return nullptr;
    return pane_->dividers_[static_cast<std::size_t>(index)];
  }

  SplitPane* pane_;
};

class SplitPane::Splitter final : public QSplitter {
 public:
  explicit Splitter(SplitPane* pane) : pane_(pane) {}
  void release() noexcept {
    pane_ = nullptr;
    for (int i = 0; i < count(); ++i) {
      if (auto* shown = dynamic_cast<Handle*>(handle(i))) shown->release();
    }
  }

 protected:
  QSplitterHandle* createHandle() override { return new Handle(orientation(), this, pane_); }

 private:
  SplitPane* pane_;
};

std::shared_ptr<SplitPane> SplitPane::create() { return std::shared_ptr<SplitPane>(new SplitPane(), UiDeleter()); }

// The comma operator checks the thread before the widget is made. The splitter and the rules only
// store the pointer to the half-built split pane here.
SplitPane::SplitPane()
    : Control("SplitPane", (requireUiThread(), std::make_unique<Splitter>(this)), {"split-pane"}), items_(rules()) {
  splitter()->setOrientation(Qt::Horizontal);
  splitter()->setChildrenCollapsible(false);
  // setOrientation returns early for the orientation already held, so the default's pseudo-class
  // is set by hand.
  pseudoClassStateChanged("horizontal", true);
  items_.addChangeListener([this](const ObservableList<std::shared_ptr<Node>>::Change&) {
    syncDividers();
    // The splitter follows the list's order.
    QSplitter* shown = splitter();
    if (shown != nullptr) {
      int index = 0;
      for (const std::shared_ptr<Node>& item : items_) {
        // Inserting a widget the splitter already holds moves it, so this walk also brings a
        // reordered list into place. The index grows only for items with a widget.
        if (QWidget* itemWidget = item->widget()) shown->insertWidget(index++, itemWidget);
      }
    }
    requestLayout();
  });
  // The user moved a divider: the items' bounds follow.
  QObject::connect(splitter(), &QSplitter::splitterMoved, receiver_.get(), [this](int, int) { requestLayout(); });
}

SplitPane::~SplitPane() {
  if (auto* shown = dynamic_cast<Splitter*>(widget())) shown->release();
  for (const std::shared_ptr<StackPane>& divider : dividers_) {
    static_cast<Divider&>(*divider).release();
    releasePart(*divider);
  }
  // Items that outlive the split pane keep their widgets.
  for (const std::shared_ptr<Node>& item : items_) {
    item->orphan();
    // A QWidget deletes its children with itself, so the items' widgets leave the splitter before
    // it goes.
    if (QWidget* itemWidget = item->widget()) itemWidget->setParent(nullptr);
  }
}

ObservableList<std::shared_ptr<Node>>::Rules SplitPane::rules() {
  ObservableList<std::shared_ptr<Node>>::Rules rules;
  rules.check = [this](std::span<const std::shared_ptr<Node>> incoming, std::size_t replacing,
                       const ObservableListBase<std::shared_ptr<Node>>& list) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      const std::shared_ptr<Node>& item = incoming[i];
      if (!item) throw core::NullPointerFailure("item");
      if (list.addsTwice(incoming, i, replacing)) {
        throw core::InvalidArgumentFailure("SplitPane: duplicate items added");
      }
      if (isSelfOrAncestor(item.get()))
        throw core::InvalidArgumentFailure("SplitPane: the item would hold its split pane");
    }
  };
  rules.added = [this](const std::shared_ptr<Node>& item) {
    const NodeOrientation before = item->getEffectiveNodeOrientation();
    // The old parent lets go first. Were the new parent set earlier, an old split pane's removed
    // rule would see a foreign parent and return without detaching anything.
    if (std::shared_ptr<Node> old = item->getParent(); old && old.get() != this) old->releaseChild(item);
    item->setParentNode(shared_from_this());
    if (QWidget* itemWidget = item->widget(); itemWidget != nullptr && splitter() != nullptr) {
      splitter()->addWidget(itemWidget);
      showChildWidget(*item, true);
    }
    if (item->getEffectiveNodeOrientation() != before) item->orientationChanged();
    item->styleChanged();
  };
  rules.removed = [this](const std::shared_ptr<Node>& item) {
    if (item->getParent().get() != this) return;
    item->setParentNode(nullptr);
    if (QWidget* itemWidget = item->widget()) {
      showChildWidget(*item, false);
      itemWidget->setParent(nullptr);
    }
  };
  return rules;
}

void SplitPane::releaseChild(const std::shared_ptr<Node>& child) { items_.remove(child); }

void SplitPane::setOrientation(Orientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  if (QSplitter* shown = splitter(); shown != nullptr) {
    shown->setOrientation(orientation == Orientation::HORIZONTAL ? Qt::Horizontal : Qt::Vertical);
  }
  pseudoClassStateChanged("horizontal", orientation == Orientation::HORIZONTAL);
  pseudoClassStateChanged("vertical", orientation == Orientation::VERTICAL);
  requestLayout();
}

// Dividers belong to gaps, not to items: removing the first of three items drops the last divider,
// and the other one stays. The test for an empty list keeps the unsigned subtraction from
// wrapping.
void SplitPane::syncDividers() {
  const std::size_t wanted = items_.items().empty() ? 0 : items_.items().size() - 1;
  while (dividers_.size() > wanted) {
    static_cast<Divider&>(*dividers_.back()).release();
    releasePart(*dividers_.back());
    dividers_.pop_back();
  }
  while (dividers_.size() < wanted) {
    auto divider = std::shared_ptr<Divider>(new Divider(*this), UiDeleter());
    // The splitter's handle draws it: its widget stays out of the splitter.
    adoptPart(*divider, false);
    if (QWidget* shown = divider->widget()) shown->hide();
    dividers_.push_back(divider);
  }
  children_.assign(items_.items().begin(), items_.items().end());
  children_.insert(children_.end(), dividers_.begin(), dividers_.end());
}

// Runs when a divider gets a new style. QSplitter has one width for its handles, so the first
// divider's insets decide it: left and right insets of 3 in a horizontal split give 6.
void SplitPane::showDividers() {
  QSplitter* shown = splitter();
  if (shown == nullptr || dividers_.empty()) return;
  // The padding along the split is the divider's thickness.
  const Insets insets = dividers_.front()->getInsets();
  const double along =
      orientation_ == Orientation::HORIZONTAL ? insets.left + insets.right : insets.top + insets.bottom;
  if (along > 0) shown->setHandleWidth(static_cast<int>(std::lround(along)));
  for (int i = 0; i < shown->count(); ++i) shown->handle(i)->update();
}

// Waiting positions are returned as they are, so a value just set reads back before the layout.
// Otherwise the items' sizes give them, without the handles: 200, 100 and 100 yield 0.5 and 0.75.
std::vector<double> SplitPane::getDividerPositions() const {
  if (!pending_.empty() || splitter() == nullptr) return pending_;
  const QList<int> sizes = splitter()->sizes();
  double total = 0;
  for (int size : sizes) total += size;
  std::vector<double> positions;
  if (sizes.size() < 2 || total <= 0) return positions;
  double reached = 0;
  for (qsizetype i = 0; i + 1 < sizes.size(); ++i) {
    reached += sizes[i];
    positions.push_back(reached / total);
  }
  return positions;
}

// Each position is held between the one before it and 1: 0.6, 0.3, 1.4 becomes 0.6, 0.6, 1. A NaN
// takes the previous value, since clamp would let it through to the size arithmetic.
void SplitPane::setDividerPositions(std::vector<double> positions) {
  double floor = 0;
  for (double& position : positions) {
    position = std::isnan(position) ? floor : std::clamp(position, floor, 1.0);
    floor = position;
  }
  pending_ = std::move(positions);
  requestLayout();
}

// Rewrites the whole list, so the clamping reaches the later dividers: with 0.25 and 0.5, moving
// divider 0 to 0.7 pushes divider 1 to 0.7 too. An index past the end fills the new entries with
// the same position.
void SplitPane::setDividerPosition(std::size_t divider, double position) {
  std::vector<double> positions = getDividerPositions();
  if (positions.size() <= divider) positions.resize(divider + 1, position);
  positions[divider] = position;
  setDividerPositions(std::move(positions));
}

void SplitPane::applyPositions() {
  QSplitter* shown = splitter();
  // Too few widgets or no extent leaves the positions pending for a later layout.
  if (pending_.empty() || shown == nullptr || shown->count() < 2) return;
  QList<int> sizes = shown->sizes();
  double total = 0;
  for (int size : sizes) total += size;
  if (total <= 0) return;
  double previous = 0;
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    // The edge is where item i ends: its position if one was given, the previous edge if not, and
    // 1 for the last item. With a total of 400, three items and only 0.25 pending, the edges 0.25,
    // 0.25, 1 ask for sizes 100, 0 and 300.
    const double edge = static_cast<std::size_t>(i) < pending_.size() && i + 1 < sizes.size()
                            ? pending_[static_cast<std::size_t>(i)]
                        : i + 1 < sizes.size() ? previous
                                               : 1.0;
    sizes[i] = static_cast<int>(std::lround((edge - previous) * total));
    previous = edge;
  }
  shown->setSizes(sizes);
  // From here on positions are read from the splitter, and a later layout doesn't undo what the
  // user drags.
  pending_.clear();
}

// The member pointer picks the size asked for, such as minWidth. Managed items of 100 and 150 with
// a handle width of 6 measure 256 along the split and 150 across it.
double SplitPane::measure(bool alongSplit, double (Node::*size)(double) const) const {
  double result = 0;
  int counted = 0;
  for (const std::shared_ptr<Node>& item : items_) {
    if (!item->isManaged()) continue;
    const double value = ((*item).*size)(-1);
    result = alongSplit ? result + value : std::max(result, value);
    ++counted;
  }
  if (alongSplit && counted > 1 && splitter() != nullptr) result += (counted - 1) * splitter()->handleWidth();
  return result;
}

double SplitPane::computeMinWidth(double) const {
  return measure(orientation_ == Orientation::HORIZONTAL, &Node::minWidth) + horizontalInsets();
}
double SplitPane::computeMinHeight(double) const {
  return measure(orientation_ == Orientation::VERTICAL, &Node::minHeight) + verticalInsets();
}
double SplitPane::computePrefWidth(double) const {
  return measure(orientation_ == Orientation::HORIZONTAL, &Node::prefWidth) + horizontalInsets();
}
double SplitPane::computePrefHeight(double) const {
  return measure(orientation_ == Orientation::VERTICAL, &Node::prefHeight) + verticalInsets();
}
double SplitPane::computeMaxWidth(double) const { return std::numeric_limits<double>::max(); }
double SplitPane::computeMaxHeight(double) const { return std::numeric_limits<double>::max(); }

// The order matters: positions are fractions of the splitter's extent, so it is resized and
// refreshed before they are applied, and the items' bounds are read last.
void SplitPane::layoutChildren() {
  QSplitter* shown = splitter();
  if (shown == nullptr) return;
  const QSize size(static_cast<int>(std::lround(getWidth())), static_cast<int>(std::lround(getHeight())));
  if (shown->size() != size) shown->resize(size);
  shown->refresh();
  applyPositions();
  for (const std::shared_ptr<Node>& item : items_) {
    if (QWidget* itemWidget = item->widget(); itemWidget != nullptr && item->isManaged()) {
      const QRect bounds = itemWidget->geometry();
      item->resizeRelocate(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }
  }
}

}  // namespace vesk::ui::toolkit
