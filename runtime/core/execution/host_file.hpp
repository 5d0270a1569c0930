#pragma once
// java.io.File as a host object: an abstract path name, nothing more. Making
// one touches no file; the path is kept as given, except that repeated
// separators collapse and a trailing separator is dropped (the root "/" stays),
// as the host's file normalises its path on construction.

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

class HostFile final : public HostObject {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  // A null path fails with a message-less NullPointerFailure.
  explicit HostFile(const std::string* path);
  explicit HostFile(const std::string& path) : HostFile(&path) {}

  std::optional<std::string> getPath() const { return path_; }
  const std::string& path() const noexcept { return path_; }

  // Files are equal when their paths are.
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // The path.
  std::string toString() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace vesk::core::execution
