#pragma once
// Values that cross the boundary between guest code and host code.
//
// A host call takes and answers HostValues: the host null, a host scalar (a
// boolean, a UTF-16 character, a number of one of the host's numeric types, a
// text), or a host object. Every host object belongs to a HostClass
// (host_class.hpp) registered under the logical name of the host class it
// stands for ("ui.desktop.kit.Table"); a guest value that travels through host
// code (the value of a guest task, say) is carried as a host object too.
//
// On the way into a host call the argument list also carries what only the
// binding runtime turns into host values: guest class references, guest enum
// values and guest callbacks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

class JarBindingClassReference;
class JarBindingEnumValue;
class JarBindingCallback;

// An object on the host side of a call.
class HostObject {
 public:
  HostObject() noexcept = default;
  // A copy is an object of its own and learns its class again.
  HostObject(const HostObject&) noexcept {}
  HostObject& operator=(const HostObject&) noexcept { return *this; }
  virtual ~HostObject() = default;
  // The host class the object belongs to; never absent. It answers the same
  // class for the object's whole life, a class that lives at least as long
  // as the object (a class of the program, of the runtime, or one the object
  // holds itself).
  virtual HostClassPtr hostClass() const = 0;
  // That class without a count: hostClass is asked once, and the class is
  // kept by whatever kept it alive there.
  const HostClass& knownClass() const {
    if (const HostClass* known = knownClass_.load(std::memory_order_relaxed)) return *known;
    return learnClass();
  }
  // The binary name of that class.
  std::string hostClassName() const;
  // Host equality; by default an object is equal only to itself.
  virtual bool equals(const HostObject& other) const noexcept { return this == &other; }
  virtual std::size_t hashCode() const noexcept;
  // By default the class name, "@" and the hash code in hexadecimal.
  virtual std::string toString() const;

 private:
  const HostClass& learnClass() const;
  // hostClass, once asked; every thread that asks stores the same class.
  mutable std::atomic<const HostClass*> knownClass_{nullptr};
};

using HostObjectPtr = std::shared_ptr<HostObject>;

class HostValue {
 public:
  using ClassReference = std::shared_ptr<const JarBindingClassReference>;
  using EnumValue = std::shared_ptr<const JarBindingEnumValue>;
  using Callback = std::shared_ptr<JarBindingCallback>;
  using Storage = std::variant<std::monostate, bool, char16_t, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                               float, double, std::string, HostObjectPtr, ClassReference, EnumValue, Callback>;

  // The host null.
  HostValue() = default;

  // One of the scalar types exactly (an int is a 32-bit integer, not a long), a
  // text, an object, or a guest-side value of a call's arguments (an absent
  // pointer is the host null).
  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, HostValue> && std::is_constructible_v<Storage, T> &&
           !std::is_same_v<std::decay_t<T>, char> && !std::is_same_v<std::decay_t<T>, std::monostate>)
      HostValue(T&& value)
      : storage_(std::forward<T>(value)) {  // NOLINT(google-explicit-constructor)
    normaliseNullObject();
  }
  HostValue(const char* text) : storage_(std::string(text)) {}  // NOLINT(google-explicit-constructor)

  const Storage& storage() const noexcept { return storage_; }

  bool isNull() const noexcept { return std::holds_alternative<std::monostate>(storage_); }
  bool isObject() const noexcept { return std::holds_alternative<HostObjectPtr>(storage_); }
  // Booleans, characters, numbers and texts.
  bool isScalar() const noexcept { return !isNull() && !isObject() && !isGuestSide(); }
  // A guest class reference, enum value or callback: not yet a host value.
  bool isGuestSide() const noexcept {
    return std::holds_alternative<ClassReference>(storage_) || std::holds_alternative<EnumValue>(storage_) ||
           std::holds_alternative<Callback>(storage_);
  }

  template <class T>
  const T* getIf() const noexcept {
    return std::get_if<T>(&storage_);
  }
  // The object, or null when the value is not one.
  HostObjectPtr object() const noexcept;

  // The host class of the value (java.lang.Integer, java.lang.String, or the
  // object's own). The host null has no class: NullPointerFailure; a
  // guest-side value has none either: IllegalStateFailure
  // "guest value has no host class".
  HostClassPtr hostClass() const;
  // The same class without a count, and with the same failures: a scalar's
  // box class, the text class, or the object's knownClass.
  const HostClass& knownClass() const;
  std::string hostClassName() const;

  // The host's text form: "null", "true", "1", "1.0", the character or text
  // itself, the object's toString, or the text form of a class reference or
  // enum value ("JarBindingCallback" for a callback).
  std::string toString() const;

  // Host equality: the same kind and an equal value; floating numbers as the
  // host boxes compare them (by bit pattern, every NaN equal to every NaN);
  // objects by HostObject::equals; class references and enum values by their
  // components; callbacks by identity.
  bool operator==(const HostValue& other) const noexcept;
  std::size_t hash() const noexcept;

 private:
  void normaliseNullObject() noexcept {
    const bool absent = std::visit(
        [](const auto& held) {
          if constexpr (requires { held.get(); }) {
            return !held;
          } else {
            return false;
          }
        },
        storage_);
    if (absent) storage_ = std::monostate{};
  }
  Storage storage_;
};

}  // namespace vesk::core::execution
