#pragma once
// What host-call stubs share: the host failures of the checks a stub makes
// before it calls its member, worded as the host words them, and the casts of
// arguments to the classes the member takes.
//
//   argumentAt         element I of the argument array: a null array fails with
//                      NullPointerFailure, a short one as checkIndex does
//   checkIndex         "Index 1 out of bounds for length 1"
//   checkArrayLength   NegativeArraySizeFailure with the length ("-1")
//   objectArgument     the object, cast to its C++ facade; a value of another
//                      class fails "class X cannot be cast to class Y"
//   borrowedObject     the same without a count, for the receiver of a member
//   receiver           borrowedObject for argument 0, which must not be null
//   ClassInitialisation a host class's one-time initialisation in one run

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::binding {

VESK_FAILURE_KIND(ClassNotFoundFailure, ::vesk::core::CheckedFailure, "java.lang.ClassNotFoundException");
VESK_FAILURE_KIND(NegativeArraySizeFailure, ::vesk::core::RuntimeFailure, "java.lang.NegativeArraySizeException");

// Element `index` of a stub's arguments. An array without storage is the host
// null array and fails with a message-less NullPointerFailure; one too short
// fails as checkIndex does.
const core::execution::HostValue& argumentAt(std::span<const core::execution::HostValue> arguments, std::int32_t index);
// Fails with IndexOutOfRangeFailure "Index I out of bounds for length N"
// unless 0 <= index < length.
void checkIndex(std::int32_t index, std::int32_t length);
// Fails with NegativeArraySizeFailure whose message is the length when it is negative.
void checkArrayLength(std::int32_t length);

// The host cast failure: "class X cannot be cast to class Y".
[[noreturn]] void failCast(const core::execution::HostValue& value, const core::execution::HostClass& target);
[[noreturn]] void failCast(std::string_view valueClass, std::string_view targetClass);

// The object of `value` as its facade `T` when it is an instance of `target`,
// borrowed from `value`, which keeps it alive (a stub's argument array holds
// its values for the whole call); the host null gives null; anything else
// fails with the cast failure. An object whose dynamic type is `T` itself
// needs no search of the C++ bases.
template <class T>
T* borrowedObject(const core::execution::HostValue& value, const core::execution::HostClass& target) {
  if (value.isNull()) return nullptr;
  // Only an object can be cast to a facade: a scalar or a guest-side value
  // fails as a value that is no instance does.
  const auto* object = value.getIf<core::execution::HostObjectPtr>();
  if (!object || !target.isAssignableFrom((*object)->knownClass())) failCast(value, target);
  core::execution::HostObject& held = **object;
  if constexpr (requires { static_cast<T*>(&held); }) {
    if (typeid(held) == typeid(T)) return static_cast<T*>(&held);
  }
  T* facade = dynamic_cast<T*>(&held);
  if (!facade) failCast(value, target);
  return facade;
}

// The same object with a count of its own, for a member that keeps it.
template <class T>
std::shared_ptr<T> objectArgument(const core::execution::HostValue& value, const core::execution::HostClass& target) {
  T* facade = borrowedObject<T>(value, target);
  if (!facade) return nullptr;
  return std::shared_ptr<T>(*value.getIf<core::execution::HostObjectPtr>(), facade);
}

// The receiver of an instance member: as borrowedObject, but the host null
// fails with a message-less NullPointerFailure.
template <class T>
T* receiver(const core::execution::HostValue& value, const core::execution::HostClass& target) {
  if (value.isNull()) throw ::vesk::core::NullPointerFailure();
  return borrowedObject<T>(value, target);
}

// The unboxing of a primitive argument: the value must be of the box class
// exactly (the host null fails with a message-less NullPointerFailure, any
// other class with the cast failure).
// A box of the right class is read in place; the failures are out of line.
bool unboxedBoolean(const core::execution::HostValue& value);
std::int32_t unboxedInt(const core::execution::HostValue& value);
std::int64_t unboxedLong(const core::execution::HostValue& value);
float unboxedFloat(const core::execution::HostValue& value);
double unboxedDouble(const core::execution::HostValue& value);
inline bool unboxBoolean(const core::execution::HostValue& value) {
  const bool* held = value.getIf<bool>();
  return held ? *held : unboxedBoolean(value);
}
inline std::int32_t unboxInt(const core::execution::HostValue& value) {
  const std::int32_t* held = value.getIf<std::int32_t>();
  return held ? *held : unboxedInt(value);
}
inline std::int64_t unboxLong(const core::execution::HostValue& value) {
  const std::int64_t* held = value.getIf<std::int64_t>();
  return held ? *held : unboxedLong(value);
}
inline float unboxFloat(const core::execution::HostValue& value) {
  const float* held = value.getIf<float>();
  return held ? *held : unboxedFloat(value);
}
inline double unboxDouble(const core::execution::HostValue& value) {
  const double* held = value.getIf<double>();
  return held ? *held : unboxedDouble(value);
}

// A text argument: null stays absent; a value of another class fails with the cast failure.
const std::string* textArgument(const core::execution::HostValue& value);

// The one-time initialisation of a host class, shared by the stubs of its
// constructors and static methods in one run. The first `run` calls the
// initialiser; calls on other threads meanwhile wait for it. After a success
// `run` does nothing; after a failure every later `run` raises that failure
// again, and the initialiser is never called a second time.
class ClassInitialisation {
 public:
  explicit ClassInitialisation(std::function<void()> initialiser);
  ClassInitialisation(const ClassInitialisation&) = delete;
  ClassInitialisation& operator=(const ClassInitialisation&) = delete;

  void run();

 private:
  std::function<void()> initialiser_;
  std::atomic<bool> succeeded_{false};
  std::mutex lock_;
  core::FailurePtr failure_;  // under lock_
};

}  // namespace vesk::binding
