/*
 * Validates what goes into a WebSocket opening handshake and what comes back, working on text
 * alone without touching the network. The endpoint parser cuts the URI from the outside in,
 * fragment, authority, query, then path, checking each piece against its own character rule while
 * tracking its offset for error messages. Only when the syntax holds does it apply the scheme,
 * host and fragment rules and derive the Host field and request target. The header, subprotocol
 * and answer checks are independent of it and share the token test; they return nothing and signal
 * refusal by throwing.
 */
#include "runtime/platform/websocket/websocket_handshake.hpp"

#include <array>
#include <charconv>

#include <boost/asio/ip/address.hpp>

#include "runtime/core/base/ascii.hpp"
#include "runtime/platform/websocket/websocket_failures.hpp"

namespace vesk::platform::websocket {

namespace {

using core::InvalidArgumentFailure;

// These classifiers use fixed ASCII ranges, so the locale has no influence. Callers cast to
// unsigned char first, which keeps bytes from 0x80 up from turning negative where char is signed.
bool isAlpha(unsigned char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) noexcept { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(unsigned char c) noexcept {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(unsigned char c) noexcept {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}

// The index is a byte offset into the whole URI, so callers add the offset of their component to
// the position within it.
[[noreturn]] void malformed(std::string_view what, std::size_t index) {
  throw InvalidArgumentFailure("malformed URI: " + std::string(what) + " at index " + std::to_string(index));
}

// Which characters a component admits besides unreserved, sub-delims and
// percent escapes. Bytes outside ASCII are admitted where `foreign` is set,
// as the host's URI parser does for its "other" characters.
struct ComponentRule {
  // Further ASCII characters the component admits literally; '%' is handled before this set is
  // consulted.
  std::string_view extra;
  bool foreign;
};

constexpr ComponentRule kUserInfo{":", true};
constexpr ComponentRule kPath{":@/", true};
constexpr ComponentRule kQuery{":@/?", true};

// Checks one component that starts at `offset` within the whole text.
void checkComponent(std::string_view text, std::size_t offset, ComponentRule rule) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Two characters must follow the percent sign: "%4" has size 2 and fails at i = 0 because 2
      // >= 2, while "%41" has size 3 and goes on to the hex test.
      if (i + 2 >= text.size()) malformed("incomplete percent escape", offset + i);
      if (!isHex(static_cast<unsigned char>(text[i + 1])) || !isHex(static_cast<unsigned char>(text[i + 2]))) {
        malformed("bad percent escape", offset + i);
      }
      // Skips the two hex digits; the loop's own increment then steps past the last of them.
      i += 2;
      continue;
    }
    if (isUnreserved(c) || isSubDelim(c)) continue;
    if (rule.extra.find(static_cast<char>(c)) != std::string_view::npos) continue;
    if (c >= 0x80 && rule.foreign) continue;
    malformed("illegal character", offset + i);
  }
}

// Bytes outside ASCII become percent escapes; everything else is already URI syntax.
void appendEncoded(std::string& out, std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    // Byte 0xC3 becomes "%C3": the high nibble 12 selects 'C', the low nibble selects '3'. Escapes
    // already in the text are ASCII and pass through untouched, so "%20" is not encoded twice.
    if (c >= 0x80) {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0F];
    } else {
      out += ch;
    }
  }
}

// A host name the resolver can take: letters, digits, hyphens and dots.
bool isHostName(std::string_view host) noexcept {
  // Narrower than the URI syntax: "a_b" passes the component check in parseEndpoint but is refused
  // here, and so ends as a URI without a host.
  if (host.empty()) return false;
  for (char ch : host) {
    auto c = static_cast<unsigned char>(ch);
    if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '.') return false;
  }
  return true;
}

// The names are compared without regard to case, so "Host" and "HOST" are caught as well.
constexpr std::array<std::string_view, 10> kRestrictedHeaders = {"connection",
                                                                 "content-length",
                                                                 "expect",
                                                                 "host",
                                                                 "upgrade",
                                                                 "sec-websocket-accept",
                                                                 "sec-websocket-extensions",
                                                                 "sec-websocket-key",
                                                                 "sec-websocket-protocol",
                                                                 "sec-websocket-version"};

