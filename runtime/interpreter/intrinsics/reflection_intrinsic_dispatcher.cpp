#include "runtime/interpreter/intrinsics/reflection_intrinsic_dispatcher.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/guest_interceptors.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace {

namespace ir = core::ir;
namespace take = intrinsic_values;
using core::abi::IntrinsicId;

// The annotation source as a program's, or nullptr.
[[gnu::always_inline]] inline const ProgramAnnotationRuntime* programOf(const values::AnnotationRuntime* source) {
  return source ? source->programRuntime() : nullptr;
}

const CoreTypePtr& nullType() {
  static const CoreTypePtr type = std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::NULL_);
  return type;
}

// The annotation source a reflected value answers with for `type`: the
// recorded one when frozen, else the program's choice given the recorded one.
const ProgramAnnotationRuntime& select(const std::optional<values::ReflectionBinding>& binding,
                                       const CoreTypePtr& type) {
  if (!binding || !binding->annotations()) internalError("reflected value has no annotation source");
  const values::AnnotationRuntime* source = binding->annotations();
  if (!binding->frozen()) {
    const auto* recorded = programOf(source);
    if (!recorded) internalError("reflected value's annotation source is not a program's");
    source = recorded->forType(type, source);
    if (source == recorded) return *recorded;
  }
  const auto* program = programOf(source);
  if (!program) internalError("reflected value's annotation source is not a program's");
  return *program;
}

// The program's runtime that listed `field`, when the field is not frozen
// and still bound to that runtime, or nullptr: that runtime listed the
// fields of the field's owner type, which is what makes forType choose it.
[[gnu::always_inline]] inline const ProgramAnnotationRuntime* listingProgram(const values::FieldValue& field) {
  const auto& binding = field.binding();
  if (!binding || binding->frozen()) return nullptr;
  const ProgramAnnotationRuntime* program = ProgramAnnotationRuntime::listing(field);
  return program && binding->annotations() == program ? program : nullptr;
}

[[gnu::always_inline]] inline const ProgramAnnotationRuntime& fieldSource(const values::FieldValue& field) {
  if (const ProgramAnnotationRuntime* program = listingProgram(field)) return *program;
  return select(field.binding(), field.ownerType());
}

// The Class type of a reflected type, from the builtin contract of Class:
// the program's own object for it when the run has a program.
CoreTypePtr classType(const CoreTypePtr& reflected, const values::AnnotationRuntime* annotations) {
  if (const auto* program = programOf(annotations)) {
    return program->classType(reflected);
  }
  return values::builtinDeclared("std.core.Class", {reflected}, ir::CoreValueCategory::VALUE);
}

bool isClassType(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  const auto* builtin = declared ? declared->constructor()->as<ir::CoreTypeConstructor::Builtin>() : nullptr;
  return builtin && builtin->id().value() == "std.core.Class" && declared->arguments().size() == 1;
}

// The class of a value's run-time type (the null type for null), typed by
// the site's Class type when it gives one.
Value valueClass(const IntrinsicInvocation& call) {
  const Value& value = call.argument(0);
  CoreTypePtr reflected = value.isAbsent() || value.isNull() ? nullType() : values::runtimeType(value);
  const values::AnnotationRuntime* annotations = call.run().annotations();
  CoreTypePtr type = isClassType(call.typeArgument()) ? call.typeArgument() : classType(reflected, annotations);
  return Value(values::ClassValue::over(std::move(type), std::move(reflected), annotations));
}

// A class literal's site carries the type named (a type parameter already
// replaced by its reified type); the value's type is the Class of it.
// The run remembers the value per site and type object.
Value classLiteral(const IntrinsicInvocation& call) {
  const CoreTypePtr& reflected = call.typeArgument();
  const values::AnnotationRuntime* annotations = call.state() ? call.state()->annotations() : nullptr;
  if (!reflected || !annotations) internalError("class literal runtime type is unavailable");
  const ExecutionState* run = call.state()->programRun();
  if (run && call.node()) {
    if (const Value* made = run->classLiteral(call.node(), reflected.get())) return *made;
  }
  Value made(values::ClassValue::over(classType(reflected, annotations), reflected, annotations));
  if (run && call.node()) run->rememberClassLiteral(call.node(), reflected.get(), made);
  return made;
}

// The class literal's operation: what the run remembers for a site is kept
// until the run ends (a class value is its own copy), so a site that takes
// the literal as an argument may hand it on as the run holds it.
class ClassLiteralIntrinsic final : public IntrinsicCall {
 public:
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                const RuntimeLocation* node, const values::RunServices* state) const override {
    return classLiteral(IntrinsicInvocation(receiver, arguments, typeArgument, node, state));
  }
  const Value* kept(const CoreTypePtr& type, const RuntimeLocation* node,
                    const values::RunServices* state) const noexcept override {
    // Only a run's state holds class literals, and only for a site and type it met.
    const ExecutionState* run = state ? state->programRun() : nullptr;
    if (!type || !node || !run) return nullptr;
    return run->classLiteral(node, type.get());
  }
};

