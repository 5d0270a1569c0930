/*
 * Parses style text and compares the outcome as text. Sheets go through Stylesheet::parse and bare
 * declaration lists through parseInlineStyle; the describe overloads flatten what comes back into
 * one line, so that a case is just an input and its expected line. The first three tests run such
 * tables, from single values up to sheets with broken parts. The last two work by counts instead:
 * rows in the kit's own style must lose nothing, and very long malformed texts must still come to
 * an end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/css/tests/css_fakes.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using testing::describe;

// Prints type, id, classes and pseudo-classes in that fixed order, whatever their order in the
// source. A compound without a type prints "*", so ".a" becomes "*.a" and a missing type looks the
// same as a written "*".
std::string describe(const Selector& selector) {
  std::string text;
  for (std::size_t i = 0; i < selector.compounds.size(); ++i) {
    // combinators[i - 1] joins compounds i - 1 and i, so a selector needs one combinator fewer
    // than compounds: "Button>Label *" has three compounds and two combinators.
    if (i > 0) text += selector.combinators[i - 1] == Combinator::Child ? " > " : " ";
    const CompoundSelector& compound = selector.compounds[i];
    text += compound.type.empty() ? "*" : compound.type;
    if (!compound.id.empty()) text += "#" + compound.id;
    for (const auto& name : compound.classes) text += "." + name;
    for (const auto& name : compound.pseudoClasses) text += ":" + name;
  }
  return text;
}

// Puts "!" before the closing ";" of an important declaration, as in "a=1!;c=3;". The value's own
// text comes from the describe named in the using-declaration, which overloads with the ones here.
std::string describe(const std::vector<Declaration>& declarations) {
  std::string text;
  for (const Declaration& declaration : declarations) {
    text += declaration.property + "=" + describe(declaration.value) + (declaration.important ? "!" : "") + ";";
  }
  return text;
}

// "selector, selector {p=v;...} ..." with the imports first.
std::string describe(const Stylesheet& sheet) {
  std::string text;
  for (const auto& name : sheet.imports()) text += "@" + name + " ";
  for (const Rule& rule : sheet.rules()) {
    for (std::size_t i = 0; i < rule.selectors.size(); ++i) text += (i ? ", " : "") + describe(rule.selectors[i]);
    // The blank after "}" is part of the format: an expected text with rules must end in "} " too.
    text += " {" + describe(rule.declarations) + "} ";
  }
  return text;
}

// Reads each value as the sole declaration of a property p. Keywords and looked-up names are
// expected in lower case, and numbers without needless digits: "14.0px" as 14px, "1e2" as 100.
TEST(CssValues, ReadsTheValueFormsOfTheSheets) {
  struct Case {
    std::string_view value;
    std::string_view expected;  // "" when the declaration is dropped
  };
  // Colour parts round to the nearest byte: alpha 0.12 is 30.6 of 255, so 31 or 1F, and 50% is
  // 127.5, so 128 or 80. A colour name standing alone stays a keyword ("RED" gives red), but as a
  // shadow's colour it becomes a number ("black" gives #000000FF).
  const Case cases[] = {
      {"#F2F2F3FF", "#F2F2F3FF"},
      {"#f2f2f3", "#F2F2F3FF"},
      {"#abc", "#AABBCCFF"},
      {"#abcd", "#AABBCCDD"},
      {"rgb(255, 0, 10)", "#FF000AFF"},
      {"rgba(0, 0, 0, 0.12)", "#0000001F"},
      {"rgba(300, -4, 50%, 2)", "#FF0080FF"},  // clamped; a percentage of 255
      {"transparent", "transparent"},
      {"RED", "red"},
      {"-vesk-surface-raised", "lookup -vesk-surface-raised"},
      {"-FX-Base", "lookup -fx-base"},
      {"8 14", "8 14"},
      {"6 0 0 6", "6 0 0 6"},
      {"14.0px", "14px"},
      {"-1.5em", "-1.5em"},
      {"0.65", "0.65"},
      {".5", "0.5"},
      {"1e2", "100"},
      {"\"System\"", "'System'"},
      {"'Sy\\\"st\\\\em'", "'Sy\"st\\em'"},
      {"center-left", "center-left"},
      {"null", "null"},
      {"dropshadow(gaussian, -vesk-focus, 12, 0.25, 0, 0)", "dropshadow(gaussian, lookup -vesk-focus, 12, 0.25, 0, 0)"},
      {"dropshadow(gaussian, rgba(0, 0, 0, 0.12), 12, 0, 0, 4)", "dropshadow(gaussian, #0000001F, 12, 0, 0, 4)"},
      {"dropshadow( three-pass-box , black , 2px , 0 , 1 , -1 )", "dropshadow(three-pass-box, #000000FF, 2, 0, 1, -1)"},
      // Dropped: what the sheets never write, or malformed.
      {"", ""},
      {"#abcde", ""},
      {"#ggg", ""},
      {"rgb(1, 2)", ""},
      {"rgba(1, 2, 3)", ""},
      {"rgb(1 2 3)", ""},
      {"rgb(a, 2, 3)", ""},
      {"dropshadow(gaussian, red, 1)", ""},
      {"dropshadow(blurry, red, 1, 0, 0, 0)", ""},
      {"dropshadow(gaussian, center, 1, 0, 0, 0)", ""},
      {"calc(1px + 2px)", ""},
      {"12pt", ""},
      {"50%", ""},
      {"a, b", ""},
      {"url(x.png)", ""},
      {"\"open", "'open'"},  // a string cut by the end of the text ends there
  };
  for (const Case& c : cases) {
    const auto declarations = parseInlineStyle("p: " + std::string(c.value));
    // A dropped declaration leaves the list empty, and front() on an empty vector is undefined, so
    // emptiness is tested first and stands for "". Declarations after the first are not compared.
    const std::string got = declarations.empty() ? "" : describe(declarations.front().value);
    EXPECT_EQ(got, c.expected) << c.value;
  }
}

TEST(CssDeclarations, ReadImportanceAndSkipBadDeclarationsToTheirEnd) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // In the second case "1 important" without its "!" is a plain value of two parts, while "2 !"
  // lacks the word and "!important" lacks a value, so b and c go. In the fourth, "b 2" goes for
  // want of a colon and the empty declarations vanish.
  const Case cases[] = {
      {"a: 1 !important; b: 2 ! IMPORTANT ; c:3", "a=1!;b=2!;c=3;"},
      {"a: 1 important; b: 2 !; c: !important", "a=1 important;"},
      {"-vesk-canvas:#F8F8F9FF;-vesk-text:#161616FF;", "-vesk-canvas=#F8F8F9FF;-vesk-text=#161616FF;"},
      {"A: 1; ;; b 2; c: 3", "a=1;c=3;"},
      {"a: (1; 2); b: 2", "b=2;"},  // a ";" inside parentheses ends nothing
      {"a: {1; 2}; b: 2", "b=2;"},  // nor inside braces
      {"a: [1; 2]; b: 2", "b=2;"},
      {"a: f(1; b: 2", ""},        // an open parenthesis runs to the end
      {"a: \"x\n; b: 2", "b=2;"},  // a string cut by a line break
      {"1a: 2; b: 2", "b=2;"},
      {"@page { a: 1 } b: 2", "b=2;"},  // an at-rule ends with its block
      {"a: 1 }; b: 2", "b=2;"},         // a stray brace spoils only its own declaration
      {"/* c */ a /* c */ : /* c */ 1 /* c */ ; b: 2 /* open", "a=1;b=2;"},
  };
  // Describes the whole list, so a surplus declaration or a changed order fails the case as well.
  for (const Case& c : cases) EXPECT_EQ(describe(parseInlineStyle(c.text)), c.expected) << c.text;
}

// Recovery comes in three sizes: a bad declaration costs itself, a bad selector costs its rule
// with the block, and an at-rule is passed over to its ";" or the end of its block, with @import
// leaving its name behind.
TEST(CssStylesheet, ReadsRulesAndRecoversFromMalformedOnes) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // The row starting ".a > {" strings five broken selectors together: a trailing and a leading
  // combinator, an empty list entry, an empty class name and an id that starts with a digit. Each
  // must take its own block along for .c to be read.
  const Case cases[] = {
      {".vesk-root:themed .button:hover, .menu-button { -fx-opacity: 1; -fx-padding: 8 14 }",
       "*.vesk-root:themed *.button:hover, *.menu-button {-fx-opacity=1;-fx-padding=8 14;} "},
      {"Button#ok.a.b:focused>Label *{x:1}", "Button#ok.a.b:focused > Label * {x=1;} "},
      {".split-pane > .split-pane-divider {x: 1}", "*.split-pane > *.split-pane-divider {x=1;} "},
      {".a { x: 1; bad; y: 2 } .b { z: 3 }", "*.a {x=1;y=2;} *.b {z=3;} "},
      {".a $ { x: 1 } .b { y: 2 }", "*.b {y=2;} "},          // a bad selector drops its rule only
      {".a, :not(.b) { x: 1 } .c { y: 2 }", "*.c {y=2;} "},  // one bad selector drops the whole list
      {"a::before { x: 1 } .c { y: 2 }", "*.c {y=2;} "},
      {".a > { x: 1 } > .a { x: 1 } .a, { x: 1 } a..b { x: 1 } #1a { x: 1 } .c { y: 2 }", "*.c {y=2;} "},
      {".a { x: { y: 1 } ; z: 2 } .b { w: 3 }", "*.a {z=2;} *.b {w=3;} "},  // nested braces stay inside
      {"@media screen { .a { x: 1 } } .b { y: 2 }", "*.b {y=2;} "},
      {"@import \"inputs.css\"; @import url(\"data.css\"); @charset \"x\"; .b { y: 2 }",
       "@inputs.css @data.css *.b {y=2;} "},
      {"@import \"late.css\"", ""},                                         // an at-rule without its ";" ends the sheet
      {".a { x: 1 } } .b { y: 2 } .c { z: 3 }", "*.a {x=1;} *.c {z=3;} "},  // a stray brace spoils the next rule
      {".a { x: 1", "*.a {x=1;} "},                                         // a block left open at the end still counts
      {".a", ""},
      {"/* .a { x: 1 } */ .b /* c */ { y: 2 }", "*.b {y=2;} "},
      {".a { x: 'open\n; y: 2 }", "*.a {y=2;} "},
      {"", ""},
  };
  // The result is dereferenced unchecked, so parse has to hand back a sheet even for empty or
  // broken text.
  for (const Case& c : cases) EXPECT_EQ(describe(*Stylesheet::parse(c.text)), c.expected) << c.text;
}

