#pragma once
// Helpers shared by the implementations of the node records; not part of the
// public interface of the node layer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/enums.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::ir::detail {

// A negative local index fails with "local index must not be negative".
inline std::int32_t requireLocalIndex(std::int32_t localIndex) {
  if (localIndex < 0) throw InvalidArgumentFailure("local index must not be negative");
  return localIndex;
}

// A required component: absent fails with a null-pointer failure naming it.
template <class T>
std::shared_ptr<T> required(std::shared_ptr<T> value, std::string_view component) {
  if (!value) throw NullPointerFailure(std::string(component));
  return value;
}

// A list component: an absent element fails with a message-less null-pointer failure.
template <class T>
std::vector<std::shared_ptr<T>> copied(std::vector<std::shared_ptr<T>> values) {
  return copyElements(std::move(values));
}

// A variant key must hold something other than white space.
inline std::string requireVariantKey(std::string key) {
  if (isBlank(key)) throw InvalidArgumentFailure("variant key must not be blank");
  return key;
}

// The text of an optional part held as a pointer that is null when empty.
template <class T>
std::string optionalText(const std::shared_ptr<T>& value) {
  return value ? "Optional[" + value->toString() + "]" : std::string("Optional.empty");
}

// Seeds the hash of a record with its family and kind, so that records of
// different kinds with equal components hash apart.
template <class Kind>
std::size_t kindSeed(std::uint8_t family, Kind kind) noexcept {
  return hashMix(0x7f4a7c15u + family, static_cast<std::size_t>(kind) * 0x9e3779b1u + 1);
}

using ::vesk::core::unknownCase;

}  // namespace vesk::core::ir::detail
