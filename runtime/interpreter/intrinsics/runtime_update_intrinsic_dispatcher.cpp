#include "runtime/interpreter/intrinsics/runtime_update_intrinsic_dispatcher.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;

constexpr const char* kUnavailable = "Source runtime updates are unavailable in this execution";

bool served(IntrinsicId intrinsic) {
  const auto& ids = RuntimeUpdateIntrinsicDispatcher::kServed;
  return std::find(ids.begin(), ids.end(), intrinsic) != ids.end();
}

// A run's context never holds a source of updates, and the source's type
// offers no operation (updates.hpp): every site fails alike, before its
// arguments are read.
Value runtimeUpdate(IntrinsicId, const IntrinsicInvocation& call) {
  call.run().throwAsGuest(core::IllegalStateFailure(std::string(kUnavailable)), call.node());
}

}  // namespace

IntrinsicCallPtr RuntimeUpdateIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  if (!served(intrinsic)) return nullptr;
  return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &runtimeUpdate);
}

void RuntimeUpdateIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "runtime update");
}

}  // namespace vesk::interpreter
