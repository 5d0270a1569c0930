/*
 * Renders a host value as text for a guest program: its class name and, for a host map, one
 * further line per entry in the order the map's own traversal gives.
 */
#include "runtime/runner/tests/linked_program/properties.hpp"

#include <memory>

namespace vesk::runner::fixture {

using core::execution::HostValue;

const core::execution::HostClassPtr& Properties::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.Properties", core::execution::HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

std::optional<std::string> Properties::describe(const HostValue& value) {
  // Null gets its own answer here, so the steps below deal only with values that are not null.
  if (value.isNull()) return std::string("null");
  std::string text = value.hostClassName();
  auto map = std::dynamic_pointer_cast<core::execution::HostMap>(value.object());
  if (!map) return text;
  map->forEach([&text](const HostValue& key, const HostValue& entry) {
    text += "\n" + key.toString() + "=" + entry.toString() + " (" + entry.hostClassName() + ")";
  });
  return text;
}

}  // namespace vesk::runner::fixture
