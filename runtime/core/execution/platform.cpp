/*
 * Gives the platform's enums, failures and HTTP and WebSocket values their names, text, equality
 * and hashes, and supplies the platform used when no capability is present. That fallback hands
 * out a clock and transports like any other platform, and they throw only when used. The response
 * methods at the end are defaults for transports that offer nothing beyond a plain read: one
 * builds on read, the other declines the caller's memory.
 */
#include "runtime/core/execution/platform.hpp"
#include "runtime/core/base/enums.hpp"

#include <algorithm>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::execution {

namespace {

// Views the bytes as characters so that the hash covers content. Events compare their payloads by
// content, so equal payloads must hash alike.
std::size_t bytesHash(const ByteArray& bytes) noexcept {
  return hashOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when one is added. The "?" after it is reached only by a value that is no enumerator, such
// as one cast from an integer. The other enumName overloads are built the same way.
std::string_view enumName(HttpFailure value) noexcept {
  switch (value) {
    case HttpFailure::INVALID_REQUEST: return "INVALID_REQUEST";
    case HttpFailure::CONNECT: return "CONNECT";
    case HttpFailure::TIMEOUT: return "TIMEOUT";
    case HttpFailure::CANCELLED: return "CANCELLED";
    case HttpFailure::TLS: return "TLS";
    case HttpFailure::PROTOCOL: return "PROTOCOL";
    case HttpFailure::CLOSED: return "CLOSED";
    case HttpFailure::IO: return "IO";
  }
  return "?";
}

std::string_view enumName(HttpOperation value) noexcept {
  switch (value) {
    case HttpOperation::SEND: return "SEND";
    case HttpOperation::READ: return "READ";
    case HttpOperation::CLOSE: return "CLOSE";
  }
  return "?";
}

std::string_view enumName(WebSocketFailure value) noexcept {
  switch (value) {
    case WebSocketFailure::INVALID_REQUEST: return "INVALID_REQUEST";
    case WebSocketFailure::CONNECT: return "CONNECT";
    case WebSocketFailure::TLS: return "TLS";
    case WebSocketFailure::HANDSHAKE: return "HANDSHAKE";
    case WebSocketFailure::PROTOCOL: return "PROTOCOL";
    case WebSocketFailure::TIMEOUT: return "TIMEOUT";
    case WebSocketFailure::CANCELLED: return "CANCELLED";
    case WebSocketFailure::CLOSED: return "CLOSED";
    case WebSocketFailure::BUSY: return "BUSY";
    case WebSocketFailure::MESSAGE_TOO_LARGE: return "MESSAGE_TOO_LARGE";
    case WebSocketFailure::IO: return "IO";
  }
  return "?";
}

std::string_view enumName(WebSocketOperation value) noexcept {
  switch (value) {
    case WebSocketOperation::CONNECT: return "CONNECT";
    case WebSocketOperation::SEND: return "SEND";
    case WebSocketOperation::RECEIVE: return "RECEIVE";
    case WebSocketOperation::CLOSE: return "CLOSE";
  }
  return "?";
}

std::string_view enumName(TimeFailure value) noexcept {
  switch (value) {
    case TimeFailure::CLOCK_UNAVAILABLE: return "CLOCK_UNAVAILABLE";
  }
  return "?";
}

std::string_view enumName(TimeOperation value) noexcept {
  switch (value) {
    case TimeOperation::NOW: return "NOW";
  }
  return "?";
}

std::string_view enumName(HttpMethod value) noexcept {
  switch (value) {
    case HttpMethod::GET: return "GET";
    case HttpMethod::HEAD: return "HEAD";
    case HttpMethod::POST: return "POST";
    case HttpMethod::PUT: return "PUT";
    case HttpMethod::PATCH: return "PATCH";
    case HttpMethod::DELETE: return "DELETE";
    case HttpMethod::OPTIONS: return "OPTIONS";
  }
  return "?";
}

// The array is the only list of candidates handed to parseByName, so a new enumerator has to go
// into kHttpFailures as well as the enum and its enumName switch. The same holds for the other
// parsers here and their arrays.
std::optional<HttpFailure> parseHttpFailure(std::string_view name) noexcept { return parseByName(kHttpFailures, name); }
std::optional<HttpOperation> parseHttpOperation(std::string_view name) noexcept {
  return parseByName(kHttpOperations, name);
}
std::optional<WebSocketFailure> parseWebSocketFailure(std::string_view name) noexcept {
  return parseByName(kWebSocketFailures, name);
}
std::optional<WebSocketOperation> parseWebSocketOperation(std::string_view name) noexcept {
  return parseByName(kWebSocketOperations, name);
}
std::optional<HttpMethod> parseHttpMethod(std::string_view name) noexcept { return parseByName(kHttpMethods, name); }

// ---- Failures.

namespace {

// Runs while the base class is being initialised, so a null cause raises the NullPointerFailure
// and no PlatformHttpException comes into being.
FailurePtr requireCause(FailurePtr cause) {
  if (!cause) throw NullPointerFailure(std::string("cause"));
  return cause;
}

}  // namespace

// The message is wrapped in an optional that always holds a value, so even an empty text counts as
// a message. The caller's source point is passed on to the base rather than one taken in this
// constructor.
PlatformHttpException::PlatformHttpException(HttpOperation operation, HttpFailure failure, std::string uri,
                                             std::string message, FailurePtr cause, ::vesk::core::SourcePoint where)
    : FailureKind<PlatformHttpException, RuntimeFailure>(std::optional<std::string>(std::move(message)),
                                                         requireCause(std::move(cause)), where),
      operation_(operation),
      failure_(failure),
      uri_(std::move(uri)) {}

// Unlike the HTTP failure, the cause goes to the base unchecked, so null is allowed here and in
// PlatformTimeException.
PlatformWebSocketException::PlatformWebSocketException(WebSocketOperation operation, WebSocketFailure failure,
                                                       std::string uri, std::string message, FailurePtr cause,
                                                       ::vesk::core::SourcePoint where)
    : FailureKind<PlatformWebSocketException, RuntimeFailure>(std::optional<std::string>(std::move(message)),
                                                              std::move(cause), where),
      operation_(operation),
      failure_(failure),
      uri_(std::move(uri)) {}

PlatformTimeException::PlatformTimeException(TimeOperation operation, TimeFailure failure, std::string message,
                                             FailurePtr cause, ::vesk::core::SourcePoint where)
    : FailureKind<PlatformTimeException, RuntimeFailure>(std::optional<std::string>(std::move(message)),
                                                         std::move(cause), where),
      operation_(operation),
      failure_(failure) {}

// ---- HTTP values.

std::size_t PlatformHttpHeader::hash() const noexcept { return hashAll(name_, value_); }

std::string PlatformHttpHeader::toString() const {
  return RecordText("PlatformHttpHeader").field("name", name_).field("value", value_).str();
}

std::string PlatformHttpRequest::toString() const {
  // Keeps a missing body apart from an empty one: a present body of zero bytes still prints in the
  // "Optional[...]" form.
  std::string body = body_ ? "Optional[" + byteArrayIdentityText(&*body_) + "]" : "Optional.empty";
  return RecordText("PlatformHttpRequest")
      .field("method", method_)
      .field("uri", uri_)
      .field("headers", headers_)
      .field("body", body)
      .str();
}

// ---- WebSocket events.

std::string_view enumName(WebSocketEvent::Kind kind) noexcept {
  switch (kind) {
    case WebSocketEvent::Kind::Text: return "Text";
    case WebSocketEvent::Kind::Binary: return "Binary";
    case WebSocketEvent::Kind::Pong: return "Pong";
    case WebSocketEvent::Kind::Closed: return "Closed";
  }
  return "?";
}

// Comparing the kinds first is what makes the static casts below valid, since they check nothing
// at run time; each subclass must therefore report its own kind. A Binary and a Pong with the same
// bytes are unequal. A new kind needs a case here, or its events would fall through to false and
// not even equal themselves.
bool WebSocketEvent::operator==(const WebSocketEvent& other) const noexcept {
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Text: return static_cast<const Text&>(*this).text() == static_cast<const Text&>(other).text();
    case Kind::Binary: return static_cast<const Binary&>(*this).data() == static_cast<const Binary&>(other).data();
    case Kind::Pong: return static_cast<const Pong&>(*this).data() == static_cast<const Pong&>(other).data();
    case Kind::Closed: {
      const auto& a = static_cast<const Closed&>(*this);
      const auto& b = static_cast<const Closed&>(other);
      return a.code() == b.code() && a.reason() == b.reason();
    }
  }
  return false;
}

std::string WebSocketEvent::Text::toString() const { return RecordText("Text").field("text", text_).str(); }
// Each hash takes in the kind and the same components that operator== compares, so equal events
// hash alike. A component added to one has to be added to the other.
std::size_t WebSocketEvent::Text::hash() const noexcept { return hashAll(kind(), text_); }

std::string WebSocketEvent::Binary::toString() const {
  return RecordText("Binary").field("data", byteArrayIdentityText(&data_)).str();
}
std::size_t WebSocketEvent::Binary::hash() const noexcept { return hashAll(kind(), bytesHash(data_)); }

std::string WebSocketEvent::Pong::toString() const {
  return RecordText("Pong").field("data", byteArrayIdentityText(&data_)).str();
}
std::size_t WebSocketEvent::Pong::hash() const noexcept { return hashAll(kind(), bytesHash(data_)); }

std::string WebSocketEvent::Closed::toString() const {
  return RecordText("Closed").field("code", code_).field("reason", reason_).str();
}
std::size_t WebSocketEvent::Closed::hash() const noexcept { return hashAll(kind(), code_, reason_); }

// ---- The platform without capabilities.

namespace {

// Throws IllegalStateFailure rather than PlatformTimeException, so a handler for clock failures
// does not catch a missing capability. The two transports below differ from their own platform
// failures in the same way.
class UnavailableClock final : public SystemClock {
 public:
  PlatformInstant now() const override { throw IllegalStateFailure("clock capability is unavailable"); }
};

class UnavailableHttpTransport final : public HttpTransport {
 public:
  // The arguments are not looked at, so a malformed request or an expired control still gets this
  // same failure.
  std::shared_ptr<PlatformHttpResponse> send(const PlatformHttpRequest&, const OperationControl&) const override {
    throw IllegalStateFailure("http capability is unavailable");
  }
};

class UnavailableWebSocketTransport final : public WebSocketTransport {
 public:
  std::shared_ptr<PlatformWebSocket> connect(const std::string&, const std::vector<PlatformHttpHeader>&,
                                             const std::vector<std::string>&, std::int32_t,
                                             const OperationControl&) const override {
    throw IllegalStateFailure("WebSocket capability is unavailable");
  }
};

// Builds its three members once and returns those same objects on each call, which keeps the
// SystemPlatform promise of stable accessors. Fetching a capability succeeds; the failure comes
// from using it.
class UnavailablePlatform final : public SystemPlatform {
 public:
  std::shared_ptr<const SystemClock> clock() const override { return clock_; }
  std::shared_ptr<const HttpTransport> httpTransport() const override { return http_; }
  std::shared_ptr<const WebSocketTransport> webSocketTransport() const override { return webSocket_; }

