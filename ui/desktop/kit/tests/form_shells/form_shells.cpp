/*
 * Supplies a host-side form field whose overrides give fixed answers and log their names, with
 * static entry points that make one and read its log back. A check creates an entry, lets guest
 * code call it, then reads which overrides ran and in what order. The log is only appended to, so
 * a check that needs an empty one makes a new entry.
 */
#include "ui/desktop/kit/tests/form_shells/form_shells.hpp"

namespace vesk::ui::desktop::kit::testing {

const core::execution::HostClassPtr& HostEntry::derivedClass() {
  static const auto made =
      core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.HostEntry",
                                          core::execution::HostClass::Kind::Class, FormField::javaClass());
  return made;
}

std::shared_ptr<HostEntry> HostEntry::create() {
  return std::dynamic_pointer_cast<HostEntry>(allocateShell(std::make_shared<HostEntry>()));
}

std::optional<std::string> HostEntry::name() {
  called("name");
  return "host";
}

bool HostEntry::validate() {
  called("validate");
  return true;
}

bool HostEntry::dirty() {
  called("dirty");
  return true;
}

void HostEntry::begin() { called("begin"); }
void HostEntry::accept() { called("accept"); }
// An absent error is logged as the word null: begin() and then reject() without an error leave
// "begin reject(null)".
void HostEntry::reject(const std::optional<std::string>& error) { called("reject(" + error.value_or("null") + ")"); }
void HostEntry::reset() { called("reset"); }

const core::execution::HostClassPtr& FormShells::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.FormShells",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

core::execution::HostValue FormShells::entry() { return core::execution::HostObjectPtr(HostEntry::create()); }

std::optional<std::string> FormShells::calls(const core::execution::HostValue& entry) {
  // An object of another class casts to null and yields nullopt, while an entry not yet called
  // yields an empty string.
  auto host = std::dynamic_pointer_cast<HostEntry>(entry.object());
  if (!host) return std::nullopt;
  return host->calls();
}

}  // namespace vesk::ui::desktop::kit::testing
