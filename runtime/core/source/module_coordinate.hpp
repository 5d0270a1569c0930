#pragma once
// Names of guest modules and of source files inside them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace vesk::core::source {

// A module's dotted name and version: ("std", 1), ("ui.desktop.kit", 16).
class ModuleCoordinate {
 public:
  ModuleCoordinate(std::string name, std::int32_t version) noexcept : name_(std::move(name)), version_(version) {}

  const std::string& name() const noexcept { return name_; }
  std::int32_t version() const noexcept { return version_; }

  // "ModuleCoordinate[name=<name>, version=<n>]"
  std::string toString() const;
  // By name by UTF-16 code unit, then by version numerically.
  int compareTo(const ModuleCoordinate& other) const noexcept;
  bool operator==(const ModuleCoordinate&) const noexcept = default;
  bool operator<(const ModuleCoordinate& other) const noexcept { return compareTo(other) < 0; }
  std::size_t hash() const noexcept;

 private:
  std::string name_;
  std::int32_t version_;
};

// One source file of a module: its "/"-separated relative path with the
// ".vesk" extension ("std/io/system.vesk").
class ModuleSourceCoordinate {
 public:
  ModuleSourceCoordinate(ModuleCoordinate module, std::string relativePath) noexcept
      : module_(std::move(module)), relativePath_(std::move(relativePath)) {}

  const ModuleCoordinate& module() const noexcept { return module_; }
  const std::string& relativePath() const noexcept { return relativePath_; }

  // "ModuleSourceCoordinate[module=ModuleCoordinate[...], relativePath=<path>]"
  std::string toString() const;
  // By module, then by relative path by UTF-16 code unit.
  int compareTo(const ModuleSourceCoordinate& other) const noexcept;
  bool operator==(const ModuleSourceCoordinate&) const noexcept = default;
  bool operator<(const ModuleSourceCoordinate& other) const noexcept { return compareTo(other) < 0; }
  std::size_t hash() const noexcept;

 private:
  ModuleCoordinate module_;
  std::string relativePath_;
};

}  // namespace vesk::core::source

template <>
struct std::hash<vesk::core::source::ModuleCoordinate> {
  std::size_t operator()(const vesk::core::source::ModuleCoordinate& value) const noexcept { return value.hash(); }
};
template <>
struct std::hash<vesk::core::source::ModuleSourceCoordinate> {
  std::size_t operator()(const vesk::core::source::ModuleSourceCoordinate& value) const noexcept {
    return value.hash();
  }
};
