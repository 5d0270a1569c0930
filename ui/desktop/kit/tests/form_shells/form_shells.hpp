#pragma once
// dev.vesklanguage.ui.component.testing.FormShells: a host form entry for the
// form checks. Its class derives from the kit's FormField shell, so guest
// calls of FormEntry members on it run its overrides through the members'
// application stubs; each override records its call.

#include <memory>
#include <optional>
#include <string>

#include "runtime/bridge/application_bridge.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "vesk_ui_kit_checks_shells.hpp"

namespace vesk::ui::desktop::kit::testing {

class HostEntry final : public shells::ui_desktop_kit::FormField {
 public:
  static const core::execution::HostClassPtr& derivedClass();
  core::execution::HostClassPtr hostClass() const override { return derivedClass(); }
  HostEntry() : FormField(bridge::JavaApplicationBridge::SuperCall{}) {}

  // A new entry, its guest object made without a guest constructor.
  static std::shared_ptr<HostEntry> create();

  std::optional<std::string> name() override;
  bool validate() override;
  bool dirty() override;
  void begin() override;
  void accept() override;
  void reject(const std::optional<std::string>& error) override;
  void reset() override;

  // The members called so far, in order.
  const std::string& calls() const noexcept { return calls_; }

 private:
  void called(const std::string& member) { calls_ += (calls_.empty() ? "" : " ") + member; }

  std::string calls_;
};

class FormShells final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static core::execution::HostValue entry();
  // The calls a HostEntry has recorded, or null for another object.
  static std::optional<std::string> calls(const core::execution::HostValue& entry);
};

}  // namespace vesk::ui::desktop::kit::testing
