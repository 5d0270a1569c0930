#include "runtime/interpreter/program/guest_interceptors.hpp"

#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace {

const CoreTypePtr& fieldContextType() {
  static const CoreTypePtr type =
      values::builtinDeclared("std.core.FieldContext", {}, core::ir::CoreValueCategory::IDENTITY);
  return type;
}

const CoreTypePtr& completionType() {
  static const CoreTypePtr type =
      values::builtinDeclared("std.core.FunctionCompletion", {}, core::ir::CoreValueCategory::IDENTITY);
  return type;
}

}  // namespace

GuestFieldInterceptor::GuestFieldInterceptor(const ProgramAnnotationRuntime& runtime, DefinitionId annotation,
                                             AnnotationValues values, std::string name, const InterceptorSlots& slots)
    : runtime_(runtime),
      annotation_(annotation),
      values_(std::move(values)),
      name_(std::move(name)),
      before_(slots.before, nullptr),
      after_(slots.after, nullptr) {}

const ExecutionState& GuestFieldInterceptor::run(const values::RunServices* state) const {
  const ExecutionState* run = state ? state->programRun() : nullptr;
  if (!run) internalError("a field interceptor runs only in a program's run");
  return *run;
}

Value GuestFieldInterceptor::self(const ExecutionState& state) const {
  return state.annotationExecution().interceptor(
      this, [&] { return Value(runtime_.constructAnnotation(annotation_, values_, state)); });
}

Value GuestFieldInterceptor::context(const values::ObjectValue& object, const values::FieldPlan& field) const {
  return Value(
      values::makeRef<values::FieldContextValue>(fieldContextType(), runtime_.field(object.type(), field.key())));
}

Value GuestFieldInterceptor::call(const MethodDispatchNode& method, const ExecutionState& state,
                                  std::vector<Value> arguments) const {
  Value receiver = self(state);
  const auto* callable = method.target(receiver, &state).as<values::DispatchTarget::Callable>();
  if (!callable) internalError("an interceptor method is not a guest method: " + name_);
  values::FrameArguments frame{&state, receiver};
  for (auto& argument : arguments) frame.emplace_back(std::move(argument));
  if (!(callable->specializedReceiverTypeArguments() && callable->receiverTypeArguments().empty())) {
    for (auto& type : MethodDispatchNode::ownerTypeArguments(*callable, values::runtimeType(receiver))) {
      frame.emplace_back(std::move(type));
    }
  }
  return callable->target()->call(frame);
}

Value GuestFieldInterceptor::before(const values::RunServices* state, const values::ObjectValue& object,
                                    const values::FieldPlan& field, const Value& value) const {
  const ExecutionState& current = run(state);
  return call(before_, current, {context(object, field), value});
}

void GuestFieldInterceptor::after(const values::RunServices* state, const values::ObjectValue& object,
                                  const values::FieldPlan& field, bool succeeded) const {
  const ExecutionState& current = run(state);
  (void)call(
      after_, current,
      {context(object, field), Value(values::makeRef<values::FunctionCompletionValue>(completionType(), succeeded))});
}

}  // namespace vesk::interpreter
