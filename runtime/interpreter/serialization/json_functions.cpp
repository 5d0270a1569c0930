#include "runtime/interpreter/serialization/json_functions.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/formats/json_lexer.hpp"
#include "runtime/interpreter/serialization/data_formats.hpp"
#include "runtime/interpreter/serialization/json_schema.hpp"
#include "runtime/interpreter/serialization/mapper_engine.hpp"
#include "runtime/interpreter/serialization/serialization_path.hpp"
#include "runtime/interpreter/serialization/token_data_runtime.hpp"

namespace vesk::interpreter::serialization {

namespace {

using core::ir::CoreType;
using core::ir::CoreTypePtr;
using formats::FormatFailure;
using formats::TokenKind;

// What a call through JSON needs of a function value: its parameters by
// name with their shapes, and the shape of its result (none for Void).
struct Signature {
  std::vector<SchemaProperty> parameters;
  CoreTypePtr resultType;
  ShapePtr result;
};

[[noreturn]] void unsupportedFunction() {
  failAt("UNSUPPORTED-FUNCTION", "function must be a top-level function or bound method", "$");
}

// The function type a function value is typed by: its own type, or the
// signature of a std.core.Function (a parameter's `function()`); else nullptr.
const CoreType::Function* functionTypeOf(const values::Closure& function) {
  const CoreTypePtr& type = function.functionType();
  if (const auto* own = type->as<CoreType::Function>()) return own;
  const auto* declared = type->as<CoreType::Declared>();
  const auto* builtin = declared ? declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>() : nullptr;
  if (!builtin || builtin->id().value() != "std.core.Function" || declared->arguments().size() != 1) return nullptr;
  return declared->arguments().front()->as<CoreType::Function>();
}

// The signature of `function`; throws ShapeException and FormatFailure.
Signature signatureOf(const ProgramAnnotationRuntime& annotations, const values::Closure& function) {
  const auto& declaration = function.sourceDeclaration();
  if (!declaration || function.unbound() || &function.annotations() != &annotations || function.constructs()) {
    unsupportedFunction();
  }
  const std::optional<RuntimeProgram::Callable> callable =
      annotations.program().callable(declaration->representative());
  const CoreType::Function* type = functionTypeOf(function);
  if (!callable || !type || type->parameterTypes().size() != callable->parameters().size()) unsupportedFunction();

  const SerializationRuntime& shapes = MapperEngine::of(annotations).serialization();
  Signature signature;
  for (std::size_t i = 0; i < type->parameterTypes().size(); ++i) {
    const std::string& name = callable->parameters()[i].name();
    try {
      signature.parameters.push_back(SchemaProperty{name, shapes.shape(type->parameterTypes()[i])});
    } catch (const ShapeException& failure) {
      // The parameter's place in the arguments object: "$" becomes "$.name".
      throw ShapeException(failure.code(), failure.messageText(), "$." + name + failure.path().substr(1));
    }
  }
  signature.resultType = type->returnType();
  if (*signature.resultType != *core::ir::WellKnownTypes::voidType()) {
    signature.result = shapes.shape(signature.resultType);
    // A shape that the writer still refuses (a map whose keys are not
    // String) fails here too, as its schema does.
    (void)jsonSchemaText(signature.result);
  }
  return signature;
}

// The argument values that the object `source` gives, in parameter order.
std::vector<Value> readArguments(const Signature& signature, const values::GuestString& source,
                                 const ExecutionState& state) {
  const TokenDataRuntime& json = TokenDataRuntime::json();
  const std::string bytes = formats::documentBytes(source.view());
  formats::JsonLexer tokens(bytes);
  if (!tokens.next()) failAt("SYNTAX", "expected a JSON value", "$");
  if (tokens.kind() != TokenKind::StartObject) {
    failAt("TYPE", "expected start_object but found " + std::string(formats::tokenKindName(tokens.kind())), "$");
  }
  const std::vector<SchemaProperty>& parameters = signature.parameters;
  std::vector<Value> values(parameters.size());
  std::vector<bool> seen(parameters.size(), false);
  // Every member names a distinct parameter, so the object can never reach
  // the element limit of a container.
  for (;;) {
    if (!tokens.next()) failAt("SYNTAX", "invalid JSON", "$");
    if (tokens.kind() == TokenKind::EndObject) break;
    const std::string name(tokens.text());
    std::size_t index = 0;
    while (index < parameters.size() && parameters[index].name != name) ++index;
    if (index == parameters.size()) failAt("UNKNOWN-FIELD", "unknown argument '" + name + "'", "$." + name);
    if (seen[index]) failAt("DUPLICATE-FIELD", "duplicate argument '" + name + "'", "$." + name);
    if (!tokens.next()) failAt("SYNTAX", "invalid JSON", "$");
    values[index] = json.readMember(tokens, name, parameters[index].shape, state);
    seen[index] = true;
  }
  if (tokens.next()) failAt("SYNTAX", "multiple JSON documents are not allowed", "$");
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (seen[i]) continue;
    if (resolve(parameters[i].shape)->kind() != Shape::Kind::NULLABLE) {
      failAt("MISSING-FIELD", "required argument is missing", "$." + parameters[i].name);
    }
    values[i] = Value::null();
  }
  return values;
}

}  // namespace

Value functionSchema(const ProgramAnnotationRuntime& annotations, const values::Closure& function,
                     const ExecutionState& state, const RuntimeLocation* node) {
  const TokenDataRuntime& json = TokenDataRuntime::json();
  try {
    return Value::string(jsonObjectSchemaText(signatureOf(annotations, function).parameters));
  } catch (const ShapeException& failure) {
    json.shapeFailure(failure, state, node).raise();
  } catch (const FormatFailure& failure) {
    json.failure(failure, state, node).raise();
  }
}

Value invokeWithJson(const ProgramAnnotationRuntime& annotations, const values::Closure& function,
                     const values::GuestString& arguments, const ExecutionState& state, const RuntimeLocation* node) {
  const TokenDataRuntime& json = TokenDataRuntime::json();
  Signature signature;
  std::vector<Value> values;
  try {
    signature = signatureOf(annotations, function);
    values = readArguments(signature, arguments, state);
  } catch (const ShapeException& failure) {
    json.shapeFailure(failure, state, node).raise();
  } catch (const FormatFailure& failure) {
    json.failure(failure, state, node).raise();
  }
  // The function's own failures pass out as they are.
  Value result = values::RuntimeInvocation::invoke(&state, &function, values);
  if (!signature.result) return Value::string(std::string_view("null"));
  return MapperEngine::of(annotations).write(jsonFormat(), signature.resultType, result, state, node);
}

}  // namespace vesk::interpreter::serialization
