#pragma once
// Facades of the toolkit's interfaces that the desktop module names only as
// supertypes: no host call takes or answers one, so they stand for nothing
// but the class.

#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::bindings {

struct EventTargetType {
  static const core::execution::HostClassPtr& javaClass() { return toolkit::HostClasses::get().eventTarget; }
};

struct StyleableType {
  static const core::execution::HostClassPtr& javaClass() { return toolkit::HostClasses::get().styleable; }
};

}  // namespace vesk::ui::desktop::bindings
