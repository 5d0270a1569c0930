#pragma once
// The host side of the configuration program (properties.bindings): a host
// map described entry by entry, so that a guest program can show the
// properties it built, their order and their host value classes.

#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_collections.hpp"

namespace vesk::runner::fixture {

class Properties final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The class of `map`, then one line "key=value (class)" per entry in
  // iteration order; only the class for a value that is no host map.
  static std::optional<std::string> describe(const core::execution::HostValue& map);
};

}  // namespace vesk::runner::fixture
