/*
 * Forwards host calls to the toolkit's nodes, from the general node down to single controls, and
 * sorts observable lists by a guest comparator. The functions keep no state: they work on the
 * object passed in or return a new one. Null texts and null padding are replaced by empty values
 * before the toolkit sees them, and lists and properties belonging to a node go out through
 * sharedObservable together with the node's own shared pointer.
 */
#include "ui/desktop/bindings/node_calls.hpp"

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/bindings/event_handlers.hpp"
#include "ui/desktop/bindings/toolkit_enums.hpp"

namespace vesk::ui::desktop::bindings {

void NodeCalls::requestFocus(toolkit::Node& self) { self.requestFocus(); }

void NodeCalls::setDisable(toolkit::Node& self, bool disable) { self.setDisable(disable); }

void NodeCalls::setNodeOrientation(toolkit::Node& self, const core::execution::HostValue& orientation) {
  self.setNodeOrientation(NodeOrientationType::valueOf(orientation));
}

// A null id is passed on as the empty string, so the toolkit does not tell the two apart; setStyle
// does the same.
void NodeCalls::setId(toolkit::Node& self, const std::string* id) { self.setId(id ? *id : std::string()); }

void NodeCalls::setStyle(toolkit::Node& self, const std::string* style) {
  self.setStyle(style ? *style : std::string());
}

std::shared_ptr<toolkit::HostObservableListType> NodeCalls::getStyleClass(toolkit::Node& self) {
  // shared_from_this needs a node that a shared_ptr already owns, so this must not be called on
  // one built on the stack or still under construction. The same holds for getChildren and
  // selectedProperty below.
  return toolkit::sharedObservable(self.shared_from_this(), self.getStyleClass());
}

double NodeCalls::getLayoutX(toolkit::Node& self) { return self.getLayoutX(); }

double NodeCalls::getLayoutY(toolkit::Node& self) { return self.getLayoutY(); }

double NodeCalls::getTranslateY(toolkit::Node& self) { return self.getTranslateY(); }

void NodeCalls::resizeRelocate(toolkit::Node& self, double x, double y, double width, double height) {
  self.resizeRelocate(x, y, width, height);
}

void ParentCalls::layout(toolkit::Parent& self) { self.layout(); }

double RegionCalls::getHeight(toolkit::Region& self) { return self.getHeight(); }

double RegionCalls::getWidth(toolkit::Region& self) { return self.getWidth(); }

void RegionCalls::setMaxWidth(toolkit::Region& self, double width) { self.setMaxWidth(width); }

void RegionCalls::setPadding(toolkit::Region& self, const std::shared_ptr<toolkit::HostInsets>& padding) {
  // Null padding becomes a default Insets, so passing null replaces earlier padding instead of
  // leaving it in place.
  self.setPadding(padding ? padding->insets() : toolkit::Insets{});
}

void LabeledCalls::setText(toolkit::Labeled& self, const std::string* text) { self.setText(text ? *text : ""); }

void LabeledCalls::setWrapText(toolkit::Labeled& self, bool wrap) { self.setWrapText(wrap); }

void ButtonBaseCalls::setOnAction(toolkit::ButtonBase& self,
                                  const std::shared_ptr<binding::HostEventHandler>& handler) {
  // A null handler becomes an empty toolkit handler, which clears the action. Any other is wrapped
  // so that the guest gets a copy of the event, and consuming that copy consumes the toolkit's
  // event once the guest returns.
  self.setOnAction(eventHandlerOf<toolkit::ActionEvent>(handler));
}

std::shared_ptr<toolkit::Button> ButtonCalls::create() { return toolkit::Button::create(); }

void ButtonCalls::fire(toolkit::Button& self) { self.fire(); }

std::shared_ptr<toolkit::Label> LabelCalls::create() { return toolkit::Label::create(); }

std::shared_ptr<toolkit::HostObservableListType> PaneCalls::getChildren(toolkit::Pane& self) {
  return toolkit::sharedObservable(self.shared_from_this(), self.getChildren());
}

std::shared_ptr<toolkit::StackPane> StackPaneCalls::create() { return toolkit::StackPane::create(); }

std::shared_ptr<toolkit::HBox> HBoxCalls::create(double spacing) {
  auto box = toolkit::HBox::create();
  // Spacing is set before the box is returned, so the host never holds one without it;
  // VBoxCalls::create follows the same steps.
  box->setSpacing(spacing);
  return box;
}

std::shared_ptr<toolkit::VBox> VBoxCalls::create(double spacing) {
  auto box = toolkit::VBox::create();
  box->setSpacing(spacing);
  return box;
}

std::shared_ptr<toolkit::CheckBox> CheckBoxCalls::create() { return toolkit::CheckBox::create(); }

bool CheckBoxCalls::isSelected(toolkit::CheckBox& self) { return self.isSelected(); }

std::shared_ptr<toolkit::BooleanProperty> CheckBoxCalls::selectedProperty(toolkit::CheckBox& self) {
  return toolkit::sharedObservable(self.shared_from_this(), self.selectedProperty());
}

void CheckBoxCalls::setSelected(toolkit::CheckBox& self, bool selected) { self.setSelected(selected); }

void FxCollectionsCalls::sort(const std::shared_ptr<toolkit::HostObservableListType>& list,
                              const std::shared_ptr<binding::HostComparator>& comparator) {
  // Both are checked before sorting starts, so a null comparator fails even for an empty list, and
  // the list keeps its order.
  if (!list || !comparator) throw core::NullPointerFailure();
  // The lambda holds the comparator by reference, without sharing ownership, so it is valid only
  // during this call and sortHost must not keep it for later.
  list->sortHost([&comparator](const core::execution::HostValue& first, const core::execution::HostValue& second) {
    return comparator->compare(first, second);
  });
}

}  // namespace vesk::ui::desktop::bindings
