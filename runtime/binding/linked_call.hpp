#pragma once
// The link of one host-call key: its declaration, its adapters and its stub.

#include <string>
#include <vector>

#include "runtime/binding/conversion.hpp"
#include "runtime/binding/java_types.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::binding {

class LinkedCall {
 public:
  // An absent adapter or stub fails with NullPointerFailure "parameters",
  // "result" or "target".
  LinkedCall(JavaBindingCallable declaration, std::vector<ArgumentAdapterPtr> parameters, ResultAdapterPtr result,
             core::execution::JavaDirectCallPtr target);

  const JavaBindingCallable& declaration() const noexcept { return declaration_; }
  const std::vector<ArgumentAdapterPtr>& parameters() const noexcept { return parameters_; }
  const ResultAdapterPtr& result() const noexcept { return result_; }
  const core::execution::JavaDirectCallPtr& target() const noexcept { return target_; }

  // Whether argument 0 is the target object: the array element and length
  // kinds, instance methods and instance fields.
  bool receiver() const noexcept { return receiver_; }
  // An instance method "close" with descriptor "()V": the call closes its receiver.
  bool closesResource() const noexcept { return closesResource_; }
  // Owner, ".", name and descriptor run together.
  const std::string& description() const noexcept { return description_; }

 private:
  JavaBindingCallable declaration_;
  std::vector<ArgumentAdapterPtr> parameters_;
  ResultAdapterPtr result_;
  core::execution::JavaDirectCallPtr target_;
  bool receiver_;
  bool closesResource_;
  std::string description_;
};

}  // namespace vesk::binding
