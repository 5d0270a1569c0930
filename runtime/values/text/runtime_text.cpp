/*
 * Guest strings are stored as UTF-16 units, while the positions handled here count code points or
 * grapheme clusters, so the slicing operations first turn positions into unit offsets and then cut
 * by unit. Code points are found by scanning for surrogate pairs, clusters by an ICU break
 * iterator kept per thread. Bad arguments from guest code are thrown as guest exceptions with the
 * caller's location, whereas ICU errors and undecodable text raise core failures without one. The
 * rest covers searching, trimming, comparison, text forms and the type objects for text values.
 */
#include "runtime/values/text/runtime_text.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <limits>
#include <memory>
#include <string>

#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/ids/definition_id.hpp"

namespace vesk::values {

namespace {

using core::execution::RuntimeErrorCode;

// Units of the code point starting at `offset` (a lone surrogate is one).
std::size_t unitsAt(std::u16string_view units, std::size_t offset) noexcept {
  // The bounds test comes before the read of the next unit, so a high surrogate at the very end
  // counts as one unit. `offset` itself must lie inside the text.
  return core::isHighSurrogate(units[offset]) && offset + 1 < units.size() && core::isLowSurrogate(units[offset + 1])
             ? 2
             : 1;
}

// The code point that ends at `end` (exclusive); a lone surrogate answers itself.
char32_t codePointBefore(std::u16string_view units, std::size_t end, std::size_t& width) noexcept {
  // Needs `end` to be at least 1. `width` tells the caller how many units to step back, 2 only for
  // a complete pair.
  if (core::isLowSurrogate(units[end - 1]) && end >= 2 && core::isHighSurrogate(units[end - 2])) {
    width = 2;
    return core::joinSurrogates(units[end - 2], units[end - 1]);
  }
  width = 1;
  return units[end - 1];
}

// The unit offset reached after `position` code points.
std::size_t offsetOfCodePoint(std::u16string_view units, std::int32_t position) noexcept {
  std::size_t offset = 0;
  // Stops at the end of the text if `position` is too large. In "a", U+1F600, "b", position 2 is
  // unit offset 3, because the pair takes two units.
  for (std::int32_t i = 0; i < position && offset < units.size(); ++i) offset += unitsAt(units, offset);
  return offset;
}

// Being noreturn, it lets checkedTextIndex end without a return after the failure.
[[noreturn]] void guestFailure(RuntimeErrorCode code, std::string message, const RuntimeLocation* location) {
  throw VeskGuestException(code, std::move(message), location);
}

// A character break iterator per thread: opening one loads the rules, so it
// is made once and given each text in turn.
class GraphemeIterator {
 public:
  GraphemeIterator() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    // A throwing constructor leaves no object behind, so the thread-local is not initialized and
    // the next use on this thread tries again.
    if (U_FAILURE(status)) {
      iterator_ = nullptr;
      core::IllegalStateFailure(std::string("grapheme segmentation is unavailable: ") + u_errorName(status)).raise();
    }
  }
  ~GraphemeIterator() {
    if (iterator_) ubrk_close(iterator_);
  }
  // The iterator is owned by this object, and a copy would close it a second time.
  GraphemeIterator(const GraphemeIterator&) = delete;
  GraphemeIterator& operator=(const GraphemeIterator&) = delete;

  // Calls `boundary(start, end)` for each cluster, left to right.
  template <class Visit>
  void forEach(std::u16string_view units, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads the units in place without copying them, so the text must stay alive and unchanged
    // until the loop ends. The visitor must not start another forEach on the same thread, as that
    // would move this shared iterator to a different text.
    ubrk_setText(iterator_, reinterpret_cast<const UChar*>(units.data()), static_cast<std::int32_t>(units.size()),
                 &status);
    if (U_FAILURE(status)) {
      core::IllegalStateFailure(std::string("grapheme segmentation failed: ") + u_errorName(status)).raise();
    }
    std::int32_t start = ubrk_first(iterator_);
    for (std::int32_t end = ubrk_next(iterator_); end != UBRK_DONE; end = ubrk_next(iterator_)) {
      visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
      // The clusters are contiguous: each one starts where the previous one ended, so together
      // they cover the text without gaps.
      start = end;
    }
    // Never keep a pointer to a text that may be freed.
    ubrk_setText(iterator_, nullptr, 0, &status);
  }

