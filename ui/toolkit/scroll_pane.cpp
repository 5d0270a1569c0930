#include "ui/toolkit/scroll_pane.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::toolkit {
namespace {

double boundedSize(double min, double pref, double max) { return std::max(min, std::min(pref, max)); }

Qt::ScrollBarPolicy qtPolicy(ScrollPane::ScrollBarPolicy policy) {
  switch (policy) {
    case ScrollPane::ScrollBarPolicy::ALWAYS: return Qt::ScrollBarAlwaysOn;
    case ScrollPane::ScrollBarPolicy::AS_NEEDED: return Qt::ScrollBarAsNeeded;
    case ScrollPane::ScrollBarPolicy::NEVER: return Qt::ScrollBarAlwaysOff;
  }
  return Qt::ScrollBarAsNeeded;
}

// Tells the scroll pane when the content's size hints change: Qt reports that
// to the viewport, the content widget's parent.
class ScrollArea final : public QScrollArea {
 public:
  std::function<void()> contentChanged;

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest && contentChanged) contentChanged();
    return QScrollArea::viewportEvent(event);
  }
};

}  // namespace

std::shared_ptr<ScrollPane> ScrollPane::create() { return std::shared_ptr<ScrollPane>(new ScrollPane(), UiDeleter()); }

ScrollPane::ScrollPane() : Control("ScrollPane", makeWidget<ScrollArea>(), {"scroll-pane"}) {
  auto& scrollArea = static_cast<ScrollArea&>(area());
  scrollArea.setWidgetResizable(false);
  scrollArea.setHorizontalScrollBarPolicy(qtPolicy(hbarPolicy_));
  scrollArea.setVerticalScrollBarPolicy(qtPolicy(vbarPolicy_));
  scrollArea.contentChanged = [this] {
    hintsChanged(true);
    requestLayout();
  };
  vvalue_.addListener(InvalidationListener::of([this](Observable&) { showVvalue(); }));
  QScrollBar* bar = scrollArea.verticalScrollBar();
  QObject::connect(bar, &QScrollBar::valueChanged, receiver_.get(), [this](int value) { barMoved(value); });
  // A new range (the content or the viewport resized) keeps the value.
  QObject::connect(bar, &QScrollBar::rangeChanged, receiver_.get(), [this](int, int) { showVvalue(); });
  QObject::connect(scrollArea.horizontalScrollBar(), &QScrollBar::valueChanged, receiver_.get(),
                   [this](int) { updateViewportBounds(); });
}

std::shared_ptr<Property<double>> ScrollPane::vvalueProperty() { return sharedObservable(shared_from_this(), vvalue_); }

std::shared_ptr<Property<Bounds>> ScrollPane::viewportBoundsProperty() {
  return sharedObservable(shared_from_this(), viewportBounds_);
}

void ScrollPane::showVvalue() {
  if (widget() != nullptr) {
    QScrollBar* bar = area().verticalScrollBar();
    const double share = std::clamp(std::isnan(vvalue_.get()) ? 0.0 : vvalue_.get(), 0.0, 1.0);
    const int position = bar->minimum() + static_cast<int>(std::round(share * (bar->maximum() - bar->minimum())));
    if (bar->value() != position) {
      showingVvalue_ = true;
      bar->setValue(position);
      showingVvalue_ = false;
    }
  }
  updateViewportBounds();
}

void ScrollPane::barMoved(int value) {
  if (!showingVvalue_) {
    const QScrollBar* bar = area().verticalScrollBar();
    const int range = bar->maximum() - bar->minimum();
    if (core::FailurePtr failure = core::failureOf(
            [&] { vvalue_.set(range > 0 ? static_cast<double>(value - bar->minimum()) / range : 0.0); })) {
      reportCallbackFailure("scroll value listener failed", failure);
    }
  }
  updateViewportBounds();
}

