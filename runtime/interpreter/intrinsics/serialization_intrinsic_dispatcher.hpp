#pragma once
// The operations behind the typed readers and writers of std.json, std.xml
// and std.yaml: each encodes a guest value of a type as text, or decodes text as
// a value of the call's declared result type, through the program's mapper
// engine (runtime/interpreter/serialization). Beside them, std.json's value
// tree (JSON text to a JsonValue tree and back, json_tree.hpp), the JSON
// Schema of a class's serialization shape (json_schema.hpp), and functions
// seen through JSON: the schema of a function's named arguments and a call
// with its arguments given as a JSON object (json_functions.hpp).
//
// Served ids: JSON_ENCODE, JSON_DECODE, XML_ENCODE, XML_DECODE, YAML_ENCODE,
// YAML_DECODE, JSON_PARSE, JSON_WRITE, JSON_SCHEMA, JSON_FUNCTION_SCHEMA,
// JSON_FUNCTION_INVOKE.
//
// Failures: the format's guest exception (JsonException, XmlException,
// YamlException) for
// everything the input or the type gets wrong; the internal error
// "serialization runtime is unavailable" for a run without the program's
// annotation runtime or a decode without its declared type.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class SerializationIntrinsicDispatcher {
 public:
  SerializationIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::JSON_ENCODE,          core::abi::IntrinsicId::JSON_DECODE,
      core::abi::IntrinsicId::XML_ENCODE,           core::abi::IntrinsicId::XML_DECODE,
      core::abi::IntrinsicId::YAML_ENCODE,          core::abi::IntrinsicId::YAML_DECODE,
      core::abi::IntrinsicId::JSON_PARSE,           core::abi::IntrinsicId::JSON_WRITE,
      core::abi::IntrinsicId::JSON_SCHEMA,          core::abi::IntrinsicId::JSON_FUNCTION_SCHEMA,
      core::abi::IntrinsicId::JSON_FUNCTION_INVOKE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