Value classIsValue(const IntrinsicInvocation& call) {
  const auto& reflected = take::heap<values::ClassValue>(call.receiver(), "class receiver").reflectedType();
  const auto* declared = reflected->as<ir::CoreType::Declared>();
  return Value::boolean(declared && declared->category() == ir::CoreValueCategory::VALUE);
}

// The run the call belongs to, or nullptr.
const ExecutionState* runOf(const IntrinsicInvocation& call) {
  const values::RunServices* state = call.state();
  return state ? state->programRun() : nullptr;
}

// A new list sharing the contents of a list the run made.
values::Ref<values::ListValue> sharing(const Value& made) {
  const auto& list = *made.as<values::ListValue>();
  return values::makeRef<values::ListValue>(list.type(), list.storage().sharedView());
}

// The field list of a reflected type: made once per run, source and list
// type, then handed out as a new list sharing the first one's contents.
values::Ref<values::ListValue> listedFields(const IntrinsicInvocation& call, const ProgramAnnotationRuntime& source,
                                            const CoreTypePtr& reflected) {
  const ExecutionState* run = runOf(call);
  if (!run) return source.fields(reflected, call.typeArgument());
  const Value* made = run->reflectedFields(&source, reflected.get(), call.typeArgument().get());
  if (!made) {
    Value first(source.fields(reflected, call.typeArgument()));
    run->rememberReflectedFields(&source, reflected, call.typeArgument().get(), first);
    made = run->reflectedFields(&source, reflected.get(), call.typeArgument().get());
    if (!made) return values::Ref<values::ListValue>(first.as<values::ListValue>());
  }
  return sharing(*made);
}

Value classFields(const IntrinsicInvocation& call) {
  const auto& reflected = take::heap<values::ClassValue>(call.receiver(), "class receiver");
  const ProgramAnnotationRuntime& source = select(reflected.binding(), reflected.reflectedType());
  // Without a site type the list is typed List<Field<T, ?>>.
  values::Ref<values::ListValue> fields = listedFields(call, source, reflected.reflectedType());
  if (!reflected.binding()->frozen()) return Value(std::move(fields));
  // A snapshot hands out snapshots.
  std::vector<Value> frozen;
  for (const Value& field : fields->view())
    frozen.emplace_back(take::heap<values::FieldValue>(field, "field").snapshot());
  return Value(values::newList(fields->type(), std::move(frozen)));
}

// The context an interceptor is given around a field write, and the
// completion it is told of afterwards.
Value fieldContextField(const IntrinsicInvocation& call) {
  return Value(take::heap<values::FieldContextValue>(call.receiver(), "field context receiver").field());
}

Value functionCompletionSucceeded(const IntrinsicInvocation& call) {
  return Value::boolean(
      take::heap<values::FunctionCompletionValue>(call.receiver(), "completion receiver").succeeded());
}

// What a parameter interceptor reads of its context and its parameter.
Value parameterContextParameter(const IntrinsicInvocation& call) {
  return Value(take::heap<values::ParameterContextValue>(call.receiver(), "parameter context receiver").parameter());
}

const ParameterDeclaration& declarationOf(const values::ParameterValue& parameter) {
  const auto* declaration = dynamic_cast<const ParameterDeclaration*>(parameter.record());
  if (!declaration) internalError("parameter value names no prepared callable");
  return *declaration;
}

Value parameterName(const IntrinsicInvocation& call) {
  const auto& parameter = take::heap<values::ParameterValue>(call.receiver(), "parameter receiver");
  return Value::string(values::GuestString::fromUtf8(parameter.name()));
}

Value parameterType(const IntrinsicInvocation& call) {
  const auto& parameter = take::heap<values::ParameterValue>(call.receiver(), "parameter receiver");
  const values::AnnotationRuntime* annotations = &declarationOf(parameter).runtime();
  return Value(values::ClassValue::over(classType(parameter.parameterType(), annotations), parameter.parameterType(),
                                        annotations));
}

// A function value over the declaring callable's root, as a function
// reference makes one; a method's or a constructor's is unbound.
Value parameterFunction(const IntrinsicInvocation& call) {
  const auto& parameter = take::heap<values::ParameterValue>(call.receiver(), "parameter receiver");
  const ParameterDeclaration& declaration = declarationOf(parameter);
  return Value(values::Closure::make(call.state(), declaration.target(), parameter.callable(), std::nullopt,
                                     declaration.unbound(), Value(), {}, {}, {}, declaration.functionType(),
                                     &declaration.runtime()));
}

Value parameterAnnotation(const IntrinsicInvocation& call) {
  const auto& parameter = take::heap<values::ParameterValue>(call.receiver(), "parameter receiver");
  const ParameterDeclaration& declaration = declarationOf(parameter);
  if (!declaration.declarationKey()) return Value::null();
  return declaration.runtime().parameterAnnotation(*declaration.declarationKey(), parameter.index(),
                                                   call.typeArgument(), call.run());
}

