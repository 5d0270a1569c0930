#include "runtime/core/execution/host_failure.hpp"

#include <utility>

namespace vesk::core::execution {

HostFailure::HostFailure(FailurePtr failure) : failure_(std::move(failure)) {
  if (!failure_) throw NullPointerFailure(std::string("failure"));
  class_ = HostClass::declare(std::string(failure_->hostTypeName()), HostClass::Kind::Class, host_classes::throwable());
}

}  // namespace vesk::core::execution
