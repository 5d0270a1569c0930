#pragma once
// What generated shells share (vesk-bindgen writes a program's shells from its
// shell manifest, docs/binding-declarations.md): the host forms of texts and
// enum constants, and the constants of an enum shell.
//
// A shell's texts are std::optional<std::string> (the host null is the empty
// optional); an enum shell's constants are JavaApplicationEnumConstant
// objects, made once per enum and never freed, like the enum's class.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bridge/application_bridge.hpp"

namespace vesk::bridge::shells {

// The host form of a text: the host null for none.
inline HostValue text(const std::optional<std::string>& value) { return value ? HostValue(*value) : HostValue(); }
// A text out of a host value: none for the host null; a value of another
// class fails with the host cast failure.
std::optional<std::string> textOf(const HostValue& value);
// The value when it is the host null or an instance of `type`, else the host
// cast failure.
const HostValue& checked(const HostValue& value, const core::execution::HostClass& type);
// An enum constant of `type`: null for the host null, else the object, which
// must be of that class (else the cast failure).
HostObjectPtr constantOf(const HostValue& value, const core::execution::HostClass& type);

// Whether `value` is what a shell member's host form would be, compared as
// mirroring compares (JavaApplicationObject::publicFieldHolds): an object by
// identity, anything else by value. No host value of the member is made.
inline bool holds(const HostValue& value, bool member) {
  const bool* held = value.getIf<bool>();
  return held && *held == member;
}
inline bool holds(const HostValue& value, std::int32_t member) {
  const std::int32_t* held = value.getIf<std::int32_t>();
  return held && *held == member;
}
inline bool holds(const HostValue& value, std::int64_t member) {
  const std::int64_t* held = value.getIf<std::int64_t>();
  return held && *held == member;
}
inline bool holds(const HostValue& value, float member) {
  const float* held = value.getIf<float>();
  return held && *held == member;
}
inline bool holds(const HostValue& value, double member) {
  const double* held = value.getIf<double>();
  return held && *held == member;
}
inline bool holds(const HostValue& value, const std::optional<std::string>& member) {
  if (!member) return value.isNull();
  const std::string* held = value.getIf<std::string>();
  return held && *held == *member;
}
template <class Object>
bool holds(const HostValue& value, const std::shared_ptr<Object>& member) {
  if (!member) return value.isNull();
  const HostObjectPtr* held = value.getIf<HostObjectPtr>();
  return held && held->get() == static_cast<const HostObject*>(member.get());
}
inline bool holds(const HostValue& value, const HostValue& member) {
  if (value.isObject() != member.isObject()) return false;
  return value.isObject() ? value.getIf<HostObjectPtr>()->get() == member.getIf<HostObjectPtr>()->get()
                          : value == member;
}

// The constants of an enum shell, in ordinal order (the order of the class's
// constant names).
class ShellEnumConstants {
 public:
  explicit ShellEnumConstants(HostClassPtr type);
  ShellEnumConstants(const ShellEnumConstants&) = delete;
  ShellEnumConstants& operator=(const ShellEnumConstants&) = delete;

  // The constant of that name, or nullptr.
  HostObjectPtr constant(std::string_view name) const noexcept;
  // A new list of every constant.
  std::vector<HostObjectPtr> values() const { return constants_; }
  // The constant of that name; the host's failures otherwise: a null name
  // NullPointerFailure "Name is null", an unknown one InvalidArgumentFailure
  // "No enum constant " + the enum's binary name + "." + the name.
  HostObjectPtr valueOf(const std::optional<std::string>& name) const;

 private:
  HostClassPtr type_;
  std::vector<HostObjectPtr> constants_;
};

}  // namespace vesk::bridge::shells
