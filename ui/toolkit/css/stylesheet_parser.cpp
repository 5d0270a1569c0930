#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ui/theme/color_math.hpp"
#include "ui/toolkit/css/css_tokenizer.hpp"
#include "ui/toolkit/css/stylesheet.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using Tokens = std::vector<Token>;

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool isHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The index after the token at i, skipping a whole block when it opens one.
std::size_t after(const Tokens& tokens, std::size_t i) {
  return opensBlock(tokens[i].kind) ? std::min(tokens[i].close, tokens.size() - 1) + 1 : i + 1;
}

// A token range [begin, end) with the blanks at both ends trimmed.
struct Range {
  std::size_t begin;
  std::size_t end;
  bool empty() const { return begin >= end; }
};

Range trimmed(const Tokens& tokens, Range range) {
  while (range.begin < range.end && tokens[range.begin].kind == TokenKind::Whitespace) ++range.begin;
  while (range.end > range.begin && tokens[range.end - 1].kind == TokenKind::Whitespace) --range.end;
  return range;
}

// The ranges between top-level commas of a range.
std::vector<Range> splitAtCommas(const Tokens& tokens, Range range) {
  std::vector<Range> parts;
  std::size_t start = range.begin;
  for (std::size_t i = range.begin; i < range.end; i = after(tokens, i)) {
    if (tokens[i].kind == TokenKind::Comma) {
      parts.push_back(trimmed(tokens, {start, i}));
      start = i + 1;
    }
  }
  parts.push_back(trimmed(tokens, {start, range.end}));
  return parts;
}

// ---- values ----

std::optional<std::int32_t> hexColor(std::string_view digits) {
  if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::nullopt;
  std::string text = "#";
  if (digits.size() == 3 || digits.size() == 4) {
    for (const char c : digits) text.append(2, c);
  } else if (digits.size() == 6 || digits.size() == 8) {
    text.append(digits);
  } else {
    return std::nullopt;
  }
  return theme::ColorMath::parse(std::string_view(text));
}

std::optional<double> plainNumber(const Tokens& tokens, Range range) {
  if (range.end - range.begin != 1) return std::nullopt;
  const Token& token = tokens[range.begin];
  if (token.kind == TokenKind::Number) return token.number;
  if (token.kind == TokenKind::Dimension && lowered(token.text) == "px") return token.number;
  return std::nullopt;
}

// A channel of rgb(): 0 to 255, or a percentage of 255; clamped.
std::optional<int> channel(const Tokens& tokens, Range range, double scale) {
  if (range.end - range.begin != 1) return std::nullopt;
  const Token& token = tokens[range.begin];
  double value = 0.0;
  if (token.kind == TokenKind::Number) {
    value = token.number * scale;
  } else if (token.kind == TokenKind::Percentage) {
    value = token.number / 100.0 * 255.0;
  } else {
    return std::nullopt;
  }
  return std::clamp(theme::ColorMath::round(value), 0, 255);
}

// rgb(r, g, b) and rgba(r, g, b, alpha) with the function token at `at`.
std::optional<std::int32_t> rgbColor(const Tokens& tokens, std::size_t at) {
  const std::string name = lowered(tokens[at].text);
  const auto args = splitAtCommas(tokens, {at + 1, tokens[at].close});
  const std::size_t count = name == "rgb" ? 3 : 4;
  if (args.size() != count) return std::nullopt;
  std::uint32_t packed = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = channel(tokens, args[i], 1.0);
    if (!value) return std::nullopt;
    packed |= static_cast<std::uint32_t>(*value) << (24 - 8 * i);
  }
  int alpha = 255;
  if (count == 4) {
    // Alpha is 0.0 to 1.0, or a percentage.
    const auto value = channel(tokens, args[3], 255.0);
    if (!value) return std::nullopt;
    alpha = *value;
  }
  return static_cast<std::int32_t>(packed | static_cast<std::uint32_t>(alpha));
}

