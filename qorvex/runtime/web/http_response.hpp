#pragma once
// The web framework's HTTP responses as host objects: what a controller
// answers and what the framework writes back. A response has a status, its
// headers (one value per name, names without letter case) and a text body;
// the mutable one is also the facade's MutableHttpResponse, which the native
// MCP call fills in.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qorvex/runtime/facade/facade_interfaces.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace qorvex::runtime::web {

class MutableHttpResponse;

// io.micronaut.http.HttpResponse.
class HttpResponse : public virtual vesk::core::execution::HostObject {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();

  // An empty answer with status 200, and one with a body; the body must be a
  // text or the host null (no body), else ClassCastFailure.
  static std::shared_ptr<MutableHttpResponse> ok();
  static std::shared_ptr<MutableHttpResponse> ok(const vesk::core::execution::HostValue& body);
  // An empty answer with status 401.
  static std::shared_ptr<MutableHttpResponse> unauthorized();

  virtual int status() const = 0;
  // The headers in the order they were first set.
  virtual std::vector<std::pair<std::string, std::string>> headers() const = 0;
  virtual std::optional<std::string> body() const = 0;
};

// io.micronaut.http.MutableHttpResponse.
class MutableHttpResponse : public HttpResponse, public qorvex::runtime::MutableHttpResponse {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
};

// The one response class; safe to use from several threads.
class TextHttpResponse final : public MutableHttpResponse {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit TextHttpResponse(int status, std::optional<std::string> body = std::nullopt);

  int status() const override;
  std::vector<std::pair<std::string, std::string>> headers() const override;
  std::optional<std::string> body() const override;

  // A status outside 100 to 599 fails with InvalidArgumentFailure.
  void setStatus(int status) override;
  void setHeader(const std::string& name, const std::string& value) override;
  void setBody(std::string body) override;

 private:
  mutable std::mutex lock_;
  int status_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<std::string> body_;
};

}  // namespace qorvex::runtime::web
