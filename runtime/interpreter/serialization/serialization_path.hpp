#pragma once
// The structural path of the value being read or written ("$.items[2].name"),
// grown and cut back as a walk descends and returns, so that no path is built
// unless a failure needs it; and the limits and failures every walk of a
// document shares.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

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

class Path {
 public:
  Path() : text_("$") {}
  const std::string& text() const noexcept { return text_; }

  class Step {
   public:
    Step(Path& path, std::string_view name) : path_(path), mark_(path.text_.size()) {
      path.text_ += '.';
      path.text_ += name;
    }
    // A name given as UTF-16 units, appended as their UTF-8.
    Step(Path& path, std::u16string_view name) : path_(path), mark_(path.text_.size()) {
      path.text_ += '.';
      for (std::size_t i = 0; i < name.size();) core::appendUtf8(path.text_, core::decodeUtf16(name, i));
    }
    Step(Path& path, std::size_t index) : path_(path), mark_(path.text_.size()) {
      char digits[24];
      path.text_ += '[';
      path.text_.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
      path.text_ += ']';
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { path_.text_.resize(mark_); }
    // The name this step appended (empty for an index), valid while it lasts.
    std::string_view name() const noexcept {
      const std::string_view text = path_.text_;
      return text[mark_] == '.' ? text.substr(mark_ + 1) : std::string_view();
    }

   private:
    Path& path_;
    std::size_t mark_;
  };

 private:
  std::string text_;
};

}  // namespace vesk::interpreter::serialization
