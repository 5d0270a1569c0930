#pragma once
// The structural path of the value being read or written ("$.items[2].name"),
// grown and cut back as a walk descends and returns, so that no path is built
// unless a failure needs it; and the limits and failures every walk of a
// document shares.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/utf16.hpp"
#include "runtime/formats/format_token.hpp"

namespace vesk::interpreter::serialization {

// Containers nested deeper than this, or holding more elements, fail with "LIMIT".
inline constexpr int kMaxValueDepth = 128;
inline constexpr std::size_t kMaxElements = 1000000;

// The coded failure `suffix` at `path`, without a source location.
[[noreturn]] inline void failAt(const char* suffix, const std::string& message, const std::string& path) {
  throw formats::FormatFailure(suffix, message, formats::Location{}, path);
}

// The steps of a path as text: ".name" (a name given as UTF-16 units as
// their UTF-8) and "[index]".
inline void appendPathName(std::string& text, std::string_view name) {
  text += '.';
  text += name;
}
inline void appendPathName(std::string& text, std::u16string_view name) {
  text += '.';
  for (std::size_t i = 0; i < name.size();) core::appendUtf8(text, core::decodeUtf16(name, i));
}
inline void appendPathIndex(std::string& text, std::size_t index) {
  char digits[24];
  text += '[';
  text.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
  text += ']';
}

// A path kept as text, for a walk that reads: a step appends, and its end
// cuts the text back.
class Path {
 public:
  Path() : text_("$") {}
  const std::string& text() const noexcept { return text_; }

  class Step {
   public:
    Step(Path& path, std::string_view name) : path_(path), mark_(path.text_.size()) {
      appendPathName(path.text_, name);
    }
    Step(Path& path, std::size_t index) : path_(path), mark_(path.text_.size()) { appendPathIndex(path.text_, index); }
    // An XML attribute: ".@" and the name.
    Step(Path& path, char marker, std::string_view name) : path_(path), mark_(path.text_.size()) {
      path.text_ += '.';
      path.text_ += marker;
      path.text_ += name;
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { path_.text_.resize(mark_); }

   private:
    Path& path_;
    std::size_t mark_;
  };

 private:
  std::string text_;
};

// A path kept as the steps that lead to the value, for a walk that reads
// typed values: spelled out, as Path spells it, only when a failure needs
// it. A name that outlives its step is referred to; any other (a token's
// text that the next token replaces) is kept in the path's own storage.
class ReadPath {
  enum class Kind : std::uint8_t { NAME, KEPT, INDEX };

 public:
  std::string text() const {
    std::string text = "$";
    for (const Entry& entry : steps_) {
      switch (entry.kind) {
        case Kind::NAME: appendPathName(text, std::string_view(entry.data, entry.size)); break;
        case Kind::KEPT: appendPathName(text, std::string_view(kept_.data() + entry.offset, entry.size)); break;
        case Kind::INDEX: appendPathIndex(text, entry.size); break;
      }
    }
    return text;
  }

  class Step {
   public:
    // `outlives`: whether `name` stays valid until the step ends.
    Step(ReadPath& path, std::string_view name, bool outlives) : path_(path) {
      if (outlives) {
        path.steps_.push_back(Entry{Kind::NAME, name.data(), name.size(), 0});
      } else {
        path.steps_.push_back(Entry{Kind::KEPT, nullptr, name.size(), path.kept_.size()});
        path.kept_.append(name);
      }
    }
    Step(ReadPath& path, std::size_t index) : path_(path) {
      path.steps_.push_back(Entry{Kind::INDEX, nullptr, index, 0});
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() {
      const Entry& last = path_.steps_.back();
      if (last.kind == Kind::KEPT) path_.kept_.resize(last.offset);
      path_.steps_.pop_back();
    }

   private:
    ReadPath& path_;
  };

 private:
  struct Entry {
    Kind kind;
    const char* data;    // a NAME's bytes
    std::size_t size;    // the name's byte count, or the index
    std::size_t offset;  // where a KEPT name starts in kept_
  };
  std::vector<Entry> steps_;
  std::string kept_;
};

// A path kept as the steps that lead to the value, for a walk that writes:
// it is spelled out, as Path spells it, only when a failure needs it, so that
// a walk without failures builds no text.
class WritePath {
  enum class Kind : std::uint8_t { NAME, KEY, INDEX };

 public:
  std::string text() const {
    std::string text = "$";
    for (const Entry& entry : steps_) {
      switch (entry.kind) {
        case Kind::NAME:
          appendPathName(text, std::string_view(static_cast<const char*>(entry.data), entry.size));
          break;
        case Kind::KEY:
          appendPathName(text, std::u16string_view(static_cast<const char16_t*>(entry.data), entry.size));
          break;
        case Kind::INDEX: appendPathIndex(text, entry.size); break;
      }
    }
    return text;
  }

  // A step for the duration of a scope. The texts it names must outlive it.
  class Step {
   public:
    Step(WritePath& path, std::string_view name) : Step(path, Kind::NAME, name.data(), name.size()) {}
    Step(WritePath& path, std::u16string_view key) : Step(path, Kind::KEY, key.data(), key.size()) {}
    // The elements of a sequence: one step, moved on with at().
    explicit Step(WritePath& path) : Step(path, Kind::INDEX, nullptr, 0) {}
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { path_.steps_.pop_back(); }
    void at(std::size_t index) noexcept { path_.steps_[slot_].size = index; }

   private:
    Step(WritePath& path, Kind kind, const void* data, std::size_t size) : path_(path), slot_(path.steps_.size()) {
      path.steps_.push_back(Entry{kind, data, size});
    }
    WritePath& path_;
    std::size_t slot_;
  };

 private:
  struct Entry {
    Kind kind;
    const void* data;  // the name's bytes or the key's units
    std::size_t size;  // their count, or the index
  };
  std::vector<Entry> steps_;
};

}  // namespace vesk::interpreter::serialization