// Rows of the kit's three sheets and a configuration sheet, as they are
// written: every rule keeps all its selectors and declarations.
TEST(CssStylesheet, ReadsTheKitSheetsWhole) {
  struct Row {
    std::string_view selectors;
    std::string_view declarations;
  };
  // The order matters at the end: the check of the scientific numbers finds its row by counting
  // back two, so new rows belong above the two configuration rows.
  const Row rows[] = {
      {".vesk-root", "-fx-font-smoothing-type: gray"},
      {".vesk-root .label.vesk-destructive", "-fx-text-fill: -vesk-danger-plain-normal-foreground"},
      {".vesk-root:themed",
       "-fx-base: -vesk-surface; -fx-faint-focus-color: transparent; -fx-background-color: -vesk-canvas"},
      {".button, .toggle-button, .menu-button",
       "-fx-background-color: -fx-control-inner-background; -fx-background-insets: 0; -fx-border-width: 1; "
       "-fx-border-insets: 0; -fx-effect: null; -fx-cursor: hand; -fx-alignment: center; -fx-content-display: left; "
       "-fx-graphic-text-gap: 8"},
      {".vesk-root:themed .button:pressed, .vesk-root:themed .menu-button:showing",
       "-fx-background-color: -vesk-primary-soft-pressed-background; -fx-border-color: "
       "-vesk-primary-outlined-pressed-border"},
      {".vesk-root:themed .vesk-button",
       "-vesk-button-normal-background: -vesk-primary-filled-normal-background; -vesk-button-disabled-border: "
       "-vesk-primary-filled-disabled-border; -fx-background-color: -vesk-button-normal-background"},
      {".vesk-root:themed .vesk-button:loading", "-fx-opacity: 0.65"},
      {".vesk-root:themed .vesk-button.outlined",
       "-vesk-button-normal-background: transparent; -vesk-button-normal-border: -vesk-divider"},
      {".vesk-root:themed .separator .line",
       "-fx-border-color: -vesk-divider; -fx-border-width: 1 0 0 0; -fx-background-color: transparent"},
      {".vesk-root:themed :tour-target", "-fx-effect: dropshadow(gaussian, -vesk-focus, 12, 0.25, 0, 0)"},
      {".split-pane:vertical > .split-pane-divider", "-fx-padding: 2 0"},
      {".spinner .text-field, .date-picker .text-field, .combo-box-base:editable .text-field",
       "-fx-background-insets: 0; -fx-border-width: 0; -fx-background-radius: 6 0 0 6; -fx-padding: 6 10"},
      {".combo-box-popup .list-view, .context-menu, .date-picker-popup",
       "-fx-background-insets: 0; -fx-background-radius: 6; -fx-border-width: 1; -fx-border-radius: 6; "
       "-fx-effect: dropshadow(gaussian, rgba(0, 0, 0, 0.12), 12, 0, 0, 4)"},
      {".vesk-root:themed .vesk-rate .toggle-button:focused, .vesk-root:themed .vesk-rate "
       ".toggle-button:selected:focused",
       "-fx-border-color: -vesk-focus"},
      {".vesk-root .vesk-rate .toggle-button, .vesk-root .vesk-rate .toggle-button:selected",
       "-fx-background-color: transparent; -fx-background-insets: 0; -fx-border-color: transparent; "
       "-fx-border-width: 1; -fx-padding: 0 2; -fx-effect: none; -fx-font-size: 18px"},
      {".vesk-switch .vesk-switch-track",
       "-fx-min-width: 36; -fx-pref-width: 36; -fx-max-width: 36; -fx-background-radius: 999; "
       "-fx-background-color: -fx-text-box-border"},
      {".vesk-root:themed .table-view .table-row-cell, .vesk-root:themed .list-view .list-cell, "
       ".vesk-root:themed .tree-view .tree-cell",
       "-fx-border-color: transparent transparent -vesk-divider transparent; -fx-border-width: 0 0 1 0; "
       "-fx-table-cell-border-color: transparent"},
      {".vesk-calendar-days", "-fx-hgap: 3; -fx-vgap: 3; -fx-alignment: center"},
      {".vesk-root:themed .vesk-collapse > .title .text", "-fx-fill: -vesk-text"},
      {".vesk-root:themed.vesk-card, .vesk-root:themed.vesk-popover, .vesk-root:themed .vesk-popover, "
       ".vesk-root:themed .vesk-message",
       "-fx-background-color: -vesk-surface-raised; -fx-border-color: -vesk-divider"},
      {".vesk-badge-indicator",
       "-fx-background-radius: 100; -fx-padding: 2 6; -fx-font-size: 10; -fx-font-weight: bold"},
      {".vesk-tabs-headerless > .tab-header-area",
       "-fx-min-height: 0; -fx-pref-height: 0; -fx-max-height: 0; -fx-padding: 0"},
      // A configuration sheet, one line as it is made, with numbers in the scientific form.
      {".button, .toggle-button, .menu-button, .choice-box, .text-field, .combo-box-base, .spinner",
       "-fx-background-radius: 1.0E7px; -fx-border-radius: 1.0E7px;-fx-min-height: 27.2px; -fx-pref-height: "
       "27.2px; -fx-max-height: 1.0E-4px; "},
      {".vesk-card, .vesk-popover, .vesk-message",
       " -fx-background-radius: 8.0px; -fx-border-radius: 8.0px; -fx-padding: 27.599999999999998px; "},
  };
  // Counts the parts that hold more than blanks: "a; b; " splits into "a", " b" and " ", hence 2,
  // and a trailing ";" adds nothing. It knows nothing of parentheses or strings, so a row must
  // keep ";" out of its values and "," out of a single selector. The commas of dropshadow do no
  // harm, as declarations are counted by ";".
  const auto count = [](std::string_view text, char separator) {
    std::size_t parts = 0;
    for (std::size_t at = 0; at <= text.size();) {
      // find gives npos for the last part, and npos + 1 wraps to 0, which would start the loop
      // over without end. Cut to the size, it makes at pass the size and the loop stops.
      const std::size_t next = std::min(text.find(separator, at), text.size());
      if (text.substr(at, next - at).find_first_not_of(' ') != std::string_view::npos) ++parts;
      at = next + 1;
    }
    return parts;
  };
  std::string text = "@import \"inputs.css\";\n@import \"data.css\";\n";
  for (const Row& row : rows) text += std::string(row.selectors) + " {" + std::string(row.declarations) + "}";
  const auto sheet = Stylesheet::parse(text);
  EXPECT_EQ(sheet->imports(), (std::vector<std::string>{"inputs.css", "data.css"}));
  // Ends the test on a mismatch, because the code below indexes the rules by row and would read
  // past a shorter vector.
  ASSERT_EQ(sheet->rules().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(sheet->rules()[i].selectors.size(), count(rows[i].selectors, ',')) << rows[i].selectors;
    EXPECT_EQ(sheet->rules()[i].declarations.size(), count(rows[i].declarations, ';')) << rows[i].declarations;
  }
  // The counts above would not notice a wrong number. This row's first and last values have an
  // exponent directly before the unit: "1.0E7px" must read as 1.0E7 and px.
  const std::vector<Declaration>& config = sheet->rules()[std::size(rows) - 2].declarations;
  EXPECT_EQ(config.front().value, (Value{LengthValue{1.0E7, LengthUnit::Px}}));
  EXPECT_EQ(config.back().value, (Value{LengthValue{1.0E-4, LengthUnit::Px}}));
}