bool isTokenChar(unsigned char c) noexcept {
  if (isAlpha(c) || isDigit(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
  }
}

// A field value: visible characters, spaces, tabs and bytes outside ASCII;
// no other control character (in particular no CR, LF or NUL).
bool isFieldValue(std::string_view value) noexcept {
  for (char ch : value) {
    // Without the cast, a byte such as 0xC3 would be negative where char is signed and be refused
    // as a control character.
    auto c = static_cast<unsigned char>(ch);
    if (c == '\t') continue;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The result is a view into the argument's storage and must not outlive it.
std::string_view trimOptionalWhitespace(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

Endpoint parseEndpoint(std::string_view uri) {
  // The syntax first, component by component; the endpoint rules after.
  std::size_t colon = uri.find(':');
  // A colon after the first '/', '?' or '#' belongs to a later component: "/a:b" has its slash at
  // 0 and its colon at 2, hence no scheme.
  std::size_t firstDelimiter = uri.find_first_of("/?#");
  if (colon == std::string_view::npos || colon == 0 ||
      (firstDelimiter != std::string_view::npos && firstDelimiter < colon)) {
    throw InvalidArgumentFailure("URI must be absolute");
  }
  std::string_view scheme = uri.substr(0, colon);
  if (!isAlpha(static_cast<unsigned char>(scheme.front()))) malformed("illegal character", 0);
  for (std::size_t i = 1; i < scheme.size(); ++i) {
    auto c = static_cast<unsigned char>(scheme[i]);
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') malformed("illegal character", i);
  }

  std::string_view rest = uri.substr(colon + 1);
  std::size_t restOffset = colon + 1;

  // The fragment is cut off first because a '?' or '/' behind the '#' belongs to it. Its
  // characters are checked although a fragment is refused later, so a syntax error is reported
  // ahead of that rule.
  std::optional<std::string_view> fragment;
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    checkComponent(*fragment, restOffset + hash + 1, kQuery);
    rest = rest.substr(0, hash);
  }

  std::optional<std::string_view> authority;
  std::size_t authorityOffset = restOffset;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    restOffset += 2;
    authorityOffset = restOffset;
    std::size_t end = rest.find_first_of("/?");
    authority = rest.substr(0, end);
    // The case without a delimiter needs its own branch, since substr throws when its start lies
    // beyond the end.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    restOffset += authority->size();
  }

  std::string_view path = rest;
  std::optional<std::string_view> query;
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    path = rest.substr(0, question);
    query = rest.substr(question + 1);
    checkComponent(*query, restOffset + question + 1, kQuery);
  }
  checkComponent(path, restOffset, kPath);

  std::string host;
  bool bracketed = false;
  std::optional<std::uint32_t> port;
  if (authority) {
    std::string_view hostPort = *authority;
    std::size_t hostOffset = authorityOffset;
    // The last '@' ends the user information. An earlier one falls inside it, where the rule does
    // not admit it, so "a@b@h" is malformed.
    if (auto at = hostPort.rfind('@'); at != std::string_view::npos) {
      // User information is allowed by the syntax but never sent.
      checkComponent(hostPort.substr(0, at), authorityOffset, kUserInfo);
      hostPort = hostPort.substr(at + 1);
      hostOffset += at + 1;
    }
    std::string_view portText;
    bool hasPort = false;
    if (hostPort.starts_with('[')) {
      std::size_t close = hostPort.find(']');
      if (close == std::string_view::npos) malformed("unterminated IP literal", hostOffset);
      std::string literal(hostPort.substr(1, close - 1));
      boost::system::error_code ec;
      boost::asio::ip::make_address_v6(literal, ec);
      // The address parser takes a zone after a '%', as in "fe80::1%1"; the second test refuses
      // it.
      if (ec || literal.find('%') != std::string::npos) malformed("bad IPv6 address", hostOffset);
      host = literal;
      bracketed = true;
      std::string_view after = hostPort.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') malformed("illegal character", hostOffset + close + 1);
        hasPort = true;
        portText = after.substr(1);
      }
    } else {
      // Splits at the first colon, so an unbracketed "::1" yields an empty name and the port text
      // ":1", which is refused as a bad port.
      std::size_t portColon = hostPort.find(':');
      std::string_view name = hostPort.substr(0, portColon);
      checkComponent(name, hostOffset, ComponentRule{"", false});
      host = std::string(name);
      if (portColon != std::string_view::npos) {
        hasPort = true;
        portText = hostPort.substr(portColon + 1);
      }
    }
    if (hasPort && !portText.empty()) {
      std::uint32_t value = 0;
      auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
      // The number must use up the whole text: "80x" stops early, "+80" does not parse because
      // from_chars takes no plus sign, and 65536 parses but is out of range.
      if (ec != std::errc{} || end != portText.data() + portText.size() || value < 1 || value > 65535) {
        throw InvalidArgumentFailure("malformed URI: bad port");
      }
      port = value;
    }
  }

  Endpoint endpoint;
  if (core::asciiEqualsIgnoreCase(scheme, "ws")) {
    endpoint.secure = false;
  } else if (core::asciiEqualsIgnoreCase(scheme, "wss")) {
    endpoint.secure = true;
  } else {
    throw InvalidArgumentFailure("invalid URI scheme: " + std::string(scheme));
  }
  // A bracketed host has already passed the address parser and would fail the name test because of
  // its colons.
  if (!authority || (!bracketed && !isHostName(host))) throw InvalidArgumentFailure("URI must contain a host");
  if (fragment) throw InvalidArgumentFailure("URI must not contain a fragment");

  std::uint16_t defaultPort = endpoint.secure ? 443 : 80;
  endpoint.host = host;
  // Recognises dotted IPv4 text too, which reaches this point as an ordinary host name.
  boost::system::error_code addressError;
  boost::asio::ip::make_address(host, addressError);
  endpoint.hostIsAddress = !addressError;
  endpoint.port = port ? static_cast<std::uint16_t>(*port) : defaultPort;
  endpoint.hostHeader = bracketed ? "[" + host + "]" : host;
  if (endpoint.port != defaultPort) endpoint.hostHeader += ":" + std::to_string(endpoint.port);
  if (path.empty()) {
    endpoint.target = "/";
  } else {
    appendEncoded(endpoint.target, path);
  }
  if (query) {
    endpoint.target += '?';
    appendEncoded(endpoint.target, *query);
  }
  return endpoint;
}