 private:
  UBreakIterator* iterator_ = nullptr;
};

GraphemeIterator& graphemeIterator() {
  // Iteration changes the iterator's state, so threads cannot share one. It is opened at a
  // thread's first use and closed when the thread ends.
  thread_local GraphemeIterator iterator;
  return iterator;
}

core::ir::CoreTypePtr builtinValueType(std::string name, std::vector<core::ir::CoreTypePtr> arguments) {
  auto constructor =
      std::make_shared<const core::ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(std::move(name)));
  return std::make_shared<const core::ir::CoreType::Declared>(std::move(constructor), std::move(arguments),
                                                              core::ir::CoreValueCategory::VALUE,
                                                              core::ir::CoreNullability::NON_NULL);
}

}  // namespace

std::int32_t RuntimeText::codePointSize(const GuestString& text) noexcept {
  const std::u16string_view units = text.view();
  std::int32_t count = 0;
  for (std::size_t offset = 0; offset < units.size(); offset += unitsAt(units, offset)) ++count;
  return count;
}

std::int32_t RuntimeText::graphemeSize(const GuestString& text) {
  if (text.empty()) return 0;
  std::int32_t count = 0;
  graphemeIterator().forEach(text.view(), [&](std::size_t, std::size_t) { ++count; });
  return count;
}

std::vector<std::int32_t> RuntimeText::codePoints(const GuestString& text) {
  const std::u16string_view units = text.view();
  std::vector<std::int32_t> result;
  result.reserve(units.size());
  for (std::size_t offset = 0; offset < units.size();) {
    // Decoding moves `offset` past the code point, which is why the loop header has no step. The
    // same holds for the other decodeUtf16 loops below.
    const char32_t codePoint = core::decodeUtf16(units, offset);
    // A complete pair decodes to a value above U+FFFF, so a surrogate seen here has no partner.
    if (core::isSurrogate(codePoint)) core::InvalidArgumentFailure("invalid Unicode code point").raise();
    result.push_back(static_cast<std::int32_t>(codePoint));
  }
  return result;
}

std::vector<GuestString> RuntimeText::graphemes(const GuestString& text) {
  std::vector<GuestString> result;
  if (text.empty()) return result;
  graphemeIterator().forEach(text.view(),
                             [&](std::size_t start, std::size_t end) { result.push_back(text.substring(start, end)); });
  return result;
}

std::int32_t RuntimeText::checkedTextIndex(std::int32_t index, std::int32_t limit, std::string_view label,
                                           const RuntimeLocation* location) {
  // `limit` itself is allowed because an index names a position between elements: a text of 3 code
  // points has the positions 0 to 3, and 3 is its end.
  if (index >= 0 && index <= limit) return index;
  std::string message(label);
  message += " index ";
  message += std::to_string(index);
  message += " is outside 0..";
  message += std::to_string(limit);
  guestFailure(RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, std::move(message), location);
}

GuestString RuntimeText::sliceCodePoints(const GuestString& text, std::int32_t start, std::int32_t end,
                                         const RuntimeLocation* location) {
  const std::int32_t count = codePointSize(text);
  // The order of the checks decides which failure the guest sees when several apply: start, then
  // end, then their order.
  checkedTextIndex(start, count, "code point", location);
  checkedTextIndex(end, count, "code point", location);
  if (start > end) guestFailure(RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, "code point slice start exceeds end", location);
  const std::u16string_view units = text.view();
  const std::size_t begin = offsetOfCodePoint(units, start);
  // Step on from the start rather than from the beginning again.
  std::size_t finish = begin;
  // Needs no bounds test, since `end` was checked against the code point count. For "a", U+1F600,
  // "b", the slice 1..2 has begin 1 and finish 3, the whole pair.
  for (std::int32_t i = start; i < end; ++i) finish += unitsAt(units, finish);
  return text.substring(begin, finish);
}

