/*
 * Builds, in one pass over UTF-8 text, the table of UTF-16 line starts that position lookups
 * search, and picks a file's kind from the last part of its path.
 */
#include "compiler/frontend/source.hpp"

#include <algorithm>
#include <limits>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::compiler {

FileKind fileKindForName(std::string_view path) noexcept {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return base == "module.vesk" ? FileKind::ModuleDeclaration : FileKind::Source;
}

SourceText::SourceText(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {
  std::size_t units = 0;
  lineStarts_.push_back(0);
  for (std::size_t pos = 0; pos < text_.size();) {
    const char32_t codePoint = core::decodeUtf8(text_, pos);
    units += codePoint > 0xFFFF ? 2 : 1;
    // Checked after each code point, so the casts to std::int32_t below stay in range.
    if (units > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw core::InvalidArgumentFailure("source text is too long");
    }
    // The line feed is already counted: in "a\nb" units is 2 here, the offset of b.
    if (codePoint == U'\n') lineStarts_.push_back(static_cast<std::int32_t>(units));
  }
  length_ = static_cast<std::int32_t>(units);
}

LineColumn SourceText::position(std::int32_t offset) const noexcept {
  offset = std::clamp(offset, std::int32_t{0}, length_);
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const auto line = static_cast<std::int32_t>(next - lineStarts_.begin());
  return LineColumn{line, offset - *(next - 1) + 1};
}

}  // namespace vesk::compiler