bool isToken(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (char ch : text) {
    if (!isTokenChar(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

void checkHandshakeHeaders(const std::vector<PlatformHttpHeader>& headers) {
  for (const auto& header : headers) {
    // The token test comes first, so a name quoted in the later messages holds no control
    // characters or quotes.
    if (!isToken(header.name())) throw InvalidArgumentFailure("illegal header name");
    for (std::string_view restricted : kRestrictedHeaders) {
      if (core::asciiEqualsIgnoreCase(header.name(), restricted)) {
        throw InvalidArgumentFailure("restricted header name: \"" + header.name() + "\"");
      }
    }
    if (!isFieldValue(header.value())) {
      throw InvalidArgumentFailure("illegal value for header \"" + header.name() + "\"");
    }
  }
}

void checkSubprotocols(const std::vector<std::string>& subprotocols) {
  for (std::size_t i = 0; i < subprotocols.size(); ++i) {
    if (!isToken(subprotocols[i])) throw InvalidArgumentFailure("malformed subprotocol");
    // Compares with the earlier entries only, and case counts: "chat" and "Chat" may both be
    // offered.
    for (std::size_t j = 0; j < i; ++j) {
      if (subprotocols[j] == subprotocols[i]) {
        throw InvalidArgumentFailure("duplicate subprotocol: " + subprotocols[i]);
      }
    }
  }
}

void checkHandshakeAnswer(const HandshakeAnswer& answer, const std::vector<std::string>& offered) {
  // The field's mere presence is enough for refusal, even when its value is blank.
  if (!answer.extensions.empty()) {
    throw HandshakeFailure("the server accepted an extension that was not offered");
  }
  // A server may decline to choose; that passes even when subprotocols were offered.
  if (answer.protocols.empty()) return;
  if (answer.protocols.size() > 1) throw HandshakeFailure("the server named more than one subprotocol");
  // A single line such as "a, b" is not split. It is compared whole and cannot equal an offered
  // token, because tokens hold no comma or space.
  std::string_view chosen = trimOptionalWhitespace(answer.protocols.front());
  for (const auto& candidate : offered) {
    if (candidate == chosen) return;
  }
  throw HandshakeFailure("the server chose a subprotocol that was not offered");
}

}  // namespace vesk::platform::websocket
