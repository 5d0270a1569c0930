#pragma once
// The display checks' view of the display controls: an outline of a
// control's nodes with what each shows. Test programs only; UI thread.

#include <memory>
#include <string>

#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit::testing {

class DisplayProbe final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The node and its children, each as its type selector with its label or
  // text in quotes (an image view with its displayed size, "WxH"), "hidden"
  // when not visible, its grid cell as "@c,r", a
  // border pane's slots as "top=", "center=", "bottom=", and a titled pane's
  // state as "expanded" or "collapsed" and its content share; children in
  // braces. Fails for a null node.
  static std::string outline(const std::shared_ptr<ui::toolkit::Node>& node);
};

}  // namespace vesk::ui::desktop::kit::testing
