// Annotation objects: the stored arguments of an application turned into an
// instance of the annotation type by its own constructor, once per
// application and run, and the configuration record of that application.

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/guest_trace.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
using ir::CoreAnnotationPath;
using ir::CoreAnnotationValue;

namespace {

// Message of the null-pointer failure raised when a key has no stored application, both on
// creating the object and on building its configuration.
constexpr const char* kNoSite = "annotation configuration authoring site";

// The type given to a new annotation object: the annotation itself, without type arguments,
// non-null and with identity.
CoreTypePtr annotationType(const DefinitionId& annotation) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(core::ids::DefinitionReference::External::of(annotation)),
      std::vector<CoreTypePtr>{}, ir::CoreValueCategory::IDENTITY, ir::CoreNullability::NON_NULL);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

std::string ConfiguredValue::toString() const {
  // Two references print as "references={r1=k1, r2=k2}", none as "references={}".
  std::string text = "ConfiguredValue[value=" + value_.toString() + ", site=" + site_.toString() + ", references={";
  for (std::size_t i = 0; i < references_.size(); ++i) {
    if (i > 0) text += ", ";
    text += references_[i].first.toString() + "=" + references_[i].second;
  }
  return text + "}]";
}

// Files the configuration under the aggregate info of the object, so a later lookup must present
// that same info.
AnnotationState::AnnotationState(values::Ref<values::ObjectValue> object, const values::AggregateInfoPtr& info,
                                 AnnotationConfiguration configuration)
    : object_(std::move(object)) {
  configurations_.emplace(info, std::move(configuration));
}

