#pragma once
// The desktop module's calls of nodes and controls: texts that cross as host
// strings (null for none), insets as host objects, action handlers that are
// guest functions, and controls made by the toolkit's own constructors.

#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::desktop::bindings {

struct NodeCalls {
  static void setDisable(toolkit::Node& self, bool disable);
  // A null id or style is the empty one.
  static void setId(toolkit::Node& self, const std::string* id);
  static void setStyle(toolkit::Node& self, const std::string* style);
  // The node's own list, held as the node is.
  static std::shared_ptr<toolkit::HostObservableListType> getStyleClass(toolkit::Node& self);
};

struct RegionCalls {
  static void setMaxWidth(toolkit::Region& self, double width);
  // Null padding is none.
  static void setPadding(toolkit::Region& self, const std::shared_ptr<toolkit::HostInsets>& padding);
};

struct LabeledCalls {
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

}  // namespace vesk::ui::desktop::bindings
