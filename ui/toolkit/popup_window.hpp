#pragma once
// Windows that float over another window, each showing a scene of its own
// sized to its root's preferred size: the popup window and the tool tip.
//
// A popup window (Qt::Popup) opens at an edge of an anchor node and takes
// the mouse and the keyboard while it shows: Qt hides it on a click outside
// it or on Escape, and clicks inside leave it open. It stands for a context
// menu of one custom item whose node is the scene's root. It is shown with
// `show` and returns at once; no event loop runs inside it.
//
// A tool tip window (Qt::ToolTip, tooltip.hpp) takes neither; it shows for a
// node it is installed on once the pointer rested there for its delay.
//
// Hiding the window, by code or by Qt, runs its hidden handler (after the
// showing flag's listeners). UI thread only; the window widget is deleted
// through the event loop when the window goes, never inside a handler Qt
// is running for it.

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::toolkit {

// The part the popup and the tool tip share: a floating top-level widget
// of the given kind holding a scene that follows its root's size.
class FloatingWindow : public Window, public UiOwned {
 public:
  ~FloatingWindow() override;
  FloatingWindow(const FloatingWindow&) = delete;
  FloatingWindow& operator=(const FloatingWindow&) = delete;

  QWidget* widget() const noexcept override { return widget_.data(); }
  // The root of the window's scene, or null; a new one makes a new scene.
  const std::shared_ptr<Node>& getContent() const noexcept { return content_; }
  void setContent(std::shared_ptr<Node> content);
  const std::shared_ptr<Scene>& getScene() const noexcept { return scene_; }

  // Shows the window with its top left corner at a point of the screen.
  void showAt(double screenX, double screenY);
  // The window over which it floats, for the window system's stacking.
  void floatOver(QWidget* owner);
  void hide() override;
  // Nothing asks a floating window to close: the handler is kept, not run.
  void setOnCloseRequest(EventHandler<WindowEvent> handler) override { onCloseRequest_ = std::move(handler); }

 protected:
  FloatingWindow(Qt::WindowType kind, const char* objectName);
  // The size the window takes for its content as of now.
  QSize contentSize();
  // The window as its scene refers to it.
  virtual std::shared_ptr<Window> self() = 0;

 private:
  class Surface;
  void releaseQt() noexcept override;
  void dropWidget(bool now) noexcept;

  QPointer<QWidget> widget_;
  Surface* surface_ = nullptr;  // widget_ as its own type, while it lives
  std::shared_ptr<Node> content_;
  std::shared_ptr<Scene> scene_;
  EventHandler<WindowEvent> onCloseRequest_;
};

class PopupWindow final : public FloatingWindow, public std::enable_shared_from_this<PopupWindow> {
 public:
  static std::shared_ptr<PopupWindow> create();

  std::shared_ptr<BooleanProperty> showingProperty() override { return sharedObservable(shared_from_this(), showing_); }

  // Shows the popup at `side` of the anchor's box (BOTTOM: below it, its
  // left edges lined up), moved by (dx, dy). Fails when the anchor is in no
  // scene shown by a window. Showing while shown moves the popup.
  void show(const std::shared_ptr<Node>& anchor, Side side, double dx, double dy);

  PopupWindow();

 private:
  std::shared_ptr<Window> self() override { return shared_from_this(); }
};

// The window of a tool tip (tooltip.hpp).
class TooltipWindow final : public FloatingWindow, public std::enable_shared_from_this<TooltipWindow> {
 public:
  static std::shared_ptr<TooltipWindow> create();
  std::shared_ptr<BooleanProperty> showingProperty() override { return sharedObservable(shared_from_this(), showing_); }
  TooltipWindow();

 private:
  std::shared_ptr<Window> self() override { return shared_from_this(); }
};

}  // namespace vesk::ui::toolkit
