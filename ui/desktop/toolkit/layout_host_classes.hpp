#pragma once
// The layout pane's host classes as the host-call runtime knows them:
// dev.vesklanguage.ui.desktop.LayoutPane below the toolkit's Pane, and the
// five enumerations its configuration takes. Their constants are in the
// order of the C++ enumerations (ui/desktop/layout_enums.hpp), so that an
// ordinal is the C++ value. Each enumeration has a facade, LayoutEnum<E>,
// whose javaClass() answers it and which converts its constants to and from
// the C++ values.

#include <span>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/desktop/layout_enums.hpp"

namespace vesk::ui::desktop::toolkit {

class LayoutHostClasses {
 public:
  using Ptr = core::execution::HostClassPtr;

  // The one table, made on first use (after the toolkit's).
  static const LayoutHostClasses& get();

  // Every class, the pane's after its enumerations.
  std::span<const Ptr> all() const noexcept { return all_; }
  // Adds every class to a run's registry, which also needs the toolkit's.
  void addTo(core::execution::ClassRegistry::Builder& registry) const;

  Ptr layoutMode, mainAlignment, crossAlignment, dimensionMode, dockArea;
  Ptr layoutPane;

  LayoutHostClasses(const LayoutHostClasses&) = delete;
  LayoutHostClasses& operator=(const LayoutHostClasses&) = delete;

 private:
  LayoutHostClasses();
  std::vector<Ptr> all_;
};

// The facade of one of the five enumerations.
template <class E>
class LayoutEnum {
 public:
  static const core::execution::HostClassPtr& javaClass();
  // The constant that stands for `value`.
  static core::execution::HostValue constant(E value);
  // The C++ value of one of the class's constants; the host null fails with
  // a message-less NullPointerFailure, any other value with the cast failure
  // "class X cannot be cast to class Y".
  static E valueOf(const core::execution::HostValue& constant);
};

extern template class LayoutEnum<LayoutMode>;
extern template class LayoutEnum<MainAlignment>;
extern template class LayoutEnum<CrossAlignment>;
extern template class LayoutEnum<DimensionMode>;
extern template class LayoutEnum<DockArea>;

}  // namespace vesk::ui::desktop::toolkit
