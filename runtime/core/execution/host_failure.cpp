#include "runtime/core/execution/host_failure.hpp"

#include <utility>

namespace vesk::core::execution {

HostFailure::HostFailure(FailurePtr failure) : failure_(std::move(failure)) {
  if (!failure_) throw NullPointerFailure(std::string("failure"));
}

}  // namespace vesk::core::execution