Value fieldIsPublic(const IntrinsicInvocation& call) {
  const auto& field = take::heap<values::FieldValue>(call.receiver(), "field receiver");
  return Value::boolean(fieldSource(field).publicField(field));
}

Value fieldHasAnnotation(const IntrinsicInvocation& call) {
  const auto& field = take::heap<values::FieldValue>(call.receiver(), "field receiver");
  const auto& annotation = take::heap<values::ClassValue>(call.argument(0), "annotation class");
  return Value::boolean(fieldSource(field).hasFieldAnnotation(field, annotation.reflectedType()));
}

Value fieldIdentity(const IntrinsicInvocation& call) {
  const auto& field = take::heap<values::FieldValue>(call.receiver(), "field receiver");
  static const CoreTypePtr identityType =
      values::builtinDeclared("std.core.FieldIdentity", {}, ir::CoreValueCategory::VALUE);
  const CoreTypePtr& type = call.typeArgument() ? call.typeArgument() : identityType;
  return fieldSource(field).fieldIdentity(field, call.argument(0), type, call.run());
}

Value fieldCopy(const IntrinsicInvocation& call) {
  const auto& field = take::heap<values::FieldValue>(call.receiver(), "field receiver");
  fieldSource(field).copyField(field, call.argument(0), call.argument(1), call.run());
  return Value();
}

DirectIntrinsic::Implementation reflectionImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::VALUE_CLASS: return &valueClass;
    case IntrinsicId::CLASS_LITERAL: return &classLiteral;
    case IntrinsicId::CLASS_IS_VALUE: return &classIsValue;
    case IntrinsicId::CLASS_FIELDS: return &classFields;
    case IntrinsicId::FIELD_IS_PUBLIC: return &fieldIsPublic;
    case IntrinsicId::FIELD_CONTEXT_FIELD: return &fieldContextField;
    case IntrinsicId::FUNCTION_COMPLETION_SUCCEEDED: return &functionCompletionSucceeded;
    case IntrinsicId::PARAMETER_CONTEXT_PARAMETER: return &parameterContextParameter;
    case IntrinsicId::PARAMETER_NAME: return &parameterName;
    case IntrinsicId::PARAMETER_TYPE: return &parameterType;
    case IntrinsicId::PARAMETER_FUNCTION: return &parameterFunction;
    case IntrinsicId::PARAMETER_ANNOTATION: return &parameterAnnotation;
    case IntrinsicId::FIELD_HAS_ANNOTATION: return &fieldHasAnnotation;
    case IntrinsicId::FIELD_IDENTITY: return &mappingArgumentFailures<&fieldIdentity>;
    case IntrinsicId::FIELD_COPY: return &mappingArgumentFailures<&fieldCopy>;
    default: return nullptr;
  }
}

// The members whose answer does not depend on the site's type.
bool readsTypeArgument(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::CLASS_IS_VALUE:
    case IntrinsicId::FIELD_IS_PUBLIC:
    case IntrinsicId::FIELD_CONTEXT_FIELD:
    case IntrinsicId::FUNCTION_COMPLETION_SUCCEEDED:
    case IntrinsicId::PARAMETER_CONTEXT_PARAMETER:
    case IntrinsicId::PARAMETER_NAME:
    case IntrinsicId::PARAMETER_TYPE:
    case IntrinsicId::PARAMETER_FUNCTION:
    case IntrinsicId::FIELD_HAS_ANNOTATION:
    case IntrinsicId::FIELD_COPY: return false;
    default: return true;
  }
}

}  // namespace

// Field.copy, called once per field when a widget takes over its
// replacement's fields: the operation itself, without the indirection of a
// DirectIntrinsic, and with the two arguments every site passes read in
// place.
class FieldCopyIntrinsic final : public IntrinsicCall {
 public:
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                const RuntimeLocation* node, const values::RunServices* state) const override {
    const ExecutionState* program = state ? state->programRun() : nullptr;
    if (arguments.size() != 2 || !program) [[unlikely]] {
      return mappingArgumentFailures<&fieldCopy>(IntrinsicInvocation(receiver, arguments, typeArgument, node, state));
    }
    const ExecutionState& run = *program;
    try {
      const auto& field = take::heap<values::FieldValue>(receiver, "field receiver");
      fieldSource(field).copyField(field, arguments[0], arguments[1], run);
      return Value();
    } catch (const core::InvalidArgumentFailure& failure) {
      run.throwAsGuest(failure, node);
    }
  }
  bool readsTypeArgument() const noexcept override { return false; }
};

const ProgramAnnotationRuntime& reflectedFieldSource(const values::FieldValue& field) { return fieldSource(field); }

IntrinsicCallPtr ReflectionIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  if (intrinsic == IntrinsicId::CLASS_LITERAL) return std::make_shared<const ClassLiteralIntrinsic>();
  if (intrinsic == IntrinsicId::FIELD_COPY) return std::make_shared<const FieldCopyIntrinsic>();
  DirectIntrinsic::Implementation implementation = reflectionImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation, readsTypeArgument(intrinsic));
}

void ReflectionIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "reflection");
}

}  // namespace vesk::interpreter
