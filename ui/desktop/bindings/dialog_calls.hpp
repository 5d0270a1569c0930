#pragma once
// The desktop module's calls of dialogs and alerts: texts that cross as host
// strings (null for none), the owner window, hidden handlers that are guest
// functions, and the alert type as the host constant of its name.

#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::bindings {

// The alert type enumeration, whose constants are its host class's own.
struct AlertTypeConstants {
  static const core::execution::HostClassPtr& javaClass() { return toolkit::HostClasses::get().alertType; }
};

// The button type an alert answers with, named only as a type argument.
struct ButtonTypeType {
  static const core::execution::HostClassPtr& javaClass() { return toolkit::HostClasses::get().buttonType; }
};

struct DialogCalls {
  static void close(toolkit::Dialog& self);
  // A null owner leaves the dialog without one.
  static void initOwner(toolkit::Dialog& self, const std::shared_ptr<toolkit::Window>& owner);
  // A null text is the empty one.
  static void setContentText(toolkit::Dialog& self, const std::string* text);
  static void setHeaderText(toolkit::Dialog& self, const std::string* text);
  static void setTitle(toolkit::Dialog& self, const std::string* title);
  // A null handler clears it.
  static void setOnHidden(toolkit::Dialog& self, const std::shared_ptr<binding::HostEventHandler>& handler);
  static void show(toolkit::Dialog& self);
};

struct AlertCalls {
  // An alert of the type the constant names; a null type fails with
  // NullPointerFailure.
  static std::shared_ptr<toolkit::Alert> create(const core::execution::HostValue& type);
};

}  // namespace vesk::ui::desktop::bindings
