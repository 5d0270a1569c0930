/*
 * Computes hashes and deep equality through two overload sets, hashOf and sameValue, which must
 * stay in step: values that compare equal have to hash equally. Containers, optionals and shared
 * pointers recurse into their contents, while a record takes part through its own hash() and
 * operator==. hashAll folds several components into one hash, and RecordHash and RecordEqual offer
 * both sets to unordered containers.
 */
#pragma once
// Hashing and deep equality for records. Hashes need only be consistent with
// equality within one process; doubles hash and compare by bit pattern.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vesk::core {

// The shifted seed makes the result depend on the order of components, and the added constant lets
// a zero component count: hashMix(0, 0) gives 0x9e3779b97f4a7c15, not 0.
inline std::size_t hashMix(std::size_t seed, std::size_t value) noexcept {
  // 64-bit variant of the boost combine with a stronger finaliser.
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
  return seed;
}

template <class T>
concept HasHashMember = requires(const T& t) {
  { t.hash() } -> std::convertible_to<std::size_t>;
};

inline std::size_t hashOf(double value) noexcept {
  // Hashing the bits matches sameValue, which tells 0.0 from -0.0 and finds a NaN equal to one
  // with the same bits.
  return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(value));
}
inline std::size_t hashOf(float value) noexcept {
  return std::hash<std::uint32_t>{}(std::bit_cast<std::uint32_t>(value));
}
inline std::size_t hashOf(std::string_view text) noexcept { return std::hash<std::string_view>{}(text); }
inline std::size_t hashOf(const std::string& text) noexcept { return std::hash<std::string>{}(text); }

// An exact match for integers and enumerations; without it an int would be ambiguous between the
// double and float overloads.
template <class T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) std::size_t hashOf(T value)
noexcept { return std::hash<T>{}(value); }

template <HasHashMember T>
std::size_t hashOf(const T& value) noexcept {
  return value.hash();
}

template <class T>
std::size_t hashOf(const std::shared_ptr<T>& value) noexcept {
  // Null has a fixed hash; otherwise the pointee is hashed, so separate pointers to equal records
  // agree.
  return value ? hashOf(*value) : 0x51ed2701u;
}

template <class T>
std::size_t hashOf(const std::optional<T>& value) noexcept {
  return value ? hashMix(0x2545f491u, hashOf(*value)) : 0x4f1bbcdcu;
}

template <class T>
std::size_t hashOf(const std::vector<T>& values) noexcept {
  std::size_t seed = 0x6a09e667u + values.size();
  for (const auto& value : values) seed = hashMix(seed, hashOf(value));
  return seed;
}

template <class K, class V, class C>
std::size_t hashOf(const std::map<K, V, C>& values) noexcept {
  std::size_t seed = 0xbb67ae85u + values.size();
  for (const auto& [key, value] : values) seed = hashMix(hashMix(seed, hashOf(key)), hashOf(value));
  return seed;
}

// hashAll(a, b, c): one hash over several components, in order.
template <class... T>
std::size_t hashAll(const T&... values) noexcept {
  std::size_t seed = 0x3c6ef372u;
  ((seed = hashMix(seed, hashOf(values))), ...);
  return seed;
}

// Deep equality: pointers by their pointees, doubles by bit pattern.
inline bool sameValue(double a, double b) noexcept {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool sameValue(float a, float b) noexcept {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

template <class T>
bool sameValue(const T& a, const T& b) {
  return a == b;
}

template <class T>
bool sameValue(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return sameValue(*a, *b);
}

template <class T>
bool sameValue(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both are empty or both are filled by now, so an empty a means equal.
  return !a || sameValue(*a, *b);
}

template <class T>
bool sameValue(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!sameValue(a[i], b[i])) return false;
  }
  return true;
}

template <class K, class V, class C>
bool sameValue(const std::map<K, V, C>& a, const std::map<K, V, C>& b) {
  if (a.size() != b.size()) return false;
  auto i = a.begin();
  auto j = b.begin();
  for (; i != a.end(); ++i, ++j) {
    // Entries are compared by position in key order; the equal sizes checked above keep j in
    // range.
    if (!sameValue(i->first, j->first) || !sameValue(i->second, j->second)) return false;
  }
  return true;
}

// Hash functor for unordered containers keyed by records.
struct RecordHash {
  // With shared pointers as keys, pair this with RecordEqual: the default equality compares
  // addresses, so equal records held by different pointers would stay separate keys.
  template <class T>
  std::size_t operator()(const T& value) const noexcept {
    return hashOf(value);
  }
};

// Equality functor for unordered containers keyed by shared pointers to records.
struct RecordEqual {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return sameValue(a, b);
  }
};

}  // namespace vesk::core
