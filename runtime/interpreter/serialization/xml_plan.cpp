/*
 * Turns a serialization shape into the XML layout that reading and writing follow. Compilation
 * resolves the root shape and checks its name, then walks the shapes below it and files each field
 * that is not ignored as an attribute or a child element. One map of plans, passed through the
 * whole walk, is both the result and the record of types already met, which is what ends the walk
 * on recursive types. The first unusable name or attribute throws, so no partial plan comes out.
 */
#include "runtime/interpreter/serialization/xml_plan.hpp"

#include <unicode/uchar.h>

#include <string_view>
#include <utility>

#include "runtime/core/base/utf16.hpp"

namespace vesk::interpreter::serialization {

namespace {

bool isLetter(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: return true;
    default: return false;
  }
}

bool isNamePart(char32_t c) {
  return c == '_' || c == '-' || c == '.' || isLetter(c) ||
         u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Fails unless `name` is an XML name without a prefix. `role` is "root" or "field".
void requireName(const std::string& name, const std::string& path, const char* role) {
  // The name is tested by code point, not by byte, so letters outside ASCII count. "a1" passes,
  // while "1a" stops at its first character because a digit may only follow.
  bool valid = !name.empty();
  for (std::size_t pos = 0; valid && pos < name.size();) {
    // Taken before the decode, which moves pos on to the next character.
    const bool first = pos == 0;
    const char32_t c = core::decodeUtf8(name, pos);
    valid = first ? c == '_' || isLetter(c) : isNamePart(c);
  }
  if (!valid) {
    throw ShapeException("VESK-SERIALIZATION-NAME", std::string("invalid XML ") + role + " name '" + name + "'", path);
  }
}

std::string rootNameOf(const ShapePtr& shape) {
  ShapePtr hold;
  const Shape& settledShape = settled(shape, hold);
  switch (settledShape.kind()) {
    case Shape::Kind::AGGREGATE: return settledShape.as<AggregateShape>()->name();
    case Shape::Kind::ENUM: return settledShape.as<EnumShape>()->declaration().nominalType().name();
    case Shape::Kind::SEQUENCE: return "sequence";
    case Shape::Kind::MAP: return "map";
    case Shape::Kind::SCALAR: return "value";
    case Shape::Kind::NULLABLE: return rootNameOf(settledShape.as<NullableShape>()->value());
    default: throw core::IllegalStateFailure(std::string("serialization shape is unresolved"));
  }
}

// Unwraps nullable shapes until another kind is left. Sequences, maps and aggregates give false,
// since an attribute holds only a single text.
bool attributeCompatible(const ShapePtr& shape) {
  ShapePtr hold;
  const Shape* settledShape = &settled(shape, hold);
  if (const auto* nullable = settledShape->as<NullableShape>()) return attributeCompatible(nullable->value());
  return settledShape->kind() == Shape::Kind::SCALAR || settledShape->kind() == Shape::Kind::ENUM;
}

class Planner {
 public:
  Planner(const SerializationRuntime& serialization, core::ids::DefinitionId attribute)
      : annotations_(serialization.annotations()), attribute_(std::move(attribute)) {}

  // The map's type is a template parameter because it is private to XmlPlan and cannot be named
  // here; compile, a member, passes it in.
  template <class Aggregates>
  void visit(const ShapePtr& shape, Aggregates& plans) {
    ShapePtr hold;
    const Shape& settledShape = settled(shape, hold);
    switch (settledShape.kind()) {
      case Shape::Kind::NULLABLE: visit(settledShape.as<NullableShape>()->value(), plans); return;
      case Shape::Kind::SEQUENCE: visit(settledShape.as<SequenceShape>()->element(), plans); return;
      case Shape::Kind::MAP: {
        const auto* map = settledShape.as<MapShape>();
        visit(map->key(), plans);
        visit(map->value(), plans);
        return;
      }
      case Shape::Kind::AGGREGATE: aggregate(*settledShape.as<AggregateShape>(), plans); return;
      default: return;
    }
  }

 private:
  template <class Aggregates>
  void aggregate(const AggregateShape& shape, Aggregates& plans) {
    // Also true for a type whose fields are still being visited: a type Node with a nullable Node
    // field comes back here once and returns.
    if (plans.contains(shape.type())) return;
    XmlAggregatePlan plan;
    const auto& fields = shape.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldShape& field = fields[i];
      if (field.ignored) continue;
      const std::string path = "$." + field.name;
      requireName(field.name, path, "field");
      if (annotations_.fieldAnnotationValues(attribute_, field.owner, field.ordinal) != nullptr) {
        if (!attributeCompatible(field.shape)) {
          throw ShapeException("VESK-SERIALIZATION-ATTRIBUTE", "XML attribute requires a scalar or enum field", path);
        }
        // The index counts ignored fields too, so it fits the shape's own field list: of three
        // plain fields with the second ignored, the element list holds 0 and 2.
        plan.attributes.push_back(i);
        plan.attributeNames.emplace(field.name, i);
      } else {
        plan.elements.push_back(i);
        plan.elementNames.emplace(field.name, i);
      }
    }
    // Copied because the plan is moved into the map before the loop runs. Attribute fields need no
    // visit: they are scalars or enums, with no aggregate below them.
    const std::vector<std::size_t> elements = plan.elements;
    // Stored before the fields are visited, so that a recursive type is planned once.
    plans.emplace(shape.type(), std::move(plan));
    for (std::size_t i : elements) visit(fields[i].shape, plans);
  }

  const ProgramAnnotationRuntime& annotations_;
  core::ids::DefinitionId attribute_;
};

}  // namespace

std::shared_ptr<const XmlPlan> XmlPlan::compile(const ShapePtr& shape, const SerializationRuntime& serialization) {
  ShapePtr root = resolve(shape);
  std::string rootName = rootNameOf(root);
  // Tested before the walk, so a bad root name is reported ahead of any bad field.
  requireName(rootName, "$", "root");
  Planner planner(serialization, serialization.annotation("std.xml", "XmlAttribute"));
  Aggregates plans;
  planner.visit(root, plans);
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const XmlPlan>(new XmlPlan(std::move(root), std::move(rootName), std::move(plans)));
}

// Looks up by type, not by shape object, so another shape of an equal type finds the same plan. A
// type that compile did not meet is an error of state, not a ShapeException.
const XmlAggregatePlan& XmlPlan::aggregate(const AggregateShape& shape) const {
  auto found = aggregates_.find(shape.type());
  if (found == aggregates_.end()) throw core::IllegalStateFailure(std::string("XML aggregate plan is absent"));
  return found->second;
}

}  // namespace vesk::interpreter::serialization