 private:
  std::shared_ptr<const SystemClock> clock_ = std::make_shared<UnavailableClock>();
  std::shared_ptr<const HttpTransport> http_ = std::make_shared<UnavailableHttpTransport>();
  std::shared_ptr<const WebSocketTransport> webSocket_ = std::make_shared<UnavailableWebSocketTransport>();
};

}  // namespace

// The instance is created on the first call, and C++ makes that initialisation thread-safe. The
// returned reference stays valid because the static lives until program exit.
const std::shared_ptr<const SystemPlatform>& SystemPlatform::unavailable() {
  static const std::shared_ptr<const SystemPlatform> platform = std::make_shared<UnavailablePlatform>();
  return platform;
}

// Checks for an empty buffer before looking at wait, so an empty out fails in both modes;
// otherwise a result of 0 could not be told from the end of the body.
std::optional<std::size_t> PlatformHttpResponse::readInto(std::span<std::uint8_t> out, bool wait) {
  if (out.empty()) throw InvalidArgumentFailure(std::string("out must not be empty"));
  // This default cannot tell whether read would block, so without wait it answers nullopt each
  // time, even if bytes are there. A caller has to pass wait as true at some point to make
  // progress.
  if (!wait) return std::nullopt;
  // The size is capped at 2147483647 before the cast, because a larger one would not fit the int32
  // parameter and could turn negative. As read gives at most 65536 bytes, a buffer of 100000 may
  // be filled only in part.
  const std::shared_ptr<const PlatformRead> chunk =
      read(static_cast<std::int32_t>(std::min<std::size_t>(out.size(), 0x7fffffff)));
  const auto* data = dynamic_cast<const PlatformRead::Data*>(chunk.get());
  // Anything other than Data counts as the end of the body. A read must not answer Data without
  // bytes, as its size of 0 would look the same to the caller.
  if (!data) return 0;
  // The copy does no bounds check and relies on read keeping to the maximum it was given. The
  // chunk pointer keeps the source bytes alive meanwhile.
  std::copy(data->bytes().begin(), data->bytes().end(), out.begin());
  return data->bytes().size();
}

// Keeps neither the area nor its owner. After false the caller simply goes on with readInto, which
// copies.
bool PlatformHttpResponse::lend(std::span<std::uint8_t>, std::shared_ptr<const void>) { return false; }

}  // namespace vesk::core::execution
