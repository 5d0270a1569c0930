#pragma once
// Parsed style sheets and inline styles.
//
// Parsing never fails: what cannot be read is skipped as CSS skips it. A bad
// declaration is dropped up to the next ";" (or the end of its block); a rule
// whose selector list cannot be read is dropped with its block; an at-rule is
// dropped up to its ";" or through its block ("@import" is kept as a name).
// Brackets, parentheses and braces nest, so a ";" or "}" inside them ends
// nothing. The work is linear in the length of the text.
//
// Property names and identifiers in values are lower-cased; selectors keep
// their case.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/css/selector.hpp"

namespace vesk::ui::toolkit::css {

struct Declaration {
  std::string property;
  Value value;
  bool important = false;
  bool operator==(const Declaration&) const = default;
};

struct Rule {
  std::vector<Selector> selectors;
  std::vector<Declaration> declarations;
};

class Stylesheet {
 public:
  static std::shared_ptr<const Stylesheet> parse(std::string_view text);

  const std::vector<Rule>& rules() const { return rules_; }
  // The sheets named by "@import", in order; loading them is the caller's.
  const std::vector<std::string>& imports() const { return imports_; }

 private:
  std::vector<Rule> rules_;
  std::vector<std::string> imports_;
};

// The declarations of an inline style ("a: b; c: d").
std::vector<Declaration> parseInlineStyle(std::string_view text);

// True when the declaration defines a looked-up colour: its property is a
// lookup name and its value one colour or one looked-up colour.
bool definesLookedUpColor(const Declaration& declaration);

}  // namespace vesk::ui::toolkit::css
