#pragma once
// dev.vesklanguage.ui.component.Checkbox: the kit's check box, a toolkit
// check box with its label and the style class "vesk-checkbox". The kit's
// links read and write its selected state only. Its indeterminate state
// (the toolkit check box's partial mark) is the guest program's own; the
// user's toggle ends it. UI thread only.

#include <memory>
#include <string>

#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::desktop::kit {

class Checkbox final : public ui::toolkit::CheckBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Checkbox> create(const std::string& text = {});
  explicit Checkbox(const std::string& text);
};

}  // namespace vesk::ui::desktop::kit
