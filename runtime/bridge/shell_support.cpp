/*
 * Casts host values for generated shells and builds an enum shell's constants once, in the
 * constructor. Lookups scan that unchanging list, so repeated calls on one ShellEnumConstants
 * return the same objects and comparison by identity holds.
 */
#include "runtime/bridge/shell_support.hpp"

#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::bridge::shells {

std::optional<std::string> textOf(const HostValue& value) {
  // Copies the text, so the result may outlive the host value.
  if (const std::string* text = binding::textArgument(value)) return *text;
  return std::nullopt;
}

// Returns the argument itself, not a copy, so the reference is valid only as long as the caller's
// value.
const HostValue& checked(const HostValue& value, const core::execution::HostClass& type) {
  if (!value.isNull() && !type.isInstance(value)) binding::failCast(value, type);
  return value;
}

HostObjectPtr constantOf(const HostValue& value, const core::execution::HostClass& type) {
  return binding::objectArgument<HostObject>(value, type);
}

ShellEnumConstants::ShellEnumConstants(HostClassPtr type) : type_(std::move(type)) {
  const std::vector<std::string>& names = type_->enumConstantNames();
  constants_.reserve(names.size());
  for (std::size_t ordinal = 0; ordinal < names.size(); ++ordinal) {
    // The list index doubles as the ordinal: names A, B give A 0 and B 1.
    constants_.push_back(
        std::make_shared<JavaApplicationEnumConstant>(type_, names[ordinal], static_cast<std::int32_t>(ordinal)));
  }
}

HostObjectPtr ShellEnumConstants::constant(std::string_view name) const noexcept {
  for (const HostObjectPtr& constant : constants_) {
    // The reference cast would throw on another class, ending the program under noexcept; the
    // constructor stores only this class.
    if (dynamic_cast<const JavaApplicationEnumConstant&>(*constant).name() == name) return constant;
  }
  return nullptr;
}

HostObjectPtr ShellEnumConstants::valueOf(const std::optional<std::string>& name) const {
  // Must precede the lookup, which dereferences the optional.
  if (!name) throw core::NullPointerFailure(std::string("Name is null"));
  if (HostObjectPtr found = constant(*name)) return found;
  throw core::InvalidArgumentFailure("No enum constant " + type_->binaryName() + "." + *name);
}

}  // namespace vesk::bridge::shells
