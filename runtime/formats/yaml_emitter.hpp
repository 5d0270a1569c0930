#pragma once
// Block-style YAML written one token at a time: LF line breaks, no document
// marker, two spaces of indentation; strings in double quotes, member names
// plain when they are simple words and double-quoted otherwise; numbers,
// booleans and null plain; an empty object or array as {} or []. Quoted text
// longer than the line width of 80 continues on the next line after an
// escaped line break, so it reads back unchanged. The final line break is
// not part of the document.
//
// YAML cannot hold a lone surrogate: writing one throws FormatFailure
// "WRITE".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats {

class YamlEmitter final : public TokenWriter {
 public:
  void beginObject() override;
  void endObject() override;
  void beginArray() override;
  void endArray() override;
  void name(std::string_view text) override;
  void string(std::string_view text) override;
  void boolean(bool value) override;
  void null() override;
  void number(std::int32_t value) override;
  void number(std::int64_t value) override;
  void number(float value) override;
  void number(double value) override;
  void numberText(std::string_view text) override;
  std::string take() override;

 private:
  struct Frame {
    bool mapping;
    std::size_t indent;
    bool empty = true;
    bool inlineFirst;  // the first line continues after "- "
    bool afterKey = false;
  };

  void beginLine();
  void scalar(std::string_view text);
  void open(bool mapping);
  void close(std::string_view emptyForm);
  void quoted(std::string_view text, std::size_t continuationIndent);

  std::string out_;
  std::size_t lineStart_ = 0;
  std::vector<Frame> frames_;
};

}  // namespace vesk::formats