GuestString RuntimeText::sliceGraphemes(const GuestString& text, std::int32_t start, std::int32_t end,
                                        const RuntimeLocation* location) {
  // Entry k is the unit offset where cluster k starts, and the last entry is the end of the text,
  // so n clusters give n + 1 entries. "e", U+0301, "x" gives 0, 2, 3, and the slice 1..2 cuts
  // units 2 to 3. For an empty text the single 0 remains and only the slice 0..0 passes.
  std::vector<std::size_t> boundaries{0};
  if (!text.empty()) {
    graphemeIterator().forEach(text.view(), [&](std::size_t, std::size_t finish) { boundaries.push_back(finish); });
  }
  const auto count = static_cast<std::int32_t>(boundaries.size() - 1);
  checkedTextIndex(start, count, "grapheme", location);
  checkedTextIndex(end, count, "grapheme", location);
  if (start > end) guestFailure(RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, "grapheme slice start exceeds end", location);
  return text.substring(boundaries[static_cast<std::size_t>(start)], boundaries[static_cast<std::size_t>(end)]);
}

std::int32_t RuntimeText::byteSize(const GuestString& text, const RuntimeLocation* location) {
  const std::u16string_view units = text.view();
  // Summed in 64 bits because a unit can take three bytes, so a text whose unit count fits an
  // Integer may have a byte size that does not.
  std::uint64_t bytes = 0;
  for (std::size_t offset = 0; offset < units.size();) {
    const char32_t codePoint = core::decodeUtf16(units, offset);
    // A lone surrogate falls in the three-byte range. U+00E9 followed by U+1F600 gives 2 + 4 = 6.
    bytes += codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
  }
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    guestFailure(RuntimeErrorCode::INVALID_ARGUMENT, "string byte size exceeds Integer", location);
  }
  return static_cast<std::int32_t>(bytes);
}

std::int32_t RuntimeText::compareCodePoints(const GuestString& text, const GuestString& other) noexcept {
  const std::u16string_view a = text.view();
  const std::u16string_view b = other.view();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t left = core::decodeUtf16(a, i);
    const char32_t right = core::decodeUtf16(b, j);
    // U+1F600 against U+FF5E answers 1 here, although its first unit, 0xD83D, is the smaller one.
    if (left != right) return left < right ? -1 : 1;
  }
  // The loop ends once either text is used up, so at most one still has units left, and that
  // longer one sorts last.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::vector<GuestString> RuntimeText::split(const GuestString& text, const GuestString& separator,
                                            const RuntimeLocation* location) {
  // An empty separator would add nothing to `from`, so the search could not move forward.
  if (separator.empty()) {
    guestFailure(RuntimeErrorCode::INVALID_ARGUMENT, "string separator must not be empty", location);
  }
  std::vector<GuestString> parts;
  std::size_t from = 0;
  for (std::size_t found = text.indexOf(separator, 0); found != GuestString::npos;
       found = text.indexOf(separator, from)) {
    parts.push_back(text.substring(from, found));
    from = found + separator.size();
  }
  // The tail is added even when it is empty: "a,,b," split at "," gives "a", "", "b" and "". A
  // text without the separator comes back as the single part.
  parts.push_back(text.substring(from));
  return parts;
}

// Answers a reference to the argument itself, so the result lives no longer than the target passed
// in.
const GuestString& RuntimeText::requireReplaceTarget(const GuestString& target, const RuntimeLocation* location) {
  if (target.empty()) guestFailure(RuntimeErrorCode::INVALID_ARGUMENT, "replace target must not be empty", location);
  return target;
}

GuestString RuntimeText::replace(const GuestString& text, const GuestString& target, const GuestString& replacement,
                                 const RuntimeLocation* location) {
  requireReplaceTarget(target, location);
  std::size_t found = text.indexOf(target, 0);
  if (found == GuestString::npos) return text;
  GuestStringBuilder out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (; found != GuestString::npos; found = text.indexOf(target, from)) {
    out.append(text.view().substr(from, found - from));
    out.append(replacement);
    // The search resumes after the match in the original text, so a replacement is not scanned
    // again. In "aaa", replacing "aa" with "a" matches once at 0, leaves the last "a" as the tail
    // and gives "aa".
    from = found + target.size();
  }
  out.append(text.view().substr(from));
  return out.toGuestString();
}

