#pragma once
// Guest source documents and their full texts. The program carries the text of
// every file that one of its spans points into, so positions are shown without
// any file access.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/source/uri.hpp"

namespace vesk::core::source {

// A guest source document. The forms in use: "stdlib:/std/..." and
// "stdlib:/java/base/..." for the shipped standard library, the single
// "bootstrap:/module.vesk", and absolute "file:" URIs of the build workspace.
class DocumentId {
 public:
  explicit DocumentId(Uri uri) noexcept : uri_(std::move(uri)) {}

  const Uri& uri() const noexcept { return uri_; }

  // "DocumentId[uri=<uri text>]"
  std::string toString() const;
  bool operator==(const DocumentId&) const noexcept = default;
  std::size_t hash() const noexcept { return uri_.hash(); }

 private:
  Uri uri_;
};

// A line and a column, both from 1. The column counts UTF-16 code units, and a
// carriage return is the last column of the line it ends.
struct SourcePosition {
  std::int32_t line;
  std::int32_t column;
  bool operator==(const SourcePosition&) const noexcept = default;
};

// One source file and its whole text as read, line endings included. Shared by
// every span into it (hold it as SourceFilePtr).
class SourceFile {
 public:
  // `path` is present exactly for "file:" documents.
  SourceFile(DocumentId id, std::optional<std::filesystem::path> path, std::string text);

  const DocumentId& id() const noexcept { return id_; }
  const std::optional<std::filesystem::path>& path() const noexcept { return path_; }
  const std::string& text() const noexcept { return text_; }
  // The text's length in UTF-16 code units, the unit of every offset into it.
  std::int32_t length() const noexcept { return length_; }

  // The line and column of a UTF-16 offset, 0 <= offset <= length(); any other
  // offset fails with an index-out-of-range failure.
  SourcePosition positionOf(std::int32_t offset) const;

  // "SourceFile[id=DocumentId[uri=...]]": the text is left out.
  std::string toString() const;
  // Equal ids, paths both absent or equal, and equal texts.
  bool operator==(const SourceFile& other) const noexcept;
  std::size_t hash() const noexcept { return hash_; }

 private:
  DocumentId id_;
  std::optional<std::filesystem::path> path_;
  std::string text_;
  std::int32_t length_;
  std::vector<std::int32_t> lineStarts_;  // UTF-16 offset of each line's first unit
  std::size_t hash_;
};

using SourceFilePtr = std::shared_ptr<const SourceFile>;

}  // namespace vesk::core::source