bool isRgbFunction(const Token& token) {
  if (token.kind != TokenKind::Function) return false;
  const std::string name = lowered(token.text);
  return name == "rgb" || name == "rgba";
}

// One colour slot: a hex colour, rgb()/rgba(), a colour keyword or a looked-up colour.
std::optional<std::variant<ColorValue, LookupValue>> colorSlot(const Tokens& tokens, Range range) {
  if (range.empty()) return std::nullopt;
  const Token& token = tokens[range.begin];
  if (isRgbFunction(token)) {
    if (after(tokens, range.begin) != range.end) return std::nullopt;
    if (const auto rgba = rgbColor(tokens, range.begin)) return ColorValue{*rgba};
    return std::nullopt;
  }
  if (range.end - range.begin != 1) return std::nullopt;
  if (token.kind == TokenKind::Hash) {
    if (const auto rgba = hexColor(token.text)) return ColorValue{*rgba};
    return std::nullopt;
  }
  if (token.kind == TokenKind::Ident) {
    std::string name = lowered(token.text);
    if (isLookupName(name)) return LookupValue{std::move(name)};
    if (const auto rgba = namedColor(name)) return ColorValue{*rgba};
  }
  return std::nullopt;
}

std::optional<DropShadowValue> dropShadow(const Tokens& tokens, std::size_t at) {
  const auto args = splitAtCommas(tokens, {at + 1, tokens[at].close});
  if (args.size() != 6) return std::nullopt;
  if (args[0].end - args[0].begin != 1 || tokens[args[0].begin].kind != TokenKind::Ident) return std::nullopt;
  DropShadowValue shadow;
  shadow.blurType = lowered(tokens[args[0].begin].text);
  if (shadow.blurType != "gaussian" && shadow.blurType != "one-pass-box" && shadow.blurType != "two-pass-box" &&
      shadow.blurType != "three-pass-box") {
    return std::nullopt;
  }
  auto color = colorSlot(tokens, args[1]);
  if (!color) return std::nullopt;
  shadow.color = std::move(*color);
  double* const numbers[] = {&shadow.radius, &shadow.spread, &shadow.offsetX, &shadow.offsetY};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto number = plainNumber(tokens, args[i + 2]);
    if (!number) return std::nullopt;
    *numbers[i] = *number;
  }
  return shadow;
}

// The terms of a value; nothing when any part of it cannot be read.
std::optional<Value> parseValue(const Tokens& tokens, Range range) {
  Value value;
  for (std::size_t i = range.begin; i < range.end; i = after(tokens, i)) {
    const Token& token = tokens[i];
    switch (token.kind) {
      case TokenKind::Whitespace: continue;
      case TokenKind::Ident: {
        std::string name = lowered(token.text);
        if (isLookupName(name)) {
          value.emplace_back(LookupValue{std::move(name)});
        } else {
          value.emplace_back(KeywordValue{std::move(name)});
        }
        continue;
      }
      case TokenKind::Hash: {
        const auto rgba = hexColor(token.text);
        if (!rgba) return std::nullopt;
        value.emplace_back(ColorValue{*rgba});
        continue;
      }
      case TokenKind::String: value.emplace_back(StringValue{token.text}); continue;
      case TokenKind::Number: value.emplace_back(NumberValue{token.number}); continue;
      case TokenKind::Dimension: {
        const std::string unit = lowered(token.text);
        if (unit == "px") {
          value.emplace_back(LengthValue{token.number, LengthUnit::Px});
        } else if (unit == "em") {
          value.emplace_back(LengthValue{token.number, LengthUnit::Em});
        } else {
          return std::nullopt;
        }
        continue;
      }
      case TokenKind::Function: {
        if (token.close >= range.end) return std::nullopt;  // unclosed
        if (isRgbFunction(token)) {
          const auto rgba = rgbColor(tokens, i);
          if (!rgba) return std::nullopt;
          value.emplace_back(ColorValue{*rgba});
          continue;
        }
        if (lowered(token.text) == "dropshadow") {
          auto shadow = dropShadow(tokens, i);
          if (!shadow) return std::nullopt;
          value.emplace_back(std::move(*shadow));
          continue;
        }
        return std::nullopt;
      }
      default: return std::nullopt;
    }
  }
  if (value.empty()) return std::nullopt;
  return value;
}

