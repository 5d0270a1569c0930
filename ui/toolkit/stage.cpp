/*
 * Runs a top-level window as a stage object paired with a QWidget subclass that passes Qt's events
 * back to it. Show and hide events drive the showing flag and its handlers, resize events size the
 * scene, and close events ask the stage whether the window may go. Calls from these events into
 * handlers and the scene's resizing are wrapped, so a failure there is logged instead of unwinding
 * through Qt. The widget can go before the stage does, so the methods test the guarded pointer
 * before using it.
 */
#include "ui/toolkit/stage.hpp"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>

#include <cmath>
#include <string_view>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {
namespace {

void logStageFailure(std::string_view what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, what, failure);
}

// Rounds up, so a size of 100.2 takes 101 pixels and loses nothing at the edge; negative sizes
// become 0.
int pixels(double size) { return size <= 0 ? 0 : static_cast<int>(std::ceil(size)); }

}  // namespace

// The top-level widget: it hands its close and resize events to the stage,
// and nothing it is given leaves it as a thrown failure.
class Stage::Surface final : public QWidget {
 public:
  explicit Surface(Stage* stage) : stage_(stage) {}
  void release() noexcept { stage_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Starts true, so a request that fails lets the window close.
    bool close = true;
    if (stage_ != nullptr) {
      Stage* stage = stage_;
      if (core::FailurePtr failure = core::failureOf([&] { close = stage->closeRequested(); })) {
        logStageFailure("window close request failed", failure);
      }
    }
    if (close) {
      event->accept();
    } else {
      event->ignore();
    }
  }
  // A key with nothing of the scene focused.
  void keyPressEvent(QKeyEvent* event) override { sceneKey(event); }
  void keyReleaseEvent(QKeyEvent* event) override { sceneKey(event); }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimized window is restored, and
    // leave the showing flag alone.
    if (stage_ != nullptr && !event->spontaneous()) stage_->shownByQt();
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (stage_ != nullptr && !event->spontaneous()) stage_->hiddenByQt();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (stage_ == nullptr) return;
    Stage* stage = stage_;
    const QSize size = event->size();
    if (core::FailurePtr failure = core::failureOf([&] { stage->sceneResized(size.width(), size.height()); })) {
      logStageFailure("window resize failed", failure);
    }
  }

 private:
  void sceneKey(QKeyEvent* event) {
    // Qt delivers key events as accepted, so the event is refused first and accepted only if the
    // scene takes the key.
    event->ignore();
    if (stage_ == nullptr || !stage_->scene_) return;
    // A key that rose from a focused control passed the root already.
    if (focusWidget() != nullptr) return;
    if (Node::windowKey(*stage_->scene_->getRoot(), *event)) event->accept();
  }

  Stage* stage_;
};

namespace {

// The window's flag takes its new value, then its handler (a copy: it may
// replace itself) runs.
void showingChanged(BooleanProperty& flag, bool showing, EventHandler<WindowEvent> handler) {
  if (flag.get() == showing) return;
  // Flag and handler are guarded apart: a listener that throws doesn't keep the shown or hidden
  // handler from running.
  if (core::FailurePtr failure = core::failureOf([&] { flag.set(showing); })) {
    logStageFailure("window showing listener failed", failure);
  }
  if (!handler) return;
  WindowEvent event(showing ? WindowEvent::kShown : WindowEvent::kHidden);
  if (core::FailurePtr failure = core::failureOf([&] { handler(event); })) {
    logStageFailure("window showing handler failed", failure);
  }
}

}  // namespace

void Window::shownByQt() { showingChanged(showing_, true, onShown_); }

void Window::hiddenByQt() { showingChanged(showing_, false, onHidden_); }

std::shared_ptr<Stage> Stage::create(Platform& platform) {
  auto stage = std::shared_ptr<Stage>(new Stage(), UiDeleter());
  // The weak pointer keeps the exit hook from holding the stage alive.
  platform.addExitHook([weak = std::weak_ptr<Stage>(stage)] {
    if (std::shared_ptr<Stage> alive = weak.lock()) alive->close();
  });
  return stage;
}

