#pragma once
// The root of a styled kit subtree: a stack pane that shows one content node
// and carries the kit stylesheet, the theme colours published to it (as CSS
// variables in its inline style), the font declarations and the density and
// radius stylesheet of the configuration that applies at its place, which the
// controls below it resolve.
//
// Stylesheets: "components.css" stays first; the configuration's sheet (a
// data URL of its text) and the user's sheet (`setStylesheet`, a name in the
// compiled-in resource tree) are appended when set and removed as their own
// entries only, so they stand in the order in which they were last added.
//
// Theme publication may come from any thread (a theme source delivers where
// it was published). A publication from another thread is tagged with the
// epoch current when it was handed in and parked as the one pending
// publication; one drain at a time is queued on the UI thread, and it applies
// the pending text only while that epoch is still current. A scene change,
// `clearTheme` and `close` move the epoch on, so whatever was handed in
// before them is dropped.
//
// Everything but the constructors, the getters and `publishTheme` requires
// the UI thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/component_config.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/desktop/kit/component/content_ownership.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class ConfigProvider : public ui::toolkit::StackPane, public interpreter::HostResource, public ConfigurationSource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // One theme text handed in from another thread, with the epoch current then.
  struct Publication {
    std::int64_t epoch = 0;
    std::string css;
    bool operator==(const Publication&) const = default;
    // "Publication[epoch=1, css=...]".
    std::string toString() const;
  };

  using ConfigPtr = ComponentConfigPtr;

  static std::shared_ptr<ConfigProvider> create(ContentOwnership ownership);
  static std::shared_ptr<ConfigProvider> create(std::shared_ptr<ui::toolkit::Node> content, ContentOwnership ownership);
  ~ConfigProvider() override;

  void setContent(std::shared_ptr<ui::toolkit::Node> node);
  const std::shared_ptr<ui::toolkit::Node>& getContent() const noexcept { return content_; }

  void setConfig(ConfigPtr config) override;
  const ConfigPtr& getConfig() const noexcept { return config_.get(); }
  // The configuration that applies here, as the controls below resolve it.
  ConfigPtr getEffectiveConfig() const;

  void setThemeCss(const std::string& css) override;
  const std::string& getThemeCss() const noexcept { return themeCss_.get(); }
  // From any thread.
  void publishTheme(std::string css);
  void clearTheme();

  // A name in the resource tree ("/a/b.css" from its root, others from the
  // kit's folder), or none to take the user's sheet away.
  void setStylesheet(std::optional<std::string> name);

  bool isClosed() const;
  void close() override;

  // The observed state, for the connections that follow a provider.
  ui::toolkit::Property<std::string>& themeCssProperty() override { return themeCss_; }
  ui::toolkit::Property<ConfigPtr>& configProperty() override { return config_; }
  // The stylesheet the configuration installed, as its data URL (none before
  // the first restyle).
  const std::optional<std::string>& configStylesheet() const noexcept { return configSheet_; }
  // The theme publication waiting for the UI thread, if any.
  std::optional<Publication> pendingPublication() const;

  // The resource URL of a kit stylesheet name, as the toolkit resolves
  // compiled-in sheets: "/a/b.css" from the root of the resource tree, any
  // other name within the kit's folder. Fails with "Stylesheet resource not
  // found: " and the name when no such sheet is there (a folder is none).
  static std::string stylesheetUrl(const std::string& name);

  // A child placed at its preferred size (within the content area) by its own
  // alignment instead of filling the area: the notice stacks of a frame.
  void setChildAlignment(const std::shared_ptr<ui::toolkit::Node>& child, ui::toolkit::Pos alignment);

 protected:
  explicit ConfigProvider(ContentOwnership ownership);
  // Wires the listeners and starts the configuration connection: the first
  // restyle has run when it returns. Called once by whoever made the object.
  void start();
  // Runs the provider's close: the frame closes what it owns first.
  void closeProvider();
  // Makes the provider's object with the toolkit's deleter.
  void layoutChildren() override;

 private:
  void refreshStyle();
  void refreshSubscription();
  void drain();

  ui::toolkit::Property<std::string> themeCss_{std::string()};
  ui::toolkit::Property<ConfigPtr> config_{nullptr};
  std::unique_ptr<ConfigurationConnection> connection_;
  ConfigPtr appliedConfig_;
  std::optional<std::string> configSheet_;
  std::optional<std::string> userSheet_;
  std::shared_ptr<ui::toolkit::Node> content_;
  ContentOwnership ownership_;
  std::shared_ptr<ui::toolkit::InvalidationListener> themeListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> sceneListener_;
  std::map<std::weak_ptr<ui::toolkit::Node>, ui::toolkit::Pos, std::owner_less<>> aligned_;

  mutable std::mutex lock_;
  std::optional<Publication> pending_;
  std::atomic<std::int64_t> epoch_{0};
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
