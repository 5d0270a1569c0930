#pragma once
// The readers' tests see a document as lines: each token as "kind text" ("!"
// after the kind marks native metadata), or the failure that ended the read
// as "SUFFIX message @offset:line:column".

#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats::testing {

// `Reader` is made over `input` inside the check, so a failure of its
// constructor (the byte limit) is a line too.
template <class Reader>
std::vector<std::string> tokenLines(std::string_view input) {
  std::vector<std::string> out;
  try {
    Reader reader(input);
    while (reader.next()) {
      std::string line(tokenKindName(reader.kind()));
      if (reader.hasNativeMetadata()) line += "!";
      if (!reader.text().empty()) line += " " + std::string(reader.text());
      out.push_back(line);
    }
  } catch (const FormatFailure& failure) {
    const Location at = failure.location();
    out.push_back(failure.suffix() + " " + failure.message() + " @" + std::to_string(at.offset) + ":" +
                  std::to_string(at.line) + ":" + std::to_string(at.column));
  }
  return out;
}

}  // namespace vesk::formats::testing