// Null when `info` is not the one the state was made with. The pointer refers into this state and
// lives no longer than it.
const AnnotationConfiguration* AnnotationState::configuration(const values::AggregateInfoPtr& info) const {
  auto found = configurations_.find(info);
  return found == configurations_.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------
// The run's objects

Value AnnotationExecution::value(const ProgramAnnotationRuntime& runtime, const ApplicationKey& key,
                                 const AnnotationValues& values, const ExecutionState& state) {
  // The run's own object: the process-wide table only remembers the latest
  // one, which another run of the program may have replaced meanwhile.
  if (auto found = states_.find(key); found != states_.end()) return Value(found->second.object());
  // The constructor may run guest code and may throw. The entry in `states_` is made last, so a
  // failure here or in the configuration leaves none and the next request of this run starts
  // again.
  values::Ref<values::ObjectValue> object = runtime.createAnnotation(key, values, state);
  runtime.rememberAnnotation(key, Value(object));
  AnnotationConfiguration configuration = runtime.configuration(key, values);
  const values::AggregateInfoPtr info = object->info();
  states_.emplace(key, AnnotationState(object, info, std::move(configuration)));
  return Value(std::move(object));
}

// The address serves only as a key and is never dereferenced. `make` runs on the first request; if
// it throws, nothing is stored and the next request calls it again.
Value AnnotationExecution::interceptor(const void* interceptor, const std::function<Value()>& make) {
  if (auto found = interceptors_.find(interceptor); found != interceptors_.end()) return found->second;
  Value object = make();
  interceptors_.emplace(interceptor, object);
  return object;
}

// Null until `value` has built the object for this key in this run; asking does not build it.
const AnnotationState* AnnotationExecution::state(const ApplicationKey& key) const {
  auto found = states_.find(key);
  return found == states_.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------
// Objects

Value ProgramAnnotationRuntime::annotation(const CoreTypePtr& type, const CoreTypePtr& annotationType,
                                           const ExecutionState& state) const {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  // The two types are treated differently: a reflected type that is not declared is an error,
  // while an annotation type that is not declared simply finds nothing.
  if (!declared) throw core::InvalidArgumentFailure("reflected type must be declared");
  const auto* annotationDeclared = annotationType ? annotationType->as<ir::CoreType::Declared>() : nullptr;
  const auto* user = declared->constructor()->as<ir::CoreTypeConstructor::User>();
  const auto* annotationUser =
      annotationDeclared ? annotationDeclared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
  // Declared types with a constructor other than a user definition, such as builtins, have no
  // applications to look up.
  if (!user || !annotationUser) return Value::null();
  const DefinitionId annotation = resolveExternal(annotationUser->definition());
  auto found = typeAnnotation(annotation, resolveExternal(user->definition()));
  if (!found) return Value::null();
  if (program_->annotationPolicy(annotation).retention() != ir::AnnotationRetention::RUNTIME) return Value::null();
  // The key is that of the stored application. When it comes from `inheritedTypeAnnotation` it
  // names the ancestor, so two subclasses that inherit from the same ancestor get one shared
  // object within a run.
  return state.annotationExecution().value(*this, found->key(), found->values(), state);
}

// An exact lookup by declaration and parameter index, with no walk to a parent. An absent
// application and one that is not kept at run time both answer null.
Value ProgramAnnotationRuntime::parameterAnnotation(const std::string& declarationKey, std::int32_t index,
                                                    const CoreTypePtr& annotationType,
                                                    const ExecutionState& state) const {
  const auto* declared = annotationType ? annotationType->as<ir::CoreType::Declared>() : nullptr;
  const auto* user = declared ? declared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
  if (!user) return Value::null();
  const DefinitionId annotation = resolveExternal(user->definition());
  ApplicationKey key(annotation, ir::AnnotationTarget::PARAMETER,
                     core::encoding::AnnotatedDeclaration::parameter(declarationKey, index));
  auto found = applications_.find(key);
  if (found == applications_.end()) return Value::null();
  if (program_->annotationPolicy(annotation).retention() != ir::AnnotationRetention::RUNTIME) return Value::null();
  return state.annotationExecution().value(*this, found->first, found->second.values, state);
}

// Replaces any earlier object for the key, so the table holds the latest one across runs. The lock
// is needed because runs share this runtime.
void ProgramAnnotationRuntime::rememberAnnotation(const ApplicationKey& key, Value object) const {
  std::lock_guard lock(annotationObjectsLock_);
  annotationObjects_.insert_or_assign(key, std::move(object));
}

// Answers a default `Value` when no run has built the object yet.
Value ProgramAnnotationRuntime::annotationObject(const ApplicationKey& key) const {
  std::lock_guard lock(annotationObjectsLock_);
  auto found = annotationObjects_.find(key);
  return found == annotationObjects_.end() ? Value() : found->second;
}

// Only the first constructor is considered. Null covers both an annotation without constructors
// and a constructor without a call target; `constructAnnotation` turns either into a failure.
values::CallTargetPtr ProgramAnnotationRuntime::annotationConstructor(
    const DefinitionId& annotation, const ir::CoreDefinition::Aggregate& definition) const {
  if (definition.constructors().empty()) return nullptr;
  auto found = callTargets_.find(program_->resolve(annotation, definition.constructors().front()));
  return found == callTargets_.end() ? nullptr : found->second;
}

values::Ref<values::ObjectValue> ProgramAnnotationRuntime::createAnnotation(const ApplicationKey& key,
                                                                            const AnnotationValues& values,
                                                                            const ExecutionState& state) const {
  // Checked before anything is built, so a key without an application never runs the constructor.
  if (!applications_.contains(key)) throw core::NullPointerFailure(kNoSite);
  return constructAnnotation(key.annotation(), values, state);
}

// Allocates the object, runs the annotation's constructor on it with the converted arguments, then
// completes the remaining fields. It does not ask whether the annotation is applied anywhere;
// `createAnnotation` does that for stored applications.
values::Ref<values::ObjectValue> ProgramAnnotationRuntime::constructAnnotation(const DefinitionId& annotation,
                                                                               const AnnotationValues& values,
                                                                               const ExecutionState& state) const {
  const auto& definition = annotationDefinition(annotation);
  auto info = infos_.find(annotation);
  values::CallTargetPtr constructor = annotationConstructor(annotation, definition);
  if (info == infos_.end() || !constructor) throw core::IllegalStateFailure("annotation runtime is not initialized");
  auto object = values::ObjectValue::create(info->second, annotationType(annotation));

  const auto count = static_cast<std::int32_t>(values.size());
  std::vector<Value> arguments;
  std::vector<std::int32_t> indices;
  for (std::int32_t i = 0; i < count; ++i) {
    arguments.push_back(runtimeValue(values[static_cast<std::size_t>(i)]));
    // Argument i belongs to parameter i, so two stored values give a count of 2 and the indices 0
    // and 1.
    indices.push_back(i);
  }
  // The frame order is fixed: the run state, the object under construction, then the bundled
  // arguments.
  values::FrameArguments frame{&state, Value(object),
                               values::ConstructionArguments::supplied(count, indices, std::move(arguments), {})};
  (void)constructor->call(frame);
  // Has to follow the constructor call, because which fields are still unset depends on what the
  // constructor wrote.
  object->initializeUnsetFields(&state);
  return object;
}

// Converts one stored argument, calling itself for list elements. Kinds without a run-time form
// leave the switch and reach the failure at the end, so one such element makes the whole list
// fail.
Value ProgramAnnotationRuntime::runtimeValue(const CoreAnnotationValue& value) const {
  const auto& content = value.value();
  if (!content) throw core::NullPointerFailure("value");
  switch (content->kind()) {
    case CoreAnnotationValue::Content::Kind::NULL_VALUE: return Value::null();
    case CoreAnnotationValue::Content::Kind::LITERAL: {
      const auto& scalar = content->as<CoreAnnotationValue::Literal>()->value();
      if (const auto* integer = std::get_if<std::int32_t>(&scalar)) {
        // Code points and integers share the 32-bit literal, so the declared type decides: 65
        // typed as std.core.CodePoint becomes the code point 65, and otherwise the integer 65.
        return isCodePoint(value.type()) ? Value::codePoint(*integer) : Value::integer(*integer);
      }
      if (const auto* flag = std::get_if<bool>(&scalar)) return Value::boolean(*flag);
      if (const auto* number = std::get_if<std::int64_t>(&scalar)) return Value::longValue(*number);
      if (const auto* number = std::get_if<float>(&scalar)) return Value::floatValue(*number);
      if (const auto* number = std::get_if<double>(&scalar)) return Value::doubleValue(*number);
      // Strings are the remaining case; any other alternative would make `std::get` throw.
      return Value::string(std::get<std::string>(scalar));
    }
    case CoreAnnotationValue::Content::Kind::LIST_VALUE: {
      const auto& items = content->as<CoreAnnotationValue::ListValue>()->values();
      std::vector<Value> elements;
      elements.reserve(items.size());
      for (const auto& item : items) elements.push_back(runtimeValue(item));
      // The list takes the declared type of the argument, while each element was converted by its
      // own type.
      return Value(values::newList(value.type(), std::move(elements)));
    }
    case CoreAnnotationValue::Content::Kind::CLASS_REFERENCE:
      return Value(values::ClassValue::over(
          value.type(), content->as<ir::CoreAnnotationReference::ClassReference>()->reflectedType(), this));
    case CoreAnnotationValue::Content::Kind::CALLABLE_REFERENCE: {
      // A top-level function: a function value of the element's type.
      const auto& reference = *content->as<ir::CoreAnnotationReference::CallableReference>();
      auto found = callTargets_.find(resolveExternal(reference.callable()));
      // The closure needs the occurrence of the function's root, which only a `TracedRoot` gives.
      // A target of another class is therefore treated like a missing one.
      const auto* root = found == callTargets_.end() ? nullptr : dynamic_cast<const TracedRoot*>(found->second.get());
      if (!root)
        throw core::IllegalStateFailure("annotation function reference names no function: " + content->toString());
      // The declared type may be nullable, but the function value itself never is, so it gets the
      // non-null form.
      return Value(values::Closure::fromDeclaration(
          nullptr, found->second, root->root().occurrence(), std::nullopt, false, Value(), {}, {}, {},
          core::identity::CoreTypeRelations::nonNullable(value.type()), this));
    }
    case CoreAnnotationValue::Content::Kind::FIELD_REFERENCE:
    case CoreAnnotationValue::Content::Kind::ENUM_REFERENCE: break;
  }
  throw core::UnsupportedOperationFailure("annotation argument has no run-time value: " + content->toString());
}

// A null type, an undeclared type and a user type all answer false, so their 32-bit literals stay
// integers.
bool ProgramAnnotationRuntime::isCodePoint(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  const auto* builtin = declared ? declared->constructor()->as<ir::CoreTypeConstructor::Builtin>() : nullptr;
  return builtin && builtin->id().value() == "std.core.CodePoint";
}

// Pairs the stored values with the first constructor's parameters by position. Value 1 is filed
// under the name of parameter 1, with the site extended by a VALUE step of index 1.
AnnotationConfiguration ProgramAnnotationRuntime::configuration(const ApplicationKey& key,
                                                                const AnnotationValues& values) const {
  const auto& definition = annotationDefinition(key.annotation());
  std::optional<RuntimeProgram::Callable> callable;
  if (!definition.constructors().empty()) {
    callable = program_->callable(program_->resolve(key.annotation(), definition.constructors().front()));
  }
  if (!callable) throw core::NoSuchElementFailure("No value present");
  auto application = applications_.find(key);
  // The values come in as an argument, but the site is known only to the stored application, so
  // the key must be present here too.
  if (application == applications_.end()) throw core::NullPointerFailure(kNoSite);
  const ir::CoreAnnotationReferenceSite& site = application->second.site;
  // Keeps the parameter index below in range. Fewer values than parameters are accepted: with one
  // value and three parameters the configuration has one entry.
  if (values.size() > callable->parameters().size()) {
    throw core::IllegalStateFailure("annotation arguments outnumber the constructor's parameters");
  }
  AnnotationConfiguration configuration;
  for (std::size_t i = 0; i < values.size(); ++i) {
    configuration.emplace_back(
        values::FieldKey(key.annotation(), callable->parameters()[i].name()),
        configuredValue(values[i], site.child(CoreAnnotationPath::Kind::VALUE, static_cast<std::int32_t>(i))));
  }
  return configuration;
}

// Collects the references written inside this one value. It scans the authoring map of the whole
// artifact each time, so the cost grows with all references there, not with the size of the value.
ConfiguredValue ProgramAnnotationRuntime::configuredValue(const CoreAnnotationValue& value,
                                                          const ir::CoreAnnotationReferenceSite& site) const {
  ConfiguredValue::References references;
  for (const auto& [referenced, occurrence] : identity_->artifact().authoringMap()->references()) {
    // References for which `relativeTo` gives no path are skipped. Those kept are stored by their
    // path relative to `site`, together with the key of the occurrence they name.
    if (auto relative = referenced.relativeTo(site)) references.emplace_back(*relative, identity_->key(occurrence));
  }
  return ConfiguredValue(value, site, std::move(references));
}

}  // namespace vesk::interpreter
