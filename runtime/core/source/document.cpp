#include "runtime/core/source/document.hpp"

#include <algorithm>
#include <limits>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::source {

std::string DocumentId::toString() const { return RecordText("DocumentId").field("uri", uri_.text()).str(); }

SourceFile::SourceFile(DocumentId id, std::optional<std::filesystem::path> path, std::string text)
    : id_(std::move(id)), path_(std::move(path)), text_(std::move(text)), length_(0), hash_(0) {
  // Offsets are 32-bit counts of UTF-16 units; a text that does not fit has no spans.
  std::size_t units = 0;
  lineStarts_.push_back(0);
  for (std::size_t pos = 0; pos < text_.size();) {
    const char32_t codePoint = decodeUtf8(text_, pos);
    units += codePoint > 0xFFFF ? 2 : 1;
    if (codePoint == U'\n') lineStarts_.push_back(static_cast<std::int32_t>(units));
  }
  if (units > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw InvalidArgumentFailure("source text is too long");
  }
  length_ = static_cast<std::int32_t>(units);
  const std::size_t pathHash = path_ ? std::filesystem::hash_value(*path_) : 0x3a8f05c5u;
  hash_ = hashAll(id_.hash(), pathHash, text_);
}

SourcePosition SourceFile::positionOf(std::int32_t offset) const {
  if (offset < 0 || offset > length_) {
    throw IndexOutOfRangeFailure("offset " + std::to_string(offset) + " is outside the source text of length " +
                                 std::to_string(length_));
  }
  // The last line start at or before the offset; a line feed belongs to the
  // line it ends, so an offset just after it is column 1 of the next line.
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const auto line = static_cast<std::int32_t>(next - lineStarts_.begin());
  return SourcePosition{line, offset - *(next - 1) + 1};
}

std::string SourceFile::toString() const { return RecordText("SourceFile").field("id", id_).str(); }

bool SourceFile::operator==(const SourceFile& other) const noexcept {
  if (this == &other) return true;
  return hash_ == other.hash_ && id_ == other.id_ && path_ == other.path_ && text_ == other.text_;
}

}  // namespace vesk::core::source
