/*
 * Provides a node whose answers to the style engine come from plain members that a test sets
 * directly, and `describe`, which turns values into text for comparison. Setters change the
 * members and tell no engine, so a test that has already queried a node reports the change itself.
 * A child refers to its parent weakly, so the test must keep every ancestor alive.
 */
#pragma once
// A plain stand-in for the toolkit's nodes, and a text form of values so that
// tests can compare them in one line.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/theme/color_math.hpp"
#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/css/style_node.hpp"
#include "ui/toolkit/css/stylesheet.hpp"

namespace vesk::ui::toolkit::css::testing {

class FakeNode : public StyleNode {
 public:
  explicit FakeNode(std::string type, std::vector<std::string> classes = {}, std::string id = {})
      : type_(std::move(type)), id_(std::move(id)), classes_(std::move(classes)) {}

  // A child of `parent`, which must outlive it.
  static std::shared_ptr<FakeNode> make(std::string type, const std::shared_ptr<FakeNode>& parent,
                                        std::vector<std::string> classes = {}, std::string id = {}) {
    // `make_shared` needs the public constructor, which takes no parent, so the link is set
    // afterwards.
    auto node = std::make_shared<FakeNode>(std::move(type), std::move(classes), std::move(id));
    node->parent_ = parent;
    return node;
  }

  std::string_view typeSelector() const override { return type_; }
  std::string_view id() const override { return id_; }
  const std::vector<std::string>& styleClasses() const override { return classes_; }
  // The set is keyed by `std::string` and has no lookup by view, hence the temporary string.
  bool hasPseudoClass(std::string_view name) const override { return states_.count(std::string(name)) != 0; }
  // Gives null for a root, and also for a node whose parent has been destroyed.
  std::shared_ptr<const StyleNode> parent() const override { return parent_.lock(); }
  const std::vector<std::shared_ptr<const Stylesheet>>& stylesheets() const override { return sheets_; }
  // A view into `style_`, valid only until the next `setStyle`.
  std::string_view inlineStyle() const override { return style_; }

  // Moves the node without any notice to the old or new parent, which keep no list of children.
  void setParent(const std::shared_ptr<FakeNode>& parent) { parent_ = parent; }
  void setState(const std::string& name, bool on) {
    if (on) {
      states_.insert(name);
    } else {
      states_.erase(name);
    }
  }
  void setStyle(std::string style) { style_ = std::move(style); }
  // Parses at once and appends, so sheets stay in the order they were attached.
  void addSheet(std::string_view text) { sheets_.push_back(Stylesheet::parse(text)); }

 private:
  std::string type_;
  std::string id_;
  std::vector<std::string> classes_;
  std::set<std::string> states_;
  std::weak_ptr<FakeNode> parent_;
  std::vector<std::shared_ptr<const Stylesheet>> sheets_;
  std::string style_;
};

// `%g` keeps six significant digits and drops trailing zeros, so 8.0 prints as "8" and 0.25 as
// "0.25". The longest such text fits well within the buffer.
inline std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

inline std::string describe(const Term& term) {
  // `std::visit` needs an overload for every alternative of `Term`, so a new kind of term will not
  // compile until it is handled here.
  struct Visitor {
    std::string operator()(const ColorValue& c) const { return theme::ColorMath::format(c.rgba); }
    std::string operator()(const NumberValue& n) const { return number(n.value); }
    std::string operator()(const LengthValue& l) const {
      return number(l.value) + (l.unit == LengthUnit::Px ? "px" : "em");
    }
    std::string operator()(const StringValue& s) const { return "'" + s.text + "'"; }
    std::string operator()(const KeywordValue& k) const { return k.name; }
    // The prefix sets a name that is still to be looked up apart from a keyword with the same
    // text.
    std::string operator()(const LookupValue& l) const { return "lookup " + l.name; }
    std::string operator()(const DropShadowValue& d) const {
      // A shadow's colour is either a colour or a name still to be looked up, and both forms must
      // print.
      const std::string color = std::holds_alternative<ColorValue>(d.color)
                                    ? theme::ColorMath::format(std::get<ColorValue>(d.color).rgba)
                                    : "lookup " + std::get<LookupValue>(d.color).name;
      return "dropshadow(" + d.blurType + ", " + color + ", " + number(d.radius) + ", " + number(d.spread) + ", " +
             number(d.offsetX) + ", " + number(d.offsetY) + ")";
    }
  };
  return std::visit(Visitor{}, term);
}

// Joins the terms with single spaces, so a padding of two numbers reads "8 14". A value without
// terms gives an empty string.
inline std::string describe(const Value& value) {
  std::string text;
  for (const Term& term : value) {
    if (!text.empty()) text += " ";
    text += describe(term);
  }
  return text;
}

}  // namespace vesk::ui::toolkit::css::testing
