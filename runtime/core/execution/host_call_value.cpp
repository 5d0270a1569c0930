/*
 * Answers the class, text, equality and hash of host objects and of the values that carry them. A
 * value dispatches on the kind its variant holds: objects answer through their own virtual
 * methods, scalars through shared box classes and fixed text forms. Guest-side values have a text,
 * equality and a hash but no host class. Equality and hash branch on the same kinds and must stay
 * in step, so that equal values hash alike.
 */
#include "runtime/core/execution/host_call_value.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::core::execution {

namespace {

// Bits as the host's boxes compare floating numbers: every NaN is one NaN.
std::uint64_t comparableBits(double value) noexcept {
  // Both equality and hash go through these bits. Since they compare patterns and not numbers, 0.0
  // and -0.0 are different values.
  return std::isnan(value) ? 0x7ff8000000000000ULL : std::bit_cast<std::uint64_t>(value);
}
std::uint32_t comparableBits(float value) noexcept {
  return std::isnan(value) ? 0x7fc00000U : std::bit_cast<std::uint32_t>(value);
}

// Joins several lambdas into one visitor, where overload resolution picks the one for the held
// type; an exact parameter type wins over a generic one.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string HostObject::hostClassName() const { return knownClass().binaryName(); }

const HostClass& HostObject::learnClass() const {
  const HostClassPtr type = hostClass();
  // The stored pointer owns nothing and outlives the local handle only because something else
  // holds the class. An override of hostClass that built a new class for each call would leave it
  // dangling.
  knownClass_.store(type.get(), std::memory_order_relaxed);
  return *type;
}

// Goes by address, matching the default equals. A subclass that overrides equals must override
// this too, or equal objects would hash differently inside HostValue.
std::size_t HostObject::hashCode() const noexcept { return std::hash<const void*>{}(this); }

std::string HostObject::toString() const {
  // Two hexadecimal digits for each byte of the hash, and the terminator.
  char hex[2 * sizeof(std::size_t) + 1];
  std::snprintf(hex, sizeof hex, "%zx", hashCode() & 0xffffffffU);
  return hostClassName() + "@" + hex;
}

HostObjectPtr HostValue::object() const noexcept {
  if (auto* object = std::get_if<HostObjectPtr>(&storage_)) return *object;
  return nullptr;
}

namespace {

// The class of a value that is no host object: a box or the text class, both
// living for the whole process; the host null and guest-side values have none.
template <class Storage>
const HostClassPtr& valueClass(const Storage& storage) {
  // Callers must take objects out first, for here an object would fall to the generic last lambda
  // and be reported as a guest value. The spelled-out return types matter as well: without them
  // the lambdas would return copies, and the reference handed on would dangle.
  return std::visit(Overloaded{
                        [](std::monostate) -> const HostClassPtr& { throw NullPointerFailure(); },
                        [](bool) -> const HostClassPtr& { return host_classes::boxOf('Z'); },
                        [](char16_t) -> const HostClassPtr& { return host_classes::boxOf('C'); },
                        [](std::int8_t) -> const HostClassPtr& { return host_classes::boxOf('B'); },
                        [](std::int16_t) -> const HostClassPtr& { return host_classes::boxOf('S'); },
                        [](std::int32_t) -> const HostClassPtr& { return host_classes::boxOf('I'); },
                        [](std::int64_t) -> const HostClassPtr& { return host_classes::boxOf('J'); },
                        [](float) -> const HostClassPtr& { return host_classes::boxOf('F'); },
                        [](double) -> const HostClassPtr& { return host_classes::boxOf('D'); },
                        [](const std::string&) -> const HostClassPtr& { return host_classes::string(); },
                        [](const auto&) -> const HostClassPtr& {
                          throw IllegalStateFailure(std::string("guest value has no host class"));
                        },
                    },
                    storage);
}

}  // namespace

HostClassPtr HostValue::hostClass() const {
  // The pointer is followed unchecked because HostValue's constructor turns an absent pointer into
  // the host null.
  if (const auto* object = std::get_if<HostObjectPtr>(&storage_)) return (*object)->hostClass();
  return valueClass(storage_);
}

const HostClass& HostValue::knownClass() const {
  // Objects first: the receiver of every instance call asks.
  if (const auto* object = std::get_if<HostObjectPtr>(&storage_)) return (*object)->knownClass();
  return *valueClass(storage_);
}

std::string HostValue::hostClassName() const { return knownClass().binaryName(); }

std::string HostValue::toString() const {
  // std::to_string promotes the 8-bit number to int, so a byte of 65 reads "65" and not "A".
  return std::visit(Overloaded{
                        [](std::monostate) -> std::string { return "null"; },
                        [](bool value) -> std::string { return value ? "true" : "false"; },
                        [](char16_t value) -> std::string { return toUtf8(std::u16string_view(&value, 1)); },
                        [](std::int8_t value) -> std::string { return std::to_string(value); },
                        [](std::int16_t value) -> std::string { return std::to_string(value); },
                        [](std::int32_t value) -> std::string { return std::to_string(value); },
                        [](std::int64_t value) -> std::string { return std::to_string(value); },
                        [](float value) -> std::string { return javaFloatText(value); },
                        [](double value) -> std::string { return javaDoubleText(value); },
                        [](const std::string& value) -> std::string { return value; },
                        [](const HostObjectPtr& object) -> std::string { return object->toString(); },
                        [](const ClassReference& reference) -> std::string { return reference->toString(); },
                        [](const EnumValue& value) -> std::string { return value->toString(); },
                        [](const Callback&) -> std::string { return "JarBindingCallback"; },
                    },
                    storage_);
}

bool HostValue::operator==(const HostValue& other) const noexcept {
  // Different kinds are unequal even for the same number, so a 32-bit 1 is not a 64-bit 1. Equal
  // indexes are also what makes the std::get below valid.
  if (storage_.index() != other.storage_.index()) return false;
  return std::visit(
      [&](const auto& value) -> bool {
        using T = std::decay_t<decltype(value)>;
        const T& that = std::get<T>(other.storage_);
        if constexpr (std::is_same_v<T, HostObjectPtr>) {
          // Identity is tried first and spares the virtual call when both sides share one object.
          return value == that || value->equals(*that);
        } else if constexpr (std::is_same_v<T, ClassReference> || std::is_same_v<T, EnumValue>) {
          return value == that || *value == *that;
        } else if constexpr (std::is_floating_point_v<T>) {
          return comparableBits(value) == comparableBits(that);
        } else {
          return value == that;
        }
      },
      storage_);
}

// The kind goes into the hash along with the content, as equality tells kinds apart too. A branch
// must not use anything that operator== ignores: callbacks hash by address because they compare by
// identity, and floating numbers by comparableBits so that every NaN lands together.
std::size_t HostValue::hash() const noexcept {
  std::size_t kind = storage_.index();
  return std::visit(
      [&](const auto& value) -> std::size_t {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return hashAll(kind);
        } else if constexpr (std::is_same_v<T, HostObjectPtr>) {
          return hashAll(kind, value->hashCode());
        } else if constexpr (std::is_same_v<T, ClassReference> || std::is_same_v<T, EnumValue>) {
          return hashAll(kind, value->hash());
        } else if constexpr (std::is_same_v<T, Callback>) {
          return hashAll(kind, std::hash<const void*>{}(value.get()));
        } else if constexpr (std::is_floating_point_v<T>) {
          return hashAll(kind, comparableBits(value));
        } else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, bool>) {
          return hashAll(kind, static_cast<std::uint32_t>(value));
        } else {
          return hashAll(kind, value);
        }
      },
      storage_);
}

}  // namespace vesk::core::execution
