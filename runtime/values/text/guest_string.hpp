#pragma once
// The guest String: an immutable sequence of UTF-16 code units.
//
// Lengths, indexes, orders and hashes count code units exactly as guest code
// sees them, and lone surrogates are kept as they are. UTF-8 appears only at
// the edges (toUtf8 / fromUtf8, with lone surrogates in the generalised
// three-byte form, so every text survives the round trip).
//
// The buffer is shared, never copied on copy. Strings are handed to binding
// threads, so the reference count is atomic. The host hash (31-polynomial
// over the code units, 32-bit with wrap-around) is computed on first use and
// cached in the buffer.
//
// Literals: u"text"_gs names a buffer in static storage: no allocation, no
// conversion, no counting.

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::values {

class GuestString;

namespace text_detail {

// The shared buffer. Heap buffers keep their units right after the header.
struct StringRep {
  // Literal buffers are never counted and never freed.
  bool immortal;
  std::uint32_t size;
  std::atomic<std::uint32_t> refs;
  // Bit 32 set: the low 32 bits hold the computed hash.
  mutable std::atomic<std::uint64_t> hash;
  const char16_t* units;
};

template <std::size_t N>
struct Utf16Literal {
  char16_t units[N];
  constexpr Utf16Literal(const char16_t (&text)[N]) { std::copy_n(text, N, units); }
};

template <Utf16Literal S>
inline constinit StringRep literalRep{
    true, static_cast<std::uint32_t>(sizeof(S.units) / sizeof(char16_t) - 1), {0}, {0}, S.units};

}  // namespace text_detail

class GuestString {
 public:
  // The largest number of code units a text may hold; a longer result fails
  // with an out-of-memory failure "Overflow: String length out of range".
  static constexpr std::size_t kMaxSize = 0x7fffffff;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // The empty text (no buffer).
  GuestString() noexcept = default;
  explicit GuestString(std::u16string_view units);
  // UTF-8 to UTF-16; invalid bytes become U+FFFD, generalised surrogates come
  // back as lone surrogates.
  static GuestString fromUtf8(std::string_view utf8);
  // Plain ASCII or UTF-8 from a C string literal (converted at run time; for
  // hot paths prefer u"..."_gs).
  static GuestString of(const char* utf8) { return fromUtf8(utf8); }
  // One code point: one unit, or a surrogate pair above U+FFFF. Values that
  // are not code points (negative or above U+10FFFF) are the caller's fault:
  // they give U+FFFD.
  static GuestString ofCodePoint(char32_t codePoint);
  static GuestString ofInt(std::int32_t value);
  static GuestString ofLong(std::int64_t value);

  GuestString(const GuestString& other) noexcept : rep_(other.rep_) { retain(); }
  GuestString(GuestString&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  GuestString& operator=(const GuestString& other) noexcept {
    if (rep_ != other.rep_) {
      GuestString copy(other);
      swap(copy);
    }
    return *this;
  }
  GuestString& operator=(GuestString&& other) noexcept {
    GuestString moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~GuestString() { release(); }

  void swap(GuestString& other) noexcept { std::swap(rep_, other.rep_); }

  // Number of UTF-16 code units.
  std::size_t size() const noexcept { return rep_ ? rep_->size : 0; }
  std::int32_t length() const noexcept { return static_cast<std::int32_t>(size()); }
  bool empty() const noexcept { return size() == 0; }
  const char16_t* data() const noexcept { return rep_ ? rep_->units : u""; }
  std::u16string_view view() const noexcept { return {data(), size()}; }
  operator std::u16string_view() const noexcept { return view(); }
  char16_t operator[](std::size_t index) const noexcept { return data()[index]; }
  const char16_t* begin() const noexcept { return data(); }
  const char16_t* end() const noexcept { return data() + size(); }

  std::string toUtf8() const;
  // The text in UTF-8, for the record text convention (textOf).
  std::string toString() const { return toUtf8(); }
  std::u16string toU16String() const { return std::u16string(view()); }

  // The host hash: h = 31 * h + unit over all units, 32-bit, from 0.
  std::int32_t hashCode() const noexcept;
  std::size_t hash() const noexcept { return static_cast<std::uint32_t>(hashCode()); }

  bool operator==(const GuestString& other) const noexcept;
  bool operator==(std::u16string_view other) const noexcept { return view() == other; }
  // The host order by UTF-16 code unit: the difference of the first units
  // that differ, else the difference of the lengths.
  std::int32_t compareTo(const GuestString& other) const noexcept;
  std::strong_ordering operator<=>(const GuestString& other) const noexcept { return compareTo(other) <=> 0; }

  // Offsets below count code units.
  std::size_t indexOf(std::u16string_view needle, std::size_t from = 0) const noexcept;
  bool contains(std::u16string_view needle) const noexcept { return indexOf(needle) != npos; }
  bool startsWith(std::u16string_view prefix) const noexcept { return view().starts_with(prefix); }
  bool endsWith(std::u16string_view suffix) const noexcept { return view().ends_with(suffix); }
  // The units [begin, end); the text itself (shared) when that is all of it.
  // Offsets are clamped to the text.
  GuestString substring(std::size_t begin, std::size_t end) const;
  GuestString substring(std::size_t begin) const { return substring(begin, size()); }

  GuestString concat(const GuestString& other) const;
  friend GuestString operator+(const GuestString& a, const GuestString& b) { return a.concat(b); }

  // Whether both hold the same buffer (copies share it).
  bool sharesBufferWith(const GuestString& other) const noexcept { return rep_ == other.rep_; }

  // A new text of `size` units filled by `fill(char16_t* units)`. For
  // operations that know their result size (concatenation, replacement,
  // number texts) and write it once.
  template <class Fill>
  static GuestString build(std::size_t size, Fill&& fill) {
    if (size == 0) return GuestString();
    char16_t* units = nullptr;
    GuestString result = allocate(size, units);
    fill(units);
    return result;
  }

  // Fails with the out-of-memory failure when `size` exceeds kMaxSize.
  static void checkSize(std::size_t size);

 private:
  template <text_detail::Utf16Literal S>
  friend GuestString operator""_gs();

  struct Adopt {};
  GuestString(Adopt, text_detail::StringRep* rep) noexcept : rep_(rep) {}

  static GuestString allocate(std::size_t size, char16_t*& units);

  void retain() const noexcept {
    if (rep_ && !rep_->immortal) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (rep_ && !rep_->immortal && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(rep_);
    rep_ = nullptr;
  }
  static void destroy(text_detail::StringRep* rep) noexcept;

  text_detail::StringRep* rep_ = nullptr;
};

// u"text"_gs: a guest string over a buffer in static storage.
template <text_detail::Utf16Literal S>
GuestString operator""_gs() {
  if constexpr (sizeof(S.units) / sizeof(char16_t) == 1) {
    return GuestString();
  } else {
    return GuestString(GuestString::Adopt{}, &text_detail::literalRep<S>);
  }
}

// A growable buffer of UTF-16 code units: the content of a guest
// StringBuilder, and the way to build a text piece by piece.
class GuestStringBuilder {
 public:
  GuestStringBuilder() = default;
  explicit GuestStringBuilder(std::u16string_view initial) : units_(initial) {}
  explicit GuestStringBuilder(const GuestString& initial) : units_(initial.view()) {}

  std::size_t size() const noexcept { return units_.size(); }
  bool empty() const noexcept { return units_.empty(); }
  std::u16string_view view() const noexcept { return units_; }

  GuestStringBuilder& append(std::u16string_view units);
  GuestStringBuilder& append(const GuestString& text) { return append(text.view()); }
  GuestStringBuilder& appendUnit(char16_t unit);
  GuestStringBuilder& appendCodePoint(char32_t codePoint);
  GuestStringBuilder& appendUtf8(std::string_view utf8);
  GuestStringBuilder& appendInt(std::int32_t value);
  GuestStringBuilder& appendLong(std::int64_t value);

  void clear() noexcept { units_.clear(); }
  void reserve(std::size_t units) { units_.reserve(units); }

  // A new guest string holding the current text; the empty text when empty.
  GuestString toGuestString() const { return GuestString(view()); }
  std::string toUtf8() const;

  bool operator==(const GuestStringBuilder& other) const noexcept = default;

 private:
  void grow(std::size_t extra);

  std::u16string units_;
};

}  // namespace vesk::values

template <>
struct std::hash<vesk::values::GuestString> {
  std::size_t operator()(const vesk::values::GuestString& text) const noexcept { return text.hash(); }
};
