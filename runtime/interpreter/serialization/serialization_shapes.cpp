/*
 * Turns a guest type into a tree of shapes by walking its declaration. shape() takes the lock and
 * starts the walk; create() serves a type from cache_ or enters a placeholder, derive() picks the
 * kind of shape, and aggregate() handles value types, with nested types going back through
 * create(). The private methods lock nothing and count on the caller holding mutex_, which guards
 * cache_ and annotationIds_. A list of the types entered during one request travels through the
 * recursion, so that a failure can take out exactly those again.
 */
#include "runtime/interpreter/serialization/serialization_shapes.hpp"

#include <string>
#include <utility>
#include <variant>

#include "runtime/core/identity/type_relations.hpp"
#include "runtime/core/ir/annotation.hpp"

namespace vesk::interpreter::serialization {

namespace {

using core::ids::DefinitionId;
using core::ir::CoreDefinition;
using core::ir::CoreType;
using core::ir::CoreTypePtr;

constexpr const char* kUnsupported = "VESK-SERIALIZATION-UNSUPPORTED-TYPE";
const std::string kSerialization = "std.serialization";

// The path stays "$" however deep the refused type sits, so the type printed in the message is
// what locates it.
[[noreturn]] void unsupported(const std::string& rule, const CoreTypePtr& type) {
  throw ShapeException(kUnsupported, rule + ": " + type->toString(), "$");
}

[[noreturn]] void illegal(const std::string& message) { throw core::IllegalStateFailure(message); }

// The definition an absolute user type names, or nullptr.
const DefinitionId* externalDefinition(const CoreType::Declared& declared) {
  const auto* user = declared.constructor()->as<core::ir::CoreTypeConstructor::User>();
  if (!user) return nullptr;
  if (user->definition()->kind() != core::ids::CoreDefinitionLink::Kind::EXTERNAL) {
    illegal("serialization type reference is not external: " + declared.toString());
  }
  return &static_cast<const core::ids::DefinitionReference::External&>(*user->definition()).definition();
}

bool nullable(const CoreTypePtr& type) {
  switch (type->kind()) {
    case CoreType::Kind::DECLARED:
    case CoreType::Kind::FUNCTION:
    case CoreType::Kind::PARAMETER: return type->isNullable();
    default: return false;
  }
}

// The text of an application's first value: a literal with a text.
const std::string& firstText(const AnnotationValues& values) {
  if (values.empty()) illegal("annotation string metadata is invalid");
  const auto* literal = values.front().value()->as<core::ir::CoreAnnotationValue::Literal>();
  const std::string* text = literal ? std::get_if<std::string>(&literal->value()) : nullptr;
  if (!text) illegal("annotation string metadata is invalid");
  return *text;
}

bool blankName(const std::string& text) {
  // Java's notion: every character is white space (ASCII suffices for the
  // names that reach this test, which are identifiers or written literals).
  for (char c : text) {
    if (!(c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f'))) return false;
  }
  // An empty text has no character to test and counts as blank too.
  return true;
}

}  // namespace

ShapePtr DeferredShape::resolved() const {
  if (failure_) failure_->raise();
  ShapePtr shape = resolved_.lock();
  // The pointer is empty both before the derivation ends and after the last owner of the finished
  // shape has let go of it.
  if (!shape) illegal("serialization shape is unresolved");
  return shape;
}

ShapePtr resolve(ShapePtr shape) {
  while (shape && shape->kind() == Shape::Kind::DEFERRED) shape = shape->as<DeferredShape>()->resolved();
  return shape;
}

ShapePtr SerializationRuntime::shape(const CoreTypePtr& type) const {
  // Held for the whole derivation, so another thread waits here and does not meet a half-built
  // entry. std::mutex is not recursive, which is why the nested steps call create() and not
  // shape().
  std::lock_guard<std::mutex> hold(mutex_);
  if (auto found = cache_.find(type); found != cache_.end()) return found->second;
  std::vector<CoreTypePtr> created;
  try {
    return create(type, created);
  } catch (const core::Failure&) {
    // Nothing of a failed derivation stays, not even the nested shapes that
    // were finished in it.
    for (const CoreTypePtr& entry : created) cache_.erase(entry);
    throw;
  }
}

std::size_t SerializationRuntime::cachedShapes() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return cache_.size();
}

// Entering the placeholder before derive() runs is what ends the recursion. For a value type Node
// with a field of type Node?, the cache gets a placeholder for Node, then one for Node?; deriving
// Node? asks for Node again, finds its placeholder and wraps that in a NullableShape. Afterwards
// both entries hold finished shapes, while the inner reference stays a DeferredShape that readers
// settle with resolve().
ShapePtr SerializationRuntime::create(const CoreTypePtr& type, std::vector<CoreTypePtr>& created) const {
  if (auto found = cache_.find(type); found != cache_.end()) return found->second;
  auto placeholder = std::make_shared<DeferredShape>(type);
  cache_.emplace(type, placeholder);
  created.push_back(type);
  try {
    ShapePtr shape = derive(type, created);
    // Nested shapes may already hold the placeholder, so it is linked to the result as well as
    // being replaced in the cache. The link is weak; the cache entry keeps the shape alive.
    placeholder->resolved_ = shape;
    cache_[type] = shape;
    return shape;
  } catch (const core::Failure& failure) {
    // A nested shape that still holds the placeholder gets this same failure when it resolves it
    // later.
    placeholder->failure_ = failure.clone();
    throw;
  }
}

ShapePtr SerializationRuntime::derive(const CoreTypePtr& type, std::vector<CoreTypePtr>& created) const {
  // Nullability is peeled off first, so the checks below see the non-null form. A nullable
  // std.core.Integer gives a NullableShape over a ScalarShape and fills two cache entries, the
  // inner one shared with later requests for the plain type.
  if (nullable(type)) {
    return std::make_shared<NullableShape>(type, create(core::identity::CoreTypeRelations::nonNullable(type), created));
  }
  const auto* declared = type->as<CoreType::Declared>();
  if (!declared) unsupported("unsupported serialization type", type);
  if (const auto* builtin = declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>()) {
    const std::string& name = builtin->id().value();
    static const std::unordered_map<std::string, ScalarKind> kScalars{
        {"std.core.String", ScalarKind::STRING},       {"std.core.Boolean", ScalarKind::BOOLEAN},
        {"std.core.Integer", ScalarKind::INTEGER},     {"std.core.Long", ScalarKind::LONG},
        {"std.core.Float", ScalarKind::FLOAT},         {"std.core.Double", ScalarKind::DOUBLE},
        {"std.core.CodePoint", ScalarKind::CODE_POINT}};
    if (auto scalar = kScalars.find(name); scalar != kScalars.end()) {
      return std::make_shared<ScalarShape>(type, scalar->second);
    }
    const auto& arguments = declared->arguments();
    if (name == "std.core.Array" || name == "std.core.List") {
      // A wrong argument count means a malformed program, so it is an illegal state and not a
      // ShapeException.
      if (arguments.size() != 1) illegal("builtin serialization type has an invalid arity");
      // The element may come back as a DeferredShape, as when a value type Tree has a field of
      // type List<Tree>.
      ShapePtr element = create(arguments.front(), created);
      return std::make_shared<SequenceShape>(type, name == "std.core.Array" ? SequenceKind::ARRAY : SequenceKind::LIST,
                                             std::move(element));
    }
    if (name == "std.core.Map") {
      if (arguments.size() != 2) illegal("builtin serialization type has an invalid arity");
      ShapePtr key = create(arguments[0], created);
      ShapePtr value = create(arguments[1], created);
      return std::make_shared<MapShape>(type, std::move(key), std::move(value));
    }
    unsupported("unsupported builtin serialization type", type);
  }
  const DefinitionId* reference = externalDefinition(*declared);
  if (!reference) unsupported("unsupported serialization type", type);
  const DefinitionId definition = annotations_.identity().id(*reference);
  auto structure = annotations_.program().structure(definition);
  if (!structure) illegal("serialization definition is unknown: " + definition.toString());
  const CoreDefinition& found = **structure;
  if (const auto* enumeration = found.as<CoreDefinition::Enum>()) {
    // One variant with fields rules out the whole enum, since an EnumShape has no place for
    // payload shapes.
    for (const auto& variant : enumeration->variants()) {
      if (!variant.fields().empty()) unsupported("enum payload serialization is not supported", type);
    }
    // The shape shares the declaration but only points at the annotation runtime, which therefore
    // has to outlive it.
    return std::make_shared<EnumShape>(type, definition, *structure, &annotations_);
  }
  const auto* aggregateDefinition = found.as<CoreDefinition::Aggregate>();
  if (!aggregateDefinition || aggregateDefinition->aggregateKind() == core::ir::CoreAggregateKind::ANNOTATION ||
      aggregateDefinition->valueCategory() != core::ir::CoreValueCategory::VALUE) {
    unsupported("automatic serialization requires a value type", type);
  }
  return aggregate(type, definition, *aggregateDefinition, created);
}

ShapePtr SerializationRuntime::aggregate(const CoreTypePtr& type, const DefinitionId& definition,
                                         const CoreDefinition::Aggregate& declaration,
                                         std::vector<CoreTypePtr>& created) const {
  auto marked = annotations_.typeAnnotation(annotationId(kSerialization, "Serializable"), definition);
  if (!marked) unsupported("value type is not marked @Serializable", type);
  values::AggregateInfoPtr info = annotations_.aggregateInfo(definition);
  if (!info) illegal("serialization aggregate is not initialized");

  std::string typeName = declaration.nominalType().name();
  if (auto renamed = annotations_.typeAnnotation(annotationId(kSerialization, "SerialName"), definition);
      renamed && !renamed->values().empty()) {
    typeName = firstText(renamed->values());
  }
  // Tested after the renaming, so that a blank @SerialName is caught as well.
  if (blankName(typeName)) throw ShapeException("VESK-SERIALIZATION-NAME", "serialized type name is blank", "$");

  // Both references stay valid while later calls add entries: an unordered_map does not move its
  // elements on rehashing, and nothing here erases from annotationIds_.
  const DefinitionId& nameId = annotationId(kSerialization, "SerialName");
  const DefinitionId& ignoreId = annotationId(kSerialization, "SerialIgnore");
  std::vector<FieldShape> fields;
  std::unordered_map<std::string, std::int32_t> names;
  fields.reserve(info->fields().size());
  for (const values::FieldPlan& plan : info->fields()) {
    CoreTypePtr fieldType = annotations_.reflectedFieldType(plan, type);
    const bool ignored = annotations_.fieldAnnotationValues(ignoreId, plan.owner(), plan.index()) != nullptr;
    std::string name = plan.name();
    if (const AnnotationValues* renamed = annotations_.fieldAnnotationValues(nameId, plan.owner(), plan.index());
        renamed && !renamed->empty()) {
      name = firstText(*renamed);
    }
    if (blankName(name)) throw ShapeException("VESK-SERIALIZATION-NAME", "serialized field name is blank", "$");
    ShapePtr shape;
    if (!ignored) {
      // Clashes are judged on the final names: a field a renamed to b collides with a field b that
      // keeps its name. Ignored fields do not enter the map, so they may repeat a name.
      if (!names.emplace(name, plan.index()).second) {
        throw ShapeException("VESK-SERIALIZATION-DUPLICATE-NAME", "duplicate serialized field name '" + name + "'",
                             "$");
      }
      shape = create(fieldType, created);
    } else if (!nullable(fieldType)) {
      // The type of an ignored field is not derived and need not be serializable; it only has to
      // be nullable.
      throw ShapeException("VESK-SERIALIZATION-IGNORED-FIELD", "ignored field must be nullable", "$." + name);
    }
    // plan.name() keeps the declared name beside the serialized one. The moves come last because
    // the checks above still read name and fieldType.
    fields.push_back(FieldShape{plan.index(), plan.name(), std::move(name), plan.owner(), std::move(fieldType), ignored,
                                std::move(shape)});
  }
  return std::make_shared<AggregateShape>(type, definition, std::move(typeName), std::move(info), std::move(fields),
                                          std::move(names));
}

DefinitionId SerializationRuntime::annotation(const std::string& packageName, const std::string& simpleName) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return annotationId(packageName, simpleName);
}

const DefinitionId& SerializationRuntime::annotationId(const std::string& packageName,
                                                       const std::string& simpleName) const {
  const std::string key = "std@1:" + packageName + "." + simpleName;
  if (auto found = annotationIds_.find(key); found != annotationIds_.end()) return found->second;
  const DefinitionId* match = nullptr;
  for (const auto& record : annotations_.program().definitionRecords()) {
    const auto* aggregate = record.definition()->as<CoreDefinition::Aggregate>();
    if (!aggregate || aggregate->aggregateKind() != core::ir::CoreAggregateKind::ANNOTATION) continue;
    const auto& nominal = aggregate->nominalType();
    if (nominal.module().name() != "std" || nominal.module().version() != 1 || nominal.packageName() != packageName ||
        nominal.name() != simpleName) {
      continue;
    }
    // The scan goes on after a match so that a second one is noticed.
    if (match) illegal("serialization annotation is ambiguous");
    match = &record.id();
  }
  if (!match) illegal("serialization annotation is absent: " + key);
  // Only a successful search is kept, under a key such as std@1:std.serialization.SerialName; an
  // absent annotation is searched for again on the next call.
  return annotationIds_.emplace(key, annotations_.identity().id(*match)).first->second;
}

}  // namespace vesk::interpreter::serialization
