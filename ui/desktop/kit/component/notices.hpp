#pragma once
// The application frame's notice layers. A `Message` layer shows text toasts
// stacked at the top centre of its frame, each going by itself after its
// duration (a timeline on the animation clock); a `Notification` layer shows
// cards with a title, any content and a close button "×" at the top right,
// which stay until closed. Each shown notice is an entry: a `Handle` the
// frame owns while it is shown. Closing an entry (its timer, its button, its
// handle or the frame) removes its node at once, takes the layer's stack out
// of the frame when it is empty and runs the entry's on-close action; a
// second close does nothing. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/desktop/kit/component/handle.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {

class App;

class Message final : public core::execution::HostObject, public std::enable_shared_from_this<Message> {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The layer of `app`, which it holds weakly (the frame owns its layers).
  static std::shared_ptr<Message> create(const std::shared_ptr<App>& app);

  // Shows `text` for `duration`; `onClose` (may be empty) runs when it goes.
  std::shared_ptr<Handle> show(std::string text, ui::toolkit::Duration duration, std::function<void()> onClose);
  std::shared_ptr<Handle> show(std::string text, ui::toolkit::Duration duration);
  // A toast of 3000 ms.
  std::shared_ptr<Handle> success(std::string text);
  // How many toasts are shown.
  std::int32_t getVisibleCount() const;

  const std::shared_ptr<ui::toolkit::VBox>& stack() const noexcept { return stack_; }

 private:
  class Entry;
  Message() = default;

  std::weak_ptr<App> app_;
  std::shared_ptr<ui::toolkit::VBox> stack_;
};

class Notification final : public core::execution::HostObject, public std::enable_shared_from_this<Notification> {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Notification> create(const std::shared_ptr<App>& app);

  std::shared_ptr<Handle> show(std::string title, std::shared_ptr<ui::toolkit::Node> content,
                               std::function<void()> onClose);
  std::shared_ptr<Handle> show(std::string title, std::shared_ptr<ui::toolkit::Node> content);

  const std::shared_ptr<ui::toolkit::VBox>& stack() const noexcept { return stack_; }

 private:
  class Entry;
  Notification() = default;

  std::weak_ptr<App> app_;
  std::shared_ptr<ui::toolkit::VBox> stack_;
};

}  // namespace vesk::ui::desktop::kit