Stage::Stage() {
  requireUiThread();
  surface_ = new Surface(this);
  widget_ = surface_;
  icons_.addChangeListener([this](const ObservableList<QImage>::Change&) {
    if (!widget_) return;
    QIcon icon;
    for (const QImage& image : icons_) icon.addPixmap(QPixmap::fromImage(image));
    widget_->setWindowIcon(icon);
  });
}

// The scene reads no window from now on, which tells no one.
Stage::~Stage() { dropWidget(false); }

void Stage::releaseQt() noexcept { dropWidget(true); }

// releaseQt deletes the widget at once, without needing an event loop; the destructor defers the
// deletion, which also works inside one of the widget's own events. After releaseQt the QPointer
// is null, so the destructor finds nothing left to do.
void Stage::dropWidget(bool now) noexcept {
  if (!widget_) return;
  // The surface lets go of the stage before the hide below, so that hide neither changes the
  // showing flag nor runs the hidden handler.
  surface_->release();
  // The scene's root widget belongs to its node, not to the window.
  if (scene_ && scene_->getRoot()->widget() != nullptr && scene_->getRoot()->widget()->parentWidget() == widget_) {
    scene_->getRoot()->widget()->setParent(nullptr);
  }
  widget_->hide();
  if (now) {
    delete widget_.data();
  } else {
    widget_->deleteLater();
  }
  surface_ = nullptr;
}

std::string Stage::getTitle() const {
  requireUiThread();
  return widget_ ? widget_->windowTitle().toStdString() : std::string();
}

void Stage::setTitle(const std::string& title) {
  requireUiThread();
  if (widget_) widget_->setWindowTitle(QString::fromStdString(title));
}

void Stage::setMinWidth(double width) {
  requireUiThread();
  if (widget_) widget_->setMinimumWidth(pixels(width));
}

void Stage::setMinHeight(double height) {
  requireUiThread();
  if (widget_) widget_->setMinimumHeight(pixels(height));
}

void Stage::setScene(std::shared_ptr<Scene> scene) {
  requireUiThread();
  if (scene == scene_) return;
  if (scene_) {
    QWidget* old = scene_->getRoot()->widget();
    // The root's widget may sit under another parent by now; then it is left there.
    if (old != nullptr && old->parentWidget() == widget_) {
      Node::showChildWidget(*scene_->getRoot(), false);
      old->setParent(nullptr);
    }
  }
  if (scene_) scene_->window_.set(nullptr);
  scene_ = std::move(scene);
  // Locking the weak pointer gives null instead of throwing when no shared pointer owns the stage.
  if (scene_) scene_->window_.set(weak_from_this().lock());
  if (!scene_ || !widget_) return;
  QWidget* root = scene_->getRoot()->widget();
  if (root == nullptr) throw core::IllegalStateFailure("the scene's root has no widget");
  root->setParent(widget_);
  root->move(0, 0);
  // Qt hides a widget when its parent changes, so the root is shown again after the move.
  Node::showChildWidget(*scene_->getRoot(), true);
  // Only a window that isn't visible takes the scene's size, 300.5 by 200 becoming 301 by 200; a
  // visible one keeps its own and the scene adapts.
  if (!widget_->isVisible()) widget_->resize(pixels(scene_->getWidth()), pixels(scene_->getHeight()));
  // Qt holds back the resize event of a hidden widget until it is shown, and sends none for an
  // unchanged size, so the scene is sized directly.
  sceneResized(widget_->width(), widget_->height());
}

void Stage::sceneResized(int width, int height) {
  if (!scene_) return;
  scene_->resize(width, height);
}

void Stage::initStyle(StageStyle style) {
  requireUiThread();
  // The flag stays set after a hide, so it means the stage has been shown at some time, not that
  // it is showing.
  if (shownOnce_) throw core::IllegalStateFailure("Cannot set style once stage has been set visible");
  style_ = style;
}

