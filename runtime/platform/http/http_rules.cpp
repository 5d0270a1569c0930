#include "runtime/platform/http/http_rules.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::platform::http {

namespace {

using core::asciiLower;

bool isAsciiLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) noexcept { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

void refuse(std::string message) { throw core::InvalidArgumentFailure(std::move(message)); }

struct UrlHandle {
  CURLU* handle = curl_url();
  ~UrlHandle() { curl_url_cleanup(handle); }
};

}  // namespace

bool isTokenCharacter(char c) noexcept {
  if (isAsciiLetter(c) || isDigit(c)) return true;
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

bool isHttpToken(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (char c : name) {
    if (!isTokenCharacter(c)) return false;
  }
  return true;
}

bool isValidFieldValue(std::string_view value) noexcept {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isRestrictedHeaderName(std::string_view name) noexcept {
  static constexpr std::array<std::string_view, 5> restricted = {"connection", "content-length", "expect", "host",
                                                                 "upgrade"};
  for (auto candidate : restricted) {
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = asciiLower(name[i]) == candidate[i];
    if (same) return true;
  }
  return false;
}

void checkRequestHeader(const core::execution::PlatformHttpHeader& header) {
  // The value is never quoted in a message: it may be a credential.
  if (!isHttpToken(header.name())) refuse("invalid header name: \"" + header.name() + "\"");
  if (isRestrictedHeaderName(header.name())) refuse("restricted header name: \"" + header.name() + "\"");
  if (!isValidFieldValue(header.value())) refuse("invalid header value for header \"" + header.name() + "\"");
}

std::string checkedRequestUrl(std::string_view uri) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  url.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    auto byte = static_cast<unsigned char>(uri[i]);
    if (byte >= 0x80) {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
      continue;
    }
    char c = static_cast<char>(byte);
    bool illegal = byte <= 0x20 || byte == 0x7F || std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos;
    if (illegal) refuse("Illegal character in URI at index " + std::to_string(i));
    if (c == '%' && (i + 2 >= uri.size() || !isHexDigit(uri[i + 1]) || !isHexDigit(uri[i + 2]))) {
      refuse("Malformed escape pair in URI at index " + std::to_string(i));
    }
    url += c;
  }

  std::size_t colon = url.find(':');
  bool schemed = colon != std::string::npos && colon > 0 && isAsciiLetter(url[0]);
  for (std::size_t i = 1; schemed && i < colon; ++i) {
    char c = url[i];
    schemed = isAsciiLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  }
  if (!schemed) refuse("URI is not absolute");
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) scheme += asciiLower(url[i]);
  if (scheme != "http" && scheme != "https") refuse("invalid URI scheme " + url.substr(0, colon));
  if (url.compare(colon + 1, 2, "//") != 0) refuse("unsupported URI " + std::string(uri));

  UrlHandle parsed;
  if (!parsed.handle) throw core::OutOfMemoryFailure(std::string("URL"));
  CURLUcode code = curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS);
  if (code != CURLUE_OK) refuse(std::string("invalid URI: ") + curl_url_strerror(code));
  char* host = nullptr;
  if (curl_url_get(parsed.handle, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !host[0]) {
    curl_free(host);
    refuse("URI has no host");
  }
  curl_free(host);
  // Credentials in the URI are never turned into an Authorization header.
  curl_url_set(parsed.handle, CURLUPART_USER, nullptr, 0);
  curl_url_set(parsed.handle, CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(parsed.handle, CURLUPART_OPTIONS, nullptr, 0);
  curl_url_set(parsed.handle, CURLUPART_FRAGMENT, nullptr, 0);
  char* text = nullptr;
  if (curl_url_get(parsed.handle, CURLUPART_URL, &text, 0) != CURLUE_OK || !text) {
    curl_free(text);
    refuse("invalid URI");
  }
  std::string result(text);
  curl_free(text);
  return result;
}

}  // namespace vesk::platform::http
