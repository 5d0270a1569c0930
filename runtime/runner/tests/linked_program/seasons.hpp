#pragma once
// The facades of the fixture's seasons view (binding/seasons.bindings): a
// host enumeration whose constants are the host class's own, and a host
// interface with a greeter class of the host's behind it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::runner::fixture {

// fixture.Season: WINTER, SPRING, SUMMER, AUTUMN in that order.
class Season final {
 public:
  static const core::execution::HostClassPtr& javaClass();
  // The constant of that ordinal; fails with an index failure outside them.
  static core::execution::HostValue of(std::int32_t ordinal);
  // The season after `self`, AUTUMN followed by WINTER.
  static core::execution::HostValue next(const core::execution::HostValue& self);
  // The constant's name, ":" and the suffix (the host null: the name alone).
  static std::optional<std::string> label(const core::execution::HostValue& self, const std::string* suffix);
};

// fixture.Greeter.
class Greeter : public virtual core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  // "SALUTATION NAME" and, for a season, ", happy SEASON".
  virtual std::optional<std::string> greet(const std::string* name, const core::execution::HostValue& season) const = 0;
  // A greeter of a host class that the guest knows only by this interface.
  static std::shared_ptr<Greeter> polite(const std::string* salutation);
};

}  // namespace vesk::runner::fixture
