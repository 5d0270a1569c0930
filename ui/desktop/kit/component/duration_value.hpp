#pragma once
// javafx.util.Duration as host code hands it around: a time in milliseconds.
// The kit's declarations name it (the message layer's `show`); guest code
// has no way to make one.

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {

class DurationValue final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit DurationValue(ui::toolkit::Duration duration) : duration_(duration) {}
  ui::toolkit::Duration duration() const noexcept { return duration_; }

 private:
  ui::toolkit::Duration duration_;
};

}  // namespace vesk::ui::desktop::kit
