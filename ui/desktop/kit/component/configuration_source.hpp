#pragma once
// A node that gives the nodes below it a component configuration and the
// theme's variables: the configuration providers and the application frames.
// The frame's helpers know them by this interface: configuration resolution
// takes the nearest one's configuration, a configuration connection listens
// to its configuration, a theme connection to its theme text, and closeTree
// leaves its content to its own close.

#include <memory>
#include <string>

#include "ui/desktop/kit/component/component_config.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::desktop::kit {

class ConfigurationSource {
 public:
  virtual ~ConfigurationSource() = default;

  // The configuration set on this provider; null when it has none of its
  // own. Told of whenever another configuration is set.
  virtual ui::toolkit::Property<ComponentConfigPtr>& configProperty() = 0;
  // The theme's CSS variable declarations this provider applies, "" for none.
  virtual ui::toolkit::Property<std::string>& themeCssProperty() = 0;
  // What a theme connection gives a provider that is not below its anchor:
  // the configuration resolved at the anchor, and the theme texts of the
  // providers above the anchor. Both refuse a closed provider and any thread
  // but the UI thread.
  virtual void setConfig(ComponentConfigPtr config) = 0;
  virtual void setThemeCss(const std::string& css) = 0;
};

}  // namespace vesk::ui::desktop::kit
