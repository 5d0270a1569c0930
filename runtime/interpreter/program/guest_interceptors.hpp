#pragma once
// Guest interceptors: an annotation type that implements the field
// interceptor protocol, applied to a stored field, run around each store of
// the field. Its annotation object is made once per run, on first use, by the
// annotation type's constructor; a constructor failure fails that store and
// the next use tries again.

#include <string>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/values/model/metadata.hpp"

namespace vesk::interpreter {

// The method slots of the protocol's `before` and `after`.
struct InterceptorSlots {
  DefinitionId before;
  DefinitionId after;
};

class GuestFieldInterceptor final : public values::FieldInterceptor {
 public:
  // `runtime` outlives the interceptor (the prepared program holds both).
  GuestFieldInterceptor(const ProgramAnnotationRuntime& runtime, DefinitionId annotation, AnnotationValues values,
                        std::string name, const InterceptorSlots& slots);

  Value before(const values::RunServices* state, const values::ObjectValue& object, const values::FieldPlan& field,
               const Value& value) const override;
  void after(const values::RunServices* state, const values::ObjectValue& object, const values::FieldPlan& field,
             bool succeeded) const override;
  std::string toString() const override { return name_; }

 private:
  const ExecutionState& run(const values::RunServices* state) const;
  // The run's annotation object.
  Value self(const ExecutionState& state) const;
  // std.core.FieldContext of the field as seen from the object's type.
  Value context(const values::ObjectValue& object, const values::FieldPlan& field) const;
  Value call(const MethodDispatchNode& method, const ExecutionState& state, std::vector<Value> arguments) const;

  const ProgramAnnotationRuntime& runtime_;
  DefinitionId annotation_;
  AnnotationValues values_;
  std::string name_;
  MethodDispatchNode before_;
  MethodDispatchNode after_;
};

}  // namespace vesk::interpreter
