/*
 * Creates, compares and slices immutable UTF-16 texts over a shared counted buffer, and assembles
 * longer ones piece by piece. Heap buffers come from allocate, which checks the length, puts
 * header and units in one block and hands over the first reference; the units are written before
 * the text is given out. hashCode later fills the hash slot in the header, and equality reads it
 * to reject unequal texts early. The builder applies the same length limit through grow.
 */
#include "runtime/values/text/guest_string.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::values {

namespace {

// A buffer starts with 0 in its hash slot, so a text whose hash is 0 is stored as bit 32 alone and
// still counts as computed.
constexpr std::uint64_t kHashComputed = std::uint64_t{1} << 32;

[[noreturn]] void lengthOverflow() { core::OutOfMemoryFailure("Overflow: String length out of range").raise(); }

// Decimal digits of a magnitude, written backwards from `end`; answers the
// start.
char16_t* writeDigits(char16_t* end, std::uint64_t magnitude) noexcept {
  // Runs at least once, so 0 gives one digit; 407 is written 7, 0, 4 from the end backwards.
  do {
    *--end = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}

// The digits of a signed number into a small buffer; answers the view.
std::u16string_view decimalText(std::int64_t value, char16_t (&buffer)[24]) noexcept {
  const bool negative = value < 0;
  // Through unsigned so that the smallest value has a magnitude.
  std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The smallest 64-bit value takes 19 digits and a sign, so 24 units are enough. The result
  // points into the caller's buffer and must be copied while that lives.
  char16_t* end = buffer + 24;
  char16_t* start = writeDigits(end, magnitude);
  if (negative) *--start = u'-';
  return {start, static_cast<std::size_t>(end - start)};
}

}  // namespace

void GuestString::checkSize(std::size_t size) {
  if (size > kMaxSize) lengthOverflow();
}

GuestString GuestString::allocate(std::size_t size, char16_t*& units) {
  // Checked first, because the header keeps the size in 32 bits.
  checkSize(size);
  void* block = ::operator new(sizeof(text_detail::StringRep) + size * sizeof(char16_t));
  units = reinterpret_cast<char16_t*>(static_cast<char*>(block) + sizeof(text_detail::StringRep));
  // The count starts at 1 and Adopt takes it over without retaining, so dropping the result frees
  // the block, even when a fill throws.
  auto* rep = ::new (block) text_detail::StringRep{false, static_cast<std::uint32_t>(size), {1}, {0}, units};
  return GuestString(Adopt{}, rep);
}

void GuestString::destroy(text_detail::StringRep* rep) noexcept {
  rep->~StringRep();
  ::operator delete(static_cast<void*>(rep));
}

GuestString::GuestString(std::u16string_view units) {
  if (units.empty()) return;
  char16_t* out = nullptr;
  *this = allocate(units.size(), out);
  std::memcpy(out, units.data(), units.size() * sizeof(char16_t));
}

GuestString GuestString::fromUtf8(std::string_view utf8) {
  if (utf8.empty()) return GuestString();
  // ASCII needs no decoding: one unit per byte.
  if (core::asciiEnd(utf8) == utf8.size()) {
    return build(utf8.size(), [&](char16_t* out) {
      for (unsigned char c : utf8) *out++ = c;
    });
  }
  return GuestString(core::toUtf16(utf8));
}

GuestString GuestString::ofCodePoint(char32_t codePoint) {
  // A negative number converted to char32_t lands above the limit and is replaced too.
  if (codePoint > 0x10FFFF) codePoint = 0xFFFD;
  char16_t units[2];
  const int count = core::encodeUtf16(codePoint, units);
  return build(count, [&](char16_t* out) { std::copy_n(units, count, out); });
}

GuestString GuestString::ofInt(std::int32_t value) { return ofLong(value); }

GuestString GuestString::ofLong(std::int64_t value) {
  char16_t buffer[24];
  return GuestString(decimalText(value, buffer));
}

std::string GuestString::toUtf8() const { return core::toUtf8(view()); }

std::int32_t GuestString::hashCode() const noexcept {
  if (!rep_) return 0;
  const std::uint64_t cached = rep_->hash.load(std::memory_order_relaxed);
  if (cached & kHashComputed) return static_cast<std::int32_t>(static_cast<std::uint32_t>(cached));
  // For "ab" h becomes 97, then 31 * 97 + 98 = 3105.
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < rep_->size; ++i) h = 31 * h + rep_->units[i];
  // Racing threads compute the same value, so a plain store is enough.
  rep_->hash.store(kHashComputed | h, std::memory_order_relaxed);
  return static_cast<std::int32_t>(h);
}

