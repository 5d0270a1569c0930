/*
 * Binds one declared member to its adapters and stub, and settles at construction whether argument
 * 0 is a receiver and whether the call closes it.
 */
#include "runtime/binding/linked_call.hpp"

#include "runtime/core/base/failure.hpp"

namespace vesk::binding {

namespace {

// A kind not listed here counts as having no receiver, so a new kind that acts on a target object
// must be added.
bool takesReceiver(JavaCallableKind kind) noexcept {
  switch (kind) {
    case JavaCallableKind::ArrayLength:
    case JavaCallableKind::ArrayGet:
    case JavaCallableKind::ArraySet:
    case JavaCallableKind::InstanceMethod:
    case JavaCallableKind::InstanceFieldGet:
    case JavaCallableKind::InstanceFieldSet: return true;
    default: return false;
  }
}

}  // namespace

// The later initialisers read declaration_, not the moved-from parameter, so declaration_ must
// stay the first field of the class. Owner "a.B", name "close" and descriptor "()V" give the
// description "a.B.close()V".
LinkedCall::LinkedCall(JavaBindingCallable declaration, std::vector<ArgumentAdapterPtr> parameters,
                       ResultAdapterPtr result, core::execution::JavaDirectCallPtr target)
    : declaration_(std::move(declaration)),
      parameters_(std::move(parameters)),
      result_(std::move(result)),
      target_(std::move(target)),
      receiver_(takesReceiver(declaration_.kind)),
      closesResource_(declaration_.kind == JavaCallableKind::InstanceMethod && declaration_.name == "close" &&
                      declaration_.descriptor == "()V"),
      description_(declaration_.owner + "." + declaration_.name + declaration_.descriptor) {
  for (const auto& parameter : parameters_) {
    if (!parameter) throw core::NullPointerFailure("parameters");
  }
  if (!result_) throw core::NullPointerFailure("result");
  if (!target_) throw core::NullPointerFailure("target");
}

}  // namespace vesk::binding
