#pragma once
// The host-call adapters of the kit's controls (the `via` lines of
// ui/desktop/kit/internal/kit_controls.bindings): the controls are made
// through their own create functions, which hand them out with the UI
// thread's deleter, and texts and toolkit constants arrive in the stubs'
// forms (a null text, a host constant).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/layout_controls.hpp"
#include "ui/desktop/kit/component/tag.hpp"
#include "ui/desktop/kit/component/typography.hpp"

namespace vesk::ui::desktop::kit {

using core::execution::HostValue;

struct ButtonCalls {
  static std::shared_ptr<Button> create();
  static std::shared_ptr<Button> create(const std::string* text);
  static void close(Button& self) { self.close(); }
  static void fire(Button& self) { self.fire(); }
  static bool isLoading(Button& self) { return self.isLoading(); }
  static void setIconLiteral(Button& self, const std::string* literal) { self.setIconLiteral(literal); }
  static void setIconOnly(Button& self, bool iconOnly) { self.setIconOnly(iconOnly); }
  static void setIconSize(Button& self, std::int32_t size) { self.setIconSize(size); }
  static void setLoading(Button& self, bool loading) { self.setLoading(loading); }
  static void setSelected(Button& self, bool selected) { self.setSelected(selected); }
};

struct IconCalls {
  static std::shared_ptr<Icon> create();
  static std::shared_ptr<Icon> create(const std::string* literal);
  static void setIconLiteral(Icon& self, const std::string* literal);
  static void setIconSize(Icon& self, std::int32_t size) { self.setIconSize(size); }
};

struct DividerCalls {
  static std::shared_ptr<Divider> create();
  static std::shared_ptr<Divider> create(const HostValue& orientation);
  static void setOrientation(Divider& self, const HostValue& orientation);
};

struct SplitterCalls {
  static void setOrientation(Splitter& self, const HostValue& orientation);
};

struct TypographyCalls {
  static std::shared_ptr<Typography> create();
  static std::shared_ptr<Typography> create(const std::string* text);
  static void setCopyable(Typography& self, bool copyable) { self.setCopyable(copyable); }
  static void setEditable(Typography& self, bool editable) { self.setEditable(editable); }
  // The guest handler gets an action event of its own; null clears it.
  static void setOnEditCommit(Typography& self, const std::shared_ptr<binding::HostEventHandler>& handler);
};

struct TagCalls {
  static std::shared_ptr<Tag> create();
  static std::shared_ptr<Tag> create(const std::string* text);
  static std::optional<std::string> getText(Tag& self) { return self.getText(); }
  static void setClosable(Tag& self, bool closable) { self.setClosable(closable); }
  static void setText(Tag& self, const std::string* text) { self.setText(text == nullptr ? std::string() : *text); }
};

}  // namespace vesk::ui::desktop::kit
