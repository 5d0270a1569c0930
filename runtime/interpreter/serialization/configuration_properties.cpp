/*
 * Flattens a guest value into a map from dotted property paths to host scalars.
 * ConfigurationRuntime::properties looks up the shape of the type and hands it to a Flattener,
 * whose write method recurses through the value and extends the path at each level until put
 * stores a leaf. Aggregates are written by a plan that says which fields to store, under which
 * names, and whether one serves as key or as the whole value. Plans and annotation ids are cached
 * in the runtime under one mutex, while a Flattener and its map belong to a single call. Bad input
 * ends the call with an InvalidArgumentFailure that starts with a path.
 */
#include "runtime/interpreter/serialization/configuration_properties.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/interpreter/serialization/mapper_engine.hpp"
#include "runtime/interpreter/serialization/structured_value_access.hpp"

namespace vesk::interpreter::serialization {

namespace {

using core::execution::HostLinkedHashMap;
using core::execution::HostValue;
using core::ir::CoreDefinition;

// The tag the runtime is kept under in the program's attachments.
constexpr char kConfigurationTag = 0;

// These tests look at one UTF-16 unit at a time. Half of a surrogate pair has its own category, so
// letters outside the basic plane count as neither upper nor lower case.
bool whiteSpace(char16_t unit) { return u_isUWhiteSpace(unit) != 0; }
bool upper(char16_t unit) { return u_charType(unit) == U_UPPERCASE_LETTER; }
bool lower(char16_t unit) { return u_charType(unit) == U_LOWERCASE_LETTER; }
bool digit(char16_t unit) { return u_charType(unit) == U_DECIMAL_DIGIT_NUMBER; }

// Empty text counts as blank, because the loop finds nothing to object to.
bool blank(std::u16string_view units) {
  for (char16_t unit : units) {
    if (!whiteSpace(unit)) return false;
  }
  return true;
}

bool blank(const std::string& text) {
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  // The view borrows the buffer of the local units, which lives until the inner call has returned.
  return blank(std::u16string_view(units.getBuffer(), static_cast<std::size_t>(units.length())));
}

[[noreturn]] void reject(const std::string& path, const std::string& reason) {
  // An empty path stands for the root and is shown as "$", as in "$: expected String".
  throw core::InvalidArgumentFailure((path.empty() ? std::string("$") : path) + ": " + reason);
}

// Joins "db" and "port" to "db.port", and at the root returns the segment alone. Segments are not
// escaped, so a map key "a.b" gives the same path as b nested in a. If both occur, put reports the
// duplicate.
std::string child(const std::string& path, const std::string& segment) {
  if (blank(segment)) reject(path, "configuration property name is blank");
  return path.empty() ? segment : path + "." + segment;
}

// One flattening: the map being filled and the run the guest values belong to.
class Flattener {
 public:
  Flattener(const ConfigurationRuntime& runtime, const values::RunServices* execution)
      : runtime_(runtime), execution_(execution), map_(std::make_shared<HostLinkedHashMap>()) {}

  std::shared_ptr<HostLinkedHashMap> result() const { return map_; }

  void write(ShapePtr shape, const Value& value, const std::string& path) {
    shape = resolve(std::move(shape));
    if (const auto* nullable = shape->as<NullableShape>()) {
      // A null under a nullable shape leaves no entry at all, so a null root gives an empty map.
      if (value.isNull()) return;
      write(nullable->value(), value, path);
      return;
    }
    // Nullable shapes have returned by now, so one check covers all the kinds below and their
    // writers receive no null.
    if (value.isNull()) reject(path, "null is not allowed");
    switch (shape->kind()) {
      case Shape::Kind::SCALAR: scalar(*shape->as<ScalarShape>(), value, path); return;
      case Shape::Kind::ENUM: {
        std::string variant;
        try {
          variant = access::enumVariant(*shape->as<EnumShape>(), value);
        } catch (const ValueAccessException& mismatch) {
          // The failure is reported at the root, as for scalars, even when the enum sits deeper.
          reject("", mismatch.messageText());
        }
        // Variants are stored in kebab form, so ReadOnly becomes "read-only".
        put(path, HostValue(kebab(variant)));
        return;
      }
      case Shape::Kind::SEQUENCE: sequence(*shape->as<SequenceShape>(), value, path); return;
      case Shape::Kind::MAP: map(*shape->as<MapShape>(), value, path); return;
      case Shape::Kind::AGGREGATE: aggregate(shape, value, path); return;
      default: throw core::IllegalStateFailure(std::string("configuration shape is not writable"));
    }
  }

