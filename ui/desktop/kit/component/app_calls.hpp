#pragma once
// The host-call forms of the configuration provider, the application frame
// and the overlay host (the `via` adapters of their declarations): texts as
// host texts, the ownership as its host constant, actions as the binding
// runtime's runnables. The constructors without an ownership take EXTERNAL:
// their content is closed by whoever made it.

#include <memory>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/notices.hpp"
#include "ui/desktop/kit/component/overlay_host.hpp"

namespace vesk::ui::desktop::kit {

struct ConfigProviderCalls {
  static std::shared_ptr<ConfigProvider> create();
  static std::shared_ptr<ConfigProvider> create(const core::execution::HostValue& ownership);
  static std::shared_ptr<ConfigProvider> create(std::shared_ptr<ui::toolkit::Node> content);
  static std::shared_ptr<ConfigProvider> create(std::shared_ptr<ui::toolkit::Node> content,
                                                const core::execution::HostValue& ownership);
  static void clearTheme(ConfigProvider& self) { self.clearTheme(); }
  static void close(ConfigProvider& self) { self.close(); }
  static ComponentConfigPtr getConfig(ConfigProvider& self) { return self.getConfig(); }
  static std::shared_ptr<ui::toolkit::Node> getContent(ConfigProvider& self) { return self.getContent(); }
  static ComponentConfigPtr getEffectiveConfig(ConfigProvider& self) { return self.getEffectiveConfig(); }
  static std::string getThemeCss(ConfigProvider& self) { return self.getThemeCss(); }
  static bool isClosed(ConfigProvider& self) { return self.isClosed(); }
  // A null text fails without a message.
  static void publishTheme(ConfigProvider& self, const std::string* css);
  static void setConfig(ConfigProvider& self, ComponentConfigPtr config) { self.setConfig(std::move(config)); }
  static void setContent(ConfigProvider& self, std::shared_ptr<ui::toolkit::Node> node) {
    self.setContent(std::move(node));
  }
  // A null name takes the user's sheet away.
  static void setStylesheet(ConfigProvider& self, const std::string* name);
  static void setThemeCss(ConfigProvider& self, const std::string* css);
};

struct AppCalls {
  static std::shared_ptr<App> create();
  static std::shared_ptr<App> create(std::shared_ptr<ui::toolkit::Node> content);
  static std::shared_ptr<App> create(std::shared_ptr<ui::toolkit::Node> content,
                                     const core::execution::HostValue& ownership);
  static void close(App& self) { self.close(); }
  static std::shared_ptr<Message> getMessages(App& self) { return self.getMessages(); }
  static std::shared_ptr<Notification> getNotifications(App& self) { return self.getNotifications(); }
  // A null action fails without a message.
  static void onClose(App& self, std::shared_ptr<binding::HostRunnable> action);
};

struct OverlayHostCalls {
  static std::shared_ptr<ui::toolkit::StackPane> overlayLayer(OverlayHost& self) { return self.overlayLayer(); }
  static std::shared_ptr<OverlayHost> nearest(std::shared_ptr<ui::toolkit::Node> node) {
    return OverlayHost::nearest(node);
  }
  static std::shared_ptr<OverlayHost::Layer> wrap(std::shared_ptr<ui::toolkit::Node> node) {
    return OverlayHost::wrap(std::move(node));
  }
};

// The action a host runnable stands for; none for none.
std::function<void()> actionOf(std::shared_ptr<binding::HostRunnable> runnable);

}  // namespace vesk::ui::desktop::kit
