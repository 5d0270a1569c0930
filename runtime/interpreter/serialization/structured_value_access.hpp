#pragma once
// Structured value access: the one place where a guest value is checked
// against a serialization shape and taken apart, or a sequence or enum value
// is built from parts, so that every format reads and writes aggregates,
// enums, maps and sequences alike and reports a mismatch alike.
//
// A mismatch is a ValueAccessException "expected <what>"; the calling format
// turns it into its own failure at the current path. Nothing is changed by a
// failed access. Reads see the current state transaction's view.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/serialization/serialization_shapes.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

VESK_FAILURE_KIND(ValueAccessException, core::RuntimeFailure, "java.lang.RuntimeException");

// A guest object checked against an aggregate shape.
class AggregateValue {
 public:
  AggregateValue(values::ObjectValue& object, const AggregateShape& shape) : object_(&object), shape_(&shape) {}
  values::ObjectValue& object() const noexcept { return *object_; }
  const AggregateShape& shape() const noexcept { return *shape_; }
  // The object's value of the field at `ordinal` of its layout.
  Value field(std::int32_t ordinal, const values::RunServices* execution) const;

 private:
  values::ObjectValue* object_;
  const AggregateShape* shape_;
};

// One map entry, the key unwrapped.
struct MapEntry {
  Value key;
  Value value;
};

namespace access {

// "expected " and the aggregate's name unless `value` is an object of exactly
// the shape's type.
AggregateValue aggregate(const AggregateShape& shape, const Value& value);
// The variant key of a payload-free value of the shape's enum; "expected "
// and the enum's name otherwise.
const std::string& enumVariant(const EnumShape& shape, const Value& value);
// A new payload-free value of the enum's variant `variant`.
Value enumeration(const EnumShape& shape, const std::string& variant);
// The entries of a map of exactly the shape's type, in its order; "expected Map".
std::vector<MapEntry> map(const MapShape& shape, const Value& value);
// The same entries as they are stored, without copying them.
const values::MapContents& mapContents(const MapShape& shape, const Value& value);
// The elements of an array (ARRAY) or list (LIST) of exactly the shape's
// type; "expected Array" or "expected List".
const values::ListContents& sequence(const SequenceShape& shape, const Value& value);
// A new array or list of the shape's type over `elements`.
Value sequence(const SequenceShape& shape, std::vector<Value> elements);

}  // namespace access

}  // namespace vesk::interpreter::serialization