 private:
  void put(const std::string& path, HostValue value) {
    // Only a leaf reaches this with an empty path, for instance when the root is a plain String. A
    // property needs a name, so it is refused.
    if (path.empty()) reject("", "configuration root must be a value");
    HostValue key(path);
    // Checked before storing so that a later value cannot silently replace an earlier one. Two
    // list elements with the key "a" and a port field would both arrive at "servers.a.port".
    if (map_->containsKey(key)) reject(path, "duplicate configuration property");
    map_->put(key, value);
  }

  // A scalar of the wrong form is reported at the root.
  void scalar(const ScalarShape& shape, const Value& value, const std::string& path) {
    // Nothing is converted between numeric forms: each case tests for exactly the form the shape
    // names before unwrapping it.
    switch (shape.scalar()) {
      case ScalarKind::STRING:
        if (!value.isString()) reject("", "expected String");
        put(path, HostValue(value.asString().toUtf8()));
        return;
      case ScalarKind::BOOLEAN:
        if (!value.isBoolean()) reject("", "expected Boolean");
        put(path, HostValue(value.asBoolean()));
        return;
      case ScalarKind::INTEGER:
        if (!value.isInteger()) reject("", "expected Integer");
        put(path, HostValue(value.asInteger()));
        return;
      case ScalarKind::LONG:
        if (!value.isLong()) reject("", "expected Long");
        put(path, HostValue(value.asLong()));
        return;
      case ScalarKind::FLOAT:
        if (!value.isFloat()) reject("", "expected Float");
        put(path, HostValue(value.asFloat()));
        return;
      case ScalarKind::DOUBLE:
        if (!value.isDouble()) reject("", "expected Double");
        put(path, HostValue(value.asDouble()));
        return;
      case ScalarKind::CODE_POINT:
        if (!value.isCodePoint()) reject("", "expected CodePoint");
        // A code point is stored as a string holding that one character, not as a number.
        put(path, HostValue(values::GuestString::ofCodePoint(static_cast<char32_t>(value.asCodePoint())).toUtf8()));
        return;
    }
  }

  void aggregate(const ShapePtr& shape, const Value& value, const std::string& path) {
    const ConfigurationRuntime::AggregatePlanPtr plan = runtime_.plan(shape);
    const auto& aggregateShape = *shape->as<AggregateShape>();
    // Every field is read before any is written, so that a value-access
    // failure is the object's and reported at its path.
    std::vector<Value> fields;
    try {
      const AggregateValue object = access::aggregate(aggregateShape, value);
      if (plan->value) {
        // A value plan reads just this one field, which becomes fields.front() below.
        fields.push_back(object.field(plan->value->ordinal, execution_));
      } else {
        fields.reserve(plan->fields.size());
        for (const auto& planned : plan->fields) fields.push_back(object.field(planned.field->ordinal, execution_));
      }
    } catch (const ValueAccessException& mismatch) {
      reject(path, mismatch.messageText());
    }
    if (plan->value) {
      // The wrapper adds no segment. If timeout holds an object whose value field seconds is 5,
      // the result is "timeout" = 5, not "timeout.seconds".
      write(plan->value->shape, fields.front(), path);
      return;
    }
    for (std::size_t i = 0; i < plan->fields.size(); ++i) {
      // fields was filled in plan order, so index i means the same field in both vectors. The key
      // field is not among them and gets no property of its own.
      write(plan->fields[i].field->shape, fields[i], child(path, plan->fields[i].name));
    }
  }

  void sequence(const SequenceShape& shape, const Value& value, const std::string& path) {
    std::vector<Value> elements;
    try {
      const values::ListContents& contents = access::sequence(shape, value);
      elements.reserve(contents.size());
      for (std::size_t i = 0; i < contents.size(); ++i) elements.push_back(contents[i]);
    } catch (const ValueAccessException& mismatch) {
      reject(path, mismatch.messageText());
    }
    ShapePtr element = resolve(shape.element());
    // The nullable layer is removed only to find out whether the elements are keyed aggregates.
    // The writes below still pass the original element shape, so null elements keep their meaning.
    if (const auto* nullable = element->as<NullableShape>()) element = resolve(nullable->value());
    ConfigurationRuntime::AggregatePlanPtr keyed;
    if (element->as<AggregateShape>()) {
      keyed = runtime_.plan(element);
      if (!keyed->key) keyed = nullptr;
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!keyed) {
        // The index is the position in the source list. With nullable elements, 1, null, 3 under
        // "ports" gives "ports[0]" and "ports[2]", leaving a gap instead of renumbering.
        write(shape.element(), elements[i], path + "[" + std::to_string(i) + "]");
        continue;
      }
      Value key;
      try {
        key = access::aggregate(*element->as<AggregateShape>(), elements[i]).field(keyed->key->ordinal, execution_);
      } catch (const ValueAccessException& mismatch) {
        reject(path, mismatch.messageText());
      }
      if (!key.isString() || blank(key.asString().view())) reject(path, "configuration key must be a non-blank String");
      // The key takes the place of the index: an element of "servers" with the key "eu" writes its
      // port to "servers.eu.port". The key is used as it stands, without kebab conversion.
      write(shape.element(), elements[i], child(path, key.asString().toUtf8()));
    }
  }

