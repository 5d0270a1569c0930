/*
 * Turns host arguments into the types that the provider and the frame take, then forwards the
 * call. Null texts are settled here, before a pointer is dereferenced: a required text is refused
 * and an optional name becomes an empty optional. A null node is passed on as it is.
 */
#include "ui/desktop/kit/component/app_calls.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/content_ownership.hpp"

namespace vesk::ui::desktop::kit {

std::function<void()> actionOf(std::shared_ptr<binding::HostRunnable> runnable) {
  if (!runnable) return nullptr;
  // The lambda shares ownership of the runnable, which therefore lives as long as any copy of the
  // action, such as the one an open frame keeps until it closes.
  return [runnable = std::move(runnable)] { runnable->run(); };
}

std::shared_ptr<ConfigProvider> ConfigProviderCalls::create() {
  return ConfigProvider::create(ContentOwnership::External);
}

std::shared_ptr<ConfigProvider> ConfigProviderCalls::create(const core::execution::HostValue& ownership) {
  return ConfigProvider::create(ContentOwnershipEnum::valueOf(ownership));
}

std::shared_ptr<ConfigProvider> ConfigProviderCalls::create(std::shared_ptr<toolkit::Node> content) {
  return ConfigProvider::create(std::move(content), ContentOwnership::External);
}

std::shared_ptr<ConfigProvider> ConfigProviderCalls::create(std::shared_ptr<toolkit::Node> content,
                                                            const core::execution::HostValue& ownership) {
  return ConfigProvider::create(std::move(content), ContentOwnershipEnum::valueOf(ownership));
}

void ConfigProviderCalls::publishTheme(ConfigProvider& self, const std::string* css) {
  if (css == nullptr) throw core::NullPointerFailure();
  self.publishTheme(*css);
}

void ConfigProviderCalls::setStylesheet(ConfigProvider& self, const std::string* name) {
  // Null and an empty text stay different here: null becomes nullopt, while an empty text arrives
  // as a name without characters.
  self.setStylesheet(name == nullptr ? std::nullopt : std::optional<std::string>(*name));
}

void ConfigProviderCalls::setThemeCss(ConfigProvider& self, const std::string* css) {
  if (css == nullptr) throw core::NullPointerFailure();
  self.setThemeCss(*css);
}

std::shared_ptr<App> AppCalls::create() { return App::create(nullptr, ContentOwnership::External); }

std::shared_ptr<App> AppCalls::create(std::shared_ptr<toolkit::Node> content) {
  return App::create(std::move(content), ContentOwnership::External);
}

std::shared_ptr<App> AppCalls::create(std::shared_ptr<toolkit::Node> content,
                                      const core::execution::HostValue& ownership) {
  return App::create(std::move(content), ContentOwnershipEnum::valueOf(ownership));
}

void AppCalls::onClose(App& self, std::shared_ptr<binding::HostRunnable> action) {
  // actionOf turns null into an empty function instead of failing, so null is refused before the
  // conversion.
  if (!action) throw core::NullPointerFailure();
  self.onClose(actionOf(std::move(action)));
}

}  // namespace vesk::ui::desktop::kit
