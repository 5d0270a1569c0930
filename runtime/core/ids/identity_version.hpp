#pragma once
// The identity version of a program: the schema of the core representation and
// the version of the language's semantics it was built with. Both numbers enter
// every content hash, so every group id and run-time identity depends on them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::core::ids {

enum class CoreSchemaVersion : std::uint8_t {
  V1,
  V2,
  V3,
  V4,
  V5,
  V6,
  V7,
  V8,
  V9,
  V10,
  V11,
  V12,
  V13,
  V14,
  V15,
  V16,
  V17,
  V18,
  V19,
  V20,
  V21,
  V22
};
enum class LanguageSemanticsVersion : std::uint8_t { V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12, V13, V14, V15 };

inline constexpr std::size_t kCoreSchemaVersionCount = 22;
inline constexpr std::size_t kLanguageSemanticsVersionCount = 15;

// The version number of each constant: its ordinal plus one.
constexpr std::int32_t number(CoreSchemaVersion version) noexcept { return static_cast<std::int32_t>(version) + 1; }
constexpr std::int32_t number(LanguageSemanticsVersion version) noexcept {
  return static_cast<std::int32_t>(version) + 1;
}

std::string_view enumName(CoreSchemaVersion version) noexcept;
std::string_view enumName(LanguageSemanticsVersion version) noexcept;

class CoreIdentityVersion {
 public:
  constexpr CoreIdentityVersion(CoreSchemaVersion schema, LanguageSemanticsVersion semantics) noexcept
      : schema_(schema), semantics_(semantics) {}

  constexpr CoreSchemaVersion schema() const noexcept { return schema_; }
  constexpr LanguageSemanticsVersion semantics() const noexcept { return semantics_; }

  constexpr bool operator==(const CoreIdentityVersion&) const noexcept = default;
  std::size_t hash() const noexcept;
  // "CoreIdentityVersion[schema=V22, semantics=V15]"
  std::string toString() const;

 private:
  CoreSchemaVersion schema_;
  LanguageSemanticsVersion semantics_;
};

}  // namespace vesk::core::ids
