#pragma once
// The structural path of the value being read or written ("$.items[2].name"),
// grown and cut back as a walk descends and returns, so that no path is built
// unless a failure needs it; and the limits and failures every walk of a
// document shares.

#include <cstddef>
#include <string>
#include <string_view>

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
    Step(Path& path, std::size_t index) : path_(path), mark_(path.text_.size()) {
      path.text_ += '[';
      path.text_ += std::to_string(index);
      path.text_ += ']';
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

}  // namespace vesk::interpreter::serialization
