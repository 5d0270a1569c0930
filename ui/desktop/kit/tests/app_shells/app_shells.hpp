#pragma once
// dev.vesklanguage.ui.component.testing.AppShells: host code that makes the
// kit's guest values through their generated shells, for the application
// frame's checks.

#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::ui::desktop::kit::testing {

class AppShells final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A KitConfiguration made by its shell's constructor without arguments,
  // as "radius density", then the density shell's constants in host order.
  static std::string kitConfiguration();
};

}  // namespace vesk::ui::desktop::kit::testing
