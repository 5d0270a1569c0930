#include "ui/toolkit/split_pane.hpp"

#include <QList>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::toolkit {

std::shared_ptr<SplitPane> SplitPane::create() { return std::shared_ptr<SplitPane>(new SplitPane(), UiDeleter()); }

SplitPane::SplitPane() : Control("SplitPane", makeWidget<QSplitter>(), {"split-pane"}), items_(rules()) {
  splitter()->setOrientation(Qt::Horizontal);
  splitter()->setChildrenCollapsible(false);
  items_.addChangeListener([this](const ObservableList<std::shared_ptr<Node>>::Change&) {
    // The splitter follows the list's order.
    QSplitter* shown = splitter();
    if (shown != nullptr) {
      int index = 0;
      for (const std::shared_ptr<Node>& item : items_) {
        if (QWidget* itemWidget = item->widget()) shown->insertWidget(index++, itemWidget);
      }
    }
    requestLayout();
  });
  // The user moved a divider: the items' bounds follow.
  QObject::connect(splitter(), &QSplitter::splitterMoved, receiver_.get(), [this](int, int) { requestLayout(); });
}

SplitPane::~SplitPane() {
  // Items that outlive the split pane keep their widgets.
  for (const std::shared_ptr<Node>& item : items_) {
    item->setParentNode(nullptr);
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
      const auto before = incoming.begin() + static_cast<std::ptrdiff_t>(i);
      const std::size_t at = list.indexOf(item);
      if (std::find(incoming.begin(), before, item) != before || (at != list.npos && at != replacing)) {
        throw core::InvalidArgumentFailure("SplitPane: duplicate items added");
      }
      for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->getParent().get()) {
        if (ancestor == item.get()) throw core::InvalidArgumentFailure("SplitPane: the item would hold its split pane");
      }
    }
  };
  rules.added = [this](const std::shared_ptr<Node>& item) {
    const NodeOrientation before = item->getEffectiveNodeOrientation();
    if (std::shared_ptr<Node> old = item->getParent(); old && old.get() != this) old->releaseChild(item);
    item->setParentNode(shared_from_this());
    if (QWidget* itemWidget = item->widget(); itemWidget != nullptr && splitter() != nullptr) {
      splitter()->addWidget(itemWidget);
      itemWidget->show();
    }
    if (item->getEffectiveNodeOrientation() != before) item->orientationChanged();
    item->styleChanged();
  };
  rules.removed = [this](const std::shared_ptr<Node>& item) {
    if (item->getParent().get() != this) return;
    item->setParentNode(nullptr);
    if (QWidget* itemWidget = item->widget()) {
      itemWidget->hide();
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
  requestLayout();
}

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

void SplitPane::setDividerPositions(std::vector<double> positions) {
  double floor = 0;
  for (double& position : positions) {
    position = std::isnan(position) ? floor : std::clamp(position, floor, 1.0);
    floor = position;
  }
  pending_ = std::move(positions);
  requestLayout();
}

void SplitPane::setDividerPosition(std::size_t divider, double position) {
  std::vector<double> positions = getDividerPositions();
  if (positions.size() <= divider) positions.resize(divider + 1, position);
  positions[divider] = position;
  setDividerPositions(std::move(positions));
}

void SplitPane::applyPositions() {
  QSplitter* shown = splitter();
  if (pending_.empty() || shown == nullptr || shown->count() < 2) return;
  QList<int> sizes = shown->sizes();
  double total = 0;
  for (int size : sizes) total += size;
  if (total <= 0) return;
  double previous = 0;
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    const double edge = static_cast<std::size_t>(i) < pending_.size() && i + 1 < sizes.size()
                            ? pending_[static_cast<std::size_t>(i)]
                        : i + 1 < sizes.size() ? previous
                                               : 1.0;
    sizes[i] = static_cast<int>(std::lround((edge - previous) * total));
    previous = edge;
  }
  shown->setSizes(sizes);
  pending_.clear();
}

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
