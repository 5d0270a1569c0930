/*
 * Implements construction, text form, equality and hashing of source spans, which share ownership
 * of their file.
 */
#include "runtime/core/source/span.hpp"

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::source {

// The null check here lets the other methods dereference the file without testing it.
SourceSpan::SourceSpan(SourceFilePtr source, std::int32_t startOffset, std::int32_t endOffset, std::int32_t expansion)
    : source_(requireNonNull(std::move(source), "source")),
      startOffset_(startOffset),
      endOffset_(endOffset),
      expansion_(expansion) {}

std::string SourceSpan::toString() const {
  return RecordText("SourceSpan")
      .field("source", source_)
      .field("startOffset", startOffset_)
      .field("endOffset", endOffset_)
      .field("expansion", expansion_)
      .str();
}

bool SourceSpan::operator==(const SourceSpan& other) const noexcept {
  // Integers go first because they are cheap; whole texts are compared only when two distinct file
  // objects have equal hashes, ids and paths.
  return startOffset_ == other.startOffset_ && endOffset_ == other.endOffset_ && expansion_ == other.expansion_ &&
         (source_ == other.source_ || *source_ == *other.source_);
}

std::size_t SourceSpan::hash() const noexcept { return hashAll(source_->hash(), startOffset_, endOffset_, expansion_); }

}  // namespace vesk::core::source
