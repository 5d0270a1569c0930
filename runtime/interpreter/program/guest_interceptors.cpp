/*
 * Runs annotation methods written in the guest language around field stores and parameter
 * bindings. Both interceptor kinds take the same path: resolve the program's run from the given
 * services, build a context value, then hand both to callBefore or callAfter. These meet in
 * `call`, which obtains the run's annotation object, dispatches the protocol method on it and lays
 * out the argument frame. The objects made during a run are held by that run's annotation
 * execution and not by the interceptor.
 */
#include "runtime/interpreter/program/guest_interceptors.hpp"

#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace {

// Built on the first call and shared afterwards. The language makes the initialization of a local
// static thread-safe, so concurrent runs need no lock here.
const CoreTypePtr& fieldContextType() {
  static const CoreTypePtr type =
      values::builtinDeclared("std.core.FieldContext", {}, core::ir::CoreValueCategory::IDENTITY);
  return type;
}

const CoreTypePtr& parameterContextType() {
  static const CoreTypePtr type =
      values::builtinDeclared("std.core.ParameterContext", {}, core::ir::CoreValueCategory::IDENTITY);
  return type;
}

const CoreTypePtr& completionType() {
  static const CoreTypePtr type =
      values::builtinDeclared("std.core.FunctionCompletion", {}, core::ir::CoreValueCategory::IDENTITY);
  return type;
}

}  // namespace

GuestInterceptor::GuestInterceptor(const ProgramAnnotationRuntime& runtime, DefinitionId annotation,
                                   AnnotationValues values, std::string name, const InterceptorSlots& slots)
    : runtime_(runtime),
      annotation_(annotation),
      values_(std::move(values)),
      name_(std::move(name)),
      before_(slots.before, nullptr),
      after_(slots.after, nullptr) {}

// Null services and services without a program run end in the same internal error, so callers use
// the returned reference without a check.
const ExecutionState& GuestInterceptor::run(const values::RunServices* state) const {
  const ExecutionState* run = state ? state->programRun() : nullptr;
  if (!run) internalError("an interceptor runs only in a program's run");
  return *run;
}

Value GuestInterceptor::self(const ExecutionState& state) const {
  // The interceptor passes its own address as the identity of the object and the construction as a
  // callback, so `values_` are turned into an object only when the run asks for one.
  return state.annotationExecution().interceptor(
      this, [&] { return Value(runtime_.constructAnnotation(annotation_, values_, state)); });
}

Value GuestInterceptor::call(const MethodDispatchNode& method, const ExecutionState& state,
                             std::vector<Value> arguments) const {
  Value receiver = self(state);
  // Dispatch starts from the receiver, so the object has to exist before the method can be chosen.
  const auto* callable = method.target(receiver, &state).as<values::DispatchTarget::Callable>();
  if (!callable) internalError("an interceptor method is not a guest method: " + name_);
  values::FrameArguments frame{&state, receiver};
  for (auto& argument : arguments) frame.emplace_back(std::move(argument));
  // Owner type arguments go after the ordinary ones. Both protocol methods pass two arguments, so
  // the frame is state at 0, receiver at 1, context at 2, the value or completion at 3, and type
  // arguments from 4. They are left out only for a callable with specialized receiver type
  // arguments whose own list of them is empty.
  if (!(callable->specializedReceiverTypeArguments() && callable->receiverTypeArguments().empty())) {
    for (auto& type : MethodDispatchNode::ownerTypeArguments(*callable, values::runtimeType(receiver))) {
      frame.emplace_back(std::move(type));
    }
  }
  return callable->target()->call(frame);
}

Value GuestInterceptor::callBefore(const ExecutionState& state, Value context, const Value& value) const {
  return call(before_, state, {std::move(context), value});
}

// The guest method's result is dropped. It learns the outcome from a completion object that is
// given nothing but `succeeded`: no stored value and no failure.
void GuestInterceptor::callAfter(const ExecutionState& state, Value context, bool succeeded) const {
  (void)call(
      after_, state,
      {std::move(context), Value(values::makeRef<values::FunctionCompletionValue>(completionType(), succeeded))});
}

// ---------------------------------------------------------------------------

Value GuestFieldInterceptor::context(const values::ObjectValue& object, const values::FieldPlan& field) const {
  // The plan supplies just the key; the field's description is looked up on the object's own type.
  // A new context is made for each call, so the `before` and `after` of one store receive
  // different objects.
  return Value(
      values::makeRef<values::FieldContextValue>(fieldContextType(), runtime().field(object.type(), field.key())));
}

Value GuestFieldInterceptor::before(const values::RunServices* state, const values::ObjectValue& object,
                                    const values::FieldPlan& field, const Value& value) const {
  const ExecutionState& current = run(state);
  return callBefore(current, context(object, field), value);
}

void GuestFieldInterceptor::after(const values::RunServices* state, const values::ObjectValue& object,
                                  const values::FieldPlan& field, bool succeeded) const {
  const ExecutionState& current = run(state);
  callAfter(current, context(object, field), succeeded);
}

// ---------------------------------------------------------------------------

GuestParameterInterceptor::GuestParameterInterceptor(const ProgramAnnotationRuntime& runtime, DefinitionId annotation,
                                                     AnnotationValues values, std::string name,
                                                     const InterceptorSlots& slots, ParameterParts parameter)
    : GuestInterceptor(runtime, annotation, std::move(values), std::move(name), slots),
      parameter_(std::move(parameter)) {}

Value GuestParameterInterceptor::context() const {
  // Parameter and context values are both new on each call, so guest code cannot recognize one
  // binding by the identity of its context.
  auto parameter =
      values::makeRef<values::ParameterValue>(parameter_.type, parameter_.callable, parameter_.index, parameter_.name,
                                              parameter_.parameterType, parameter_.declaration);
  return Value(values::makeRef<values::ParameterContextValue>(parameterContextType(), std::move(parameter)));
}

Value GuestParameterInterceptor::before(const values::RunServices* state, const Value& value) const {
  const ExecutionState& current = run(state);
  return callBefore(current, context(), value);
}

void GuestParameterInterceptor::after(const values::RunServices* state, bool succeeded) const {
  const ExecutionState& current = run(state);
  callAfter(current, context(), succeeded);
}

}  // namespace vesk::interpreter