void Stage::initModality(Modality modality) {
  requireUiThread();
  if (shownOnce_) throw core::IllegalStateFailure("Cannot set modality once stage has been set visible");
  modality_ = modality;
  if (!widget_) return;
  switch (modality) {
    case Modality::NONE: widget_->setWindowModality(Qt::NonModal); break;
    case Modality::WINDOW_MODAL: widget_->setWindowModality(Qt::WindowModal); break;
    case Modality::APPLICATION_MODAL: widget_->setWindowModality(Qt::ApplicationModal); break;
  }
}

void Stage::initOwner(const std::shared_ptr<Window>& owner) {
  requireUiThread();
  if (shownOnce_) throw core::IllegalStateFailure("Cannot set owner once stage has been set visible");
  // The owner is held weakly: this stage doesn't keep it alive, and one that is gone no longer
  // counts as an owner.
  if (!owner_.expired()) throw core::IllegalStateFailure("The stage has an owner already");
  if (!owner) throw core::NullPointerFailure("owner");
  if (owner.get() == this) throw core::InvalidArgumentFailure("A stage cannot own itself");
  QWidget* ownerWidget = owner->widget();
  if (ownerWidget == nullptr) throw core::IllegalStateFailure("The owner has no window");
  owner_ = owner;
  // A window of the owner's: Qt keeps it over the owner, and a window-modal
  // one blocks the owner's input.
  if (widget_) widget_->setParent(ownerWidget, widget_->windowFlags() | Qt::Window);
}

void Stage::show() {
  requireUiThread();
  if (!widget_) return;
  // Set before the widget shows, so a shown handler already finds the init methods refusing
  // changes.
  shownOnce_ = true;
  widget_->show();
}

void Stage::hide() {
  requireUiThread();
  if (widget_) widget_->hide();
}

void Stage::close() {
  requireUiThread();
  if (!widget_ || !widget_->isVisible()) return;
  // QWidget::close delivers the close event before it returns, so the flag is up just while
  // closeRequested runs and makes it answer true without calling the handler.
  closingByCode_ = true;
  widget_->close();
  closingByCode_ = false;
}

void Stage::setIconified(bool iconified) {
  requireUiThread();
  if (!widget_) return;
  const Qt::WindowStates state = widget_->windowState();
  // Only the minimized bit changes, so a maximized window is still maximized when restored.
  widget_->setWindowState(iconified ? (state | Qt::WindowMinimized) : (state & ~Qt::WindowMinimized));
}

bool Stage::isIconified() const {
  requireUiThread();
  return widget_ && (widget_->windowState() & Qt::WindowMinimized);
}

void Stage::toFront() {
  requireUiThread();
  if (!widget_ || !widget_->isVisible()) return;
  widget_->raise();
  widget_->activateWindow();
}

bool Stage::closeRequested() {
  if (closingByCode_) return true;
  WindowEvent event(WindowEvent::kCloseRequest);
  if (onCloseRequest_) {
    // A handler that fails has not consumed the request: the window closes
    // as it would without one.
    EventHandler<WindowEvent> handler = onCloseRequest_;
    if (core::FailurePtr failure = core::failureOf([&] { handler(event); })) {
      logStageFailure("window close request handler failed", failure);
    }
  }
  // A consumed request keeps the window as it is, and the return path isn't asked. Otherwise
  // canReturn starts false, so a missing or failing return path lets the window close; if it
  // answers true, the window is hidden and the close event refused.
  if (event.isConsumed()) return false;
  bool canReturn = false;
  if (hideOnClose_) {
    if (core::FailurePtr failure = core::failureOf([&] { canReturn = hideOnClose_(); })) {
      logStageFailure("window return path failed", failure);
    }
  }
  if (!canReturn) return true;
  if (widget_) widget_->hide();
  return false;
}

}  // namespace vesk::ui::toolkit
