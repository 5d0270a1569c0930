#include "runtime/core/execution/host_platform_types.hpp"

namespace vesk::core::execution {

const HostClassPtr& HostRecord::javaClass() {
  static const auto made = HostClass::declare("java.lang.Record", HostClass::Kind::Class, host_classes::object());
  return made;
}

const HostClassPtr& HostVoid::javaClass() {
  static const auto made = HostClass::declare("java.lang.Void", HostClass::Kind::Class, host_classes::object());
  return made;
}

const HostClassPtr& HostCompletionStage::javaClass() {
  static const auto made = HostClass::declare("java.util.concurrent.CompletionStage", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& HostCompletableFuture::javaClass() {
  static const auto future = HostClass::declare("java.util.concurrent.Future", HostClass::Kind::Interface);
  static const auto made = HostClass::declare("java.util.concurrent.CompletableFuture", HostClass::Kind::Class,
                                              host_classes::object(), {future, HostCompletionStage::javaClass()});
  return made;
}

}  // namespace vesk::core::execution
