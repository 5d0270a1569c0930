#pragma once
// Translation tables from failures of the platform's HTTP, WebSocket and clock
// services to the parts of the guest exceptions the guest library declares for
// them. A platform failure is named by the constant name of its kind and of the
// failed operation; the tables depend on the platform enumerations only through
// those names, and a name without a row is refused rather than given a code.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::core::abi {

namespace detail {

// The one shape of the three holders' rows; each holder names its own type.
template <class Tag>
class AbiFailure {
 public:
  AbiFailure(std::string variant, std::string code) : variant_(std::move(variant)), code_(std::move(code)) {}
  const std::string& variant() const noexcept { return variant_; }
  const std::string& code() const noexcept { return code_; }
  bool operator==(const AbiFailure&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string variant_;
  std::string code_;
};

}  // namespace detail

class HttpExceptionAbi {
 public:
  HttpExceptionAbi() = delete;
  struct Tag;
  using Failure = detail::AbiFailure<Tag>;
  // Fails with "unknown http failure " + name.
  static const Failure& failure(std::string_view name);
  // Fails with "unknown http operation " + name.
  static const std::string& operationVariant(std::string_view name);
};

class WebSocketExceptionAbi {
 public:
  WebSocketExceptionAbi() = delete;
  struct Tag;
  using Failure = detail::AbiFailure<Tag>;
  static const Failure& failure(std::string_view name);
  static const std::string& operationVariant(std::string_view name);
};

class TimeExceptionAbi {
 public:
  TimeExceptionAbi() = delete;
  struct Tag;
  using Failure = detail::AbiFailure<Tag>;
  static const Failure& failure(std::string_view name);
  static const std::string& operationVariant(std::string_view name);
};

}  // namespace vesk::core::abi
