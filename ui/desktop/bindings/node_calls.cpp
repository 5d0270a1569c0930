#include "ui/desktop/bindings/node_calls.hpp"

#include "ui/desktop/bindings/event_handlers.hpp"

namespace vesk::ui::desktop::bindings {

void NodeCalls::setDisable(toolkit::Node& self, bool disable) { self.setDisable(disable); }

void NodeCalls::setId(toolkit::Node& self, const std::string* id) { self.setId(id ? *id : std::string()); }

void NodeCalls::setStyle(toolkit::Node& self, const std::string* style) {
  self.setStyle(style ? *style : std::string());
}

std::shared_ptr<toolkit::HostObservableListType> NodeCalls::getStyleClass(toolkit::Node& self) {
  return toolkit::sharedObservable(self.shared_from_this(), self.getStyleClass());
}

void RegionCalls::setMaxWidth(toolkit::Region& self, double width) { self.setMaxWidth(width); }

void RegionCalls::setPadding(toolkit::Region& self, const std::shared_ptr<toolkit::HostInsets>& padding) {
  self.setPadding(padding ? padding->insets() : toolkit::Insets{});
}

void LabeledCalls::setText(toolkit::Labeled& self, const std::string* text) { self.setText(text ? *text : ""); }

void LabeledCalls::setWrapText(toolkit::Labeled& self, bool wrap) { self.setWrapText(wrap); }

void ButtonBaseCalls::setOnAction(toolkit::ButtonBase& self,
                                  const std::shared_ptr<binding::HostEventHandler>& handler) {
  self.setOnAction(eventHandlerOf<toolkit::ActionEvent>(handler));
}

std::shared_ptr<toolkit::Button> ButtonCalls::create() { return toolkit::Button::create(); }

void ButtonCalls::fire(toolkit::Button& self) { self.fire(); }

std::shared_ptr<toolkit::Label> LabelCalls::create() { return toolkit::Label::create(); }

std::shared_ptr<toolkit::HostObservableListType> PaneCalls::getChildren(toolkit::Pane& self) {
  return toolkit::sharedObservable(self.shared_from_this(), self.getChildren());
}

std::shared_ptr<toolkit::StackPane> StackPaneCalls::create() { return toolkit::StackPane::create(); }

}  // namespace vesk::ui::desktop::bindings
