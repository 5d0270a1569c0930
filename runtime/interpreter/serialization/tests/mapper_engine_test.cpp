// The plan caches of the mapper engine and the shape cache under them: one
// plan per format and type, nullability part of the type, one shape shared
// by the formats, and nothing kept of a failed derivation.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/interpreter/program/testing/annotation_program.hpp"
#include "runtime/interpreter/serialization/data_formats.hpp"
#include "runtime/interpreter/serialization/mapper_engine.hpp"

namespace vesk::interpreter::serialization {
namespace {

using testing::AnnotationProgram;
using testing::builtinOf;
using testing::integerType;
using testing::listOf;
using testing::nullable;
using testing::textType;

class MapperEngineTest : public ::testing::Test {
 protected:
  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  MapperEngine engine{prepared->annotations()};
};

TEST_F(MapperEngineTest, OnePlanPerFormatAndTypeOverOneShape) {
  auto first = engine.reader(jsonFormat(), listOf(integerType()));
  auto second = engine.reader(jsonFormat(), listOf(integerType()));
  EXPECT_EQ(first, second);
  EXPECT_EQ(engine.readerPlans(), 1u);

  // T and T? are two types, hence two plans (and two shapes, T's shared).
  EXPECT_NE(engine.reader(jsonFormat(), nullable(listOf(integerType()))), first);
  EXPECT_EQ(engine.readerPlans(), 2u);
  const std::size_t shapes = engine.serialization().cachedShapes();

  // Another format compiles its own plan over the same shape.
  engine.writer(yamlFormat(), listOf(integerType()));
  engine.writer(jsonFormat(), listOf(integerType()));
  EXPECT_EQ(engine.writerPlans(), 2u);
  EXPECT_EQ(engine.serialization().cachedShapes(), shapes);
  EXPECT_EQ(engine.serialization().shape(listOf(integerType())), engine.serialization().shape(listOf(integerType())));
}

TEST_F(MapperEngineTest, AFailureCachesNothingAndRepeats) {
  engine.reader(jsonFormat(), integerType());
  const std::size_t shapes = engine.serialization().cachedShapes();
  // The String key is derived before the Set value fails: it goes too.
  const CoreTypePtr type = builtinOf("std.core.Map", {textType(), builtinOf("std.core.Set", {textType()})});
  std::string messages[2];
  for (std::string& message : messages) {
    try {
      engine.reader(jsonFormat(), type);
      FAIL() << "a map of sets was given a plan";
    } catch (const ShapeException& failure) {
      EXPECT_EQ(failure.code(), "VESK-SERIALIZATION-UNSUPPORTED-TYPE");
      EXPECT_EQ(failure.path(), "$");
      message = failure.messageText();
    }
    EXPECT_EQ(engine.readerPlans(), 1u);
    EXPECT_EQ(engine.serialization().cachedShapes(), shapes);
  }
  EXPECT_EQ(messages[0].rfind("unsupported builtin serialization type: ", 0), 0u) << messages[0];
  EXPECT_EQ(messages[0], messages[1]);
}

TEST_F(MapperEngineTest, ShapesFollowTheRulesInOrder) {
  const SerializationRuntime& shapes = engine.serialization();
  ShapePtr list = shapes.shape(listOf(nullable(integerType())));
  const auto* sequence = list->as<SequenceShape>();
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->sequence(), SequenceKind::LIST);
  const auto* element = sequence->element()->as<NullableShape>();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->value()->as<ScalarShape>()->scalar(), ScalarKind::INTEGER);

  const auto* map = shapes.shape(builtinOf("std.core.Map", {textType(), integerType()}))->as<MapShape>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->key()->as<ScalarShape>()->scalar(), ScalarKind::STRING);
  EXPECT_EQ(map->value()->as<ScalarShape>()->scalar(), ScalarKind::INTEGER);

  // A class has no shape; a value type of a program without std.serialization
  // cannot be checked for its marker, which is the program's fault.
  const CoreTypePtr box = testing::declaredType(testing::external(program.box), {integerType()});
  EXPECT_THROW(shapes.shape(box), ShapeException);
  const CoreTypePtr point =
      testing::declaredType(testing::external(program.point), {}, core::ir::CoreValueCategory::VALUE);
  EXPECT_THROW(shapes.shape(point), core::IllegalStateFailure);
}

}  // namespace
}  // namespace vesk::interpreter::serialization
