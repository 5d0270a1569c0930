/*
 * Implements on top of ICU the text operations that need Unicode data, and the narrow white-space
 * test behind isBlank. Case mapping and normalization take the same path: an unchanged text is
 * handed back as it is; otherwise the result goes into a buffer of the input's length and, on
 * overflow, into one of the exact length by a second call. ICU errors leave as runtime failures,
 * with those about size or memory raised as OutOfMemoryFailure. No state is kept between calls.
 */
#include "runtime/values/text/text_intrinsics.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::values {

namespace {

using CaseMapping = std::int32_t (*)(UChar*, std::int32_t, const UChar*, std::int32_t, const char*, UErrorCode*);

// Serves both directions, which differ only in the ICU function passed in.
GuestString mapCase(const GuestString& text, CaseMapping mapping) {
  if (text.empty()) return text;
  const auto* source = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  // Most mappings keep the length; a few expand (the sharp s upper-cases to SS).
  std::u16string out(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // ICU returns the length that the full result needs even when the buffer is too small, and the
  // retry below relies on that.
  std::int32_t needed =
      mapping(reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()), source, length, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    GuestString::checkSize(static_cast<std::size_t>(needed));
    out.assign(static_cast<std::size_t>(needed), u'\0');
    // ICU functions return at once when the status they are given already holds an error, so
    // without this reset the second call would do nothing.
    status = U_ZERO_ERROR;
    needed = mapping(reinterpret_cast<UChar*>(out.data()), needed, source, length, "", &status);
  }
  // An exact fit leaves no room for a terminating NUL. ICU reports that as a warning, which is
  // harmless here because the length travels in needed.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    if (status == U_INDEX_OUTOFBOUNDS_ERROR || status == U_MEMORY_ALLOCATION_ERROR) {
      core::OutOfMemoryFailure("Overflow: String length out of range").raise();
    }
    core::IllegalStateFailure(std::string("case mapping failed: ") + u_errorName(status)).raise();
  }
  // Cuts the unused zero units when the result is shorter than the input.
  out.resize(static_cast<std::size_t>(needed));
  // Returning the input keeps its buffer shared, and the temporary is dropped.
  if (out == text.view()) return text;
  return GuestString(out);
}

// The instances are singletons that ICU owns, so callers must not close them.
const UNormalizer2* normalizer(TextIntrinsics::NormalForm form) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* instance = nullptr;
  switch (form) {
    case TextIntrinsics::NormalForm::NFC: instance = unorm2_getNFCInstance(&status); break;
    case TextIntrinsics::NormalForm::NFD: instance = unorm2_getNFDInstance(&status); break;
    case TextIntrinsics::NormalForm::NFKC: instance = unorm2_getNFKCInstance(&status); break;
    case TextIntrinsics::NormalForm::NFKD: instance = unorm2_getNFKDInstance(&status); break;
  }
  // One check covers all four forms, and also a form outside the enumeration, which leaves the
  // pointer null.
  if (U_FAILURE(status) || !instance) {
    core::IllegalStateFailure(std::string("normalization is unavailable: ") + u_errorName(status)).raise();
  }
  return instance;
}

[[noreturn]] void normalizationFailed(UErrorCode status) {
  if (status == U_INDEX_OUTOFBOUNDS_ERROR || status == U_MEMORY_ALLOCATION_ERROR) {
    core::OutOfMemoryFailure("Overflow: String length out of range").raise();
  }
  core::IllegalStateFailure(std::string("normalization failed: ") + u_errorName(status)).raise();
}

}  // namespace

GuestString TextIntrinsics::normalize(const GuestString& text, NormalForm form) {
  if (text.empty()) return text;
  const UNormalizer2* instance = normalizer(form);
  const auto* source = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  // An error in this check is not raised: the status is reset below, and the normalization itself
  // decides whether the operation fails.
  if (unorm2_isNormalized(instance, source, length, &status) && U_SUCCESS(status)) return text;
  // Decompositions grow a text; composition only shrinks it.
  std::u16string out(text.size(), u'\0');
  status = U_ZERO_ERROR;
  std::int32_t needed = unorm2_normalize(instance, source, length, reinterpret_cast<UChar*>(out.data()),
                                         static_cast<std::int32_t>(out.size()), &status);
  // U+00E9 in NFD needs two units where the input had one, so the first call overflows and the
  // second gets the exact length.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    GuestString::checkSize(static_cast<std::size_t>(needed));
    out.assign(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    needed = unorm2_normalize(instance, source, length, reinterpret_cast<UChar*>(out.data()), needed, &status);
  }
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) normalizationFailed(status);
  out.resize(static_cast<std::size_t>(needed));
  return GuestString(out);
}

bool TextIntrinsics::isNormalized(const GuestString& text, NormalForm form) {
  if (text.empty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  const bool normalized = unorm2_isNormalized(normalizer(form), reinterpret_cast<const UChar*>(text.data()),
                                              static_cast<std::int32_t>(text.size()), &status);
  // Unlike in normalize, there is no later call to settle the matter, so an error here has to be
  // raised and not read as false.
  if (U_FAILURE(status)) normalizationFailed(status);
  return normalized;
}

bool TextIntrinsics::isDecimalDigit(std::int32_t codePoint) noexcept {
  return u_charType(codePoint) == U_DECIMAL_DIGIT_NUMBER;
}

bool TextIntrinsics::isLetter(std::int32_t codePoint) noexcept { return u_isalpha(codePoint); }

// Tests the Unicode property. The similar u_isupper goes by the category Lu and would miss U+2160.
bool TextIntrinsics::isUppercase(std::int32_t codePoint) noexcept { return u_isUUppercase(codePoint); }

bool TextIntrinsics::isLowercase(std::int32_t codePoint) noexcept { return u_isULowercase(codePoint); }

bool TextIntrinsics::serves(core::abi::IntrinsicId id) noexcept {
  // Just a search of the list, so a new operation is reported as served only once its id is in
  // kServed.
  return std::find(kServed.begin(), kServed.end(), id) != kServed.end();
}

bool TextIntrinsics::isNarrowWhitespace(std::int32_t codePoint) noexcept {
  // Has to come before the wider rule, which counts these three as white space.
  if (codePoint == 0x00A0 || codePoint == 0x2007 || codePoint == 0x202F) return false;
  return RuntimeText::isWhitespace(codePoint);
}

bool TextIntrinsics::isBlank(const GuestString& text) noexcept {
  const std::u16string_view units = text.view();
  // The loop has no step of its own: decodeUtf16 moves offset past the code point it read, one
  // unit or a surrogate pair. An empty text skips the loop and is blank.
  for (std::size_t offset = 0; offset < units.size();) {
    if (!isNarrowWhitespace(static_cast<std::int32_t>(core::decodeUtf16(units, offset)))) return false;
  }
  return true;
}

GuestString TextIntrinsics::toLowercase(const GuestString& text) { return mapCase(text, &u_strToLower); }

GuestString TextIntrinsics::toUppercase(const GuestString& text) { return mapCase(text, &u_strToUpper); }

}  // namespace vesk::values
