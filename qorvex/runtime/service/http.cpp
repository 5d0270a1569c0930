/*
 * Checks service addresses and runs single JSON requests on one client shared by the process. An
 * address is split by hand into scheme, authority and tail; text that is not a URI and a URI that
 * is not permitted end in different failures. A request is prepared and checked, started, then
 * waited on in short slices, first for the headers and then for the body, so that deadlines and
 * interruption are noticed on the calling thread. The exchange is cancelled on the paths that give
 * up while it is still running. The complete body is decoded to text and parsed last.
 */
#include "qorvex/runtime/service/http.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "qorvex/runtime/service/text_decoding.hpp"
#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/http/http_client.hpp"
#include "runtime/platform/http/http_rules.hpp"
#include "runtime/platform/platform_failures.hpp"

namespace qorvex::runtime {

using vesk::core::FailurePtr;
using vesk::core::IllegalStateFailure;
using vesk::core::InvalidArgumentFailure;
using vesk::core::IoFailure;
namespace platform_http = vesk::platform::http;

namespace {

constexpr const char* kAddressMessage = "服务地址必须为 HTTPS 地址或本机 HTTP 地址";
constexpr const char* kConnectMessage = "无法连接服务器";
constexpr const char* kCancelledMessage = "请求已取消";

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// For addresses that are well formed but not permitted; malformed() is for text that is not a URI.
// Callers can tell them apart by the failure kind.
[[noreturn]] void refuseAddress() { throw IllegalStateFailure(std::string(kAddressMessage)); }

// The index is a byte offset into the whole address, so callers working on a part of it add that
// part's start.
[[noreturn]] void malformed(std::string_view what, std::size_t index, std::string_view address) {
  throw InvalidArgumentFailure(std::string(what) + " at index " + std::to_string(index) + ": " + std::string(address));
}

// The characters an address may hold anywhere: RFC 3986's unreserved and
// reserved characters and percent escapes; characters beyond ASCII pass here
// and are refused where a host is read.
void checkCharacters(std::string_view address) {
  static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
  for (std::size_t i = 0; i < address.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    if (c >= 0x80 || isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c))) continue;
    if (c == '%') {
      // Both hex digits must lie inside the address: "%4" at the very end is refused. The digits
      // themselves pass the letter and digit test on later turns of the loop.
      if (i + 2 >= address.size() || !isHex(address[i + 1]) || !isHex(address[i + 2])) {
        malformed("Malformed escape pair", i, address);
      }
      continue;
    }
    if (allowed.find(static_cast<char>(c)) == std::string_view::npos) malformed("Illegal character", i, address);
  }
}

// Accepts dot-separated labels of ASCII letters, digits and inner hyphens. Dotted IPv4 addresses
// pass as ordinary labels.
bool isHostName(std::string_view host) {
  if (host.empty()) return false;
  std::size_t label = 0;
  // Runs one step past the end so that the last label gets the same checks as those closed by a
  // dot.
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      // An empty label is accepted only at the very end: "example.com." passes, while "a..b", ".a"
      // and "." do not.
      if (i == label) return i == host.size() && i > 0;  // one trailing dot is allowed
      if (host[label] == '-' || host[i - 1] == '-') return false;
      label = i + 1;
      continue;
    }
    char c = host[i];
    if (!isAlpha(c) && !isDigit(c) && c != '-') return false;
  }
  return true;
}

