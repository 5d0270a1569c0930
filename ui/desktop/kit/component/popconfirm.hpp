#pragma once
// dev.vesklanguage.ui.component.Popconfirm: a popover with fixed content,
// the question over a row of the kit buttons "Cancel" and "Confirm". Both
// buttons hide the popover; "Confirm" then runs the confirm action, so the
// popover's hidden callback has run before it. The inner popover owns the
// content, so closing the popconfirm closes its label and buttons. show, hide
// and close are for the UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class Popconfirm final : public interpreter::HostResource, public ui::toolkit::UiOwned {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null anchor, question or action fails with a message-less NullPointerFailure.
  static std::shared_ptr<Popconfirm> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* question,
                                            std::function<void()> onConfirm);

  void show() { popover_->show(); }
  void hide() { popover_->hide(); }
  void close() override { popover_->close(); }

  const std::shared_ptr<Popover>& popover() const noexcept { return popover_; }
  const std::shared_ptr<Button>& confirmButton() const noexcept { return confirm_; }
  const std::shared_ptr<Button>& cancelButton() const noexcept { return cancel_; }

 private:
  Popconfirm() = default;
  void releaseQt() noexcept override {}

  std::shared_ptr<Button> confirm_;
  std::shared_ptr<Button> cancel_;
  std::shared_ptr<Popover> popover_;
};

}  // namespace vesk::ui::desktop::kit
