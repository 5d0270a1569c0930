#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/binding/adapters.hpp"
#include "runtime/binding/tests/test_classes.hpp"

namespace vesk::binding {
namespace {

using core::execution::HostValue;
using core::execution::JarBindingResult;
using testing::refusal;

TEST(PrimitiveAdapterTest, NarrowsAndChecksRanges) {
  struct Case {
    JavaPrimitive type;
    HostValue value;
    HostValue expected;  // the host null where the value is refused
  };
  const std::int64_t wide = (std::int64_t{1} << 32) + 5;
  const std::vector<Case> cases = {
      {JavaPrimitive::Byte, 127, std::int8_t{127}},
      {JavaPrimitive::Byte, -128, std::int8_t{-128}},
      {JavaPrimitive::Byte, 128, {}},
      {JavaPrimitive::Byte, -129, {}},
      {JavaPrimitive::Byte, wide, std::int8_t{5}},
      {JavaPrimitive::Short, 32767, std::int16_t{32767}},
      {JavaPrimitive::Short, 32768, {}},
      {JavaPrimitive::Char, 0, char16_t{0}},
      {JavaPrimitive::Char, 65535, char16_t{65535}},
      {JavaPrimitive::Char, -1, {}},
      {JavaPrimitive::Char, 65536, {}},
      {JavaPrimitive::Int, wide, 5},
      {JavaPrimitive::Int, 1e12, 2147483647},
      {JavaPrimitive::Int, -2.7, -2},
      {JavaPrimitive::Long, 3, std::int64_t{3}},
      {JavaPrimitive::Double, 3, 3.0},
  };
  for (const auto& c : cases) {
    if (!c.expected.isNull()) {
      EXPECT_EQ(adaptPrimitive(c.type, c.value), c.expected) << c.value.toString();
      continue;
    }
    auto failure = refusal([&] { adaptPrimitive(c.type, c.value); });
    EXPECT_EQ(failure.messageText(), "JAR " +
                                         std::string(c.type == JavaPrimitive::Byte    ? "byte"
                                                     : c.type == JavaPrimitive::Short ? "short"
                                                                                      : "char") +
                                         " argument is out of range")
        << c.value.toString();
  }
  EXPECT_THROW(adaptPrimitive(JavaPrimitive::Int, HostValue("1")), core::ClassCastFailure);
}

TEST(BoxedResultTest, WidensSmallBoxesToInt) {
  EXPECT_EQ(*boxedResult(JavaPrimitive::Char, char16_t{'a'}), JarBindingResult::Scalar(HostValue(97)));
  EXPECT_EQ(*boxedResult(JavaPrimitive::Byte, std::int8_t{-3}), JarBindingResult::Scalar(HostValue(-3)));
  EXPECT_EQ(*boxedResult(JavaPrimitive::Int, 4), JarBindingResult::Scalar(HostValue(4)));
  EXPECT_THROW(boxedResult(JavaPrimitive::Short, 4), core::ClassCastFailure);
  EXPECT_THROW(boxedResult(JavaPrimitive::Void, 4), core::IllegalStateFailure);
}

}  // namespace
}  // namespace vesk::binding