// ---- declarations ----

// A declaration "name : value [! important]" in the range; nothing when malformed.
std::optional<Declaration> parseDeclaration(const Tokens& tokens, Range range) {
  range = trimmed(tokens, range);
  if (range.empty() || tokens[range.begin].kind != TokenKind::Ident) return std::nullopt;
  Declaration declaration;
  declaration.property = lowered(tokens[range.begin].text);
  std::size_t i = range.begin + 1;
  while (i < range.end && tokens[i].kind == TokenKind::Whitespace) ++i;
  if (i >= range.end || tokens[i].kind != TokenKind::Colon) return std::nullopt;
  Range valueRange = trimmed(tokens, {i + 1, range.end});
  // "! important" at the end, blanks allowed around the "!".
  if (!valueRange.empty() && tokens[valueRange.end - 1].kind == TokenKind::Ident &&
      lowered(tokens[valueRange.end - 1].text) == "important") {
    const Range before = trimmed(tokens, {valueRange.begin, valueRange.end - 1});
    if (!before.empty() && tokens[before.end - 1].kind == TokenKind::Delim && tokens[before.end - 1].text == "!") {
      declaration.important = true;
      valueRange = trimmed(tokens, {before.begin, before.end - 1});
    }
  }
  auto value = parseValue(tokens, valueRange);
  if (!value) return std::nullopt;
  declaration.value = std::move(*value);
  return declaration;
}

// The declarations of a block body or an inline style in [begin, end).
std::vector<Declaration> parseDeclarations(const Tokens& tokens, Range range) {
  std::vector<Declaration> declarations;
  std::size_t i = range.begin;
  while (i < range.end) {
    const TokenKind kind = tokens[i].kind;
    if (kind == TokenKind::Whitespace || kind == TokenKind::Semicolon) {
      ++i;
      continue;
    }
    // Up to the next ";" at this level; an at-rule also ends with its block.
    std::size_t end = i;
    while (end < range.end && tokens[end].kind != TokenKind::Semicolon) {
      const bool block = kind == TokenKind::AtKeyword && tokens[end].kind == TokenKind::LeftBrace;
      end = std::min(after(tokens, end), range.end);
      if (block) break;
    }
    if (kind == TokenKind::Ident) {
      if (auto declaration = parseDeclaration(tokens, {i, end})) declarations.push_back(std::move(*declaration));
    }
    i = end;
  }
  return declarations;
}

// ---- selectors ----

bool isValidId(std::string_view name) {
  if (name.empty()) return false;
  const char c = name[0];
  if (c >= '0' && c <= '9') return false;
  return !(c == '-' && name.size() > 1 && name[1] >= '0' && name[1] <= '9');
}

std::optional<Selector> parseSelector(const Tokens& tokens, Range range) {
  if (range.empty()) return std::nullopt;
  Selector selector;
  std::size_t i = range.begin;
  while (true) {
    CompoundSelector compound;
    bool any = false;
    if (i < range.end && tokens[i].kind == TokenKind::Ident) {
      compound.type = tokens[i++].text;
      any = true;
    } else if (i < range.end && tokens[i].kind == TokenKind::Delim && tokens[i].text == "*") {
      ++i;
      any = true;
    }
    while (i < range.end) {
      const Token& token = tokens[i];
      if (token.kind == TokenKind::Delim && token.text == "." && i + 1 < range.end &&
          tokens[i + 1].kind == TokenKind::Ident) {
        compound.classes.push_back(tokens[i + 1].text);
        i += 2;
      } else if (token.kind == TokenKind::Colon && i + 1 < range.end && tokens[i + 1].kind == TokenKind::Ident) {
        compound.pseudoClasses.push_back(tokens[i + 1].text);
        i += 2;
      } else if (token.kind == TokenKind::Hash && compound.id.empty() && isValidId(token.text)) {
        compound.id = token.text;
        ++i;
      } else {
        break;
      }
      any = true;
    }
    if (!any) return std::nullopt;
    selector.compounds.push_back(std::move(compound));
    bool blank = false;
    while (i < range.end && tokens[i].kind == TokenKind::Whitespace) {
      ++i;
      blank = true;
    }
    if (i >= range.end) return selector;
    if (tokens[i].kind == TokenKind::Delim && tokens[i].text == ">") {
      ++i;
      while (i < range.end && tokens[i].kind == TokenKind::Whitespace) ++i;
      selector.combinators.push_back(Combinator::Child);
    } else if (blank) {
      selector.combinators.push_back(Combinator::Descendant);
    } else {
      return std::nullopt;
    }
  }
}

