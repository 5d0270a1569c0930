#pragma once
// A tool tip: a text a control shows while the pointer rests on it
// (Control::setTooltip). Its text is a property; the control shows each of
// its changes at once. A tool tip may serve several controls. UI thread only.
//
// A tool tip installed on a node (install) shows in a tool tip window of
// its own (popup_window.hpp) instead: its graphic when it has one, else a
// label of its text. Once the pointer rested on the node for the show delay,
// timed on the animation clock, it shows below the pointer; when the pointer
// leaves the node it hides. `show` and `hide` show and hide it at once; the
// showing handler runs before it shows, the hidden handler after it hid.

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::toolkit {

class Node;
class TooltipWindow;

class Tooltip final : public core::execution::HostObject, public std::enable_shared_from_this<Tooltip> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tooltip; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Tooltip> create(const std::string& text = {});
  explicit Tooltip(const std::string& text) : text_(text) {}
  ~Tooltip() override;
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  const std::string& getText() const noexcept { return text_.get(); }
  void setText(const std::string& text) { text_.set(text); }
  StringProperty& textProperty() noexcept { return text_; }
  std::shared_ptr<StringProperty> textHandle() { return sharedObservable(shared_from_this(), text_); }

  // ---- In a window of its own.
  const std::shared_ptr<Node>& getGraphic() const noexcept { return graphic_; }
  void setGraphic(std::shared_ptr<Node> graphic);
  // 1000 ms unless set; a delay that is negative or not finite fails.
  Duration getShowDelay() const noexcept { return showDelay_; }
  void setShowDelay(Duration delay);
  // The tool tip shows for `node` on hover; installing it twice on one node
  // changes nothing.
  static void install(const std::shared_ptr<Node>& node, const std::shared_ptr<Tooltip>& tooltip);
  static void uninstall(const std::shared_ptr<Node>& node, const std::shared_ptr<Tooltip>& tooltip);
  // Shows the tool tip for `owner` (in whose window it floats) with its top
  // left corner at a point of the screen; moves it when it shows already.
  void show(const std::shared_ptr<Node>& owner, double screenX, double screenY);
  void hide();
  bool isShowing() const;
  void setOnShowing(EventHandler<WindowEvent> handler) { onShowing_ = std::move(handler); }
  void setOnHidden(EventHandler<WindowEvent> handler);
  // The window, once the tool tip first showed; null before.
  const std::shared_ptr<TooltipWindow>& window() const noexcept { return window_; }

 private:
  struct Installed {
    std::weak_ptr<Node> node;
    std::shared_ptr<InvalidationListener> hover;
  };
  void hoverChanged(const std::shared_ptr<Node>& node);
  // The window's content as of now: the graphic, or a label of the text.
  std::shared_ptr<Node> content();

  StringProperty text_;
  std::shared_ptr<Node> graphic_;
  std::shared_ptr<Node> label_;  // the text's label, once made
  Duration showDelay_{1000};
  std::vector<Installed> installed_;
  std::shared_ptr<Timeline> delay_;
  std::weak_ptr<Node> hovered_;  // the node the delay runs for
  std::shared_ptr<TooltipWindow> window_;
  EventHandler<WindowEvent> onShowing_;
  EventHandler<WindowEvent> onHidden_;
};

}  // namespace vesk::ui::toolkit
