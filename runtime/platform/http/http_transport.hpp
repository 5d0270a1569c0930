#pragma once
// The HTTP transport: sends one request within the deadline of its operation
// control and answers a response whose body is read piece by piece under the
// same deadline. Every failure is a PlatformHttpException naming the
// operation (SEND, READ, CLOSE) and the kind of failure.
//
// Deadlines are our own, not curl's: a send waits for the status line and
// headers in slices of at most 20 ms and gives up when the control's time has
// run out; each read waits for body bytes the same way, until the same
// deadline. libcurl's own timeouts stay unset, since they would bound the
// whole transfer rather than these two waits.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/execution/platform.hpp"
#include "runtime/platform/http/http_client.hpp"

namespace vesk::platform {

using core::execution::HttpFailure;
using core::execution::HttpMethod;
using core::execution::HttpOperation;
using core::execution::HttpTransport;
using core::execution::PlatformHttpException;
using core::execution::PlatformHttpHeader;
using core::execution::PlatformHttpRequest;
using core::execution::PlatformHttpResponse;

// The platform HTTP client a transport makes on its first send.
using HttpClientFactory = std::function<std::shared_ptr<http::HttpClient>()>;

class JdkHttpTransport final : public HttpTransport {
 public:
  class JdkHttpResponse;

  // A missing factory fails with a null-pointer failure "clientFactory".
  explicit JdkHttpTransport(HttpClientFactory clientFactory);

  std::shared_ptr<PlatformHttpResponse> send(const PlatformHttpRequest& request,
                                             const core::execution::OperationControl& control) const override;

  // Makes a new client with the default settings (no redirects followed).
  static HttpClientFactory defaultClientFactory();
  // The same, except that its first client is made at once and handed out by
  // its first call: the client's I/O thread is then running before the first
  // request needs it. When that client cannot be made, the first call makes
  // it (and fails) as the default factory does.
  static HttpClientFactory startedClientFactory();

 private:
  // The client, made from the factory on first use and kept; a factory that
  // answers nothing fails with a null-pointer failure "client".
  std::shared_ptr<http::HttpClient> client() const;

  HttpClientFactory clientFactory_;
  mutable std::mutex lock_;
  mutable std::shared_ptr<http::HttpClient> client_;
};

class JdkHttpTransport::JdkHttpResponse final : public PlatformHttpResponse {
 public:
  JdkHttpResponse(std::string uri, std::shared_ptr<http::HttpClient> client,
                  std::shared_ptr<http::HttpExchange> exchange, core::execution::OperationControl control);
  // Releases the transfer of a response its owner never closed.
  ~JdkHttpResponse() override;

  const std::string& uri() const noexcept { return uri_; }
  std::int32_t status() const noexcept override { return status_; }
  const std::vector<PlatformHttpHeader>& headers() const noexcept override { return headers_; }
  std::shared_ptr<const core::execution::PlatformRead> read(std::int32_t maximumBytes) override;
  std::optional<std::size_t> readInto(std::span<std::uint8_t> out, bool wait) override;
  // Refused once the response is closed.
  bool lend(std::span<std::uint8_t> area, std::shared_ptr<const void> owner) override;
  void close() override;
  bool closed() const noexcept { return closed_.load(); }

  // The most one read answers, whatever is asked.
  static constexpr std::int32_t kMaximumReadBytes = 65536;

 private:
  void abort();
  // Copies up to `capacity` body bytes into `out`: their count, 0 at the end,
  // or nullopt when `wait` is false and none has arrived yet.
  std::optional<std::size_t> receive(std::uint8_t* out, std::size_t capacity, bool wait);

  std::string uri_;
  std::int32_t status_;
  std::vector<PlatformHttpHeader> headers_;
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<http::HttpExchange> exchange_;
  core::execution::OperationControl control_;
  std::atomic<bool> closed_{false};
};

// The failure of an HTTP operation for an error of the client: when the
// error's cause chain holds an input/output failure, a PlatformHttpException
// whose kind is decided by the first element of the chain that is a timeout
// (TIMEOUT), a TLS failure (TLS), an unknown host or a failed connection
// (CONNECT) or a protocol violation (PROTOCOL), else IO. Other run-time and
// fatal failures are thrown unchanged; anything else becomes the internal
// failure "unexpected HTTP platform failure".
[[noreturn]] void throwHttpFailure(HttpOperation operation, const std::string& uri, const core::FailurePtr& error,
                                   std::string_view unexpectedMessage = "unexpected HTTP platform failure");

}  // namespace vesk::platform
