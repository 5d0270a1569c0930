#pragma once
// dev.vesklanguage.ui.component.FloatButton: a kit button (style class
// "vesk-float-button") that floats over the bottom-right corner of a stack
// pane, 16 px from both edges, drawn above the children before it. It is
// attached at most once at a time: attaching it while it has a parent fails
// "Float button already has a parent". Its close is the kit button's.
//
// FloatButton.Group: a column of float buttons ("vesk-float-button-group")
// that floats as one button does.
//
// UI thread only; the controls do no thread check of their own.

#include <memory>
#include <string>
#include <vector>

#include "ui/desktop/kit/component/button.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class FloatButton final : public Button {
 public:
  class Group;
  static constexpr double kMargin = 16.0;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<FloatButton> create(const std::string& text = {});

  // Appends the button to the stack's children at its bottom-right corner
  // and answers the button. A null stack fails with a NullPointerFailure.
  std::shared_ptr<FloatButton> attachTo(const std::shared_ptr<ui::toolkit::StackPane>& stack);

 private:
  explicit FloatButton(const std::string& text);
};

class FloatButton::Group final : public ui::toolkit::VBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null button fails with a NullPointerFailure.
  static std::shared_ptr<Group> create(const std::vector<std::shared_ptr<FloatButton>>& buttons);

  // As FloatButton::attachTo, for the column; a group with a parent fails
  // "Float button group already has a parent".
  std::shared_ptr<Group> attachTo(const std::shared_ptr<ui::toolkit::StackPane>& stack);

 private:
  Group();
};

// The host-call adapter (ui/desktop/kit/internal/kit_navigation.bindings).
struct FloatButtonCalls {
  static std::shared_ptr<FloatButton> create() { return FloatButton::create(); }
  static std::shared_ptr<FloatButton> create(const std::string* text) {
    return FloatButton::create(text == nullptr ? std::string() : *text);
  }
  static std::shared_ptr<FloatButton> attachTo(FloatButton& self,
                                               const std::shared_ptr<ui::toolkit::StackPane>& stack) {
    return self.attachTo(stack);
  }
  static void close(FloatButton& self) { self.close(); }
};

struct FloatButtonGroupCalls {
  static std::shared_ptr<FloatButton::Group> attachTo(FloatButton::Group& self,
                                                      const std::shared_ptr<ui::toolkit::StackPane>& stack) {
    return self.attachTo(stack);
  }
};

}  // namespace vesk::ui::desktop::kit
