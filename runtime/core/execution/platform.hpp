#pragma once
// The run's platform: the clock and the HTTP and WebSocket transports through
// which guest code reaches the outside world, the failure kinds they report,
// and the platform without capabilities that a run gets when none is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/source_point.hpp"
#include "runtime/core/execution/platform_values.hpp"

namespace vesk::core::execution {

// ---- Failure enumerations (ordinal order matters: the ABI tables key on names).

enum class HttpFailure : std::uint8_t { INVALID_REQUEST, CONNECT, TIMEOUT, CANCELLED, TLS, PROTOCOL, CLOSED, IO };
enum class HttpOperation : std::uint8_t { SEND, READ, CLOSE };
enum class WebSocketFailure : std::uint8_t {
  INVALID_REQUEST,
  CONNECT,
  TLS,
  HANDSHAKE,
  PROTOCOL,
  TIMEOUT,
  CANCELLED,
  CLOSED,
  BUSY,
  MESSAGE_TOO_LARGE,
  IO
};
enum class WebSocketOperation : std::uint8_t { CONNECT, SEND, RECEIVE, CLOSE };
enum class TimeFailure : std::uint8_t { CLOCK_UNAVAILABLE };
enum class TimeOperation : std::uint8_t { NOW };

// HTTP request methods, sent under their names.
enum class HttpMethod : std::uint8_t { GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS };

inline constexpr std::array kHttpFailures = {HttpFailure::INVALID_REQUEST, HttpFailure::CONNECT, HttpFailure::TIMEOUT,
                                             HttpFailure::CANCELLED,       HttpFailure::TLS,     HttpFailure::PROTOCOL,
                                             HttpFailure::CLOSED,          HttpFailure::IO};
inline constexpr std::array kHttpOperations = {HttpOperation::SEND, HttpOperation::READ, HttpOperation::CLOSE};
inline constexpr std::array kWebSocketFailures = {
    WebSocketFailure::INVALID_REQUEST,   WebSocketFailure::CONNECT,  WebSocketFailure::TLS,
    WebSocketFailure::HANDSHAKE,         WebSocketFailure::PROTOCOL, WebSocketFailure::TIMEOUT,
    WebSocketFailure::CANCELLED,         WebSocketFailure::CLOSED,   WebSocketFailure::BUSY,
    WebSocketFailure::MESSAGE_TOO_LARGE, WebSocketFailure::IO};
inline constexpr std::array kWebSocketOperations = {WebSocketOperation::CONNECT, WebSocketOperation::SEND,
                                                    WebSocketOperation::RECEIVE, WebSocketOperation::CLOSE};
inline constexpr std::array kTimeFailures = {TimeFailure::CLOCK_UNAVAILABLE};
inline constexpr std::array kTimeOperations = {TimeOperation::NOW};
inline constexpr std::array kHttpMethods = {HttpMethod::GET,   HttpMethod::HEAD,   HttpMethod::POST,   HttpMethod::PUT,
                                            HttpMethod::PATCH, HttpMethod::DELETE, HttpMethod::OPTIONS};

std::string_view enumName(HttpFailure value) noexcept;
std::string_view enumName(HttpOperation value) noexcept;
std::string_view enumName(WebSocketFailure value) noexcept;
std::string_view enumName(WebSocketOperation value) noexcept;
std::string_view enumName(TimeFailure value) noexcept;
std::string_view enumName(TimeOperation value) noexcept;
std::string_view enumName(HttpMethod value) noexcept;

std::optional<HttpFailure> parseHttpFailure(std::string_view name) noexcept;
std::optional<HttpOperation> parseHttpOperation(std::string_view name) noexcept;
std::optional<WebSocketFailure> parseWebSocketFailure(std::string_view name) noexcept;
std::optional<WebSocketOperation> parseWebSocketOperation(std::string_view name) noexcept;
std::optional<HttpMethod> parseHttpMethod(std::string_view name) noexcept;

// ---- Platform failures.

// The failure of every HTTP transport operation. The cause is required.
class PlatformHttpException final : public FailureKind<PlatformHttpException, RuntimeFailure> {
 public:
  // A missing cause fails with a null-pointer failure "cause".
  PlatformHttpException(HttpOperation operation, HttpFailure failure, std::string uri, std::string message,
                        FailurePtr cause, ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());

  std::string_view hostTypeName() const noexcept override { return "dev.vesk.runtime.platform.PlatformHttpException"; }
  HttpOperation operation() const noexcept { return operation_; }
  HttpFailure failure() const noexcept { return failure_; }
  const std::string& uri() const noexcept { return uri_; }

