/*
 * Checks, prints, orders and hashes the identifiers of definitions and builtin types. Parsing
 * splits the text at its single colon, checks the form of the member, then the hash, then the
 * member's range, and builds the id only when all have passed. Comparison goes by the larger unit
 * first, and the hashes mix the same fields that equality compares.
 */
#include "runtime/core/ids/definition_id.hpp"

#include <charconv>
#include <memory>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::ids {
namespace {

constexpr std::size_t kHashDigits = 2 * ContentHash::kSize;

}  // namespace

DefinitionId::DefinitionId(const DefinitionGroupId& group, std::int32_t member) : group_(group), member_(member) {
  if (member < 0) throw InvalidArgumentFailure("definition member index must not be negative");
}

// Refusing signs and leading zeros leaves one spelling for each number: "7" passes, "07" and "+7"
// do not. The size is not judged here, so "99999999999" passes and is refused later by parse().
bool DefinitionId::isCanonicalMemberIndex(std::string_view text) noexcept {
  if (text.empty()) return false;
  if (text == "0") return true;
  if (text[0] < '1' || text[0] > '9') return false;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

DefinitionId DefinitionId::parse(std::string_view text) {
  // Positions count characters (UTF-16 units), not bytes: a non-ASCII character
  // in the hash part still leaves the ':' at position 64 and is reported by the
  // hash parse as a non-hexadecimal character.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || utf16OffsetOfByte(text, colon) != kHashDigits ||
      text.find(':', colon + 1) != std::string_view::npos) {
    throw InvalidArgumentFailure("definition id must contain a group hash and member index");
  }
  const std::string_view memberText = text.substr(colon + 1);
  if (!isCanonicalMemberIndex(memberText)) {
    throw InvalidArgumentFailure("definition member index must be a canonical non-negative integer");
  }
  // The hash is parsed before the number is converted, so a text with both a bad digit and an
  // oversized member reports the digit.
  const ContentHash hash = ContentHash::parse(text.substr(0, colon));
  std::int32_t member = 0;
  const auto [end, error] = std::from_chars(memberText.data(), memberText.data() + memberText.size(), member);
  // The text is known to be all digits, so what fails here is the range: 2147483647 is accepted
  // and 2147483648 is not.
  if (error != std::errc() || end != memberText.data() + memberText.size()) {
    auto cause = std::make_shared<NumberFormatFailure>("For input string: \"" + std::string(memberText) + "\"");
    throw InvalidArgumentFailure("definition member index exceeds the supported range", cause);
  }
  return DefinitionId(DefinitionGroupId(hash), member);
}

std::string DefinitionId::toString() const {
  std::string text;
  // The 11 covers the colon and the ten digits of 2147483647, the longest member.
  text.reserve(kHashDigits + 11);
  group_.hash().appendTo(text);
  text += ':';
  text += std::to_string(member_);
  return text;
}

int DefinitionId::compareTo(const DefinitionId& other) const noexcept {
  if (int byGroup = group_.compareTo(other.group_); byGroup != 0) return byGroup;
  return member_ < other.member_ ? -1 : (member_ > other.member_ ? 1 : 0);
}

std::size_t DefinitionId::hash() const noexcept { return hashMix(group_.hashValue(), hashOf(member_)); }

std::string DefinitionOccurrenceId::toString() const {
  return RecordText("DefinitionOccurrenceId").field("representative", representative_).field("ordinal", ordinal_).str();
}

int DefinitionOccurrenceId::compareTo(const DefinitionOccurrenceId& other) const noexcept {
  if (int byRepresentative = representative_.compareTo(other.representative_); byRepresentative != 0) {
    return byRepresentative;
  }
  // The ordinal may be any int, negative ones included, so it is compared and not subtracted,
  // which could overflow.
  return ordinal_ < other.ordinal_ ? -1 : (ordinal_ > other.ordinal_ ? 1 : 0);
}

std::size_t DefinitionOccurrenceId::hash() const noexcept { return hashMix(representative_.hash(), hashOf(ordinal_)); }

// The check reads `value_` because the parameter has already been moved from.
BuiltinTypeId::BuiltinTypeId(std::string value) : value_(std::move(value)) {
  if (isBlank(value_)) throw InvalidArgumentFailure("builtin type id must not be blank");
}

std::string BuiltinTypeId::toString() const { return RecordText("BuiltinTypeId").field("value", value_).str(); }

// This order differs from that of the UTF-8 bytes: U+10000 starts with the unit 0xD800 and so
// sorts before U+E000.
int BuiltinTypeId::compareTo(const BuiltinTypeId& other) const noexcept { return compareUtf16(value_, other.value_); }

std::size_t BuiltinTypeId::hash() const noexcept { return hashOf(value_); }

}  // namespace vesk::core::ids