// Takes the text between the brackets and counts 16-bit groups, remembering whether "::" was seen.
// For example, "::1" gives one group with compression and passes, while "1:2:3" gives three
// without it and fails.
bool isIpv6Literal(std::string_view inner) {
  if (inner.size() < 2) return false;
  int groups = 0;
  bool compressed = false;
  std::size_t i = 0;
  if (inner.substr(0, 2) == "::") {
    compressed = true;
    i = 2;
    if (i == inner.size()) return true;
  } else if (inner[0] == ':') {
    return false;
  }
  while (i < inner.size()) {
    std::size_t start = i;
    while (i < inner.size() && isHex(inner[i])) ++i;
    std::size_t digits = i - start;
    // The digits just scanned are really the first decimal part, so parsing starts again from the
    // start of this group.
    if (i < inner.size() && inner[i] == '.') {
      // A trailing dotted IPv4 part counts as two groups.
      std::string_view rest = inner.substr(start);
      int parts = 0;
      std::size_t j = 0;
      while (j <= rest.size()) {
        std::size_t partStart = j;
        while (j < rest.size() && isDigit(rest[j])) ++j;
        // The length test comes before std::stoi, which therefore sees one to three digits and
        // cannot overflow.
        if (j == partStart || j - partStart > 3 || std::stoi(std::string(rest.substr(partStart, j - partStart))) > 255)
          return false;
        ++parts;
        if (j == rest.size()) break;
        if (rest[j] != '.') return false;
        ++j;
      }
      if (parts != 4) return false;
      groups += 2;
      // The dotted part reaches the end of the text, so nothing can follow it.
      i = inner.size();
      break;
    }
    if (digits == 0 || digits > 4) return false;
    ++groups;
    if (i == inner.size()) break;
    if (inner[i] != ':') return false;
    ++i;
    if (i < inner.size() && inner[i] == ':') {
      // A second "::" would leave the length of each gap undecided, so only one is accepted.
      if (compressed) return false;
      compressed = true;
      ++i;
      if (i == inner.size()) break;
    } else if (i == inner.size()) {
      // A single colon at the end, as in "1:2:", promises a group that is not there.
      return false;
    }
  }
  // "::" has to stand for at least one group, hence fewer than eight written ones; without it
  // there must be exactly eight.
  return compressed ? groups < 8 : groups == 8;
}

[[noreturn]] void connectFailure(FailurePtr cause) {
  throw IllegalStateFailure(std::string(kConnectMessage), std::move(cause));
}

// Must be called from inside a catch handler, because the interruption is taken from the failure
// being handled and kept as the cause. Setting the flag again lets code further up the thread
// still see the interruption.
[[noreturn]] void cancelled(const std::shared_ptr<platform_http::HttpClient>& client,
                            const std::shared_ptr<platform_http::HttpExchange>& exchange) {
  FailurePtr cause = vesk::core::currentFailure();
  client->cancel(exchange);
  vesk::core::interruption::set();
  throw IllegalStateFailure(std::string(kCancelledMessage), cause);
}

}  // namespace

std::string Http::bodyText(const std::string& bytes,
                           const std::vector<vesk::core::execution::PlatformHttpHeader>& headers) {
  // The charset parameter of the Content-Type, lower-cased; "" when none.
  std::string charset;
  // The first Content-Type header decides, even when it names no charset. For example,
  // 'application/json; charset="ISO-8859-1"' is lower-cased, cut after "charset=" and stripped of
  // its quotes, giving iso-8859-1.
  for (const auto& header : headers) {
    if (!vesk::core::asciiEqualsIgnoreCase(header.name(), "content-type")) continue;
    std::string value;
    for (char c : header.value()) value += vesk::core::asciiLower(c);
    auto at = value.find("charset=");
    if (at == std::string::npos) break;
    charset = value.substr(at + 8);
    auto end = charset.find_first_of("; \t");
    if (end != std::string::npos) charset.resize(end);
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
      charset = charset.substr(1, charset.size() - 2);
    break;
  }
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "iso8859-1") return decodeLatin1(bytes);
  if (charset == "us-ascii" || charset == "ascii") return decodeAscii(bytes);
  return decodeUtf8Lossy(bytes);
}

