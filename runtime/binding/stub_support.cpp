/*
 * Checks and unboxes stub arguments, and runs a host class's initialiser once. The header's inline
 * unbox functions try the exact type first and come here on a miss, which ends in a null or cast
 * failure.
 */
#include "runtime/binding/stub_support.hpp"

#include <utility>

namespace vesk::binding {

using core::execution::HostClass;
using core::execution::HostValue;
namespace host_classes = core::execution::host_classes;

void checkIndex(std::int32_t index, std::int32_t length) {
  if (index < 0 || index >= length) {
    throw core::IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                       std::to_string(length));
  }
}

// Storage is tested before the index, so a null array never reports "Index 0 out of bounds for
// length 0".
const HostValue& argumentAt(std::span<const HostValue> arguments, std::int32_t index) {
  if (arguments.data() == nullptr) throw core::NullPointerFailure();
  checkIndex(index, static_cast<std::int32_t>(arguments.size()));
  return arguments[static_cast<std::size_t>(index)];
}

void checkArrayLength(std::int32_t length) {
  if (length < 0) throw NegativeArraySizeFailure(std::to_string(length));
}

void failCast(std::string_view valueClass, std::string_view targetClass) {
  throw core::ClassCastFailure("class " + std::string(valueClass) + " cannot be cast to class " +
                               std::string(targetClass));
}

void failCast(const HostValue& value, const HostClass& target) { failCast(value.hostClassName(), target.binaryName()); }

namespace {

// Nothing is widened: an int32 read through unboxedLong fails as a cast to the box of 'J'. The box
// letter serves only to name the class in that failure.
template <class T>
const T& unboxed(const HostValue& value, char box) {
  if (value.isNull()) throw core::NullPointerFailure();
  const T* held = value.getIf<T>();
  if (!held) failCast(value, *host_classes::boxOf(box));
  return *held;
}

}  // namespace

bool unboxedBoolean(const HostValue& value) { return unboxed<bool>(value, 'Z'); }
std::int32_t unboxedInt(const HostValue& value) { return unboxed<std::int32_t>(value, 'I'); }
std::int64_t unboxedLong(const HostValue& value) { return unboxed<std::int64_t>(value, 'J'); }
float unboxedFloat(const HostValue& value) { return unboxed<float>(value, 'F'); }
double unboxedDouble(const HostValue& value) { return unboxed<double>(value, 'D'); }

// The pointer refers into the value, so it must not outlive it.
const std::string* textArgument(const HostValue& value) {
  if (value.isNull()) return nullptr;
  const auto* text = value.getIf<std::string>();
  if (!text) failCast(value, *host_classes::string());
  return text;
}

ClassInitialisation::ClassInitialisation(std::function<void()> initialiser) : initialiser_(std::move(initialiser)) {}

void ClassInitialisation::run() {
  // The acquire pairs with the release store below: a thread that sees true also sees what the
  // initialiser wrote.
  if (succeeded_.load(std::memory_order_acquire)) return;
  std::lock_guard guard(lock_);
  // Another thread may have finished while this one waited; the lock already orders the two, so
  // relaxed is enough.
  if (succeeded_.load(std::memory_order_relaxed)) return;
  if (failure_) failure_->raise();
  try {
    // Runs with lock_ held, which is what makes other callers wait. The initialiser must not call
    // run on this same object, as std::mutex is not recursive.
    initialiser_();
  } catch (...) {
    // Kept before rethrowing; succeeded_ stays false, so later calls take the lock and raise this
    // failure.
    failure_ = core::currentFailure();
    throw;
  }
  succeeded_.store(true, std::memory_order_release);
}

}  // namespace vesk::binding
