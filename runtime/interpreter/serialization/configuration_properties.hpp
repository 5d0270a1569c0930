#pragma once
// Configuration properties: a typed guest value flattened along its
// serialization shape into the flat property map that the web framework and
// the dependency container are configured with ("micronaut.server.port" to a
// host Integer).
//
// Keys are dotted paths of kebab-case segments: a field's segment is
// kebab(its declared name) unless a SerialName gives another name, which is
// used unchanged; map keys are used unchanged; sequence elements are indexed
// ("a.b[0]") unless the element type has a ConfigurationKey field, whose text
// then names the element ("routes.home.path"). A value type with a
// ConfigurationValue field is written as that one field at its own path.
// Nulls of nullable shapes and empty sequences write nothing. Values are host
// String, Boolean, Integer, Long, Float or Double; code points and enum
// variants (kebab-case) are written as text.
//
// The plan of each value type (its key field, value field and segments) is
// built once per run under the runtime's lock and kept; a plan that fails to
// build is not kept. Each call builds a fresh map and nothing else survives.
//
// Failures: a type without a shape raises the ShapeException of the
// serialization runtime; every other rejection is an InvalidArgumentFailure
// "<path>: <reason>", the path being "$" at the root, for instance
// "micronaut.server.port: duplicate configuration property". The first
// failure stops the flattening and drops the partial map.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/serialization/serialization_shapes.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

// The segment written for a declared name: on UTF-16 units, "_" and white
// space become one "-" (none at the start, never two in a row), an
// upper-case letter starts a new word after a lower-case letter or digit or
// before a lower-case letter, and every unit is lower-cased
// ("XMLParser" -> "xml-parser", "item2Name" -> "item2-name").
std::string kebab(std::string_view name);

class ConfigurationRuntime {
 public:
  // One field written for a value type, and its property segment.
  struct PlannedField {
    const FieldShape* field;
    std::string name;
  };
  // A value type's plan; the field pointers point into `shape`.
  struct AggregatePlan {
    ShapePtr shape;
    const FieldShape* key = nullptr;
    const FieldShape* value = nullptr;
    std::vector<PlannedField> fields;
  };
  using AggregatePlanPtr = std::shared_ptr<const AggregatePlan>;

  ConfigurationRuntime(const ProgramAnnotationRuntime& annotations, const SerializationRuntime& serialization)
      : annotations_(annotations), serialization_(serialization) {}
  ConfigurationRuntime(const ConfigurationRuntime&) = delete;
  ConfigurationRuntime& operator=(const ConfigurationRuntime&) = delete;

  // The runtime kept with the program of `annotations`, over the shapes of
  // the program's mapper engine.
  static ConfigurationRuntime& of(const ProgramAnnotationRuntime& annotations);

  // The property map of `value`, a guest value of `type`, in insertion order.
  std::shared_ptr<core::execution::HostLinkedHashMap> properties(const core::ir::CoreTypePtr& type, const Value& value,
                                                                 const values::RunServices* execution) const;

  // The plan of an aggregate shape, built on first use.
  AggregatePlanPtr plan(const ShapePtr& aggregate) const;
  std::size_t cachedPlans() const;

 private:
  struct TypeHash {
    std::size_t operator()(const core::ir::CoreTypePtr& type) const noexcept { return type->hash(); }
  };
  struct TypeEqual {
    bool operator()(const core::ir::CoreTypePtr& a, const core::ir::CoreTypePtr& b) const { return *a == *b; }
  };

  AggregatePlanPtr build(const ShapePtr& shape) const;
  // The std.configuration annotation of that simple name, or nullptr when
  // the program has none (then no field carries it).
  const core::ids::DefinitionId* annotationId(const std::string& simpleName) const;

  const ProgramAnnotationRuntime& annotations_;
  const SerializationRuntime& serialization_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<core::ir::CoreTypePtr, AggregatePlanPtr, TypeHash, TypeEqual> plans_;
  mutable std::unordered_map<std::string, std::unique_ptr<core::ids::DefinitionId>> annotationIds_;
};

}  // namespace vesk::interpreter::serialization
