#pragma once
// Calls to the remote management service.
//
// Http::origin turns a service address typed by the user into the canonical
// origin the client stores and compares: scheme "://" authority, the authority
// in lower case. Only "https", or "http" to one of the loopback hosts
// "localhost", "127.0.0.1" and "[::1]" (compared as written), pass; an address
// with a user part, a query, a fragment or a path other than "/" is refused.
//
// Http::request sends one JSON request with the bearer token over the
// process's shared HTTP client: HTTP/1.1, no redirects followed (a 3xx answer is
// an ordinary failing status), no proxy, "Content-Type: application/json" on
// every request. The request time-out (20 s) runs until the answer's headers
// arrive. The body is then bounded on its own: it must keep arriving (no pause
// longer than the body's idle time-out, 20 s) and stay within 16 MiB.
//
// Failures (illegal-state failures unless named):
//   "服务地址必须为 HTTPS 地址或本机 HTTP 地址"  refused address
//   Http::Unauthorized                         answer 401, no message
//   "服务器请求失败：HTTP " + status             any other status outside 200..299
//   "无法连接服务器"                             connect, TLS, time-out, reset, body too large,
//                                               a connection closed before the answer (the
//                                               request is never sent again)
//   "请求已取消"                                 the waiting thread was interrupted
//                                               (its interrupt flag is set again)
//   "数据格式无效"                               a success answer that is not JSON
// An address that is not a URI fails with an invalid-argument failure.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qorvex/runtime/service/json.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/platform.hpp"

namespace vesk::platform::http {
class HttpClient;
}

namespace qorvex::runtime {

class Http {
 public:
  class Unauthorized;

  struct Limits {
    std::chrono::milliseconds requestTimeout{20000};
    std::chrono::milliseconds bodyIdleTimeout{20000};
    std::size_t maximumBodyBytes = std::size_t{16} * 1024 * 1024;
  };

  static std::string origin(std::string_view address);

  // `server` is an origin, `path` begins with "/" and may carry a query,
  // `body` is sent as UTF-8 ("" sends no body for GET and DELETE).
  static JsonValue request(const std::string& server, const std::string& path, const std::string& method,
                           const std::string& token, const std::string& body);
  static JsonValue request(const std::string& server, const std::string& path, const std::string& method,
                           const std::string& token, const std::string& body, const Limits& limits);

  // The process's client, made on first use and kept until the process ends.
  static std::shared_ptr<vesk::platform::http::HttpClient> sharedClient();

  // An answer's body as text, in the charset its Content-Type names:
  // ISO-8859-1 and US-ASCII as such, anything else (or none) as UTF-8, with
  // every malformed sequence replaced by U+FFFD.
  static std::string bodyText(const std::string& bytes,
                              const std::vector<vesk::core::execution::PlatformHttpHeader>& headers);
};

class Http::Unauthorized final : public vesk::core::FailureKind<Http::Unauthorized, vesk::core::RuntimeFailure> {
 public:
  Unauthorized() = default;
  std::string_view hostTypeName() const noexcept override { return "qorvex.runtime.Http$Unauthorized"; }
};

}  // namespace qorvex::runtime
