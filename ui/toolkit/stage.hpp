#pragma once
// A top-level window over a QWidget that holds its scene's root widget.
//
// A stage may have an owner window, set once before it first shows: it
// floats over its owner's window and goes with it. A WINDOW_MODAL stage
// blocks the input to its owner (and the owner's owners) while it shows;
// it opens with `show`, which returns at once, so the event loop goes on
// running queued work while the stage is open. Its style is DECORATED: a
// window with the window system's frame, title and close button.
//
// Qt's close and the toolkit's close are kept apart: the window manager's
// close button (a close event the stage did not start) is a close request,
// handed to the handler as a WindowEvent; a consumed request keeps the
// window, an unconsumed one closes it, or hides it when the stage was told
// to hide on close and its way back (the notification-area icon) is there.
// `close()` closes without asking, and so do the exit hooks when the toolkit
// ends. A closed window may be shown again. Closing the last window ends the
// toolkit under implicit exit; hiding never does.
//
// The scene's size follows the window's content area: every resize sizes the
// scene, whose next pulse lays the root out to it. UI thread only; every
// handler that fails is logged and the window goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::toolkit {

// What every window of the toolkit answers. Its showing flag follows the
// widget's showing and hiding by code or by Qt (a popup Qt closes on an
// outside click); the window system's minimizing leaves it. The shown and
// hidden handlers run after each change of it, in the flag's listeners'
// wake.
class Window : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().window; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The top-level widget; null once Qt deleted it.
  virtual QWidget* widget() const noexcept = 0;
  virtual void hide() = 0;
  virtual void setOnCloseRequest(EventHandler<WindowEvent> handler) = 0;

  bool isShowing() const noexcept { return showing_.get(); }
  // The flag, sharing the window's ownership.
  virtual std::shared_ptr<BooleanProperty> showingProperty() = 0;
  void setOnShown(EventHandler<WindowEvent> handler) { onShown_ = std::move(handler); }
  void setOnHidden(EventHandler<WindowEvent> handler) { onHidden_ = std::move(handler); }

 protected:
  // For the window's widget, as Qt shows and hides it.
  void shownByQt();
  void hiddenByQt();

  BooleanProperty showing_;

 private:
  EventHandler<WindowEvent> onShown_;
  EventHandler<WindowEvent> onHidden_;
};

// How a stage's window is framed.
enum class StageStyle : std::uint8_t { DECORATED };
// Which windows a stage keeps from the input while it shows.
enum class Modality : std::uint8_t { NONE, WINDOW_MODAL, APPLICATION_MODAL };

class Stage final : public Window, public UiOwned, public std::enable_shared_from_this<Stage> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().stage; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  // Whether a window hidden on close can be brought back by the user.
  using ReturnPath = std::function<bool()>;

  // A hidden window; `platform` closes it when the toolkit exits.
  static std::shared_ptr<Stage> create(Platform& platform);
  ~Stage() override;
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  QWidget* widget() const noexcept override { return widget_.data(); }

  // Before the stage first shows; later the window system keeps what it has.
  void initStyle(StageStyle style);
  StageStyle getStyle() const noexcept { return style_; }
  // Before the stage first shows; fails later.
  void initModality(Modality modality);
  Modality getModality() const noexcept { return modality_; }
  // Once, before the stage first shows: fails when it has an owner or has
  // shown, or when the owner has no widget (any more) or is the stage.
  void initOwner(const std::shared_ptr<Window>& owner);
  std::shared_ptr<Window> getOwner() const { return owner_.lock(); }

  std::string getTitle() const;
  void setTitle(const std::string& title);
  void setMinWidth(double width);
  void setMinHeight(double height);

  // Sets the scene: its root's widget fills the window, and the window takes
  // the scene's size until it is shown. Null takes the scene away.
  void setScene(std::shared_ptr<Scene> scene);
  const std::shared_ptr<Scene>& getScene() const noexcept { return scene_; }

  void show();
  void hide() override;
  // Closes the window without a close request.
  void close();
  std::shared_ptr<BooleanProperty> showingProperty() override { return sharedObservable(shared_from_this(), showing_); }

  void setIconified(bool iconified);
  bool isIconified() const;
  // Raises the window above the others and asks for its activation.
  void toFront();

  // The pictures of the window's icon, smallest first.
  ObservableList<QImage>& getIcons() noexcept { return icons_; }

  void setOnCloseRequest(EventHandler<WindowEvent> handler) override { onCloseRequest_ = std::move(handler); }
  // With a return path, an unconsumed close request hides the window while
  // the path answers true; without one, or while it answers false, the
  // request closes the window (a hidden window nobody can reach would keep
  // the process alive for nothing).
  void setHideOnClose(ReturnPath returnPath) { hideOnClose_ = std::move(returnPath); }

  // Made through create, which ties the window to the toolkit's exit.
  Stage();

 private:
  class Surface;
  // The widget's close event; true when the window may close.
  bool closeRequested();
  void sceneResized(int width, int height);
  void releaseQt() noexcept override;
  // Takes the window's widget away: at once, or through the event loop.
  void dropWidget(bool now) noexcept;

  QPointer<QWidget> widget_;
  Surface* surface_ = nullptr;  // widget_ as its own type, while it lives
  std::shared_ptr<Scene> scene_;
  ObservableList<QImage> icons_;
  EventHandler<WindowEvent> onCloseRequest_;
  ReturnPath hideOnClose_;
  bool closingByCode_ = false;
  bool shownOnce_ = false;
  StageStyle style_ = StageStyle::DECORATED;
  Modality modality_ = Modality::NONE;
  std::weak_ptr<Window> owner_;
};

}  // namespace vesk::ui::toolkit
