#pragma once
// Identifiers of definitions. A definition group is named by the content hash
// of its canonical encoding and a definition by its group plus its position in
// the group. The identity text of a DefinitionId ("<64 hex digits>:<member>")
// is what generated host code and the host bridge pass around, so its rules
// are fixed: parse(toString()) gives the id back, and parse accepts nothing
// but the canonical text (upper-case hash digits aside).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/ids/content_hash.hpp"

namespace vesk::core::ids {

class DefinitionGroupId {
 public:
  explicit DefinitionGroupId(const ContentHash& hash) noexcept : hash_(hash) {}

  const ContentHash& hash() const noexcept { return hash_; }

  // The hash text: 64 lower-case hexadecimal digits.
  std::string toString() const { return hash_.toString(); }
  int compareTo(const DefinitionGroupId& other) const noexcept { return hash_.compareTo(other.hash_); }
  bool operator==(const DefinitionGroupId&) const noexcept = default;
  bool operator<(const DefinitionGroupId& other) const noexcept { return compareTo(other) < 0; }
  // The component is called `hash`, so the record's hash code has this name;
  // hashOf() below and std::hash make it usable as a key like the other ids.
  std::size_t hashValue() const noexcept { return hash_.hash(); }

 private:
  ContentHash hash_;
};

// Keeps the general hashOf overloads visible next to this one inside the namespace.
using ::vesk::core::hashOf;
inline std::size_t hashOf(const DefinitionGroupId& value) noexcept { return value.hashValue(); }

class DefinitionId {
 public:
  // Fails with "definition member index must not be negative".
  DefinitionId(const DefinitionGroupId& group, std::int32_t member);

  const DefinitionGroupId& group() const noexcept { return group_; }
  std::int32_t member() const noexcept { return member_; }

  // The identity text, inverse of toString(). Checks, first failure deciding:
  // one ':' at position 64 and no other, a canonical member text, the hash
  // digits, then the member's range.
  static DefinitionId parse(std::string_view text);
  // "0", or a digit 1..9 followed by any digits; length is not limited.
  static bool isCanonicalMemberIndex(std::string_view text) noexcept;

  // The identity text: the group's 64 digits, ':' and the member in decimal.
  std::string toString() const;

  // By group, then by member numerically.
  int compareTo(const DefinitionId& other) const noexcept;
  bool operator==(const DefinitionId&) const noexcept = default;
  bool operator<(const DefinitionId& other) const noexcept { return compareTo(other) < 0; }
  std::size_t hash() const noexcept;

 private:
  DefinitionGroupId group_;
  std::int32_t member_;
};

// One authored occurrence of a definition; identical definitions written in
// several places share a representative and are told apart by the ordinal.
class DefinitionOccurrenceId {
 public:
  DefinitionOccurrenceId(const DefinitionId& representative, std::int32_t ordinal) noexcept
      : representative_(representative), ordinal_(ordinal) {}

  const DefinitionId& representative() const noexcept { return representative_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }

  // "DefinitionOccurrenceId[representative=<identity text>, ordinal=<n>]";
  // declaration keys are made from this text, so it must not change.
  std::string toString() const;

  // By representative, then by ordinal numerically.
  int compareTo(const DefinitionOccurrenceId& other) const noexcept;
  bool operator==(const DefinitionOccurrenceId&) const noexcept = default;
  bool operator<(const DefinitionOccurrenceId& other) const noexcept { return compareTo(other) < 0; }
  std::size_t hash() const noexcept;

 private:
  DefinitionId representative_;
  std::int32_t ordinal_;
};

// The qualified name of a builtin type, such as "std.core.String".
class BuiltinTypeId {
 public:
  // Fails with "builtin type id must not be blank" for an empty or white-space value.
  explicit BuiltinTypeId(std::string value);

  const std::string& value() const noexcept { return value_; }

  // "BuiltinTypeId[value=<value>]"
  std::string toString() const;
  // By value, by UTF-16 code unit.
  int compareTo(const BuiltinTypeId& other) const noexcept;
  bool operator==(const BuiltinTypeId&) const noexcept = default;
  bool operator<(const BuiltinTypeId& other) const noexcept { return compareTo(other) < 0; }
  std::size_t hash() const noexcept;

 private:
  std::string value_;
};

}  // namespace vesk::core::ids

template <>
struct std::hash<vesk::core::ids::DefinitionGroupId> {
  std::size_t operator()(const vesk::core::ids::DefinitionGroupId& value) const noexcept { return value.hashValue(); }
};
template <>
struct std::hash<vesk::core::ids::DefinitionId> {
  std::size_t operator()(const vesk::core::ids::DefinitionId& value) const noexcept { return value.hash(); }
};
template <>
struct std::hash<vesk::core::ids::DefinitionOccurrenceId> {
  std::size_t operator()(const vesk::core::ids::DefinitionOccurrenceId& value) const noexcept { return value.hash(); }
};
template <>
struct std::hash<vesk::core::ids::BuiltinTypeId> {
  std::size_t operator()(const vesk::core::ids::BuiltinTypeId& value) const noexcept { return value.hash(); }
};
