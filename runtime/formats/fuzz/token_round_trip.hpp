#pragma once
// The check both format fuzzers make: read every token of an input, write
// them again, read the written text and compare. Any failure other than a
// reader's coded one, a crash or a sanitizer report is a finding.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats::fuzz {

struct ReadToken {
  TokenKind kind;
  std::string text;
};

[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "format fuzz finding: %s\n", what);
  std::abort();
}

// The tokens of `input`, or false when the reader refused it with a coded
// failure at a location inside the input. `metadata` tells whether a token
// was marked as an alias, anchor or tag.
template <class Reader>
bool readAll(std::string_view input, std::vector<ReadToken>& tokens, bool& metadata) {
  tokens.clear();
  metadata = false;
  try {
    Reader reader(input);
    while (reader.next()) {
      tokens.push_back({reader.kind(), std::string(reader.text())});
      if (reader.textUtf16Length() != utf16Units(reader.text())) finding("wrong UTF-16 length of a token");
      metadata |= reader.hasNativeMetadata();
    }
    return true;
  } catch (const FormatFailure& failure) {
    if (failure.suffix() != "SYNTAX" && failure.suffix() != "LIMIT") finding("a reader failure with another code");
    const Location at = failure.location();
    if (at.offset < 0 || static_cast<std::size_t>(at.offset) > input.size() || at.line < 1 || at.column < 1) {
      finding("a failure located outside the input");
    }
    return false;
  }
}

inline void writeAll(const std::vector<ReadToken>& tokens, TokenWriter& writer) {
  for (const ReadToken& token : tokens) {
    switch (token.kind) {
      case TokenKind::StartObject: writer.beginObject(); break;
      case TokenKind::EndObject: writer.endObject(); break;
      case TokenKind::StartArray: writer.beginArray(); break;
      case TokenKind::EndArray: writer.endArray(); break;
      case TokenKind::FieldName: writer.name(token.text); break;
      case TokenKind::ValueString: writer.string(token.text); break;
      case TokenKind::ValueNumberInt:
      case TokenKind::ValueNumberFloat: writer.numberText(token.text); break;
      case TokenKind::ValueTrue: writer.boolean(true); break;
      case TokenKind::ValueFalse: writer.boolean(false); break;
      case TokenKind::ValueNull: writer.null(); break;
      case TokenKind::ValueEmbeddedObject:
      case TokenKind::NotAvailable: finding("a reader gave a token kind it never reads");
    }
  }
}

// Literals compare by kind: a YAML "yes" is written back as true.
inline bool sameTokens(const std::vector<ReadToken>& a, const std::vector<ReadToken>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind) return false;
    const bool literal =
        a[i].kind == TokenKind::ValueTrue || a[i].kind == TokenKind::ValueFalse || a[i].kind == TokenKind::ValueNull;
    if (!literal && a[i].text != b[i].text) return false;
  }
  return true;
}

template <class Reader, class Writer>
void roundTrip(std::string_view input) {
  std::vector<ReadToken> tokens;
  bool metadata = false;
  if (!readAll<Reader>(input, tokens, metadata) || metadata) return;
  Writer writer;
  writeAll(tokens, writer);
  const std::string written = writer.take();
  std::vector<ReadToken> again;
  bool unused = false;
  if (!readAll<Reader>(written, again, unused)) finding("written text does not read back");
  if (!sameTokens(tokens, again)) finding("written text reads back to other tokens");
}

}  // namespace vesk::formats::fuzz
