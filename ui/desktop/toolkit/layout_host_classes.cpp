#include "ui/desktop/toolkit/layout_host_classes.hpp"

#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::toolkit {
namespace {

using core::execution::HostClass;
using core::execution::HostValue;

}  // namespace

const LayoutHostClasses& LayoutHostClasses::get() {
  static const LayoutHostClasses table;
  return table;
}

LayoutHostClasses::LayoutHostClasses() {
  const std::string package = "dev.vesklanguage.ui.desktop.";
  layoutMode = HostClass::enumeration(package + "LayoutMode", {"FLEX", "GRID", "BOX", "STACK", "DOCK", "MASONRY"});
  mainAlignment = HostClass::enumeration(package + "MainAlignment",
                                         {"START", "CENTER", "END", "SPACE_BETWEEN", "SPACE_AROUND", "SPACE_EVENLY"});
  crossAlignment = HostClass::enumeration(package + "CrossAlignment", {"START", "CENTER", "END", "STRETCH"});
  dimensionMode = HostClass::enumeration(package + "DimensionMode", {"CONTENT", "FIXED", "FILL"});
  dockArea = HostClass::enumeration(package + "DockArea", {"TOP", "BOTTOM", "LEFT", "RIGHT", "CENTER"});
  layoutPane = HostClass::declare(package + "LayoutPane", HostClass::Kind::Class, ui::toolkit::HostClasses::get().pane);
  all_ = {layoutMode, mainAlignment, crossAlignment, dimensionMode, dockArea, layoutPane};
}

void LayoutHostClasses::addTo(core::execution::ClassRegistry::Builder& registry) const {
  for (const Ptr& each : all_) registry.add(each);
}

namespace {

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
  const HostClass& owner = *javaClass();
  const auto ordinal = static_cast<std::size_t>(value);
  if (ordinal >= owner.enumConstantNames().size()) {
    throw core::InvalidArgumentFailure("no constant of " + owner.binaryName() + " has ordinal " +
                                       std::to_string(ordinal));
  }
  return HostValue(owner.enumConstant(owner.enumConstantNames()[ordinal]));
}

template <class E>
E LayoutEnum<E>::valueOf(const HostValue& constant) {
  if (constant.isNull()) throw core::NullPointerFailure();
  const auto* object = constant.getIf<core::execution::HostObjectPtr>();
  const auto* found =
      object != nullptr ? dynamic_cast<const core::execution::HostEnumConstant*>(object->get()) : nullptr;
  if (found == nullptr || found->hostClass() != javaClass()) {
    throw core::ClassCastFailure("class " + constant.hostClassName() + " cannot be cast to class " +
                                 javaClass()->binaryName());
  }
  return static_cast<E>(found->ordinal());
}

template class LayoutEnum<LayoutMode>;
template class LayoutEnum<MainAlignment>;
template class LayoutEnum<CrossAlignment>;
template class LayoutEnum<DimensionMode>;
template class LayoutEnum<DockArea>;

}  // namespace vesk::ui::desktop::toolkit