  void map(const MapShape& shape, const Value& value, const std::string& path) {
    const ShapePtr keyShape = resolve(shape.key());
    const auto* keyScalar = keyShape->as<ScalarShape>();
    // This looks at the shape before any entry is read, so even an empty map is refused if its
    // keys are not String. A nullable String key is refused too, as it is no scalar shape.
    if (!keyScalar || keyScalar->scalar() != ScalarKind::STRING) reject(path, "configuration map key must be String");
    std::vector<MapEntry> entries;
    try {
      entries = access::map(shape, value);
    } catch (const ValueAccessException& mismatch) {
      reject(path, mismatch.messageText());
    }
    for (const MapEntry& entry : entries) {
      if (!entry.key.isString() || blank(entry.key.asString().view())) {
        reject(path, "configuration map key must be a non-blank String");
      }
      write(shape.value(), entry.value, child(path, entry.key.asString().toUtf8()));
    }
  }

  const ConfigurationRuntime& runtime_;
  const values::RunServices* execution_;
  // Shared with the caller through result(), not copied.
  std::shared_ptr<HostLinkedHashMap> map_;
};

}  // namespace

// Turns a name into lower-case words joined by hyphens, in one pass over its UTF-16 units.
// "HTTPServer2Port" becomes "http-server2-port", and "max_Size" becomes "max-size".
std::string kebab(std::string_view name) {
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()));
  const std::int32_t count = units.length();
  icu::UnicodeString result;
  auto endsWithHyphen = [&result] { return !result.isEmpty() && result.charAt(result.length() - 1) == u'-'; };
  for (std::int32_t i = 0; i < count; ++i) {
    const char16_t unit = units.charAt(i);
    if (unit == u'_' || whiteSpace(unit)) {
      // A run of separators yields one hyphen and leading ones yield none, so "_id" becomes "id".
      // A trailing separator does leave its hyphen: "a_" becomes "a-".
      if (!result.isEmpty() && !endsWithHyphen()) result.append(u'-');
      continue;
    }
    if (upper(unit) && i > 0 && !result.isEmpty() && !endsWithHyphen()) {
      const char16_t previous = units.charAt(i - 1);
      // A capital starts a word after a lower-case letter or digit, or when a lower-case letter
      // follows it. The second rule ends an acronym: in "HTTPServer" the S is split off because of
      // the e, while the T and P stay joined.
      if (lower(previous) || digit(previous) || (i + 1 < count && lower(units.charAt(i + 1)))) result.append(u'-');
    }
    result.append(static_cast<char16_t>(u_tolower(unit)));
  }
  std::string text;
  result.toUTF8String(text);
  return text;
}

ConfigurationRuntime& ConfigurationRuntime::of(const ProgramAnnotationRuntime& annotations) {
  const SerializationRuntime& serialization = MapperEngine::of(annotations).serialization();
  // The address of the tag is the key, so its value is irrelevant. The tag is local to this file,
  // and this function stores only a ConfigurationRuntime under it, which is what makes the cast
  // from void below valid.
  std::shared_ptr<void> runtime = annotations.attachment(&kConfigurationTag, [&annotations, &serialization] {
    return std::static_pointer_cast<void>(std::make_shared<ConfigurationRuntime>(annotations, serialization));
  });
  // The program keeps the runtime for as long as it lives.
  return *static_cast<ConfigurationRuntime*>(runtime.get());
}

std::shared_ptr<HostLinkedHashMap> ConfigurationRuntime::properties(const core::ir::CoreTypePtr& type,
                                                                    const Value& value,
                                                                    const values::RunServices* execution) const {
  const ShapePtr shape = serialization_.shape(type);
  Flattener flattener(*this, execution);
  // The path starts empty, so top-level fields carry no prefix. A failure leaves by exception, and
  // no partly filled map is returned.
  flattener.write(shape, value, "");
  return flattener.result();
}

