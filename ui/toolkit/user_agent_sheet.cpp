#include "ui/toolkit/user_agent_sheet.hpp"

namespace vesk::ui::toolkit {
namespace {

// Colours are "#RRGGBB" or "#RRGGBBAA". A colour derived from another is
// written as a reference to it, so that redefining the first carries the
// second along: the reference is looked up again from the node that uses it.
constexpr std::string_view kSheet = R"css(
.root {
  -fx-base: #ECECEC;
  -fx-background: #F4F4F4;
  -fx-control-inner-background: #FFFFFF;
  -fx-text-base-color: #1C1C1C;
  -fx-text-background-color: -fx-text-base-color;
  -fx-text-inner-color: -fx-text-base-color;
  -fx-text-fill: -fx-text-base-color;
  -fx-prompt-text-fill: #7A7A7A;
  -fx-accent: #0A84C8;
  -fx-focus-color: #0A84C8;
  -fx-faint-focus-color: #0A84C822;
  -fx-text-box-border: #B5B5B5;
  -fx-selection-bar: -fx-accent;
  -fx-selection-bar-text: #FFFFFF;
  -fx-selection-bar-non-focused: #D4D4D4;

  -fx-background-color: -fx-background;
  -fx-font-family: "System";
  -fx-font-size: 14px;
  -fx-font-weight: normal;
}

.label {
  -fx-text-fill: -fx-text-background-color;
}

.button, .toggle-button, .menu-button {
  -fx-background-color: -fx-base;
  -fx-text-fill: -fx-text-base-color;
  -fx-border-color: -fx-text-box-border;
  -fx-border-width: 1;
  -fx-background-radius: 3;
  -fx-border-radius: 3;
  -fx-padding: 4 12;
}
.button:focused, .toggle-button:focused, .menu-button:focused {
  -fx-border-color: -fx-focus-color;
}
.toggle-button:selected {
  -fx-background-color: -fx-accent;
  -fx-text-fill: -fx-selection-bar-text;
}

.text-input {
  -fx-background-color: -fx-control-inner-background;
  -fx-text-fill: -fx-text-inner-color;
  -fx-border-color: -fx-text-box-border;
  -fx-border-width: 1;
  -fx-background-radius: 3;
  -fx-border-radius: 3;
  -fx-padding: 4 7;
}
.text-input:focused {
  -fx-border-color: -fx-focus-color;
}

.check-box, .radio-button {
  -fx-text-fill: -fx-text-background-color;
}

.hyperlink {
  -fx-text-fill: -fx-accent;
  -fx-padding: 2 3;
}

.separator .line {
  -fx-border-color: -fx-text-box-border;
  -fx-border-width: 1 0 0 0;
}
.separator:vertical .line {
  -fx-border-width: 0 0 0 1;
}

.split-pane > .split-pane-divider {
  -fx-background-color: -fx-text-box-border;
  -fx-padding: 0 2;
}
.split-pane:vertical > .split-pane-divider {
  -fx-padding: 2 0;
}

.button:disabled, .toggle-button:disabled, .menu-button:disabled, .text-input:disabled, .label:disabled,
.check-box:disabled, .radio-button:disabled, .hyperlink:disabled {
  -fx-opacity: 0.4;
}
)css";

}  // namespace

std::string_view userAgentStylesheetText() { return kSheet; }

const std::shared_ptr<const css::Stylesheet>& userAgentStylesheet() {
  static const std::shared_ptr<const css::Stylesheet> sheet = css::Stylesheet::parse(kSheet);
  return sheet;
}

}  // namespace vesk::ui::toolkit
