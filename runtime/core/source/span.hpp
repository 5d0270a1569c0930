#pragma once
// A range of UTF-16 code units in one source file. Nodes synthesised from one
// source construct share its range and are told apart by `expansion` (0 for a
// node written as such).

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/source/document.hpp"

namespace vesk::core::source {

class SourceSpan {
 public:
  // Fails with a null-pointer failure "source" when the file is absent.
  SourceSpan(SourceFilePtr source, std::int32_t startOffset, std::int32_t endOffset, std::int32_t expansion);

  const SourceFilePtr& source() const noexcept { return source_; }
  std::int32_t startOffset() const noexcept { return startOffset_; }
  std::int32_t endOffset() const noexcept { return endOffset_; }
  std::int32_t expansion() const noexcept { return expansion_; }

  // The position reported for the span: that of its start.
  SourcePosition position() const { return source_->positionOf(startOffset_); }
  std::int32_t line() const { return position().line; }
  std::int32_t column() const { return position().column; }

  // "SourceSpan[source=<file text form>, startOffset=.., endOffset=.., expansion=..]"
  std::string toString() const;
  // All four components; the source by SourceFile equality.
  bool operator==(const SourceSpan& other) const noexcept;
  std::size_t hash() const noexcept;

 private:
  SourceFilePtr source_;
  std::int32_t startOffset_;
  std::int32_t endOffset_;
  std::int32_t expansion_;
};

}  // namespace vesk::core::source
