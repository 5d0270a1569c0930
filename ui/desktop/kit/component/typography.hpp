#pragma once
// dev.vesklanguage.ui.component.Typography: a label that wraps its text and
// may grow to the full width it is offered, style class "vesk-typography".
// Its text is the label's (getText, setText). UI thread only.

#include <memory>
#include <string>

#include "ui/toolkit/label.hpp"

namespace vesk::ui::desktop::kit {

class Typography final : public ui::toolkit::Label {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Typography> create(const std::string& text = {});
  explicit Typography(const std::string& text);
};

}  // namespace vesk::ui::desktop::kit
