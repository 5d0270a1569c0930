/*
 * Gives closeable kit objects a shared base that reports the table's Handle interface as its host
 * class unless a subclass overrides hostClass.
 */
#pragma once
// dev.vesklanguage.ui.component.Handle: the kit's closeable, a java.lang.AutoCloseable.
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
namespace vesk::ui::desktop::kit {
class Handle : public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass() { return KitHostClasses::get().handle; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
};
}  // namespace vesk::ui::desktop::kit
