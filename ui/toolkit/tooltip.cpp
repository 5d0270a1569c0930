/*
 * Shows a popup below the pointer once a node has been hovered for the show delay, and separately
 * keeps a control's widget tool tip text up to date. Installing puts a listener on the node's
 * hover property; hovering starts a timeline used as a timer, whose end shows the window, and
 * leaving stops the timer and hides the window. One window and one timer, made at first use, serve
 * all nodes of a tool tip, with `hovered_` telling which node counts.
 */
#include "ui/toolkit/tooltip.hpp"

#include <QCursor>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/popup_window.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {
namespace {

// Where a tool tip shown on hover goes: below the pointer, clear of it.
constexpr int kBelowPointer = 20;

}  // namespace

std::shared_ptr<Tooltip> Tooltip::create(const std::string& text) { return std::make_shared<Tooltip>(text); }

// The window and the timeline go with their own deleters; the hover
// listeners left on nodes hold the tool tip weakly and do nothing.
Tooltip::~Tooltip() = default;

void Tooltip::setGraphic(std::shared_ptr<Node> graphic) {
  requireUiThread();
  graphic_ = std::move(graphic);
  if (window_) window_->setContent(content());
}

void Tooltip::setShowDelay(Duration delay) {
  // Checked here because hoverChanged() builds a key frame from the delay, and a bad time would
  // otherwise fail there, in the middle of a hover. A new delay counts from the next hover.
  if (!std::isfinite(delay.count()) || delay.count() < 0) throw core::InvalidArgumentFailure("show delay");
  showDelay_ = delay;
}

// A graphic wins over the text. The label is made once and follows the text even while a graphic
// stands in for it, so it is up to date when the graphic is set back to null.
std::shared_ptr<Node> Tooltip::content() {
  if (graphic_) return graphic_;
  if (!label_) {
    auto label = Label::create(getText());
    text_.addListener(InvalidationListener::of([weak = std::weak_ptr<Label>(label), this](Observable&) {
      if (std::shared_ptr<Label> alive = weak.lock()) alive->setText(getText());
    }));
    label_ = label;
  }
  return label_;
}

void Tooltip::install(const std::shared_ptr<Node>& node, const std::shared_ptr<Tooltip>& tooltip) {
  requireUiThread();
  if (!node) throw core::NullPointerFailure("node");
  if (!tooltip) throw core::NullPointerFailure("tooltip");
  // A second install on the same node changes nothing. Entries of nodes that are gone lock to null
  // and match no node.
  for (const Installed& each : tooltip->installed_) {
    if (each.node.lock() == node) return;
  }
  auto hover = InvalidationListener::of(
      [weakTip = std::weak_ptr<Tooltip>(tooltip), weakNode = std::weak_ptr<Node>(node)](Observable&) {
        const std::shared_ptr<Tooltip> tip = weakTip.lock();
        const std::shared_ptr<Node> at = weakNode.lock();
        if (tip && at) tip->hoverChanged(at);
      });
  node->hoverProperty()->addListener(hover);
  tooltip->installed_.push_back({node, hover});
}

void Tooltip::uninstall(const std::shared_ptr<Node>& node, const std::shared_ptr<Tooltip>& tooltip) {
  requireUiThread();
  if (!node || !tooltip) return;
  auto& installed = tooltip->installed_;
  for (auto each = installed.begin(); each != installed.end(); ++each) {
    if (each->node.lock() != node) continue;
    node->hoverProperty()->removeListener(each->hover);
    installed.erase(each);
    // With its listener removed, the node can no longer report that the pointer left, so a pending
    // or open popup has to end here.
    if (tooltip->hovered_.lock() == node) {
      if (tooltip->delay_) tooltip->delay_->stop();
      tooltip->hide();
    }
    return;
  }
}

void Tooltip::hoverChanged(const std::shared_ptr<Node>& node) {
  if (node->isHover()) {
    hovered_ = node;
    if (!delay_) {
      delay_ = Timeline::create();
      // The tool tip owns the timeline, so a strong reference in its handler would keep both alive
      // for good.
      delay_->setOnFinished([weak = weak_from_this()](ActionEvent&) {
        const std::shared_ptr<Tooltip> tip = weak.lock();
        if (!tip) return;
        const std::shared_ptr<Node> at = tip->hovered_.lock();
        if (!at || !at->isHover()) return;
        const QPoint pointer = QCursor::pos();
        tip->show(at, pointer.x(), pointer.y() + kBelowPointer);
      });
    }
    // A key frame without values moves nothing and only gives the timeline its length. It is set
    // before the start because a running timeline ignores changed frames.
    delay_->getKeyFrames().setAll({KeyFrame(showDelay_, {})});
    delay_->playFromStart();
    return;
  }
  // When the pointer goes from node A to node B and B reports first, `hovered_` is already B; A's
  // late report must not stop B's timer.
  if (hovered_.lock() != node) return;
  if (delay_) delay_->stop();
  hide();
}

void Tooltip::show(const std::shared_ptr<Node>& owner, double screenX, double screenY) {
  requireUiThread();
  if (!owner) throw core::NullPointerFailure("owner");
  const std::shared_ptr<Scene> scene = owner->getScene();
  const std::shared_ptr<Window> ownerWindow = scene ? scene->getWindow() : nullptr;
  if (!window_) {
    window_ = TooltipWindow::create();
    window_->setOnHidden([weak = weak_from_this()](WindowEvent& event) {
      const std::shared_ptr<Tooltip> tip = weak.lock();
      if (!tip || !tip->onHidden_) return;
      // The handler is copied because it may replace `onHidden_` while it runs, which would
      // destroy the function being called.
      const EventHandler<WindowEvent> handler = tip->onHidden_;
      handler(event);
    });
  }
  if (window_->getContent() != content()) window_->setContent(content());
  // Showing an open tool tip again only moves it, without a second event.
  if (!window_->isShowing() && onShowing_) {
    WindowEvent event("WINDOW_SHOWING");
    const EventHandler<WindowEvent> handler = onShowing_;
    handler(event);
  }
  window_->floatOver(ownerWindow ? ownerWindow->widget() : nullptr);
  window_->showAt(screenX, screenY);
}

void Tooltip::hide() {
  requireUiThread();
  if (window_) window_->hide();
}

bool Tooltip::isShowing() const { return window_ && window_->isShowing(); }

void Tooltip::setOnHidden(EventHandler<WindowEvent> handler) { onHidden_ = std::move(handler); }

void Control::setTooltip(std::shared_ptr<Tooltip> tooltip) {
  requireUiThread();
  if (tooltip == tooltip_) return;
  if (tooltip_) tooltip_->textProperty().removeListener(tooltipText_);
  tooltip_ = std::move(tooltip);
  const auto show = [this] {
    if (widget() != nullptr) widget()->setToolTip(tooltip_ ? QString::fromStdString(tooltip_->getText()) : QString());
  };
  if (tooltip_) {
    // One listener serves every tool tip the control gets, as it reads `tooltip_` when it runs. It
    // keeps its own copy of `show`, which outlives this call.
    if (!tooltipText_) tooltipText_ = InvalidationListener::of([show](Observable&) { show(); });
    tooltip_->textProperty().addListener(tooltipText_);
  }
  // Also runs for null, which empties the widget's tool tip.
  show();
}

// A tool tip that outlives the control no longer tells it of its text.
Control::~Control() {
  if (tooltip_) tooltip_->textProperty().removeListener(tooltipText_);
}

}  // namespace vesk::ui::toolkit
