/*
 * Builds one shared table of the layout pane's host classes and converts between enumeration
 * constants and C++ values through it. A conversion goes from the enum type to its classFor
 * overload, from there to the table, and then by position in the class's list of names.
 */
#include "ui/desktop/toolkit/layout_host_classes.hpp"

#include <cstddef>
#include <string>

#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::toolkit {
namespace {

using core::execution::HostClass;
using core::execution::HostValue;

}  // namespace

const LayoutHostClasses& LayoutHostClasses::get() {
  // Later calls return this same object, which keeps the references handed out by classFor and
  // javaClass valid.
  static const LayoutHostClasses table;
  return table;
}

LayoutHostClasses::LayoutHostClasses() {
  const std::string package = "dev.vesklanguage.ui.desktop.";
  // Position is the only link to the C++ value: LayoutMode::DOCK is 4 and finds the fifth name, so
  // reordering one side alone would convert to the wrong constant without an error.
  layoutMode = HostClass::enumeration(package + "LayoutMode", {"FLEX", "GRID", "BOX", "STACK", "DOCK", "MASONRY"});
  mainAlignment = HostClass::enumeration(package + "MainAlignment",
                                         {"START", "CENTER", "END", "SPACE_BETWEEN", "SPACE_AROUND", "SPACE_EVENLY"});
  crossAlignment = HostClass::enumeration(package + "CrossAlignment", {"START", "CENTER", "END", "STRETCH"});
  dimensionMode = HostClass::enumeration(package + "DimensionMode", {"CONTENT", "FIXED", "FILL"});
  dockArea = HostClass::enumeration(package + "DockArea", {"TOP", "BOTTOM", "LEFT", "RIGHT", "CENTER"});
  // Asking for the parent class here builds the toolkit's table first if it does not exist yet.
  layoutPane = HostClass::declare(package + "LayoutPane", HostClass::Kind::Class, ui::toolkit::HostClasses::get().pane);
  all_ = {layoutMode, mainAlignment, crossAlignment, dimensionMode, dockArea, layoutPane};
}

void LayoutHostClasses::addTo(core::execution::ClassRegistry::Builder& registry) const {
  for (const Ptr& each : all_) registry.add(each);
}

namespace {

// The pointer parameter only selects the overload by type; javaClass passes null and it is never
// read.
const LayoutHostClasses::Ptr& classFor(const LayoutMode*) { return LayoutHostClasses::get().layoutMode; }
const LayoutHostClasses::Ptr& classFor(const MainAlignment*) { return LayoutHostClasses::get().mainAlignment; }
const LayoutHostClasses::Ptr& classFor(const CrossAlignment*) { return LayoutHostClasses::get().crossAlignment; }
const LayoutHostClasses::Ptr& classFor(const DimensionMode*) { return LayoutHostClasses::get().dimensionMode; }
const LayoutHostClasses::Ptr& classFor(const DockArea*) { return LayoutHostClasses::get().dockArea; }

}  // namespace

template <class E>
const core::execution::HostClassPtr& LayoutEnum<E>::javaClass() {
  return classFor(static_cast<const E*>(nullptr));
}

template <class E>
HostValue LayoutEnum<E>::constant(E value) {
  return ui::toolkit::enumConstantAt(*javaClass(), static_cast<std::size_t>(value));
}

template <class E>
E LayoutEnum<E>::valueOf(const HostValue& constant) {
  return static_cast<E>(ui::toolkit::enumOrdinal(constant, *javaClass()));
}

// The member definitions are visible only in this source, so an enumeration without an
// instantiation here would fail to link.
template class LayoutEnum<LayoutMode>;
template class LayoutEnum<MainAlignment>;
template class LayoutEnum<CrossAlignment>;
template class LayoutEnum<DimensionMode>;
template class LayoutEnum<DockArea>;

}  // namespace vesk::ui::desktop::toolkit
