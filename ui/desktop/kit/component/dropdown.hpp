#pragma once
// dev.vesklanguage.ui.component.Dropdown: a kit button ("vesk-dropdown")
// that shows its popover below itself when fired and hides it when fired
// again. The popover owns the content: closing the dropdown closes the
// popover, with it the content tree, then the button; a closed dropdown's
// show fails "Popover is closed". UI thread only; the
// control does no thread check of its own.

#include <memory>
#include <string>

#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/popover.hpp"

namespace vesk::ui::desktop::kit {

class Dropdown final : public Button {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null content fails with a message-less NullPointerFailure.
  static std::shared_ptr<Dropdown> create(const std::string& text, std::shared_ptr<ui::toolkit::Node> content);

  // Fails as the popover's show does ("Popover is closed" once closed).
  void show();
  void hide();
  bool isShowing() const { return popover_ && popover_->isShowing(); }
  // Shows the popover, or hides it while it shows.
  void toggle();
  // Closes the popover and lets go of it (it holds the dropdown as its
  // anchor), then closes the button. Idempotent.
  void close() override;

  const std::shared_ptr<Popover>& popover() const noexcept { return popover_; }

 private:
  explicit Dropdown(const std::string& text);
  void wire(std::shared_ptr<ui::toolkit::Node> content);

  std::shared_ptr<Popover> popover_;
};

// The host-call adapter (ui/desktop/kit/internal/kit_navigation.bindings).
struct DropdownCalls {
  static std::shared_ptr<Dropdown> create(const std::string* text, std::shared_ptr<ui::toolkit::Node> content) {
    return Dropdown::create(text == nullptr ? std::string() : *text, std::move(content));
  }
  static void close(Dropdown& self) { self.close(); }
  static void hide(Dropdown& self) { self.hide(); }
  static bool isShowing(Dropdown& self) { return self.isShowing(); }
  static void show(Dropdown& self) { self.show(); }
};

}  // namespace vesk::ui::desktop::kit
