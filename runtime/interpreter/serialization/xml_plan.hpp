#pragma once
// The XML layout of a guest type, fixed before any document is read or
// written: the root element's name, and for every value type reachable from
// the root through element positions, which of its fields are XML attributes
// of its element and which are child elements.
//
// The root takes the type's name: a value type's serialized name, an enum's
// simple name, "sequence", "map" or "value" (a nullable type takes its
// inner type's). Everything nested takes the name of its position (the
// field's serialized name, "item", "entry", "key", "value").
//
// A field is an attribute when it carries std.xml's XmlAttribute; it must
// then be a scalar or an enum, nullable or not ("VESK-SERIALIZATION-
// ATTRIBUTE"). Every root and field name must be an XML name without a
// prefix: "_" or a letter, then letters, decimal digits, "_", "-" and "."
// ("VESK-SERIALIZATION-NAME", "invalid XML field name 'a:b'"). A failure's
// path is "$" for the root name and "$." and the field's name otherwise,
// whatever the depth at which the field was met. Ignored fields are in
// neither list and are not tested.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/serialization/serialization_shapes.hpp"

namespace vesk::interpreter::serialization {

// One value type's fields as XML. Fields are named by their position in the
// aggregate shape's field list; the name tables are searched by a name's view.
struct XmlAggregatePlan {
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
  };
  using Names = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

  std::vector<std::size_t> attributes;  // in field order
  std::vector<std::size_t> elements;    // in field order
  Names attributeNames;
  Names elementNames;
};

class XmlPlan {
 public:
  // The plan of `shape`; ShapeException for a name or an attribute the
  // layout cannot take.
  static std::shared_ptr<const XmlPlan> compile(const ShapePtr& shape, const SerializationRuntime& serialization);

  // The root shape, resolved.
  const ShapePtr& shape() const noexcept { return shape_; }
  const std::string& rootName() const noexcept { return rootName_; }
  // The plan of an aggregate reached from the root.
  const XmlAggregatePlan& aggregate(const AggregateShape& shape) const;
  std::size_t aggregates() const noexcept { return aggregates_.size(); }

 private:
  struct TypeHash {
    std::size_t operator()(const core::ir::CoreTypePtr& type) const noexcept { return type->hash(); }
  };
  struct TypeEqual {
    bool operator()(const core::ir::CoreTypePtr& a, const core::ir::CoreTypePtr& b) const { return a == b || *a == *b; }
  };
  using Aggregates = std::unordered_map<core::ir::CoreTypePtr, XmlAggregatePlan, TypeHash, TypeEqual>;

  XmlPlan(ShapePtr shape, std::string rootName, Aggregates aggregates)
      : shape_(std::move(shape)), rootName_(std::move(rootName)), aggregates_(std::move(aggregates)) {}

  ShapePtr shape_;
  std::string rootName_;
  Aggregates aggregates_;
};

}  // namespace vesk::interpreter::serialization
