#pragma once
// Guest interceptors: an annotation type that implements the field or the
// parameter interceptor protocol, applied to a stored field or a parameter,
// run around each store of the field or each binding of the parameter. Its
// annotation object is made once per run, on first use, by the annotation
// type's constructor; a constructor failure fails that store or call and the
// next use tries again.

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/nodes/parameter_prologue.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

// The method slots of the protocol's `before` and `after`.
struct InterceptorSlots {
  DefinitionId before;
  DefinitionId after;
};

// What the interceptors of both kinds share: the annotation object of the
// run and the calls of its protocol methods.
class GuestInterceptor {
 public:
  // `runtime` outlives the interceptor (the prepared program holds both).
  GuestInterceptor(const ProgramAnnotationRuntime& runtime, DefinitionId annotation, AnnotationValues values,
                   std::string name, const InterceptorSlots& slots);

 protected:
  const ExecutionState& run(const values::RunServices* state) const;
  Value callBefore(const ExecutionState& state, Value context, const Value& value) const;
  void callAfter(const ExecutionState& state, Value context, bool succeeded) const;
  const ProgramAnnotationRuntime& runtime() const noexcept { return runtime_; }
  const std::string& name() const noexcept { return name_; }

 private:
  // The run's annotation object.
  Value self(const ExecutionState& state) const;
  Value call(const MethodDispatchNode& method, const ExecutionState& state, std::vector<Value> arguments) const;

  const ProgramAnnotationRuntime& runtime_;
  DefinitionId annotation_;
  AnnotationValues values_;
  std::string name_;
  MethodDispatchNode before_;
  MethodDispatchNode after_;
};

class GuestFieldInterceptor final : public values::FieldInterceptor, private GuestInterceptor {
 public:
  using GuestInterceptor::GuestInterceptor;

  Value before(const values::RunServices* state, const values::ObjectValue& object, const values::FieldPlan& field,
               const Value& value) const override;
  void after(const values::RunServices* state, const values::ObjectValue& object, const values::FieldPlan& field,
             bool succeeded) const override;
  std::string toString() const override { return name(); }

 private:
  // std.core.FieldContext of the field as seen from the object's type.
  Value context(const values::ObjectValue& object, const values::FieldPlan& field) const;
};

// The declaration a parameter value names beyond its own record: the root
// of its callable, the Function type of a value over that root, whether such
// a value is unbound (a method's or a constructor's, whose receiver comes
// first), and the key of the callable's annotations.
class ParameterDeclaration final : public values::ParameterRecord {
 public:
  ParameterDeclaration(values::CallTargetPtr target, CoreTypePtr functionType, bool unbound,
                       std::optional<std::string> declarationKey, const ProgramAnnotationRuntime& runtime)
      : target_(std::move(target)),
        functionType_(std::move(functionType)),
        unbound_(unbound),
        declarationKey_(std::move(declarationKey)),
        runtime_(runtime) {}
  const values::CallTargetPtr& target() const noexcept { return target_; }
  const CoreTypePtr& functionType() const noexcept { return functionType_; }
  bool unbound() const noexcept { return unbound_; }
  const std::optional<std::string>& declarationKey() const noexcept { return declarationKey_; }
  const ProgramAnnotationRuntime& runtime() const noexcept { return runtime_; }

 private:
  values::CallTargetPtr target_;
  CoreTypePtr functionType_;
  bool unbound_;
  std::optional<std::string> declarationKey_;
  const ProgramAnnotationRuntime& runtime_;
};

// The parts of one parameter's values, made once with the program; each call
// makes its own values from them.
struct ParameterParts {
  CoreTypePtr type;  // std.core.Parameter of the parameter's type
  DefinitionOccurrenceId callable;
  std::int32_t index;
  std::string name;
  CoreTypePtr parameterType;
  std::shared_ptr<const ParameterDeclaration> declaration;
};

class GuestParameterInterceptor final : public ParameterInterceptor, private GuestInterceptor {
 public:
  GuestParameterInterceptor(const ProgramAnnotationRuntime& runtime, DefinitionId annotation, AnnotationValues values,
                            std::string name, const InterceptorSlots& slots, ParameterParts parameter);

  Value before(const values::RunServices* state, const Value& value) const override;
  void after(const values::RunServices* state, bool succeeded) const override;

 private:
  // std.core.ParameterContext of the parameter.
  Value context() const;

  ParameterParts parameter_;
};

}  // namespace vesk::interpreter
