#pragma once
// The desktop module's calls of nodes and controls: texts that cross as host
// strings (null for none), insets as host objects, enumeration constants,
// action handlers and comparisons that are guest functions, and controls made
// by the toolkit's own constructors.

#include <memory>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/bindings/supertypes.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

struct NodeCalls {
  static void requestFocus(toolkit::Node& self);
  static void setDisable(toolkit::Node& self, bool disable);
  // A null orientation fails with NullPointerFailure.
  static void setNodeOrientation(toolkit::Node& self, const core::execution::HostValue& orientation);
  // A null id or style is the empty one.
  static void setId(toolkit::Node& self, const std::string* id);
  static void setStyle(toolkit::Node& self, const std::string* style);
  // The node's own list, held as the node is.
  static std::shared_ptr<toolkit::HostObservableListType> getStyleClass(toolkit::Node& self);
  static double getLayoutX(toolkit::Node& self);
  static double getLayoutY(toolkit::Node& self);
  static double getTranslateY(toolkit::Node& self);
  // Sizes the node and moves it within its parent, as its parent's layout does.
  static void resizeRelocate(toolkit::Node& self, double x, double y, double width, double height);
};

struct ParentCalls {
  static void layout(toolkit::Parent& self);
};

struct RegionCalls {
  static double getHeight(toolkit::Region& self);
  static double getWidth(toolkit::Region& self);
  static void setMaxWidth(toolkit::Region& self, double width);
  // Null padding is none.
  static void setPadding(toolkit::Region& self, const std::shared_ptr<toolkit::HostInsets>& padding);
};

struct LabeledCalls {
  static std::optional<std::string> getText(toolkit::Labeled& self) { return self.getText(); }
  // A null text is the empty one.
  static void setText(toolkit::Labeled& self, const std::string* text);
  static void setWrapText(toolkit::Labeled& self, bool wrap);
};

struct ButtonBaseCalls {
  // A null handler clears it.
  static void setOnAction(toolkit::ButtonBase& self, const std::shared_ptr<binding::HostEventHandler>& handler);
};

struct ButtonCalls {
  static std::shared_ptr<toolkit::Button> create();
  // Activates the button as a click would (nothing while it is disabled).
  static void fire(toolkit::Button& self);
};

struct LabelCalls {
  static std::shared_ptr<toolkit::Label> create();
};

struct PaneCalls {
  // The pane's own list of children, held as the pane is.
  static std::shared_ptr<toolkit::HostObservableListType> getChildren(toolkit::Pane& self);
};

struct StackPaneCalls {
  static std::shared_ptr<toolkit::StackPane> create();
};

// A row or column with `spacing` between its children.
struct HBoxCalls {
  static std::shared_ptr<toolkit::HBox> create(double spacing);
};

struct VBoxCalls {
  static std::shared_ptr<toolkit::VBox> create(double spacing);
};

struct CheckBoxCalls {
  // An unselected box without text.
  static std::shared_ptr<toolkit::CheckBox> create();
  static bool isSelected(toolkit::CheckBox& self);
  // The box's own property, held as the box is.
  static std::shared_ptr<toolkit::BooleanProperty> selectedProperty(toolkit::CheckBox& self);
  static void setSelected(toolkit::CheckBox& self, bool selected);
};

using FxCollectionsType = ClassOnly<&toolkit::HostClasses::fxCollections>;

struct FxCollectionsCalls {
  // Sorts the toolkit list in place by the guest's comparison of two items
  // in their host form (equal items keep their order), as one permutation.
  // A null list or comparison fails with NullPointerFailure; a comparison
  // that changes the list fails the sort with ConcurrentModificationFailure.
  static void sort(const std::shared_ptr<toolkit::HostObservableListType>& list,
                   const std::shared_ptr<binding::HostComparator>& comparator);
};

}  // namespace vesk::ui::desktop::bindings