 private:
  HttpOperation operation_;
  HttpFailure failure_;
  std::string uri_;
};

// The failure of every WebSocket transport operation; the cause is optional.
class PlatformWebSocketException final : public FailureKind<PlatformWebSocketException, RuntimeFailure> {
 public:
  PlatformWebSocketException(WebSocketOperation operation, WebSocketFailure failure, std::string uri,
                             std::string message, FailurePtr cause = nullptr,
                             ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());

  std::string_view hostTypeName() const noexcept override {
    return "dev.vesk.runtime.platform.PlatformWebSocketException";
  }
  WebSocketOperation operation() const noexcept { return operation_; }
  WebSocketFailure failure() const noexcept { return failure_; }
  const std::string& uri() const noexcept { return uri_; }

 private:
  WebSocketOperation operation_;
  WebSocketFailure failure_;
  std::string uri_;
};

// The failure of the platform clock; the cause is optional.
class PlatformTimeException final : public FailureKind<PlatformTimeException, RuntimeFailure> {
 public:
  PlatformTimeException(TimeOperation operation, TimeFailure failure, std::string message, FailurePtr cause = nullptr,
                        ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());

  std::string_view hostTypeName() const noexcept override { return "dev.vesk.runtime.platform.PlatformTimeException"; }
  TimeOperation operation() const noexcept { return operation_; }
  TimeFailure failure() const noexcept { return failure_; }

 private:
  TimeOperation operation_;
  TimeFailure failure_;
};

// ---- HTTP values and interfaces.

// One header line: a name and one value. Also the extra handshake headers of
// the WebSocket transport.
class PlatformHttpHeader {
 public:
  PlatformHttpHeader(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}

  const std::string& name() const noexcept { return name_; }
  const std::string& value() const noexcept { return value_; }

  bool operator==(const PlatformHttpHeader&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  std::string value_;
};

// One request: method, uri text, ordered headers (repeated names allowed) and
// an optional fixed-length body. Immutable; the body is a private copy.
class PlatformHttpRequest {
 public:
  PlatformHttpRequest(HttpMethod method, std::string uri, std::vector<PlatformHttpHeader> headers,
                      std::optional<ByteArray> body = std::nullopt)
      : method_(method), uri_(std::move(uri)), headers_(std::move(headers)), body_(std::move(body)) {}

  HttpMethod method() const noexcept { return method_; }
  const std::string& uri() const noexcept { return uri_; }
  const std::vector<PlatformHttpHeader>& headers() const noexcept { return headers_; }
  const std::optional<ByteArray>& body() const noexcept { return body_; }

  std::string toString() const;

 private:
  HttpMethod method_;
  std::string uri_;
  std::vector<PlatformHttpHeader> headers_;
  std::optional<ByteArray> body_;
};

// A response whose body is read piece by piece. Owned by one holder (the
// guest resource made for it), which closes it.
class PlatformHttpResponse {
 public:
  virtual ~PlatformHttpResponse() = default;
  virtual std::int32_t status() const noexcept = 0;
  // Every value of every header, one record per value.
  virtual const std::vector<PlatformHttpHeader>& headers() const noexcept = 0;
  // At most min(maximumBytes, 65536) bytes, or Eof. maximumBytes below 1 is an
  // invalid-argument failure; everything else fails as PlatformHttpException (READ).
  virtual std::shared_ptr<const PlatformRead> read(std::int32_t maximumBytes) = 0;
  // The same into the caller's memory: copies up to out.size() body bytes
  // (not bounded by 65536) into `out` and answers how many, 0 at the end of
  // the body. Without `wait` it answers nullopt instead of waiting when no
  // byte has arrived yet. An empty `out` is an invalid-argument failure. The
  // default waits through read and copies.
  virtual std::optional<std::size_t> readInto(std::span<std::uint8_t> out, bool wait);
  // Offers `area`, which `owner` keeps alive, to receive the next body bytes
  // straight from the network as they arrive, ahead of the reads that hand
  // them out: a readInto whose `out` begins where the area's unread bytes
  // begin finds them in place and copies nothing; any other read copies them
  // as usual, so the bytes come out in order either way. The transport
  // writes no area byte that a read has handed out. Lending the same area
  // again, longer, extends it: its bytes stay and more follow them. Answers
  // whether the area was taken; the default takes none.
  virtual bool lend(std::span<std::uint8_t> area, std::shared_ptr<const void> owner);
  // Closes the body; a second close does nothing. Fails as PlatformHttpException (CLOSE).
  virtual void close() = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends one request within the control's deadline, which goes on to cover
  // every read of the response. Fails as PlatformHttpException (SEND).
  virtual std::shared_ptr<PlatformHttpResponse> send(const PlatformHttpRequest& request,
                                                     const OperationControl& control) const = 0;
};

// ---- WebSocket values and interfaces.

// One event of a connection: a complete data message, a Pong, or the peer's Close.
class WebSocketEvent {
 public:
  enum class Kind : std::uint8_t { Text, Binary, Pong, Closed };
  class Text;
  class Binary;
  class Pong;
  class Closed;