void ScrollPane::updateViewportBounds() {
  double x = 0.0;
  double y = 0.0;
  if (widget() != nullptr) {
    x = -area().horizontalScrollBar()->value();
    y = -area().verticalScrollBar()->value();
  }
  viewportBounds_.set(Bounds{x, y, viewportWidth_, viewportHeight_});
}

ScrollPane::~ScrollPane() {
  if (QWidget* widget = this->widget()) static_cast<ScrollArea*>(widget)->contentChanged = nullptr;
  // Content that outlives the scroll pane keeps its widget.
  if (const std::shared_ptr<Node>& content = content_[0]) {
    content->orphan();
    if (widget() != nullptr) area().takeWidget();
    if (QWidget* widget = content->widget()) widget->setParent(nullptr);
  }
}

QScrollArea& ScrollPane::area() const { return *static_cast<QScrollArea*>(widget()); }

std::span<const std::shared_ptr<Node>> ScrollPane::childNodes() const {
  if (!content_[0]) return {};
  return std::span<const std::shared_ptr<Node>>(content_, 1);
}

void ScrollPane::setContent(std::shared_ptr<Node> content) {
  if (content == content_[0]) return;
  if (content) {
    if (isSelfOrAncestor(content.get())) {
      throw core::InvalidArgumentFailure("ScrollPane: the content would hold its scroll pane");
    }
  }
  if (std::shared_ptr<Node> old = std::exchange(content_[0], nullptr)) {
    old->setParentNode(nullptr);
    if (widget() != nullptr && old->widget() != nullptr && area().widget() == old->widget()) {
      showChildWidget(*old, false);
      QWidget* taken = area().takeWidget();
      taken->setParent(nullptr);
    }
  }
  if (content) {
    const NodeOrientation before = content->getEffectiveNodeOrientation();
    if (std::shared_ptr<Node> old = content->getParent()) old->releaseChild(content);
    content->setParentNode(shared_from_this());
    content_[0] = content;
    if (QWidget* contentWidget = content->widget(); contentWidget != nullptr && widget() != nullptr) {
      area().setWidget(contentWidget);
      contentWidget->resize(static_cast<int>(std::round(content->getWidth())),
                            static_cast<int>(std::round(content->getHeight())));
      showChildWidget(*content, true);
    }
    if (content->getEffectiveNodeOrientation() != before) content->orientationChanged();
    content->styleChanged();
  }
  requestLayout();
}

void ScrollPane::releaseChild(const std::shared_ptr<Node>& child) {
  if (child == content_[0]) setContent(nullptr);
}

void ScrollPane::setFitToWidth(bool fit) {
  if (fit == fitToWidth_) return;
  fitToWidth_ = fit;
  requestLayout();
}

void ScrollPane::setFitToHeight(bool fit) {
  if (fit == fitToHeight_) return;
  fitToHeight_ = fit;
  requestLayout();
}

void ScrollPane::setHbarPolicy(ScrollBarPolicy policy) {
  if (policy == hbarPolicy_) return;
  hbarPolicy_ = policy;
  if (widget() != nullptr) area().setHorizontalScrollBarPolicy(qtPolicy(policy));
  requestLayout();
}

void ScrollPane::setVbarPolicy(ScrollBarPolicy policy) {
  if (policy == vbarPolicy_) return;
  vbarPolicy_ = policy;
  if (widget() != nullptr) area().setVerticalScrollBarPolicy(qtPolicy(policy));
  requestLayout();
}

double ScrollPane::barExtent() const {
  if (widget() == nullptr) return 0;
  return area().style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area());
}

double ScrollPane::frameExtent() const { return widget() == nullptr ? 0 : 2.0 * area().frameWidth(); }

std::pair<double, double> ScrollPane::contentSize(double viewportWidth, double viewportHeight) const {
  const Node& content = *content_[0];
  const double width =
      boundedSize(content.minWidth(-1), fitToWidth_ ? viewportWidth : content.prefWidth(-1), content.maxWidth(-1));
  const double height = boundedSize(content.minHeight(width), fitToHeight_ ? viewportHeight : content.prefHeight(width),
                                    content.maxHeight(width));
  return {width, height};
}

