#pragma once
// dev.vesklanguage.ui.component.ContentOwnership: whether a container closes
// the content nodes handed to it. OWNED content is closed as a tree
// (Util::closeTree) when the container no longer shows it and when the
// container closes; EXTERNAL content is only detached, and whoever supplied
// it closes it. The host constants are in the order of the C++ values.

#include <cstdint>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::ui::desktop::kit {

enum class ContentOwnership : std::uint8_t { Owned, External };

// The enumeration's facade: its class and the conversions of its constants.
class ContentOwnershipEnum {
 public:
  static const core::execution::HostClassPtr& javaClass();
  static core::execution::HostValue constant(ContentOwnership value);
  // The host null fails with a message-less NullPointerFailure, another
  // class's constant with the cast failure.
  static ContentOwnership valueOf(const core::execution::HostValue& constant);
};

}  // namespace vesk::ui::desktop::kit
