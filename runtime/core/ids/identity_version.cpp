/*
 * Gives version constants their names, and identity versions their hash and text. Both enumName()
 * overloads index one shared table by ordinal, each with its own bound.
 */
#include "runtime/core/ids/identity_version.hpp"

#include <array>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ids {
namespace {

constexpr std::array<std::string_view, kCoreSchemaVersionCount> kSchemaNames = {
    "V1",  "V2",  "V3",  "V4",  "V5",  "V6",  "V7",  "V8",  "V9",  "V10", "V11",
    "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20", "V21", "V22"};
// The highest ordinal is one below the count: V22 is 21 and V15 is 14. The counts serve as the
// bounds in enumName(), so they must move together with the enumerations.
static_assert(static_cast<std::size_t>(CoreSchemaVersion::V22) + 1 == kCoreSchemaVersionCount);
static_assert(static_cast<std::size_t>(LanguageSemanticsVersion::V15) + 1 == kLanguageSemanticsVersionCount);

}  // namespace

// Both enumerations name their constants "V<number>", so one table serves both.
std::string_view enumName(CoreSchemaVersion version) noexcept {
  const auto index = static_cast<std::size_t>(version);
  return index < kCoreSchemaVersionCount ? kSchemaNames[index] : std::string_view{};
}

std::string_view enumName(LanguageSemanticsVersion version) noexcept {
  const auto index = static_cast<std::size_t>(version);
  // The bound is this enumeration's count, not the table's size: ordinal 15 gives an empty view,
  // although the table holds "V16" there.
  return index < kLanguageSemanticsVersionCount ? kSchemaNames[index] : std::string_view{};
}

std::size_t CoreIdentityVersion::hash() const noexcept { return hashAll(schema_, semantics_); }

std::string CoreIdentityVersion::toString() const {
  return RecordText("CoreIdentityVersion").field("schema", schema_).field("semantics", semantics_).str();
}

}  // namespace vesk::core::ids
