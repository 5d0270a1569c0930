/*
 * Maps the two provider ids to functions that check their Class argument and then hand the work to
 * the run's value factory. An id is turned into its function once, in resolve; the resulting
 * operation holds that function and needs a run when it is called.
 */
#include "runtime/interpreter/intrinsics/provider_intrinsic_dispatcher.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"

namespace vesk::interpreter {

namespace {

namespace take = intrinsic_values;
using core::abi::IntrinsicId;

// The site's type argument is the List type the answer has.
Value applicationProviders(const IntrinsicInvocation& call) {
  const CoreTypePtr& listType = call.typeArgument();
  if (!listType) internalError("provider list type is unavailable");
  // Called for its check alone: the result is dropped, and the argument itself goes on to the
  // factory.
  take::heap<values::ClassValue>(call.argument(0), "provider service");
  const ExecutionState& run = call.run();
  return run.values()->providers(run, call.argument(0), listType);
}

Value providerCreate(const IntrinsicInvocation& call) {
  const auto& implementation = take::heap<values::ClassValue>(call.argument(0), "provider implementation");
  const ExecutionState& run = call.run();
  return run.values()->construct(run, implementation.reflectedType(), {});
}

DirectIntrinsic::Implementation providerImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::APPLICATION_PROVIDERS: return &applicationProviders;
    case IntrinsicId::PROVIDER_CREATE: return &providerCreate;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr ProviderIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  // This switch, not kServed, decides what resolves, so a new id needs an entry in both: kServed
  // is what registerAll hands over for registration.
  DirectIntrinsic::Implementation implementation = providerImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation);
}

void ProviderIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "provider");
}

}  // namespace vesk::interpreter
