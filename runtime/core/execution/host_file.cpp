#include "runtime/core/execution/host_file.hpp"

#include <functional>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"

namespace vesk::core::execution {

namespace {

std::string normalisedPath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

const HostClassPtr& HostFile::javaClass() {
  static const auto made = HostClass::declare("java.io.File", HostClass::Kind::Class, host_classes::object(),
                                              {host_classes::serializable(), host_classes::comparable()});
  return made;
}

HostFile::HostFile(const std::string* path) {
  if (!path) throw NullPointerFailure();
  path_ = normalisedPath(*path);
}

bool HostFile::equals(const HostObject& other) const noexcept {
  const auto* file = dynamic_cast<const HostFile*>(&other);
  return file && file->path_ == path_;
}

std::size_t HostFile::hashCode() const noexcept { return std::hash<std::string>{}(path_) ^ 1234321; }

}  // namespace vesk::core::execution
