// What the JSON engine refuses that typed guest code cannot hand it (a null
// inside a list of non-null texts, a map key that is no text), seen through
// the failure it gives the value factory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/interpreter/program/testing/annotation_program.hpp"
#include "runtime/interpreter/serialization/mapper_engine.hpp"
#include "runtime/interpreter/serialization/token_data_runtime.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::serialization {
namespace {

using testing::AnnotationProgram;
using testing::builtinOf;
using testing::integerType;
using testing::listOf;
using testing::textType;

// The data failure a factory was asked to turn into a JsonException.
struct Refused {
  GuestValueFactory::DataFailure failure;
};

class RecordingValues final : public GuestValueFactory {
 public:
  [[noreturn]] void throwAsGuest(const ExecutionState&, const core::Failure& failure,
                                 const RuntimeLocation*) const override {
    failure.raise();
    std::abort();
  }
  Value enumValue(const ExecutionState&, const CoreTypePtr&, std::string_view) const override { return Value(); }
  Value invokeHost(const ExecutionState&, const values::HostObject&, const Value&, const std::string&,
                   std::span<const Value>, const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    return Value();
  }
  void writeHostField(const ExecutionState&, const values::HostObject&, const std::string&,
                      const Value&) const override {}
  VeskThrownException jsonException(const ExecutionState&, const DataFailure& failure,
                                    const RuntimeLocation*) const override {
    throw Refused{failure};
  }
};

class TokenDataRuntimeTest : public ::testing::Test {
 protected:
  GuestValueFactory::DataFailure encodeFailure(const CoreTypePtr& type, const Value& value) {
    ShapePtr shape = engine.serialization().shape(type);
    try {
      TokenDataRuntime::json().encode(value, shape, state, nullptr);
    } catch (const Refused& refused) {
      return refused.failure;
    }
    ADD_FAILURE() << "the value was written";
    return {};
  }

  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  MapperEngine engine{prepared->annotations()};
  ExecutionState state{
      nullptr, &prepared->annotations(), std::make_shared<RecordingValues>(), nullptr, nullptr, nullptr, nullptr};
};

TEST_F(TokenDataRuntimeTest, NullWhereTheShapeForbidsItIsRefusedAtItsPath) {
  const CoreTypePtr type = listOf(textType());
  Value list(values::newList(type, {Value::string("a"), Value::null()}));
  GuestValueFactory::DataFailure failure = encodeFailure(type, list);
  EXPECT_EQ(failure.code, "VESK-JSON-NULL");
  EXPECT_EQ(failure.message, "null is not allowed");
  EXPECT_EQ(failure.path, "$[1]");
  EXPECT_EQ(failure.offset, 0);
  EXPECT_EQ(failure.line, 1);
  EXPECT_EQ(failure.column, 1);

  // Deeper down, the path names every index and map key on the way; a key
  // in UTF-8, a lone surrogate in its generalised form.
  const CoreTypePtr texts = listOf(textType());
  const CoreTypePtr mapType = builtinOf("std.core.Map", {textType(), texts});
  values::MapContents entries;
  entries.put(Value::string("k"), Value(values::newList(texts, {Value::string("x")})));
  entries.put(Value(values::GuestString(u"\u00e9\xD800")),
              Value(values::newList(texts, {Value::string("y"), Value::null()})));
  const CoreTypePtr maps = listOf(mapType);
  Value nested(values::newList(maps, {Value(values::makeRef<values::MapValue>(mapType)),
                                      Value(values::makeRef<values::MapValue>(mapType, std::move(entries)))}));
  EXPECT_EQ(encodeFailure(maps, nested).path, "$[1].\xC3\xA9\xED\xA0\x80[1]");
}

TEST_F(TokenDataRuntimeTest, ValuesOfAnotherKindAreTypeOrKeyFailures) {
  // A list where the shape wants an array, an Integer where it wants a text.
  const CoreTypePtr arrayType = builtinOf("std.core.Array", {textType()});
  GuestValueFactory::DataFailure wrongKind =
      encodeFailure(arrayType, Value(values::newList(listOf(textType()), {Value::string("a")})));
  EXPECT_EQ(wrongKind.code, "VESK-JSON-TYPE");
  EXPECT_EQ(wrongKind.message, "expected Array");
  EXPECT_EQ(wrongKind.path, "$");
  GuestValueFactory::DataFailure wrongScalar =
      encodeFailure(listOf(textType()), Value(values::newList(listOf(textType()), {Value::integer(1)})));
  EXPECT_EQ(wrongScalar.message, "expected String");
  EXPECT_EQ(wrongScalar.path, "$[0]");

  const CoreTypePtr mapType = builtinOf("std.core.Map", {integerType(), integerType()});
  GuestValueFactory::DataFailure key = encodeFailure(mapType, Value(values::makeRef<values::MapValue>(mapType)));
  EXPECT_EQ(key.code, "VESK-JSON-MAP-KEY");
  EXPECT_EQ(key.message, "JSON mapping key must be String");
}

TEST_F(TokenDataRuntimeTest, ReadingFailuresCarryTheTokenLayersPlace) {
  ShapePtr shape = engine.serialization().shape(listOf(integerType()));
  try {
    TokenDataRuntime::json().decode(values::GuestString::fromUtf8("[1,\n 2,]"), shape, state, nullptr);
    FAIL() << "a trailing comma was read";
  } catch (const Refused& refused) {
    EXPECT_EQ(refused.failure.code, "VESK-JSON-SYNTAX");
    EXPECT_EQ(refused.failure.path, "$");
    EXPECT_EQ(refused.failure.line, 2);
    EXPECT_GT(refused.failure.offset, 0);
  }
}

TEST_F(TokenDataRuntimeTest, DocumentsReadInTurnOnOneThreadStayApart) {
  // Each document is read from bytes of its own length, whatever the one
  // before it left: a long one, then shorter ones and a longer one again.
  ShapePtr shape = engine.serialization().shape(listOf(integerType()));
  const auto read = [&](const std::string& text) {
    std::string out;
    try {
      Value list = TokenDataRuntime::json().decode(values::GuestString::fromUtf8(text), shape, state, nullptr);
      out = values::textForm(list);
    } catch (const Refused& refused) {
      out = refused.failure.code + " @" + std::to_string(refused.failure.offset);
    }
    return out;
  };
  std::string longest = "[1";
  for (int i = 0; i < 2000; ++i) longest += ",2";
  EXPECT_EQ(read(longest + "]").size(), 2 + 3 * 2000 + 1u);
  EXPECT_EQ(read("[7]"), "[7]");
  EXPECT_EQ(read("[8"), "VESK-JSON-SYNTAX @2");
  EXPECT_EQ(read(" [9] "), "[9]");
  const std::string longer = read(longest + ",3]");
  EXPECT_EQ(longer.size(), 2 + 3 * 2001 + 1u);
  EXPECT_TRUE(longer.ends_with(", 2, 3]")) << longer.substr(longer.size() - 10);
}

TEST_F(TokenDataRuntimeTest, ReadingFailuresNameEscapedKeysAsRead) {
  // Keys written with escapes, the outer one read before the inner ones
  // replace the lexer's text: the path spells each as read.
  const CoreTypePtr counts = builtinOf("std.core.Map", {textType(), integerType()});
  const CoreTypePtr outer = builtinOf("std.core.Map", {textType(), listOf(counts)});
  ShapePtr shape = engine.serialization().shape(outer);
  struct Case {
    const char* text;
    const char* code;
    const char* path;
  };
  const Case cases[] = {
      {R"({"a\u0062":[{"x":1},{"x\u0079":"s"}]})", "VESK-JSON-TYPE", "$.ab[1].xy"},
      {R"({"a\u0062":[{"\u00e9":1,"\u00e9":2}]})", "VESK-JSON-DUPLICATE-KEY", "$.ab[0].\xC3\xA9"},
      {R"({"plain":[{"k":1}],"q\"":[{"z":true}]})", "VESK-JSON-TYPE", "$.q\"[0].z"},
  };
  for (const Case& c : cases) {
    try {
      TokenDataRuntime::json().decode(values::GuestString::fromUtf8(c.text), shape, state, nullptr);
      ADD_FAILURE() << c.text << " was read";
    } catch (const Refused& refused) {
      EXPECT_EQ(refused.failure.code, c.code) << c.text;
      EXPECT_EQ(refused.failure.path, c.path) << c.text;
    }
  }
}

}  // namespace
}  // namespace vesk::interpreter::serialization
