/*
 * Turns each serialization id into an operation that unpacks the call's guest arguments and passes
 * them, with the run and the calling node, to the code under runtime/interpreter/serialization.
 * resolve picks the handler, and IdHoldingIntrinsic keeps the id beside it, so that one encode and
 * one decode serve three formats by asking formatOf at call time. Every handler but writeTree
 * needs the program's annotation runtime, which annotationsOf finds through the run. The handlers
 * keep nothing between calls.
 */
#include "runtime/interpreter/intrinsics/serialization_intrinsic_dispatcher.hpp"

#include <memory>
#include <string>

#include "runtime/formats/format_token.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/serialization/data_formats.hpp"
#include "runtime/interpreter/serialization/json_functions.hpp"
#include "runtime/interpreter/serialization/json_schema.hpp"
#include "runtime/interpreter/serialization/json_tree.hpp"
#include "runtime/interpreter/serialization/mapper_engine.hpp"
#include "runtime/interpreter/serialization/token_data_runtime.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
namespace take = intrinsic_values;

// Two links can be absent, the run's annotations and the program runtime behind them, and both
// give the same internal failure. The result is a reference to an object reached through the run,
// so use it within the call and do not store it.
const ProgramAnnotationRuntime& annotationsOf(const IntrinsicInvocation& call) {
  const values::AnnotationRuntime* annotations = call.run().annotations();
  const ProgramAnnotationRuntime* program = annotations ? annotations->programRuntime() : nullptr;
  if (!program) throw core::IllegalStateFailure(std::string("serialization runtime is unavailable"));
  return *program;
}

// YAML is the default, not a case of its own: an id of a further format that reached this switch
// without a case would be treated as YAML. Only the ids that resolve routes to encode and decode
// may come here.
const serialization::DataFormat& formatOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::JSON_ENCODE:
    case IntrinsicId::JSON_DECODE: return serialization::jsonFormat();
    case IntrinsicId::XML_ENCODE:
    case IntrinsicId::XML_DECODE: return serialization::xmlFormat();
    default: return serialization::yamlFormat();
  }
}

Value encode(IntrinsicId intrinsic, const IntrinsicInvocation& call) {
  const ProgramAnnotationRuntime& annotations = annotationsOf(call);
  // The type to write comes from the class value in argument 1 and is not worked out from the
  // value in argument 0.
  const auto& type = take::heap<values::ClassValue>(call.argument(1), "type");
  return serialization::MapperEngine::of(annotations)
      .write(formatOf(intrinsic), type.reflectedType(), call.argument(0), call.run(), call.node());
}

Value decode(IntrinsicId intrinsic, const IntrinsicInvocation& call) {
  const ProgramAnnotationRuntime& annotations = annotationsOf(call);
  // A decode has no class argument; its target is the type declared at the call site. Without one
  // there is nothing to build, so the call fails before it reads the source text.
  if (!call.typeArgument()) throw core::IllegalStateFailure(std::string("serialization runtime is unavailable"));
  return serialization::MapperEngine::of(annotations)
      .read(formatOf(intrinsic), call.typeArgument(), take::text(call.argument(0), "source"), call.run(), call.node());
}

Value parseTree(IntrinsicId, const IntrinsicInvocation& call) {
  const ProgramAnnotationRuntime& annotations = annotationsOf(call);
  if (!call.typeArgument()) throw core::IllegalStateFailure(std::string("serialization runtime is unavailable"));
  return serialization::parseJsonTree(annotations, call.typeArgument(), take::text(call.argument(0), "value"),
                                      call.run(), call.node());
}

// Asks for neither the annotation runtime nor a type argument, unlike parseTree, its counterpart.
Value writeTree(IntrinsicId, const IntrinsicInvocation& call) {
  return serialization::writeJsonTree(call.argument(0), call.run(), call.node());
}

Value schema(IntrinsicId, const IntrinsicInvocation& call) {
  const ProgramAnnotationRuntime& annotations = annotationsOf(call);
  const auto& type = take::heap<values::ClassValue>(call.argument(0), "type");
  const auto& json = serialization::TokenDataRuntime::json();
  // Building the shape and writing its text are both covered, so a failure of either becomes a
  // JSON failure located at the calling node. The lookups above stay outside: a missing annotation
  // runtime remains an internal error.
  try {
    const serialization::ShapePtr shape =
        serialization::MapperEngine::of(annotations).serialization().shape(type.reflectedType());
    return Value::string(serialization::jsonSchemaText(shape));
  } catch (const serialization::ShapeException& failure) {
    json.shapeFailure(failure, call.run(), call.node()).raise();
  } catch (const formats::FormatFailure& failure) {
    json.failure(failure, call.run(), call.node()).raise();
  }
}

Value functionSchema(IntrinsicId, const IntrinsicInvocation& call) {
  return serialization::functionSchema(annotationsOf(call), take::function(call.argument(0), "operation"), call.run(),
                                       call.node());
}

Value functionInvoke(IntrinsicId, const IntrinsicInvocation& call) {
  // Argument 0 is the function to call, and argument 1 is the JSON text that holds its arguments.
  return serialization::invokeWithJson(annotationsOf(call), take::function(call.argument(0), "operation"),
                                       take::text(call.argument(1), "arguments"), call.run(), call.node());
}

}  // namespace

// Keep these cases in step with kServed in the header: registerAll hands over both the list and
// this function, and a listed id without a case would resolve to nullptr.
IntrinsicCallPtr SerializationIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::JSON_ENCODE:
    case IntrinsicId::XML_ENCODE:
    case IntrinsicId::YAML_ENCODE: return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &encode);
    case IntrinsicId::JSON_DECODE:
    case IntrinsicId::XML_DECODE:
    case IntrinsicId::YAML_DECODE: return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &decode);
    case IntrinsicId::JSON_PARSE: return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &parseTree);
    case IntrinsicId::JSON_WRITE: return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &writeTree);
    case IntrinsicId::JSON_SCHEMA: return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &schema);
    case IntrinsicId::JSON_FUNCTION_SCHEMA:
      return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &functionSchema);
    case IntrinsicId::JSON_FUNCTION_INVOKE:
      return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &functionInvoke);
    default: return nullptr;
  }
}

void SerializationIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "serialization");
}

}  // namespace vesk::interpreter
