#pragma once
// dev.vesklanguage.ui.component.KitEnvironment: the UI configuration of a
// place in the view tree (font family, font size, motion), stamped by the
// kit's native components on their control nodes as Preferences and read by
// configuration resolution (configuration_connection.hpp). A node keeps at
// most one Preferences, in its property map under the environment's own
// key, which nothing else writes. UI thread only.

#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_platform_types.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit {

// KitEnvironment$Preferences, a record: equal when all three fields are.
class Preferences final : public core::execution::HostRecord {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  Preferences(std::string fontFamily, double fontSize, bool motionEnabled)
      : fontFamily_(std::move(fontFamily)), fontSize_(fontSize), motionEnabled_(motionEnabled) {}

  const std::string& fontFamily() const noexcept { return fontFamily_; }
  double fontSize() const noexcept { return fontSize_; }
  bool motionEnabled() const noexcept { return motionEnabled_; }

  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "Preferences[fontFamily=System, fontSize=14.0, motionEnabled=true]".
  std::string toString() const override;

 private:
  std::string fontFamily_;
  double fontSize_;
  bool motionEnabled_;
};

class KitEnvironment final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The property-map key of the preferences.
  static const std::string& preferencesKey();

  // Stores Preferences(family, size, motion) on the node; equal ones change
  // nothing and tell no listener. A null node or family fails with a
  // message-less NullPointerFailure, then the font rules of the component
  // configuration apply (component_config.hpp); nothing is stored when a
  // check fails.
  static void apply(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* fontFamily, double fontSize,
                    bool motionEnabled);
  // Takes the node's preferences away (listeners are told only when there
  // were some). A null node fails with a message-less NullPointerFailure.
  static void clear(const std::shared_ptr<ui::toolkit::Node>& node);
  // The node's preferences, or null. Any thread that may read the node.
  static std::shared_ptr<const Preferences> preferencesOf(const ui::toolkit::Node& node);
};

}  // namespace vesk::ui::desktop::kit
