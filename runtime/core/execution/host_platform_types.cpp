#include "runtime/core/execution/host_platform_types.hpp"

namespace vesk::core::execution {

const HostClassPtr& HostCompletableFuture::javaClass() {
  static const auto future = HostClass::declare("java.util.concurrent.Future", HostClass::Kind::Interface);
  static const auto stage = HostClass::declare("java.util.concurrent.CompletionStage", HostClass::Kind::Interface);
  static const auto made = HostClass::declare("java.util.concurrent.CompletableFuture", HostClass::Kind::Class,
                                              host_classes::object(), {future, stage});
  return made;
}

}  // namespace vesk::core::execution
