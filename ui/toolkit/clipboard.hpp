#pragma once
// The system clipboard's plain text. UI thread only.

#include <string>

namespace vesk::ui::toolkit {

class Clipboard {
 public:
  // Replaces the clipboard's content by `text` as plain text.
  static void putString(const std::string& text);
  // The clipboard's plain text, empty when it holds none.
  static std::string getString();
};

}  // namespace vesk::ui::toolkit
