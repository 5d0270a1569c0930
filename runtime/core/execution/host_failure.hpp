#pragma once
// A host failure held as a host object: what a guest exception made from a
// host failure carries as its host instance, so that the failure travels
// with the guest object (the cause of its thrown form, and the object handed
// back to host code).

#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"

namespace vesk::core::execution {

class HostFailure final : public HostObject {
 public:
  // A null-pointer failure "failure" when absent.
  explicit HostFailure(FailurePtr failure);

  const FailurePtr& failure() const noexcept { return failure_; }
  // A class named after the failure's host type
  // ("java.lang.IllegalStateException"), below java.lang.Throwable. Failures
  // reach host code only to be carried back, so each keeps a class of its own
  // rather than a place in a registry.
  HostClassPtr hostClass() const override { return class_; }
  // The failure's text form.
  std::string toString() const override { return failure_->toString(); }

 private:
  FailurePtr failure_;
  HostClassPtr class_;
};

}  // namespace vesk::core::execution
