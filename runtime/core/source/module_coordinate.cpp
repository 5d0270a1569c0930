/*
 * Gives module and source coordinates their text forms, order and hashes. A source coordinate
 * delegates to its module first and adds the path.
 */
#include "runtime/core/source/module_coordinate.hpp"

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::source {

std::string ModuleCoordinate::toString() const {
  return RecordText("ModuleCoordinate").field("name", name_).field("version", version_).str();
}

int ModuleCoordinate::compareTo(const ModuleCoordinate& other) const noexcept {
  if (int byName = compareUtf16(name_, other.name_); byName != 0) return byName;
  // Compares instead of subtracting, since the difference of two distant 32-bit versions can
  // overflow. Version 2 comes before 10.
  return version_ < other.version_ ? -1 : (version_ > other.version_ ? 1 : 0);
}

std::size_t ModuleCoordinate::hash() const noexcept { return hashAll(name_, version_); }

std::string ModuleSourceCoordinate::toString() const {
  return RecordText("ModuleSourceCoordinate").field("module", module_).field("relativePath", relativePath_).str();
}

int ModuleSourceCoordinate::compareTo(const ModuleSourceCoordinate& other) const noexcept {
  // Paths count only within one module and version: any file of ("std", 1) precedes any file of
  // ("std", 2).
  if (int byModule = module_.compareTo(other.module_); byModule != 0) return byModule;
  return compareUtf16(relativePath_, other.relativePath_);
}

std::size_t ModuleSourceCoordinate::hash() const noexcept { return hashAll(module_.hash(), relativePath_); }

}  // namespace vesk::core::source
