#pragma once
// Serialization shapes: the format-neutral description of a guest type that
// the data formats walk when they read or write values of it. A shape says
// whether the type is a scalar, a sequence, a map, a nullable wrapper, a
// payload-free enum or a @Serializable value type with named fields.
//
// SerializationRuntime derives the shape of a type once per program from its
// declarations and the annotations of std.serialization, and keeps it. A
// type whose derivation is under way is represented by a DeferredShape, which
// is how recursive value types close their cycle. A failed derivation keeps
// nothing: the next request derives everything again and fails alike.
//
// Shape failures are ShapeException with a code beginning
// "VESK-SERIALIZATION-" and a path; the formats swap the prefix for their
// own. Failures that mean the program is inconsistent are illegal-state
// failures and pass up unchanged.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/values/model/metadata.hpp"

namespace vesk::interpreter::serialization {

enum class ScalarKind : std::uint8_t { STRING, BOOLEAN, INTEGER, LONG, FLOAT, DOUBLE, CODE_POINT };
enum class SequenceKind : std::uint8_t { ARRAY, LIST };

class Shape;
using ShapePtr = std::shared_ptr<const Shape>;

class Shape {
 public:
  enum class Kind : std::uint8_t { SCALAR, SEQUENCE, MAP, NULLABLE, ENUM, AGGREGATE, DEFERRED };
  virtual ~Shape() = default;
  Kind kind() const noexcept { return kind_; }
  // The type the shape was derived for, nullability included.
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }

  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  Shape(Kind kind, core::ir::CoreTypePtr type) : kind_(kind), type_(std::move(type)) {}

 private:
  Kind kind_;
  core::ir::CoreTypePtr type_;
};

class ScalarShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::SCALAR;
  ScalarShape(core::ir::CoreTypePtr type, ScalarKind scalar) : Shape(kKind, std::move(type)), scalar_(scalar) {}
  ScalarKind scalar() const noexcept { return scalar_; }

 private:
  ScalarKind scalar_;
};

class SequenceShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::SEQUENCE;
  SequenceShape(core::ir::CoreTypePtr type, SequenceKind sequence, ShapePtr element)
      : Shape(kKind, std::move(type)), sequence_(sequence), element_(std::move(element)) {}
  SequenceKind sequence() const noexcept { return sequence_; }
  const ShapePtr& element() const noexcept { return element_; }

 private:
  SequenceKind sequence_;
  ShapePtr element_;
};

class MapShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::MAP;
  MapShape(core::ir::CoreTypePtr type, ShapePtr key, ShapePtr value)
      : Shape(kKind, std::move(type)), key_(std::move(key)), value_(std::move(value)) {}
  const ShapePtr& key() const noexcept { return key_; }
  const ShapePtr& value() const noexcept { return value_; }

 private:
  ShapePtr key_;
  ShapePtr value_;
};

class NullableShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::NULLABLE;
  // `value` is the shape of the same type made non-null.
  NullableShape(core::ir::CoreTypePtr type, ShapePtr value) : Shape(kKind, std::move(type)), value_(std::move(value)) {}
  const ShapePtr& value() const noexcept { return value_; }

 private:
  ShapePtr value_;
};

// A payload-free enum: its runtime identity, its declaration (the variant
// names) and the annotation runtime its values are built with.
class EnumShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::ENUM;
  EnumShape(core::ir::CoreTypePtr type, core::ids::DefinitionId definition, core::ir::CoreDefinitionPtr declaration,
            const values::AnnotationRuntime* annotations)
      : Shape(kKind, std::move(type)),
        definition_(std::move(definition)),
        declaration_(std::move(declaration)),
        annotations_(annotations) {}
  const core::ids::DefinitionId& definition() const noexcept { return definition_; }
  const core::ir::CoreDefinition::Enum& declaration() const noexcept {
    return *declaration_->as<core::ir::CoreDefinition::Enum>();
  }
  const values::AnnotationRuntime* annotations() const noexcept { return annotations_; }

 private:
  core::ids::DefinitionId definition_;
  core::ir::CoreDefinitionPtr declaration_;
  const values::AnnotationRuntime* annotations_;
};

// One field of a serializable value type. `ordinal` is the field's index in
// the aggregate's field layout; an ignored field has no shape.
struct FieldShape {
  std::int32_t ordinal = 0;
  std::string coreName;
  std::string name;
  core::ids::DefinitionOccurrenceId owner;
  core::ir::CoreTypePtr type;
  bool ignored = false;
  ShapePtr shape;
};

class AggregateShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::AGGREGATE;
  AggregateShape(core::ir::CoreTypePtr type, core::ids::DefinitionId definition, std::string name,
                 values::AggregateInfoPtr info, std::vector<FieldShape> fields,
                 std::unordered_map<std::string, std::int32_t> names)
      : Shape(kKind, std::move(type)),
        definition_(std::move(definition)),
        name_(std::move(name)),
        info_(std::move(info)),
        fields_(std::move(fields)),
        names_(std::move(names)) {}
  const core::ids::DefinitionId& definition() const noexcept { return definition_; }
  // The serialized type name.
  const std::string& name() const noexcept { return name_; }
  const values::AggregateInfoPtr& info() const noexcept { return info_; }
  // In the order of the aggregate's field list.
  const std::vector<FieldShape>& fields() const noexcept { return fields_; }
  // Serialized name to ordinal; ignored fields are not in it.
  const std::unordered_map<std::string, std::int32_t>& names() const noexcept { return names_; }

 private:
  core::ids::DefinitionId definition_;
  std::string name_;
  values::AggregateInfoPtr info_;
  std::vector<FieldShape> fields_;
  std::unordered_map<std::string, std::int32_t> names_;
};

// Stands for a type whose shape is being derived. Compared by identity. The
// finished shape is held weakly (the runtime's cache holds it), so that a
// recursive shape is no ownership cycle.
class DeferredShape final : public Shape {
 public:
  static constexpr Kind kKind = Kind::DEFERRED;
  explicit DeferredShape(core::ir::CoreTypePtr type) : Shape(kKind, std::move(type)) {}
  // The finished shape; the derivation's failure again when it failed;
  // "serialization shape is unresolved" while it is under way.
  ShapePtr resolved() const;

 private:
  friend class SerializationRuntime;
  mutable std::weak_ptr<const Shape> resolved_;
  mutable core::FailurePtr failure_;
};

// `shape` with every DeferredShape replaced by what it resolves to.
ShapePtr resolve(ShapePtr shape);

// `shape` itself, or the shape a deferred one stands for, kept alive by
// `hold`; only a deferred shape costs a reference.
inline const Shape& settled(const ShapePtr& shape, ShapePtr& hold) {
  if (shape->kind() != Shape::Kind::DEFERRED) return *shape;
  hold = resolve(shape);
  return *hold;
}

// A type that cannot be serialized: the message, the code
// ("VESK-SERIALIZATION-...") and the path.
class ShapeException final : public core::FailureKind<ShapeException, core::RuntimeFailure> {
 public:
  ShapeException(std::string code, const std::string& message, std::string path)
      : FailureKind(message), code_(std::move(code)), path_(std::move(path)) {}
  std::string_view hostTypeName() const noexcept override { return "java.lang.RuntimeException"; }
  const std::string& code() const noexcept { return code_; }
  const std::string& path() const noexcept { return path_; }

 private:
  std::string code_;
  std::string path_;
};

// Derives and keeps the shapes of one program's types.
class SerializationRuntime {
 public:
  explicit SerializationRuntime(const ProgramAnnotationRuntime& annotations) : annotations_(annotations) {}
  SerializationRuntime(const SerializationRuntime&) = delete;
  SerializationRuntime& operator=(const SerializationRuntime&) = delete;

  // The shape of `type`, derived on the first request; ShapeException for a
  // type without one. Takes the runtime's lock.
  ShapePtr shape(const core::ir::CoreTypePtr& type) const;
  // How many types have a finished or pending shape (for tests).
  std::size_t cachedShapes() const;

  // The annotation `simpleName` of `packageName` in module std, version 1;
  // an illegal-state failure when the program has none or several. Takes
  // the runtime's lock.
  core::ids::DefinitionId annotation(const std::string& packageName, const std::string& simpleName) const;
  const ProgramAnnotationRuntime& annotations() const noexcept { return annotations_; }

 private:
  struct TypeHash {
    std::size_t operator()(const core::ir::CoreTypePtr& type) const noexcept { return type->hash(); }
  };
  struct TypeEqual {
    bool operator()(const core::ir::CoreTypePtr& a, const core::ir::CoreTypePtr& b) const { return *a == *b; }
  };

  ShapePtr create(const core::ir::CoreTypePtr& type, std::vector<core::ir::CoreTypePtr>& created) const;
  ShapePtr derive(const core::ir::CoreTypePtr& type, std::vector<core::ir::CoreTypePtr>& created) const;
  ShapePtr aggregate(const core::ir::CoreTypePtr& type, const core::ids::DefinitionId& definition,
                     const core::ir::CoreDefinition::Aggregate& declaration,
                     std::vector<core::ir::CoreTypePtr>& created) const;
  const core::ids::DefinitionId& annotationId(const std::string& packageName, const std::string& simpleName) const;

  const ProgramAnnotationRuntime& annotations_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<core::ir::CoreTypePtr, ShapePtr, TypeHash, TypeEqual> cache_;
  mutable std::unordered_map<std::string, core::ids::DefinitionId> annotationIds_;
};

}  // namespace vesk::interpreter::serialization
