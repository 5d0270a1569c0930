/*
 * Decides whether a switch subject fits an arm's pattern and binds the matching parts to locals.
 * Variant patterns nest: each hands the fields of its payload to its argument patterns, which
 * answer in turn and share one frame.
 */
#include "runtime/interpreter/nodes/patterns.hpp"

#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::PatternNodes {

Binding::Binding(FrameBinding binding, std::unique_ptr<const TypeDescriptor> runtimeType,
                 const core::identity::CoreTypeRelations* typeRelations)
    : PatternNode(Kind::BINDING),
      binding_(std::move(binding)),
      runtimeType_(std::move(runtimeType)),
      typeRelations_(typeRelations) {
  if (!runtimeType_) throw core::NullPointerFailure("runtimeType");
  if (!typeRelations_) throw core::NullPointerFailure("typeRelations");
}

// Defined here because the header only declares TypeDescriptor, and deleting one through the
// unique_ptr needs the complete type.
Binding::~Binding() = default;

bool Binding::matches(const Value& value, Frame& frame) const {
  CoreTypePtr type = runtimeType_->evaluateType(frame);
  if (!type) internalError("binding pattern type is absent");
  // Null has no runtime type to compare, so the pattern type's nullability alone decides.
  if (value.isNull()) {
    if (!type->isNullable()) return false;
  } else if (!typeRelations_->isAssignable(type, values::runtimeType(value))) {
    return false;
  }
  writeValue(frame, binding_, values::copy(value));
  return true;
}

bool Literal::matches(const Value& value, Frame&) const { return values::equal(expected_, value); }

Variant::Variant(std::string variantKey, std::vector<PatternPtr> arguments)
    : PatternNode(Kind::VARIANT), variantKey_(std::move(variantKey)), arguments_(std::move(arguments)) {
  for (const auto& argument : arguments_) {
    if (!argument) throw core::NullPointerFailure("arguments");
  }
}

// Key and field count are checked before any argument, so a mismatch there writes no local. A
// later argument that fails does not undo earlier bindings: locals may have been written although
// the answer is false.
bool Variant::matches(const Value& value, Frame& frame) const {
  const auto* enumeration = value.as<values::EnumValue>();
  if (!enumeration || enumeration->variantKey() != variantKey_) return false;
  if (enumeration->payload().size() != arguments_.size()) return false;
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    if (!arguments_[i]->matches(enumeration->field(static_cast<std::int32_t>(i)), frame)) return false;
  }
  return true;
}

}  // namespace vesk::interpreter::PatternNodes
