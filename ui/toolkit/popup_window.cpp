/*
 * Puts a scene in a top-level widget of its own and keeps widget, content and scene in step.
 * `setContent` builds the scene and ties its size to the widget; `showAt` styles and lays it out,
 * sizes the widget, then moves and shows it, and `PopupWindow::show` first works out the point
 * from an anchor. Qt's show and hide events come back through the widget, so a hide by code and
 * one by Qt take the same route. `dropWidget` ends the widget, from the destructor or from
 * `releaseQt`.
 */
#include "ui/toolkit/popup_window.hpp"

#include <QHideEvent>
#include <QShowEvent>
#include <QWindow>

#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::toolkit {

// The floating widget: it tells the window of Qt's showing and hiding.
class FloatingWindow::Surface final : public QWidget {
 public:
  Surface(FloatingWindow* window, Qt::WindowType kind) : QWidget(nullptr, kind), window_(window) {}
  // Must be called before the window goes: a widget left to `deleteLater` outlives it, and the
  // back pointer is raw.
  void release() noexcept { window_ = nullptr; }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a minimise, and do not count as
    // showing or hiding.
    if (window_ != nullptr && !event->spontaneous()) window_->shownByQt();
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (window_ != nullptr && !event->spontaneous()) window_->hiddenByQt();
  }

 private:
  FloatingWindow* window_;
};

FloatingWindow::FloatingWindow(Qt::WindowType kind, const char* objectName) {
  requireUiThread();
  surface_ = new Surface(this, kind);
  surface_->setObjectName(QString::fromLatin1(objectName));
  widget_ = surface_;
}

// The scene reads no window from now on, which tells no one.
FloatingWindow::~FloatingWindow() { dropWidget(false); }

void FloatingWindow::releaseQt() noexcept { dropWidget(true); }

void FloatingWindow::dropWidget(bool now) noexcept {
  if (!widget_) return;
  // Cut first, so that the hide below does not call back into a window that is being destroyed.
  surface_->release();
  // Qt deletes children with their parent, so the content's widget is taken out to survive this
  // one.
  if (content_ && content_->widget() != nullptr && content_->widget()->parentWidget() == widget_) {
    content_->widget()->setParent(nullptr);
  }
  widget_->hide();
  if (now) {
    delete widget_.data();
  } else {
    widget_->deleteLater();
  }
  surface_ = nullptr;
}

void FloatingWindow::setContent(std::shared_ptr<Node> content) {
  requireUiThread();
  if (content == content_) return;
  if (content_) {
    if (QWidget* old = content_->widget(); old != nullptr && old->parentWidget() == widget_) {
      Node::showChildWidget(*content_, false);
      old->setParent(nullptr);
    }
    // A caller may still hold the old scene, and its size callback captures this window, so both
    // ties are cut before the scene is let go.
    scene_->setSizeToRoot(nullptr);
    scene_->window_.set(nullptr);
  }
  scene_.reset();
  content_ = std::move(content);
  if (!content_) return;
  scene_ = Scene::create(content_, 0, 0);
  scene_->window_.set(self());
  if (!widget_) return;
  QWidget* root = content_->widget();
  if (root == nullptr) throw core::IllegalStateFailure("the content has no widget");
  root->setParent(widget_);
  root->move(0, 0);
  // Comes after `setParent`, which hides a widget as it changes its parent.
  Node::showChildWidget(*content_, true);
  // The window follows the root's size, pass by pass.
  scene_->setSizeToRoot([this](double width, double height) {
    if (QWidget* floating = widget_.data()) {
      floating->resize(static_cast<int>(width), static_cast<int>(height));
      if (QWidget* shown = content_ ? content_->widget() : nullptr) shown->resize(floating->size());
    }
  });
}

QSize FloatingWindow::contentSize() {
  if (!scene_) return {};
  // Style goes before layout, since the root's preferred size can depend on it. Fractions are cut:
  // 120.7 becomes 120.
  scene_->applyCss();
  scene_->layoutPass();
  return {static_cast<int>(scene_->getWidth()), static_cast<int>(scene_->getHeight())};
}

void FloatingWindow::floatOver(QWidget* owner) {
  if (!widget_) return;
  // Transient for the owner's window rather than its child, so that its
  // position stays the screen's on every platform.
  QWindow* ownerWindow = owner != nullptr ? owner->window()->windowHandle() : nullptr;
  // Asking for the id makes Qt create the native window; before that `windowHandle` may be null
  // and there would be nothing to attach to the owner.
  widget_->winId();
  if (QWindow* floating = widget_->windowHandle(); floating != nullptr && floating->transientParent() != ownerWindow) {
    floating->setTransientParent(ownerWindow);
  }
}

void FloatingWindow::showAt(double screenX, double screenY) {
  requireUiThread();
  if (!widget_) return;
  const QSize size = contentSize();
  widget_->resize(size);
  if (content_ && content_->widget() != nullptr) content_->widget()->resize(size);
  widget_->move(static_cast<int>(std::round(screenX)), static_cast<int>(std::round(screenY)));
  widget_->show();
}

void FloatingWindow::hide() {
  requireUiThread();
  if (widget_) widget_->hide();
}

// ---- Popup windows.

std::shared_ptr<PopupWindow> PopupWindow::create() {
  // `self` uses `shared_from_this`, so a window must be held by a shared pointer before
  // `setContent` is called on it.
  return std::shared_ptr<PopupWindow>(new PopupWindow(), UiDeleter());
}

PopupWindow::PopupWindow() : FloatingWindow(Qt::Popup, "vesk-popup-window") {}

std::shared_ptr<TooltipWindow> TooltipWindow::create() {
  return std::shared_ptr<TooltipWindow>(new TooltipWindow(), UiDeleter());
}

TooltipWindow::TooltipWindow() : FloatingWindow(Qt::ToolTip, "vesk-tooltip-window") {}

void PopupWindow::show(const std::shared_ptr<Node>& anchor, Side side, double dx, double dy) {
  requireUiThread();
  if (!anchor) throw core::NullPointerFailure("anchor");
  const std::shared_ptr<Scene> anchorScene = anchor->getScene();
  const std::shared_ptr<Window> owner = anchorScene ? anchorScene->getWindow() : nullptr;
  const std::optional<Bounds> box = anchor->localToScreen(anchor->getBoundsInLocal());
  if (!owner || !box) throw core::IllegalStateFailure("The anchor of a popup must be in a window");
  floatOver(owner->widget());
  const QSize size = contentSize();
  double x = box->getMinX();
  double y = box->getMaxY();
  // For an anchor box from (200, 300) to (280, 324) and a popup of 120 by 200: BOTTOM gives (200,
  // 324), TOP (200, 100), LEFT (80, 300) and RIGHT (280, 300). The offsets are added after that,
  // and the result is not fitted to the screen here.
  switch (side) {
    case Side::BOTTOM: break;
    case Side::TOP: y = box->getMinY() - size.height(); break;
    case Side::LEFT:
      x = box->getMinX() - size.width();
      y = box->getMinY();
      break;
    case Side::RIGHT:
      x = box->getMaxX();
      y = box->getMinY();
      break;
  }
  showAt(x + dx, y + dy);
}

}  // namespace vesk::ui::toolkit
