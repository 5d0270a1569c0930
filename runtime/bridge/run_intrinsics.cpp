#include "runtime/bridge/run_intrinsics.hpp"

#include "runtime/bridge/java_intrinsic_dispatcher.hpp"
#include "runtime/bridge/task_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"

namespace vesk::bridge {

void registerRunIntrinsics(interpreter::IntrinsicTable& table) {
  interpreter::registerStandardIntrinsics(table);
  // Host calls: the bodies of the binding declarations.
  JavaIntrinsicDispatcher::registerAll(table);
  // Guest tasks and completions.
  TaskIntrinsicDispatcher::registerAll(table);
}

std::shared_ptr<const interpreter::IntrinsicRegistry> runIntrinsics() {
  // Operations hold no state, so one registry serves every program and thread.
  static const std::shared_ptr<const interpreter::IntrinsicRegistry> registry = [] {
    auto table = std::make_shared<interpreter::IntrinsicTable>();
    registerRunIntrinsics(*table);
    return std::shared_ptr<const interpreter::IntrinsicRegistry>(std::move(table));
  }();
  return registry;
}

}  // namespace vesk::bridge