std::string Http::origin(std::string_view address) {
  checkCharacters(address);
  // Scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  std::size_t colon = address.find(':');
  // A colon after the first "/", "?" or "#" does not end a scheme: "/a:b" is a relative reference.
  std::size_t firstDelimiter = address.find_first_of("/?#");
  if (colon == std::string_view::npos || colon == 0 ||
      (firstDelimiter != std::string_view::npos && firstDelimiter < colon)) {
    refuseAddress();  // a relative reference has no host
  }
  if (!isAlpha(address[0])) malformed("Illegal character in scheme name", 0, address);
  for (std::size_t i = 1; i < colon; ++i) {
    char c = address[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
      malformed("Illegal character in scheme name", i, address);
  }
  std::string_view scheme = address.substr(0, colon);
  std::string_view rest = address.substr(colon + 1);
  if (rest.empty()) malformed("Expected scheme-specific part", colon + 1, address);
  // This also catches a host typed without a scheme: "localhost:8080" reads as scheme "localhost"
  // followed by "8080".
  if (rest.substr(0, 2) != "//") refuseAddress();  // an opaque address has no host

  rest.remove_prefix(2);
  std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  // The fragment is cut off before the query is looked for, because a "?" after "#" belongs to the
  // fragment.
  std::size_t fragmentAt = tail.find('#');
  bool hasFragment = fragmentAt != std::string_view::npos;
  std::string_view beforeFragment = tail.substr(0, fragmentAt);
  std::size_t queryAt = beforeFragment.find('?');
  bool hasQuery = queryAt != std::string_view::npos;
  std::string_view path = beforeFragment.substr(0, queryAt);

  if (authority.find('@') != std::string_view::npos) refuseAddress();
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    // The offset skips the colon and two slashes, so it points at the opening bracket; the next
    // check points one further, at the first character inside.
    if (close == std::string_view::npos) malformed("Expected closing bracket for IPv6 address", colon + 3, address);
    if (!isIpv6Literal(host.substr(1, close - 1))) malformed("Malformed IPv6 address", colon + 4, address);
    std::string_view after = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!after.empty()) {
      if (after.front() != ':') refuseAddress();
      hasPort = true;
      port = after.substr(1);
    }
  } else {
    // The last colon separates the port. An IPv6 address without brackets leaves colons in the
    // host part, which isHostName refuses.
    std::size_t portAt = host.rfind(':');
    if (portAt != std::string_view::npos) {
      hasPort = true;
      port = host.substr(portAt + 1);
      host = host.substr(0, portAt);
    }
    if (!isHostName(host)) refuseAddress();
  }
  if (host.empty()) refuseAddress();
  if (hasPort && (port.empty() || !std::all_of(port.begin(), port.end(), isDigit))) refuseAddress();
  if (hasQuery || hasFragment || !(path.empty() || path == "/")) refuseAddress();

  bool loopback = host == "localhost" || host == "127.0.0.1" || host == "[::1]";
  if (!(scheme == "https" || (scheme == "http" && loopback))) refuseAddress();

  std::string origin(scheme);
  origin += "://";
  for (char c : authority) origin += vesk::core::asciiLower(c);
  return origin;
}

std::shared_ptr<platform_http::HttpClient> Http::sharedClient() {
  // Never closed: it lives until the process ends, and is deliberately not
  // destroyed at exit, when the libraries under it may already be torn down.
  static std::mutex& lock = *new std::mutex;
  static auto& client = *new std::shared_ptr<platform_http::HttpClient>;
  // The lock makes concurrent first calls share one client. If creation throws, the pointer stays
  // empty and the next call tries again.
  std::lock_guard guard(lock);
  if (!client) {
    // The service speaks HTTP/1.1, and connecting has its own 10-second bound.
    platform_http::HttpClient::Options options;
    options.connectTimeoutMillis = 10'000;
    options.http11Only = true;
    client = platform_http::HttpClient::create(options);
  }
  return client;
}

JsonValue Http::request(const std::string& server, const std::string& path, const std::string& method,
                        const std::string& token, const std::string& body) {
  return request(server, path, method, token, body, Limits{});
}

