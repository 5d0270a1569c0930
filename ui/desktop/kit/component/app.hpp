#pragma once
// The application frame: the outermost configuration provider of a kit
// application. It owns the closeables of the notices shown in it (closed with
// the frame, last registered first) and has the layers notices and overlays
// are drawn in. Its children, bottom to top: the content (always at index 0),
// the overlay layer, then the message and notification stacks while they
// hold notices.

#include <functional>
#include <memory>
#include <vector>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/overlay_host.hpp"

namespace vesk::ui::desktop::kit {

class Message;
class Notification;

class App final : public ConfigProvider, public OverlayHost {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<App> create(std::shared_ptr<ui::toolkit::Node> content, ContentOwnership ownership);
  ~App() override;

  // Registers a closeable that the frame closes with itself; "Component root
  // is closed" on a closed frame. One already registered stays where it is.
  void own(std::shared_ptr<interpreter::HostResource> closeable);
  // Takes a closeable out of the frame's care, also on a closed frame.
  void release(const std::shared_ptr<interpreter::HostResource>& closeable);
  // How many closeables the frame holds.
  std::size_t ownedCount() const noexcept { return owned_.size(); }

  const std::shared_ptr<Message>& getMessages() const noexcept { return messages_; }
  const std::shared_ptr<Notification>& getNotifications() const noexcept { return notifications_; }

  // An action run once, after the frame closed (at once on a closed frame).
  void onClose(std::function<void()> action);

  // Closes what the frame owns, last registered first, then the provider;
  // a failure of one is raised as "Component cleanup failed" once every one
  // was tried and the provider closed.
  void close() override;

  std::shared_ptr<ui::toolkit::StackPane> overlayLayer() override { return overlay_; }

  // The frame that holds `node`, walking up from its parent: "Component root
  // is closed" when the first frame found is closed, "Node must belong to an
  // App" when there is none.
  static std::shared_ptr<App> containing(const std::shared_ptr<ui::toolkit::Node>& node);

 private:
  friend class ConfigProvider;
  explicit App(ContentOwnership ownership);
  void startApp(std::shared_ptr<ui::toolkit::Node> content);

  std::vector<std::shared_ptr<interpreter::HostResource>> owned_;
  std::shared_ptr<OverlayLayer> overlay_;
  std::shared_ptr<Message> messages_;
  std::shared_ptr<Notification> notifications_;
  std::vector<std::function<void()>> onClose_;
};

}  // namespace vesk::ui::desktop::kit