ConfigurationRuntime::AggregatePlanPtr ConfigurationRuntime::plan(const ShapePtr& aggregate) const {
  // The lock is held through build, which also protects the annotation ids it looks up. build must
  // therefore not call plan, since locking this mutex again would deadlock. It covers one level
  // only, and nested aggregates get their plans when they are written.
  std::lock_guard<std::mutex> hold(mutex_);
  if (auto found = plans_.find(aggregate->type()); found != plans_.end()) return found->second;
  // If build throws, nothing is cached, and the next request for the type fails by building again.
  AggregatePlanPtr built = build(aggregate);
  plans_.emplace(aggregate->type(), built);
  return built;
}

std::size_t ConfigurationRuntime::cachedPlans() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return plans_.size();
}

ConfigurationRuntime::AggregatePlanPtr ConfigurationRuntime::build(const ShapePtr& shape) const {
  const auto* aggregate = shape->as<AggregateShape>();
  if (!aggregate) throw core::IllegalStateFailure(std::string("configuration plan needs a value type shape"));
  const core::ids::DefinitionId* keyId = annotationId("ConfigurationKey");
  const core::ids::DefinitionId* valueId = annotationId("ConfigurationValue");
  auto carries = [this](const core::ids::DefinitionId* annotation, const FieldShape& field) {
    // A program that does not declare the annotation has a null id here, so none of its fields
    // count as carrying it.
    return annotation && annotations_.fieldAnnotationValues(*annotation, field.owner, field.ordinal) != nullptr;
  };
  auto plan = std::make_shared<AggregatePlan>();
  // The plan holds on to the shape because key, value and the planned fields are raw pointers to
  // its fields.
  plan->shape = shape;
  std::size_t stored = 0;
  for (const FieldShape& field : aggregate->fields()) {
    if (field.ignored) continue;
    // Counts the key field as well, but not ignored ones. The final check on value types depends
    // on this.
    ++stored;
    const bool key = carries(keyId, field);
    const bool value = carries(valueId, field);
    if (key && value) reject("", "configuration field cannot be both key and value");
    if (key) {
      if (plan->key) reject("", "configuration type has multiple key fields");
      // The key is recorded but left out of plan->fields by the continue, so it names its element
      // without being written as a property.
      plan->key = &field;
      continue;
    }
    if (value) {
      if (plan->value) reject("", "configuration type has multiple value fields");
      plan->value = &field;
    }
    // A name equal to the core name is converted, so maxSize becomes "max-size". A name that
    // differs from it is kept exactly as given.
    plan->fields.push_back(PlannedField{&field, field.name == field.coreName ? kebab(field.name) : field.name});
  }
  // This has to wait until all fields are counted. A value field beside any other stored field,
  // even a key, makes stored 2 and is refused.
  if (plan->value && stored != 1) reject("", "configuration value type must contain one stored field");
  return plan;
}

const core::ids::DefinitionId* ConfigurationRuntime::annotationId(const std::string& simpleName) const {
  // Called under the runtime's lock.
  if (auto found = annotationIds_.find(simpleName); found != annotationIds_.end()) return found->second.get();
  std::unique_ptr<core::ids::DefinitionId> match;
  for (const auto& record : annotations_.program().definitionRecords()) {
    const auto* declaration = record.definition()->as<CoreDefinition::Aggregate>();
    if (!declaration || declaration->aggregateKind() != core::ir::CoreAggregateKind::ANNOTATION) continue;
    const auto& nominal = declaration->nominalType();
    // The simple name alone is not enough: an annotation of the same name in another module,
    // module version or package is passed over.
    if (nominal.module().name() != "std" || nominal.module().version() != 1 ||
        nominal.packageName() != "std.configuration" || nominal.name() != simpleName) {
      continue;
    }
    // The search goes on after a match so that a second one is noticed instead of being decided by
    // record order.
    if (match) throw core::IllegalStateFailure(std::string("configuration annotation is ambiguous"));
    match = std::make_unique<core::ids::DefinitionId>(annotations_.identity().id(record.id()));
  }
  // A missing annotation is cached as null, so the records are searched once per name. The id
  // lives on the heap and is owned by the map entry, so the returned pointer stays valid as more
  // names are added.
  return annotationIds_.emplace(simpleName, std::move(match)).first->second.get();
}

}  // namespace vesk::interpreter::serialization
