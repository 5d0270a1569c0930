// std.json's functionSchema and invokeJson operations, called as their call
// sites in std/json/json call them, over a small compiled program whose own
// function references (a top-level function, a bound method) make the
// function values.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/guest_value_factory.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/values/model/object_value.hpp"
#include "vesk_json_functions_artifact.hpp"

namespace vesk::interpreter::testing {
namespace {

// The compiled program (tests/json_functions), prepared once for the suite.
const ExecutableProgram& jsonFunctionsProgram() {
  // A function-local static is built on the first call, once even with several threads, and the
  // tests then share the program. What a run changes lives in each test's own execution state.
  static const std::shared_ptr<const ExecutableProgram> program = [] {
    auto artifact = core::encoding::ProgramArtifact::load(vesk_json_functions_artifact());
    auto prepared = ProgramBuilder::build(artifact->artifact(), artifactBuilderOptions(*artifact));
    ExecutableProgram::Setup setup;
    // The guest values are made from the prepared program before the next line moves it away; in
    // the other order they would be given an empty pointer.
    setup.values = std::make_shared<const bridge::GuestValues>(prepared);
    return std::make_shared<const ExecutableProgram>(std::move(prepared), std::move(setup));
  }();
  return *program;
}

// A function value over a host body: no guest declaration names its parameters.
class JsonHostBody final : public values::CallTarget {
 public:
  // Takes any arguments and returns 0. The tests expect such a function to be refused before this
  // is reached.
  Value call(std::span<const values::FrameArgument>) const override { return Value::integer(0); }
};

// guest() fetches function values from the compiled program, schemaOf() and invoke() hand them to
// the two intrinsics, and jsonFailureOf() turns a thrown JsonException into one comparable line.
class JsonFunctionIntrinsicsTest : public ::testing::Test {
 protected:
  // Closes the run after each test, whether it passed or failed. Members are destroyed only after
  // this body, so state is still valid here.
  ~JsonFunctionIntrinsicsTest() override { state->close(nullptr); }

  // The result of the program's function `name`.
  Value guest(const char* name, const std::vector<Value>& arguments = {}) {
    auto root = jsonFunctionsProgram().program().function("qorvex.cli", name);
    // A misspelt function name fails with that name in the message instead of calling through a
    // null pointer.
    if (!root) throw core::IllegalStateFailure("no function " + std::string(name));
    // The run's services go first in the frame, before the guest arguments. The cast selects the
    // base pointer type that a frame argument can hold.
    values::FrameArguments frame{static_cast<const values::RunServices*>(state.get())};
    for (const Value& argument : arguments) frame.emplace_back(argument);
    return root->call(frame);
  }

  std::string schemaOf(const Value& function) {
    // The intrinsic has no receiver, hence the absent value; the function is its only argument,
    // and the schema comes back as guest text.
    return call(IntrinsicId::JSON_FUNCTION_SCHEMA, Value(), {function}, nullptr, state.get()).asString().toUtf8();
  }
  std::string invoke(const Value& function, const char* arguments) {
    return call(IntrinsicId::JSON_FUNCTION_INVOKE, Value(), {function, text(arguments)}, nullptr, state.get())
        .asString()
        .toUtf8();
  }

  // "code path message" of the JsonException `action` throws, with its
  // location when that is not the start.
  static std::string jsonFailureOf(const std::function<void()>& action) {
    // Only failures thrown as guest exceptions are turned into text; any other C++ exception
    // passes through and fails the test.
    try {
      action();
    } catch (const VeskThrownException& thrown) {
      const auto* object = thrown.value().as<values::ObjectValue>();
      // Another exception class is reported by name, so the comparison fails readably and its
      // fields are not read as if they were those of a JsonException.
      if (object->info()->name() != "JsonException") return "thrown " + object->info()->name();
      std::string code, path, location;
      // The defaults are the start of the text. An exception that leaves its position there gives
      // a line with no location.
      std::int32_t offset = 0, line = 1, column = 1;
      // Fields are picked by name and read by key, so the order in which the exception class
      // declares them does not matter.
      for (const auto& field : object->info()->fields()) {
        const Value value = object->rawField(field.key());
        if (field.name() == "code") code = value.asString().toUtf8();
        if (field.name() == "path") path = value.asString().toUtf8();
        if (field.name() == "offset") offset = value.asInteger();
        if (field.name() == "line") line = value.asInteger();
        if (field.name() == "column") column = value.asInteger();
      }
      if (offset != 0 || line != 1 || column != 1) {
        location = " @" + std::to_string(offset) + ":" + std::to_string(line) + ":" + std::to_string(column);
      }
      return code + " " + path + " " + thrown.messageText() + location;
    }
    // Returned when nothing was thrown, so a missing failure shows up as a mismatch in the
    // caller's comparison.
    return "no failure";
  }

