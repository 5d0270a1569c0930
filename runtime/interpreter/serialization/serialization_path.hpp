#pragma once
// The structural path of the value being read or written ("$.items[2].name"),
// grown and cut back as a walk descends and returns, so that no path is built
// unless a failure needs it.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::interpreter::serialization {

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
