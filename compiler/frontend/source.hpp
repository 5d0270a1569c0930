#pragma once
// A source file as the compiler reads it, and ranges in it. Offsets count
// UTF-16 code units from 0, the unit of every span the program carries, so the
// spans of the syntax tree go into the program unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::compiler {

// A half-open range [start, end) of UTF-16 code units.
struct Span {
  std::int32_t start = 0;
  std::int32_t end = 0;

  bool operator==(const Span&) const noexcept = default;
  // The smallest span covering both.
  Span to(Span other) const noexcept {
    return Span{start < other.start ? start : other.start, end > other.end ? end : other.end};
  }
};

// A line and a column, both from 1. Lines end at line feeds (a carriage
// return is the last column of the line it ends); columns count UTF-16 units.
struct LineColumn {
  std::int32_t line = 1;
  std::int32_t column = 1;
  bool operator==(const LineColumn&) const noexcept = default;
};

enum class FileKind : std::uint8_t {
  Source,             // package, imports and declarations
  ModuleDeclaration,  // a module root's "module.vesk": one module expression
};

// The kind a file gets from its name: "module.vesk" declares a module, every
// other file holds declarations. The bootstrap library, whose URI also ends in
// "module.vesk", is a source file: its caller says so explicitly.
FileKind fileKindForName(std::string_view path) noexcept;

class SourceText {
 public:
  // Fails with an invalid-argument failure "source text is too long" when the
  // text has more UTF-16 units than a 32-bit offset can name.
  SourceText(std::string name, std::string text);

  // The name diagnostics show: the path as the caller gave it.
  const std::string& name() const noexcept { return name_; }
  // The text as read, UTF-8, line endings included.
  const std::string& text() const noexcept { return text_; }
  // Length in UTF-16 code units.
  std::int32_t length() const noexcept { return length_; }

  // The line and column of an offset; offsets outside [0, length] are clamped.
  LineColumn position(std::int32_t offset) const noexcept;

 private:
  std::string name_;
  std::string text_;
  std::int32_t length_ = 0;
  std::vector<std::int32_t> lineStarts_;  // UTF-16 offset of each line's first unit
};

using SourceTextPtr = std::shared_ptr<const SourceText>;

}  // namespace vesk::compiler