bool GuestString::operator==(const GuestString& other) const noexcept {
  if (rep_ == other.rep_) return true;
  const std::size_t n = size();
  if (n != other.size()) return false;
  // Past this line both buffers exist, since a null one has size 0.
  if (n == 0) return true;
  const std::uint64_t a = rep_->hash.load(std::memory_order_relaxed);
  const std::uint64_t b = other.rep_->hash.load(std::memory_order_relaxed);
  // Differing hashes prove the texts differ; equal ones prove nothing, so the units are still
  // compared.
  if ((a & kHashComputed) && (b & kHashComputed) && a != b) return false;
  return std::memcmp(rep_->units, other.rep_->units, n * sizeof(char16_t)) == 0;
}

std::int32_t GuestString::compareTo(const GuestString& other) const noexcept {
  const std::size_t n = std::min(size(), other.size());
  const char16_t* a = data();
  const char16_t* b = other.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<std::int32_t>(a[i]) - static_cast<std::int32_t>(b[i]);
  }
  // Sizes fit in 31 bits, so the difference cannot overflow: "ab" against "abc" gives 2 - 3 = -1.
  return static_cast<std::int32_t>(size()) - static_cast<std::int32_t>(other.size());
}

std::size_t GuestString::indexOf(std::u16string_view needle, std::size_t from) const noexcept {
  const std::size_t found = view().find(needle, from);
  return found == std::u16string_view::npos ? npos : found;
}

GuestString GuestString::substring(std::size_t begin, std::size_t end) const {
  // The end is clamped before begin, so a reversed range comes out empty: (4, 2) on five units
  // becomes (2, 2).
  end = std::min(end, size());
  begin = std::min(begin, end);
  if (begin == 0 && end == size()) return *this;
  return GuestString(view().substr(begin, end - begin));
}

GuestString GuestString::concat(const GuestString& other) const {
  if (other.empty()) return *this;
  if (empty()) return other;
  // Two sizes within the limit cannot wrap size_t, so allocate sees the true total and refuses it
  // when too long.
  const std::size_t total = size() + other.size();
  return build(total, [&](char16_t* out) {
    std::memcpy(out, data(), size() * sizeof(char16_t));
    std::memcpy(out + size(), other.data(), other.size() * sizeof(char16_t));
  });
}

// ---------------------------------------------------------------------------

void GuestStringBuilder::grow(std::size_t extra) {
  // Only tests the limit and leaves storage to units_; callers run it first, so a refused append
  // changes nothing.
  if (extra > GuestString::kMaxSize - units_.size()) lengthOverflow();
}

GuestStringBuilder& GuestStringBuilder::append(std::u16string_view units) {
  grow(units.size());
  units_.append(units);
  return *this;
}

GuestStringBuilder& GuestStringBuilder::appendUnit(char16_t unit) {
  grow(1);
  units_.push_back(unit);
  return *this;
}

GuestStringBuilder& GuestStringBuilder::appendCodePoint(char32_t codePoint) {
  if (codePoint > 0x10FFFF) codePoint = 0xFFFD;
  if (codePoint < 0x10000) return appendUnit(static_cast<char16_t>(codePoint));
  char16_t pair[2];
  core::encodeUtf16(codePoint, pair);
  // Asks for both units at once, so the limit cannot split a pair.
  grow(2);
  units_.append(pair, 2);
  return *this;
}

GuestStringBuilder& GuestStringBuilder::appendUtf8(std::string_view utf8) { return append(core::toUtf16(utf8)); }

GuestStringBuilder& GuestStringBuilder::appendInt(std::int32_t value) { return appendLong(value); }

GuestStringBuilder& GuestStringBuilder::appendLong(std::int64_t value) {
  char16_t buffer[24];
  return append(decimalText(value, buffer));
}

std::string GuestStringBuilder::toUtf8() const { return core::toUtf8(units_); }

}  // namespace vesk::values
