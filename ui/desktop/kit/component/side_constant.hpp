#pragma once
// javafx.geometry.Side as the kit's declarations name it (the drawer's
// constructors): the facade of the toolkit's side, whose host constants are
// TOP, BOTTOM, LEFT and RIGHT, in the order of the C++ values. The toolkit's
// own host-class table has no row for it; the kit's has.

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/geometry.hpp"

namespace vesk::ui::desktop::kit {

class SideEnum {
 public:
  static const core::execution::HostClassPtr& javaClass();
  static core::execution::HostValue constant(ui::toolkit::Side value);
  // The host null fails with a message-less NullPointerFailure, another
  // class's constant with the cast failure.
  static ui::toolkit::Side valueOf(const core::execution::HostValue& constant);
};

}  // namespace vesk::ui::desktop::kit