double ScrollPane::computeMinWidth(double) const {
  return horizontalInsets() + frameExtent() + (vbarPolicy_ == ScrollBarPolicy::NEVER ? 0 : barExtent());
}

double ScrollPane::computeMinHeight(double) const {
  return verticalInsets() + frameExtent() + (hbarPolicy_ == ScrollBarPolicy::NEVER ? 0 : barExtent());
}

double ScrollPane::computePrefWidth(double) const {
  double width = 0;
  if (const std::shared_ptr<Node>& content = content_[0]) {
    width = boundedSize(content->minWidth(-1), content->prefWidth(-1), content->maxWidth(-1));
  }
  return horizontalInsets() + frameExtent() + width + (vbarPolicy_ == ScrollBarPolicy::ALWAYS ? barExtent() : 0);
}

double ScrollPane::computePrefHeight(double width) const {
  double height = 0;
  if (const std::shared_ptr<Node>& content = content_[0]) {
    double contentWidth = boundedSize(content->minWidth(-1), content->prefWidth(-1), content->maxWidth(-1));
    if (fitToWidth_ && width >= 0) {
      const double viewport =
          width - horizontalInsets() - frameExtent() - (vbarPolicy_ == ScrollBarPolicy::ALWAYS ? barExtent() : 0);
      contentWidth = boundedSize(content->minWidth(-1), std::max(0.0, viewport), content->maxWidth(-1));
    }
    height = boundedSize(content->minHeight(contentWidth), content->prefHeight(contentWidth),
                         content->maxHeight(contentWidth));
  }
  return verticalInsets() + frameExtent() + height + (hbarPolicy_ == ScrollBarPolicy::ALWAYS ? barExtent() : 0);
}

double ScrollPane::computeMaxWidth(double) const { return std::numeric_limits<double>::max(); }
double ScrollPane::computeMaxHeight(double) const { return std::numeric_limits<double>::max(); }

void ScrollPane::layoutChildren() {
  if (!content_[0]) return;
  double viewportWidth = std::max(0.0, getWidth() - frameExtent());
  double viewportHeight = std::max(0.0, getHeight() - frameExtent());
  const double bar = barExtent();
  bool vbar = vbarPolicy_ == ScrollBarPolicy::ALWAYS;
  bool hbar = hbarPolicy_ == ScrollBarPolicy::ALWAYS;
  if (vbar) viewportWidth = std::max(0.0, viewportWidth - bar);
  if (hbar) viewportHeight = std::max(0.0, viewportHeight - bar);
  auto [width, height] = contentSize(viewportWidth, viewportHeight);
  // A bar that appears narrows the viewport, which may call for the other.
  for (int round = 0; round < 2; ++round) {
    if (!vbar && vbarPolicy_ == ScrollBarPolicy::AS_NEEDED && height > viewportHeight) {
      vbar = true;
      viewportWidth = std::max(0.0, viewportWidth - bar);
      std::tie(width, height) = contentSize(viewportWidth, viewportHeight);
    }
    if (!hbar && hbarPolicy_ == ScrollBarPolicy::AS_NEEDED && width > viewportWidth) {
      hbar = true;
      viewportHeight = std::max(0.0, viewportHeight - bar);
      std::tie(width, height) = contentSize(viewportWidth, viewportHeight);
    }
  }
  content_[0]->resizeRelocate(0, 0, width, height);
  viewportWidth_ = viewportWidth;
  viewportHeight_ = viewportHeight;
  updateViewportBounds();
}

void ScrollPane::placeChildWidget(Node& child, QWidget& widget) {
  const int width = static_cast<int>(std::round(child.getWidth()));
  const int height = static_cast<int>(std::round(child.getHeight()));
  if (widget.width() != width || widget.height() != height) widget.resize(width, height);
}

}  // namespace vesk::ui::toolkit
