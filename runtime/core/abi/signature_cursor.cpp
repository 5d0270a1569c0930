/*
 * Reads a signature from left to right with one position that moves over spaces and accepted
 * tokens. Names come back as views into the caller's text, so that text must outlive them. A
 * required token that is missing throws a failure quoting the whole signature.
 */
#include "runtime/core/abi/signature_cursor.hpp"

#include <cctype>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::abi {

std::string_view SignatureCursor::identifier() {
  skipSpaces();
  const std::size_t start = pos_;
  while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
  if (pos_ == start) fail("expected a name");
  return text_.substr(start, pos_ - start);
}

bool SignatureCursor::accept(char c) {
  skipSpaces();
  // On a miss the character stays unread, so a caller can try another, though skipped spaces stay
  // consumed.
  if (pos_ < text_.size() && text_[pos_] == c) {
    ++pos_;
    return true;
  }
  return false;
}

void SignatureCursor::expect(char c) {
  if (!accept(c)) fail(std::string("expected '") + c + "'");
}

void SignatureCursor::expectEnd() {
  skipSpaces();
  if (pos_ != text_.size()) fail("unexpected text after the signature");
}

std::vector<std::string_view> SignatureCursor::typeParameterNames() {
  std::vector<std::string_view> names;
  if (!accept('<')) return names;
  // A name must follow '<' and each comma, so "<>" and "<A,>" both fail.
  do {
    names.push_back(identifier());
  } while (accept(','));
  expect('>');
  return names;
}

std::string_view SignatureCursor::rest() {
  skipSpaces();
  return text_.substr(pos_);
}

void SignatureCursor::fail(std::string_view why) const {
  throw IllegalStateFailure(std::string(kind_) + " signature \"" + std::string(text_) +
                            "\" is malformed: " + std::string(why));
}

void SignatureCursor::skipSpaces() noexcept {
  while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
}

}  // namespace vesk::core::abi