  virtual ~WebSocketEvent() = default;
  virtual Kind kind() const noexcept = 0;
  virtual std::string toString() const = 0;
  virtual std::size_t hash() const noexcept = 0;
  // Kind, then the components in order; byte payloads by content.
  bool operator==(const WebSocketEvent& other) const noexcept;

 protected:
  WebSocketEvent() = default;
};

std::string_view enumName(WebSocketEvent::Kind kind) noexcept;

class WebSocketEvent::Text final : public WebSocketEvent {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}
  Kind kind() const noexcept override { return Kind::Text; }
  const std::string& text() const noexcept { return text_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  std::string text_;
};

class WebSocketEvent::Binary final : public WebSocketEvent {
 public:
  explicit Binary(ByteArray data) : data_(std::move(data)) {}
  Kind kind() const noexcept override { return Kind::Binary; }
  const ByteArray& data() const noexcept { return data_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  ByteArray data_;
};

class WebSocketEvent::Pong final : public WebSocketEvent {
 public:
  explicit Pong(ByteArray data) : data_(std::move(data)) {}
  Kind kind() const noexcept override { return Kind::Pong; }
  const ByteArray& data() const noexcept { return data_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  ByteArray data_;
};

class WebSocketEvent::Closed final : public WebSocketEvent {
 public:
  Closed(std::int32_t code, std::string reason) : code_(code), reason_(std::move(reason)) {}
  Kind kind() const noexcept override { return Kind::Closed; }
  std::int32_t code() const noexcept { return code_; }
  const std::string& reason() const noexcept { return reason_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  std::int32_t code_;
  std::string reason_;
};

// One client connection as the intrinsics see it. Every operation but close
// fails as PlatformWebSocketException.
class PlatformWebSocket {
 public:
  virtual ~PlatformWebSocket() = default;
  virtual std::shared_ptr<const WebSocketEvent> receive(const OperationControl& control) = 0;
  virtual void sendText(const std::string& text, const OperationControl& control) = 0;
  virtual void sendBinary(const ByteArray& data, const OperationControl& control) = 0;
  virtual void ping(const ByteArray& data, const OperationControl& control) = 0;
  // Aborts the connection without a closing handshake; never fails, and a
  // second call does nothing.
  virtual void close() noexcept = 0;
};

class WebSocketTransport {
 public:
  virtual ~WebSocketTransport() = default;
  // Opens a connection to a ws or wss endpoint within the control's deadline.
  // Fails as PlatformWebSocketException (CONNECT).
  virtual std::shared_ptr<PlatformWebSocket> connect(const std::string& uri,
                                                     const std::vector<PlatformHttpHeader>& headers,
                                                     const std::vector<std::string>& subprotocols,
                                                     std::int32_t maximumMessageBytes,
                                                     const OperationControl& control) const = 0;
};

// ---- Clock and platform.

class SystemClock {
 public:
  virtual ~SystemClock() = default;
  // Fails as PlatformTimeException when the clock cannot be read.
  virtual PlatformInstant now() const = 0;
};

// The run's capabilities, in slot order clock, httpTransport, webSocketTransport.
// Each accessor answers the same object on every call.
class SystemPlatform {
 public:
  virtual ~SystemPlatform() = default;
  virtual std::shared_ptr<const SystemClock> clock() const = 0;
  virtual std::shared_ptr<const HttpTransport> httpTransport() const = 0;
  virtual std::shared_ptr<const WebSocketTransport> webSocketTransport() const = 0;

  // The platform without capabilities: every use of its clock or transports
  // fails with an illegal-state failure ("clock capability is unavailable",
  // "http capability is unavailable", "WebSocket capability is unavailable").
  // One shared instance.
  static const std::shared_ptr<const SystemPlatform>& unavailable();
};

}  // namespace vesk::core::execution
