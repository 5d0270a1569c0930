#pragma once
// Patterns of switch arms: each decides whether the subject matches and may
// bind parts of it to locals of the arm as it does.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/identity/type_relations.hpp"
#include "runtime/interpreter/nodes/node.hpp"

namespace vesk::interpreter {

class TypeDescriptor;

class PatternNode {
 public:
  enum class Kind : std::uint8_t { BINDING, LITERAL, VARIANT, WILDCARD };
  virtual ~PatternNode() = default;
  Kind kind() const noexcept { return kind_; }
  // May write locals of the frame; never exits.
  virtual bool matches(const Value& value, Frame& frame) const = 0;

 protected:
  explicit PatternNode(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};
using PatternPtr = std::unique_ptr<const PatternNode>;

namespace PatternNodes {

class Binding final : public PatternNode {
 public:
  // The relations must outlive the pattern (they are the program's).
  Binding(FrameBinding binding, std::unique_ptr<const TypeDescriptor> runtimeType,
          const core::identity::CoreTypeRelations* typeRelations);
  ~Binding() override;
  bool matches(const Value& value, Frame& frame) const override;

 private:
  FrameBinding binding_;
  std::unique_ptr<const TypeDescriptor> runtimeType_;
  const core::identity::CoreTypeRelations* typeRelations_;
};

class Literal final : public PatternNode {
 public:
  explicit Literal(Value expected) : PatternNode(Kind::LITERAL), expected_(std::move(expected)) {}
  bool matches(const Value& value, Frame& frame) const override;

 private:
  Value expected_;
};

class Variant final : public PatternNode {
 public:
  Variant(std::string variantKey, std::vector<PatternPtr> arguments);
  bool matches(const Value& value, Frame& frame) const override;

 private:
  std::string variantKey_;
  std::vector<PatternPtr> arguments_;
};

class Wildcard final : public PatternNode {
 public:
  Wildcard() : PatternNode(Kind::WILDCARD) {}
  bool matches(const Value&, Frame&) const override { return true; }
};

}  // namespace PatternNodes
}  // namespace vesk::interpreter
