/*
 * Takes guest values apart and builds them under the control of a shape. The readers cast a value
 * to the class its shape calls for, compare the exact type or definition, and throw before
 * anything is handed out; the builders pass the shape's type on to the new value. Apart from
 * map(), which copies the entries, the checked readers return references or pointers into the
 * value, so it has to outlive them.
 */
#include "runtime/interpreter/serialization/structured_value_access.hpp"

#include <utility>

#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::serialization {

namespace {

[[noreturn]] void expected(const std::string& what) { throw ValueAccessException("expected " + what); }

// Values made from one program share their type objects, so most tests end
// at the pointers.
bool sameType(const core::ir::CoreTypePtr& a, const core::ir::CoreTypePtr& b) { return a == b || *a == *b; }

}  // namespace

Value AggregateValue::field(std::int32_t ordinal, const values::RunServices* execution) const {
  const values::AggregateInfoPtr& info = shape_->info();
  // at() refuses an ordinal outside the layout, a negative one too, since the cast makes it a huge
  // index.
  return object_->readField(info->fields().at(static_cast<std::size_t>(ordinal)).key(), info, execution);
}

namespace access {

AggregateValue aggregate(const AggregateShape& shape, const Value& value) {
  auto* object = value.as<values::ObjectValue>();
  if (!object || !sameType(object->type(), shape.type())) expected(shape.info()->name());
  // The result keeps plain pointers to the object and the shape, so it owns neither.
  return AggregateValue(*object, shape);
}

const std::string& enumVariant(const EnumShape& shape, const Value& value) {
  const auto* variant = value.as<values::EnumValue>();
  // The definition is compared and not the type, and a variant with a payload is refused even when
  // the enum matches.
  if (!variant || !(variant->definition() == shape.definition()) || !variant->payload().empty()) {
    expected(shape.declaration().nominalType().name());
  }
  return variant->variantKey();
}

Value enumeration(const EnumShape& shape, const std::string& variant) {
  return Value(values::enumeration(shape.definition(), shape.type(), shape.declaration().nominalType().name(), variant,
                                   {}, shape.annotations()));
}

const values::MapContents& mapContents(const MapShape& shape, const Value& value) {
  const auto* guestMap = value.as<values::MapValue>();
  if (!guestMap || !sameType(guestMap->type(), shape.type())) expected("Map");
  return guestMap->view();
}

std::vector<MapEntry> map(const MapShape& shape, const Value& value) {
  // The type check is left to mapContents(), so both readers reject the same values.
  const values::MapContents& contents = mapContents(shape, value);
  std::vector<MapEntry> entries;
  entries.reserve(contents.size());
  for (const auto& [key, stored] : contents.entries()) entries.push_back(MapEntry{key, stored});
  return entries;
}

const values::ListContents& sequence(const SequenceShape& shape, const Value& value) {
  // Arrays and lists have separate value classes but are read through the same ListContents.
  if (shape.sequence() == SequenceKind::ARRAY) {
    const auto* array = value.as<values::ArrayValue>();
    if (!array || !sameType(array->type(), shape.type())) expected("Array");
    return array->view();
  }
  const auto* list = value.as<values::ListValue>();
  if (!list || !sameType(list->type(), shape.type())) expected("List");
  return list->view();
}

Value sequence(const SequenceShape& shape, std::vector<Value> elements) {
  if (shape.sequence() == SequenceKind::LIST) return Value(values::newList(shape.type(), std::move(elements)));
  return Value(values::newArray(shape.type(), std::move(elements)));
}

}  // namespace access

}  // namespace vesk::interpreter::serialization