GuestString RuntimeText::replaceFirst(const GuestString& text, const GuestString& target,
                                      const GuestString& replacement, const RuntimeLocation* location) {
  requireReplaceTarget(target, location);
  const std::size_t found = text.indexOf(target, 0);
  if (found == GuestString::npos) return text;
  const std::size_t rest = found + target.size();
  // Sizes are each at most kMaxSize, so the sum cannot wrap.
  const std::size_t total = text.size() - target.size() + replacement.size();
  // The three copies must fill exactly `total` units: the part before the match, the replacement,
  // then the rest. Replacing "bc" with "X" in "abcabc" has found 1, rest 3 and total 6 - 2 + 1 =
  // 5, written as 1 + 1 + 3 units.
  return GuestString::build(total, [&](char16_t* out) {
    out = std::copy_n(text.data(), found, out);
    out = std::copy_n(replacement.data(), replacement.size(), out);
    std::copy_n(text.data() + rest, text.size() - rest, out);
  });
}

bool RuntimeText::isWhitespace(std::int32_t codePoint) noexcept {
  if (codePoint < 0 || codePoint > 0x10FFFF) return false;
  // These are control characters by general category, so the switch below would miss them. Other
  // controls, such as U+0085, are not white space here.
  if ((codePoint >= 0x09 && codePoint <= 0x0D) || (codePoint >= 0x1C && codePoint <= 0x1F)) return true;
  switch (u_charType(codePoint)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    default: return false;
  }
}

GuestString RuntimeText::trimStart(const GuestString& text) {
  const std::u16string_view units = text.view();
  std::size_t offset = 0;
  while (offset < units.size()) {
    // Decodes through a copy, so that `offset` still points at the first character to keep when
    // the loop breaks.
    std::size_t next = offset;
    if (!isWhitespace(static_cast<std::int32_t>(core::decodeUtf16(units, next)))) break;
    offset = next;
  }
  return text.substring(offset);
}

GuestString RuntimeText::trimEnd(const GuestString& text) {
  const std::u16string_view units = text.view();
  std::size_t end = units.size();
  std::size_t width = 0;
  while (end > 0 && isWhitespace(static_cast<std::int32_t>(codePointBefore(units, end, width)))) end -= width;
  return text.substring(0, end);
}

GuestString RuntimeText::trim(const GuestString& text) { return trimEnd(trimStart(text)); }

bool RuntimeText::equalsIgnoreCaseAscii(const GuestString& text, const GuestString& other) noexcept {
  // Folding maps one unit to one unit, so texts of different sizes cannot be equal.
  if (text.size() != other.size()) return false;
  auto fold = [](char16_t unit) -> char16_t {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (fold(text[i]) != fold(other[i])) return false;
  }
  return true;
}

GuestString RuntimeText::concatenate(const std::optional<GuestString>& left,
                                     const std::optional<GuestString>& rightText) {
  const GuestString right = rightText ? *rightText : u"Void"_gs;
  const GuestString start = left ? *left : u"null"_gs;
  return start.concat(right);
}

core::ir::CoreTypePtr RuntimeText::arrayType(core::ir::CoreTypePtr elementType) {
  std::vector<core::ir::CoreTypePtr> arguments;
  arguments.push_back(std::move(elementType));
  return builtinValueType("std.core.Array", std::move(arguments));
}

const core::ir::CoreTypePtr& RuntimeText::codePointType() {
  // Built at the first call and shared from then on, so the reference stays valid while the
  // program runs. stringType works the same way.
  static const core::ir::CoreTypePtr type = builtinValueType("std.core.CodePoint", {});
  return type;
}

const core::ir::CoreTypePtr& RuntimeText::stringType() {
  static const core::ir::CoreTypePtr type = builtinValueType("std.core.String", {});
  return type;
}

GuestString RuntimeText::booleanText(bool value) { return value ? u"true"_gs : u"false"_gs; }

GuestString RuntimeText::floatText(float value) { return GuestString::fromUtf8(core::javaFloatText(value)); }

GuestString RuntimeText::doubleText(double value) { return GuestString::fromUtf8(core::javaDoubleText(value)); }

GuestString RuntimeText::codePointText(std::int32_t codePoint) {
  return GuestString::ofCodePoint(static_cast<char32_t>(codePoint));
}

}  // namespace vesk::values
