/*
 * Splits a URI just far enough to build a comparison key beside the untouched text. The
 * constructor finds the scheme, then the authority, and appends each part to the key in its normal
 * form; equality and hash read only that key. Malformed input is never refused: what does not
 * parse is copied as it stands.
 */
#include "runtime/core/source/uri.hpp"

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/hashing.hpp"

namespace vesk::core::source {
namespace {

bool isAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) noexcept { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Zero means no valid scheme, which is unambiguous because a valid one has at least one letter. In
// "a/b:c" the '/' before the colon gives 0.
std::size_t schemeLengthOf(std::string_view text) noexcept {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) return 0;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return colon;
}

// Appends `part` with the hexadecimal digits of its percent escapes in upper case.
void appendWithEscapesUpper(std::string& out, std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    // An escape that is cut off or has other digits, such as "%2" at the end or "%zz", is copied
    // unchanged.
    if (part[i] == '%' && i + 2 < part.size() && isHexDigit(part[i + 1]) && isHexDigit(part[i + 2])) {
      out += '%';
      out += upper(part[i + 1]);
      out += upper(part[i + 2]);
      i += 2;
    } else {
      out += part[i];
    }
  }
}

// The authority with its host in lower case: [userinfo@]host[:port].
void appendAuthority(std::string& out, std::string_view authority) {
  const std::size_t at = authority.rfind('@');
  const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
  std::size_t hostEnd = authority.size();
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  // A colon counts as the port separator only after the user info and after a bracketed host:
  // "[::1]" keeps its colons, while "[::1]:80" ends the host at index 5.
  if (colon != std::string_view::npos && colon >= hostStart && (bracket == std::string_view::npos || colon > bracket)) {
    hostEnd = colon;
  }
  appendWithEscapesUpper(out, authority.substr(0, hostStart));
  for (std::size_t i = hostStart; i < hostEnd; ++i) out += asciiLower(authority[i]);
  appendWithEscapesUpper(out, authority.substr(hostEnd));
}

}  // namespace

// The scheme is measured on the member, as the parameter has been moved from; this needs text_
// declared before schemeLength_.
Uri::Uri(std::string text) : text_(std::move(text)), schemeLength_(schemeLengthOf(text_)) {
  const std::string_view whole(text_);
  std::string_view rest = whole;
  if (schemeLength_ > 0) {
    for (std::size_t i = 0; i < schemeLength_; ++i) key_ += asciiLower(whole[i]);
    key_ += ':';
    rest = whole.substr(schemeLength_ + 1);
  }
  if (rest.starts_with("//")) {
    const std::size_t end = rest.find_first_of("/?#", 2);
    const std::string_view authority = rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    if (!authority.empty()) {
      key_ += "//";
      appendAuthority(key_, authority);
    }
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  }
  appendWithEscapesUpper(key_, rest);
}

bool Uri::hasScheme(std::string_view name) const noexcept {
  // Equal lengths keep both indexes in range below. An empty name therefore matches a URI without
  // a scheme.
  if (name.size() != schemeLength_) return false;
  for (std::size_t i = 0; i < schemeLength_; ++i) {
    if (asciiLower(text_[i]) != asciiLower(name[i])) return false;
  }
  return true;
}

// Hashes the same key that equality compares, so equal URIs have equal hashes.
std::size_t Uri::hash() const noexcept { return hashOf(key_); }

}  // namespace vesk::core::source
