#pragma once
// A URI as the source documents use it: the text as written, its scheme, and
// equality by the host's URI rules as far as documents need them. The scheme
// and the host of an authority compare without regard to ASCII letter case, and
// so do the hexadecimal digits of percent escapes; everything else compares
// exactly. An empty authority ("file:///a") equals a missing one ("file:/a").
// No other normalisation takes place: "/a/./b" and "/a/b" are different URIs.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::core::source {

class Uri {
 public:
  // Any text; the scheme is what precedes the first ':' when that is a valid
  // scheme (a letter, then letters, digits, '+', '-' or '.'), else empty.
  explicit Uri(std::string text);

  const std::string& text() const noexcept { return text_; }
  // The scheme as written, without the ':' ("stdlib", "bootstrap", "file"); empty
  // for a relative reference.
  std::string_view scheme() const noexcept { return std::string_view(text_).substr(0, schemeLength_); }
  // Whether the scheme is `name`, ignoring ASCII case.
  bool hasScheme(std::string_view name) const noexcept;

  std::string toString() const { return text_; }
  bool operator==(const Uri& other) const noexcept { return key_ == other.key_; }
  std::size_t hash() const noexcept;

 private:
  std::string text_;
  std::size_t schemeLength_ = 0;
  std::string key_;  // the text in the form equality is decided on
};

}  // namespace vesk::core::source
