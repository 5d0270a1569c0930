#pragma once
// Values that cross the boundary between guest code and host code.
//
// A host call takes and answers HostValues: the host null, a host scalar (a
// boolean, a UTF-16 character, a number of one of the host's numeric types, a
// text), or a host object. Host objects are C++ objects registered under the
// logical name of the host class they stand for ("ui.desktop.kit.Table"); a
// guest value that travels through host code (the value of a guest task, say)
// is carried as a host object too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace vesk::core::execution {

// An object on the host side of a call.
class HostObject {
 public:
  virtual ~HostObject() = default;
  // The fully qualified name of the host class the object belongs to.
  virtual std::string hostClassName() const = 0;
  // Host equality; by default an object is equal only to itself.
  virtual bool equals(const HostObject& other) const noexcept { return this == &other; }
  virtual std::size_t hashCode() const noexcept;
  // By default the class name, "@" and the hash code in hexadecimal.
  virtual std::string toString() const;
};

using HostObjectPtr = std::shared_ptr<HostObject>;

class HostValue {
 public:
  using Storage = std::variant<std::monostate, bool, char16_t, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                               float, double, std::string, HostObjectPtr>;

  // The host null.
  HostValue() = default;

  // One of the scalar types exactly (an int is a 32-bit integer, not a long), a
  // text, or an object (an absent object pointer is the host null).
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
  bool isScalar() const noexcept { return !isNull() && !isObject(); }

  template <class T>
  const T* getIf() const noexcept {
    return std::get_if<T>(&storage_);
  }
  // The object, or null when the value is not one.
  HostObjectPtr object() const noexcept;

  // The host class of the value ("java.lang.Integer", "java.lang.String", or the
  // object's own). The host null has no class: NullPointerFailure.
  std::string hostClassName() const;

  // The host's text form: "null", "true", "1", "1.0", the character or text
  // itself, or the object's toString.
  std::string toString() const;

  // Host equality: the same kind and an equal value; floating numbers as the
  // host boxes compare them (by bit pattern, every NaN equal to every NaN);
  // objects by HostObject::equals.
  bool operator==(const HostValue& other) const noexcept;
  std::size_t hash() const noexcept;

 private:
  void normaliseNullObject() noexcept {
    if (auto* object = std::get_if<HostObjectPtr>(&storage_); object && !*object) storage_ = std::monostate{};
  }
  Storage storage_;
};

}  // namespace vesk::core::execution