TEST(CssStylesheet, HostileTextEndsWithoutDeepRecursionOrQuadraticWork) {
  // Each text is large enough that quadratic rescanning or one stack frame per
  // nesting level would not finish or would overflow the stack.
  const std::size_t n = 200000;
  auto repeat = [](std::string_view unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
  };
  // Many of these are openers that nothing closes, which tempt a parser to search for the end
  // again from each one. In "x: (;" the parenthesis shields the ";", so the first declaration
  // already runs to the end of the text. The selector row is one selector of 400001 compounds: two
  // per repeat and the final .c.
  const std::string texts[] = {
      repeat("(", n),
      repeat("{", n),
      repeat("}", n),
      repeat("[{(", n),
      repeat("dropshadow(", n),
      repeat("a{", n),
      repeat(".a .b > ", n) + ".c { x: 1 }",
      ".a { " + repeat("x: (;", n) + " }",
      ".a { " + repeat("x: 1 ! ", n) + " }",
      repeat("@x ", n),
      repeat("/*", n),
      repeat("\"", n),
      repeat("a:b;", n),
  };
  for (const std::string& text : texts) {
    const auto sheet = Stylesheet::parse(text);
    const auto declarations = parseInlineStyle(text);
    // A loose ceiling, since getting here at all shows that both parsers ended. The substr keeps a
    // failure message short where the text runs to megabytes.
    EXPECT_LE(sheet->rules().size(), n) << text.substr(0, 20);
    EXPECT_LE(declarations.size(), n) << text.substr(0, 20);
  }
  // Exact this time: repeated declarations of one property are kept side by side, not merged.
  EXPECT_EQ(parseInlineStyle(repeat("a:b;", n)).size(), n);
}

}  // namespace
}  // namespace vesk::ui::toolkit::css