  // Each test has its own run over the shared program, so nothing that one test leaves open or
  // closes is seen by another.
  std::shared_ptr<const ExecutionState> state =
      jsonFunctionsProgram().execution(core::execution::ExecutionContext::Builder().build());
};

// Opens the object and ends in a comma; each expected schema continues it and supplies the closing
// brace.
constexpr const char* kSchema = "{\"$schema\":\"https://json-schema.org/draft/2020-12/schema\",";
// Integer has 32 bits, so its schema carries the bounds -2^31 and 2^31 - 1.
constexpr const char* kInteger = "{\"type\":\"integer\",\"minimum\":-2147483648,\"maximum\":2147483647}";

TEST_F(JsonFunctionIntrinsicsTest, TheSchemaHasAPropertyPerParameterInOrder) {
  const std::string integer = kInteger;
  // Properties follow the order of declaration. The nullable label allows null and is left out of
  // "required", and the record type Point is referred to by name and described once under "$defs".
  EXPECT_EQ(schemaOf(guest("moveFunction")),
            std::string(kSchema) +
                "\"type\":\"object\",\"properties\":{\"point\":{\"$ref\":\"#/$defs/Point\"},\"by\":" + integer +
                ",\"label\":{\"anyOf\":[{\"type\":\"string\"},{\"type\":\"null\"}]}},\"required\":[\"point\",\"by\"],"
                "\"additionalProperties\":false,\"$defs\":{\"Point\":{\"type\":\"object\",\"properties\":{\"x\":" +
                integer + ",\"y\":" + integer + "},\"required\":[\"x\",\"y\"],\"additionalProperties\":false}}}");

  // A bound method's receiver is no argument; a Void result is allowed.
  const Value counter = guest("newCounter");
  EXPECT_EQ(schemaOf(guest("bumpFunction", {counter})), std::string(kSchema) +
                                                            "\"type\":\"object\",\"properties\":{\"by\":" + integer +
                                                            "},\"required\":[\"by\"],\"additionalProperties\":false}");
  // With its only parameter nullable, "required" is written as an empty list and not dropped.
  EXPECT_EQ(schemaOf(guest("resetFunction", {counter})),
            std::string(kSchema) + "\"type\":\"object\",\"properties\":{\"to\":{\"anyOf\":[" + integer +
                ",{\"type\":\"null\"}]}},\"required\":[],\"additionalProperties\":false}");
}

TEST_F(JsonFunctionIntrinsicsTest, InvokingDecodesNamedArgumentsAndEncodesTheResult) {
  const Value move = guest("moveFunction");
  // Arguments are matched by name at both levels: "by" comes before "point" and "y" before "x".
  // The point (1, 5) moved by 2 gives (3, 7), and the nullable label may be missing.
  EXPECT_EQ(invoke(move, "{\"by\":2,\"point\":{\"y\":5,\"x\":1}}"), "{\"x\":3,\"y\":7}");
  // Whitespace around the document is accepted, and an explicit null for label counts the same as
  // leaving it out.
  EXPECT_EQ(invoke(move, " {\"point\":{\"x\":0,\"y\":0},\"label\":null,\"by\":-1} "), "{\"x\":-1,\"y\":-1}");
  // An enum value is given by its bare variant name, South, though the function's own text shows
  // it as Heading.South. The result is a String, so it comes back in JSON quotes.
  EXPECT_EQ(invoke(guest("describeFunction"),
                   "{\"heading\":\"South\",\"tags\":{\"b\":1,\"a\":2},"
                   "\"route\":{\"name\":\"r\",\"stops\":[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4}]}}"),
            "\"r 2 Heading.South 2\"");

  // The bound method runs on its receiver; a Void result is written as null.
  const Value counter = guest("newCounter");
  const Value bump = guest("bumpFunction", {counter});
  // The counter starts at 10, so adding 5 gives 15 and adding 1 more gives 16: both calls run on
  // the same receiver, and totalOf sees the change as well.
  EXPECT_EQ(invoke(bump, "{\"by\":5}"), "15");
  EXPECT_EQ(invoke(bump, "{\"by\":1}"), "16");
  EXPECT_EQ(guest("totalOf", {counter}).asInteger(), 16);
  const Value reset = guest("resetFunction", {counter});
  EXPECT_EQ(invoke(reset, "{\"to\":3}"), "null");
  EXPECT_EQ(guest("totalOf", {counter}).asInteger(), 3);
  EXPECT_EQ(invoke(reset, "{}"), "null");  // a nullable argument left out is null
  EXPECT_EQ(guest("totalOf", {counter}).asInteger(), 0);

  // A lambda's captures are no arguments either.
  const Value offset = guest("offsetFunction", {Value::integer(40)});
  // The 40 was captured when the lambda was made, so n = 2 gives 42. Naming the captured variable
  // in the arguments is refused below, so a caller cannot replace it.
  EXPECT_EQ(invoke(offset, "{\"n\":2}"), "42");
  EXPECT_EQ(jsonFailureOf([&] { invoke(offset, "{\"n\":2,\"offset\":1}"); }),
            "VESK-JSON-UNKNOWN-FIELD $.offset unknown argument 'offset'");
}

TEST_F(JsonFunctionIntrinsicsTest, ArgumentsThatDoNotFitFailAtTheirPath) {
  struct Case {
    const char* function;
    const char* arguments;
    const char* failure;
  };
  // Several rows also lack a required argument but expect another failure: a bad value, a
  // duplicate or a second document is reported before missing arguments are. 2147483648 is 2^31,
  // one more than an Integer holds. Paths follow nesting and list positions, as in
  // $.route.stops[0].y.
  const std::vector<Case> cases = {
      {"moveFunction", "", "VESK-JSON-SYNTAX $ expected a JSON value"},
      {"moveFunction", "[1]", "VESK-JSON-TYPE $ expected start_object but found start_array"},
      {"moveFunction", "null", "VESK-JSON-TYPE $ expected start_object but found value_null"},
      {"moveFunction", "{\"by\":1}", "VESK-JSON-MISSING-FIELD $.point required argument is missing"},
      {"moveFunction", "{\"point\":{\"x\":1,\"y\":2},\"by\":1,\"speed\":3}",
       "VESK-JSON-UNKNOWN-FIELD $.speed unknown argument 'speed'"},
      {"moveFunction", "{\"by\":1,\"by\":2}", "VESK-JSON-DUPLICATE-FIELD $.by duplicate argument 'by'"},
      {"moveFunction", "{\"by\":\"1\"}", "VESK-JSON-TYPE $.by expected number"},
      {"moveFunction", "{\"by\":null}", "VESK-JSON-TYPE $.by expected number"},
      {"moveFunction", "{\"by\":2147483648}", "VESK-JSON-NUMBER $.by Integer is out of range"},
      {"moveFunction", "{\"point\":{\"x\":1},\"by\":1}", "VESK-JSON-MISSING-FIELD $.point.y required field is missing"},
      {"moveFunction", "{\"by\":1} {}", "VESK-JSON-SYNTAX $ multiple JSON documents are not allowed"},
      {"describeFunction", "{\"route\":{\"name\":\"r\",\"stops\":[{\"x\":1,\"y\":\"2\"}]}}",
       "VESK-JSON-TYPE $.route.stops[0].y expected number"},
      {"describeFunction", "{\"route\":{\"name\":\"r\",\"stops\":[],\"note\":\"n\"}}",
       "VESK-JSON-UNKNOWN-FIELD $.route.note unknown field 'note'"},
      {"describeFunction", "{\"heading\":\"East\"}", "VESK-JSON-ENUM $.heading unknown enum variant 'East'"},
      {"describeFunction", "{\"tags\":{\"a\":1,\"a\":2}}", "VESK-JSON-DUPLICATE-KEY $.tags.a duplicate mapping key"},
  };
  for (const Case& c : cases) {
    const Value function = guest(c.function);
    // The expected texts carry no location, so these failures must leave offset, line and column
    // at the start of the text.
    EXPECT_EQ(jsonFailureOf([&] { invoke(function, c.arguments); }), c.failure) << c.function << " " << c.arguments;
  }
  // The token layer's own failures carry its place in the arguments text.
  const std::string open = jsonFailureOf([&] { invoke(guest("moveFunction"), "{\"by\":1,\n \"point\"}"); });
  // rfind with position 0 tests whether the text starts with the prefix; the rest of the message
  // is left open.
  EXPECT_EQ(open.rfind("VESK-JSON-SYNTAX $ ", 0), 0u) << open;
  // The line number stands between two colons in the location, so ":2:" checks the line without
  // fixing the offset or the column.
  EXPECT_NE(open.find(":2:"), std::string::npos) << open;
}

TEST_F(JsonFunctionIntrinsicsTest, TypesWithoutAShapeFailBeforeTheFunctionRuns) {
  // A parameter's shape failure is placed at the parameter, the result's at
  // the root of the result.
  const Value counter = guest("newCounter");
  struct Case {
    Value function;
    const char* arguments;
    const char* failure;  // the failure's text starts so
  };
  // countFunction fails at its parameter, so the path is $.tags; the other two fail at their
  // results, so the path is $. The texts ending in a colon are prefixes, as the name of the type
  // follows them.
  const std::vector<Case> cases = {
      {guest("countFunction"), "{\"tags\":[]}",
       "VESK-JSON-UNSUPPORTED-TYPE $.tags unsupported builtin serialization type: "},
      {guest("tagsFunction", {counter}), "{}", "VESK-JSON-UNSUPPORTED-TYPE $ unsupported builtin serialization type: "},
      {guest("numberedFunction"), "{}", "VESK-JSON-MAP-KEY $ JSON mapping key must be String"},
  };
  for (const Case& c : cases) {
    const std::string schema = jsonFailureOf([&] { schemaOf(c.function); });
    EXPECT_EQ(schema.rfind(c.failure, 0), 0u) << schema;
    const std::string invoked = jsonFailureOf([&] { invoke(c.function, c.arguments); });
    // Both operations have to refuse with exactly the same text, so a function without a schema
    // cannot be invoked either.
    EXPECT_EQ(invoked, schema);
  }
  // The method whose result cannot be written was never called.
  EXPECT_EQ(guest("totalOf", {counter}).asInteger(), 10);

  // A function value without a guest declaration has no named parameters.
  auto type = std::make_shared<const core::ir::CoreType::Function>(
      core::ir::WellKnownTypes::integerType(), std::vector<CoreTypePtr>{}, core::ir::CoreNullability::NON_NULL);
  // Built directly over a host body, with a function type of no parameters and an Integer result,
  // but without a guest declaration to take names from.
  const Value host(values::makeRef<values::Closure>(std::make_shared<JsonHostBody>(), std::nullopt, false, Value(),
                                                    std::vector<Value>{}, std::vector<CoreTypePtr>{},
                                                    std::vector<CoreTypePtr>{}, type, nullptr));
  const char* unsupported = "VESK-JSON-UNSUPPORTED-FUNCTION $ function must be a top-level function or bound method";
  EXPECT_EQ(jsonFailureOf([&] { schemaOf(host); }), unsupported);
  // "{}" would suit a function of no parameters, so the refusal comes from the function value and
  // not from the arguments.
  EXPECT_EQ(jsonFailureOf([&] { invoke(host, "{}"); }), unsupported);
}

TEST_F(JsonFunctionIntrinsicsTest, TheFunctionsOwnFailurePassesOutUnchanged) {
  const Value refuse = guest("refuseFunction");
  // Caught by hand because jsonFailureOf() would give only the class name of an exception that is
  // not a JsonException, and the message matters here.
  try {
    invoke(refuse, "{\"reason\":\"not today\"}");
    FAIL() << "the failure of the function was lost";
  } catch (const VeskThrownException& thrown) {
    // The class is the one the function threw: its failure is not turned into a JsonException and
    // gets no JSON path or code.
    EXPECT_EQ(thrown.value().as<values::ObjectValue>()->info()->name(), "Exception");
    EXPECT_EQ(thrown.messageText(), "not today");
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
