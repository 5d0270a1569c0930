#pragma once
// Switch patterns and switch cases. Neither is a node: a pattern holds no
// node, and a case's body block is the node.
//
//   CorePattern (tested in this order by a switch over the family)
//   ├── Variant   an enum value of one variant, its fields matched in order
//   ├── Binding   a type test that stores the matched value into a local
//   ├── Wildcard  matches every value; one shared value, text "INSTANCE"
//   └── Literal   a value equal to a boolean or text constant

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/expression_parts.hpp"
#include "runtime/core/ir/node.hpp"

namespace vesk::core::ir {

class CorePattern;
using CorePatternPtr = std::shared_ptr<const CorePattern>;

class CorePattern {
 public:
  enum class Kind : std::uint8_t { VARIANT, BINDING, WILDCARD, LITERAL };
  static constexpr std::array kKinds{Kind::VARIANT, Kind::BINDING, Kind::WILDCARD, Kind::LITERAL};

  class Variant;
  class Binding;
  class Wildcard;
  class Literal;

  virtual ~CorePattern() = default;
  CorePattern(const CorePattern&) = delete;
  CorePattern& operator=(const CorePattern&) = delete;

  Kind kind() const noexcept { return kind_; }
  std::size_t hash() const noexcept { return hash_; }
  // By value: kind, then the components in order. The wildcard equals only itself.
  bool operator==(const CorePattern& other) const;
  virtual std::string toString() const = 0;

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit CorePattern(Kind kind) noexcept : kind_(kind) {}
  void setHash(std::size_t hash) noexcept { hash_ = hash; }
  // `other` is of the same kind.
  virtual bool samePattern(const CorePattern& other) const = 0;

 private:
  Kind kind_;
  std::size_t hash_ = 0;
};

std::string_view enumName(CorePattern::Kind value) noexcept;

class CorePattern::Variant final : public CorePattern {
 public:
  static constexpr Kind kKind = Kind::VARIANT;
  // Checks, in order: a blank key (empty or white space only) fails with
  // "variant key must not be blank"; the arguments are copied (an absent
  // element fails with a message-less null-pointer failure).
  Variant(std::string variantKey, std::vector<CorePatternPtr> arguments);

  const std::string& variantKey() const noexcept { return variantKey_; }
  // One pattern per field of the variant, in field order.
  const std::vector<CorePatternPtr>& arguments() const noexcept { return arguments_; }

  // "Variant[variantKey=Native, arguments=[...]]"
  std::string toString() const override;

 protected:
  bool samePattern(const CorePattern& other) const override;

 private:
  std::string variantKey_;
  std::vector<CorePatternPtr> arguments_;
};

class CorePattern::Binding final : public CorePattern {
 public:
  static constexpr Kind kKind = Kind::BINDING;
  // A negative local index fails with "local index must not be negative".
  Binding(std::int32_t localIndex, CoreRuntimeType runtimeType);

  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreRuntimeType& runtimeType() const noexcept { return runtimeType_; }

  // "Binding[localIndex=2, runtimeType=...]"
  std::string toString() const override;

 protected:
  bool samePattern(const CorePattern& other) const override;

 private:
  std::int32_t localIndex_;
  CoreRuntimeType runtimeType_;
};

class CorePattern::Wildcard final : public CorePattern {
 public:
  static constexpr Kind kKind = Kind::WILDCARD;

  // The one wildcard value.
  static const std::shared_ptr<const Wildcard>& instance();

  // "INSTANCE"
  std::string toString() const override;

 protected:
  bool samePattern(const CorePattern& other) const override;

 private:
  Wildcard();
};

class CorePattern::Literal final : public CorePattern {
 public:
  static constexpr Kind kKind = Kind::LITERAL;
  // Checks, in order: "type"; a value that is neither a boolean nor a text
  // fails with "unsupported core pattern literal".
  Literal(CoreLiteralValue value, CoreTypePtr type);

  const CoreLiteralValue& value() const noexcept { return value_; }
  const CoreTypePtr& type() const noexcept { return type_; }

  // "Literal[value=true, type=...]"
  std::string toString() const override;

 protected:
  bool samePattern(const CorePattern& other) const override;

 private:
  CoreLiteralValue value_;
  CoreTypePtr type_;
};

// ---------------------------------------------------------------------------
// One case of a switch expression: when `pattern` matches, `body` runs and
// gives the switch its value through a yield statement.

class CoreSwitchCase {
 public:
  // Checks "pattern". The body is not checked for presence.
  CoreSwitchCase(CorePatternPtr pattern, CoreBlockPtr body);

  const CorePatternPtr& pattern() const noexcept { return pattern_; }
  // May be absent (nullptr) in a record built without one.
  const CoreBlockPtr& body() const noexcept { return body_; }

  bool operator==(const CoreSwitchCase& other) const;
  std::size_t hash() const noexcept;
  // "CoreSwitchCase[pattern=..., body=...]"
  std::string toString() const;

 private:
  CorePatternPtr pattern_;
  CoreBlockPtr body_;
};

}  // namespace vesk::core::ir