std::optional<std::vector<Selector>> parseSelectorList(const Tokens& tokens, Range range) {
  std::vector<Selector> selectors;
  for (const Range part : splitAtCommas(tokens, range)) {
    auto selector = parseSelector(tokens, part);
    if (!selector) return std::nullopt;
    selectors.push_back(std::move(*selector));
  }
  return selectors;
}

// The name of "@import "x";" or "@import url("x");" in the prelude range.
std::optional<std::string> importName(const Tokens& tokens, Range prelude) {
  prelude = trimmed(tokens, prelude);
  if (prelude.empty()) return std::nullopt;
  const Token& token = tokens[prelude.begin];
  if (token.kind == TokenKind::String && prelude.end - prelude.begin == 1) return token.text;
  if (token.kind == TokenKind::Function && lowered(token.text) == "url" && token.close + 1 == prelude.end) {
    const Range inner = trimmed(tokens, {prelude.begin + 1, token.close});
    if (inner.end - inner.begin == 1 && tokens[inner.begin].kind == TokenKind::String) return tokens[inner.begin].text;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const Stylesheet> Stylesheet::parse(std::string_view text) {
  const Tokens tokens = tokenize(text);
  std::shared_ptr<Stylesheet> sheet(new Stylesheet());
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& token = tokens[i];
    if (token.kind == TokenKind::Whitespace) {
      ++i;
      continue;
    }
    if (token.kind == TokenKind::AtKeyword) {
      // Up to its ";" or through its block.
      std::size_t end = i + 1;
      while (end < tokens.size() && tokens[end].kind != TokenKind::Semicolon &&
             tokens[end].kind != TokenKind::LeftBrace) {
        end = after(tokens, end);
      }
      const bool statement = end < tokens.size() && tokens[end].kind == TokenKind::Semicolon;
      if (statement && lowered(token.text) == "import") {
        if (auto name = importName(tokens, {i + 1, end})) sheet->imports_.push_back(std::move(*name));
      }
      i = end < tokens.size() ? after(tokens, end) : end;
      continue;
    }
    // A rule: the selector list runs to the block.
    std::size_t open = i;
    while (open < tokens.size() && tokens[open].kind != TokenKind::LeftBrace) open = after(tokens, open);
    if (open >= tokens.size()) break;  // no block before the end: nothing to keep
    const std::size_t close = tokens[open].close;
    if (auto selectors = parseSelectorList(tokens, trimmed(tokens, {i, open}))) {
      Rule rule;
      rule.selectors = std::move(*selectors);
      rule.declarations = parseDeclarations(tokens, {open + 1, std::min(close, tokens.size())});
      sheet->rules_.push_back(std::move(rule));
    }
    i = after(tokens, open);
  }
  return sheet;
}

std::vector<Declaration> parseInlineStyle(std::string_view text) {
  const Tokens tokens = tokenize(text);
  return parseDeclarations(tokens, {0, tokens.size()});
}

bool definesLookedUpColor(const Declaration& declaration) {
  if (!isLookupName(declaration.property) || declaration.value.size() != 1) return false;
  const Term& term = declaration.value.front();
  return std::holds_alternative<LookupValue>(term) || colorOf(term).has_value();
}

}  // namespace vesk::ui::toolkit::css