JsonValue Http::request(const std::string& server, const std::string& path, const std::string& method,
                        const std::string& token, const std::string& body, const Limits& limits) {
  using Clock = std::chrono::steady_clock;
  using vesk::core::execution::PlatformHttpHeader;

  platform_http::PreparedRequest prepared;
  prepared.url = platform_http::checkedRequestUrl(server + path);
  if (!platform_http::isHttpToken(method)) throw InvalidArgumentFailure("invalid HTTP method " + method);
  prepared.method = method;
  prepared.headers = {PlatformHttpHeader("Authorization", "Bearer " + token),
                      PlatformHttpHeader("Content-Type", "application/json")};
  for (const auto& header : prepared.headers) platform_http::checkRequestHeader(header);
  // An empty body is sent as none for the methods that carry none.
  if (!(body.empty() && (method == "GET" || method == "DELETE" || method == "HEAD"))) {
    prepared.body = vesk::core::execution::ByteArray(body.begin(), body.end());
  }

  auto client = sharedClient();
  auto exchange = client->start(prepared);
  // The longest single wait. Deadlines are checked between slices, so a time-out may be noticed
  // about this much late.
  const auto slice = std::chrono::milliseconds(20);

  // Until the headers: the request time-out.
  const auto headersDeadline = Clock::now() + limits.requestTimeout;
  for (;;) {
    platform_http::HttpExchange::State state;
    try {
      // Clamped at zero so that a deadline already passed does not produce a negative wait.
      auto left = std::max(headersDeadline - Clock::now(), Clock::duration::zero());
      state = exchange->awaitHeaders(std::min<std::chrono::nanoseconds>(left, slice));
    } catch (const vesk::core::InterruptionFailure&) {
      cancelled(client, exchange);
    }
    if (state == platform_http::HttpExchange::State::Failed) connectFailure(exchange->failure());
    if (state == platform_http::HttpExchange::State::Cancelled) {
      connectFailure(std::make_shared<IoFailure>(std::string("request cancelled")));
    }
    // Failed and Cancelled are handled above, so leaving Sending means the headers are in. This
    // comes before the deadline check, so an answer arriving in the last slice still counts.
    if (state != platform_http::HttpExchange::State::Sending) break;
    if (Clock::now() >= headersDeadline) {
      client->cancel(exchange);
      connectFailure(std::make_shared<vesk::platform::HttpTimeoutFailure>(std::string("request timed out")));
    }
  }

  std::int32_t status = exchange->status();
  // Kept apart from other statuses so that callers can react to a rejected token. The body of a
  // failing answer is not read.
  if (status == 401) {
    client->cancel(exchange);
    throw Unauthorized();
  }
  if (status < 200 || status > 299) {
    client->cancel(exchange);
    throw IllegalStateFailure("服务器请求失败：HTTP " + std::to_string(status));
  }

  // The body: bounded by size and by the longest pause between its pieces.
  std::string bytes;
  std::vector<std::uint8_t> buffer(65536);
  auto idleDeadline = Clock::now() + limits.bodyIdleTimeout;
  for (;;) {
    platform_http::HttpExchange::ReadResult result;
    try {
      result = exchange->read(buffer.data(), buffer.size(), slice);
    } catch (const vesk::core::InterruptionFailure&) {
      cancelled(client, exchange);
    }
    using Kind = platform_http::HttpExchange::ReadResult::Kind;
    if (result.kind == Kind::Eof) break;
    if (result.kind == Kind::Failed) connectFailure(result.failure);
    if (result.kind == Kind::Cancelled) connectFailure(std::make_shared<IoFailure>(std::string("request cancelled")));
    if (result.kind == Kind::Data) {
      // Checked before appending, so the text never grows past the limit; a body of exactly the
      // maximum size passes.
      if (bytes.size() + result.count > limits.maximumBodyBytes) {
        client->cancel(exchange);
        connectFailure(
            std::make_shared<IoFailure>("response body exceeds " + std::to_string(limits.maximumBodyBytes) + " bytes"));
      }
      bytes.append(reinterpret_cast<const char*>(buffer.data()), result.count);
      // Only arriving data moves this deadline. A slow body may therefore take longer in total
      // than the idle time-out, as long as no single pause reaches it.
      idleDeadline = Clock::now() + limits.bodyIdleTimeout;
      continue;
    }
    if (Clock::now() >= idleDeadline) {
      client->cancel(exchange);
      connectFailure(std::make_shared<vesk::platform::HttpTimeoutFailure>(std::string("response body stalled")));
    }
  }
  // Decoding waits for the complete body, since a multi-byte character may be split between two
  // reads.
  return Json::read(bodyText(bytes, exchange->headers()));
}

}  // namespace qorvex::runtime
