/*
 * Checks both directions of value conversion: host values narrowed to a member's primitive types,
 * and member results boxed or wrapped for the caller. The primitive tests call the conversion
 * functions directly. The result adapter tests first build a ClassCatalog from the shared test
 * classes, because apply takes it along with the value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/binding/adapters.hpp"
#include "runtime/binding/class_catalog.hpp"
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
  // This is 4294967301, whose low 32 bits are 5. The Byte row expects 5 from it, not a refusal, so
  // the range check must see the value after it is cut to an int.
  const std::int64_t wide = (std::int64_t{1} << 32) + 5;
  // Limits come in pairs, the last accepted value and the first refused one, such as 127 and 128
  // for Byte. Integers and doubles reach Int differently: the 64-bit value wraps to 5, while 1e12
  // stops at 2147483647 and -2.7 is cut towards zero to -2.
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
    // Only Byte, Short and Char have refused rows, so the last branch can stand for "char". A
    // refused row of another type would need its own name here.
    EXPECT_EQ(failure.messageText(), "JAR " +
                                         std::string(c.type == JavaPrimitive::Byte    ? "byte"
                                                     : c.type == JavaPrimitive::Short ? "short"
                                                                                      : "char") +
                                         " argument is out of range")
        << c.value.toString();
  }
  // Text is not parsed: "1" fails as a cast, not as a number out of range.
  EXPECT_THROW(adaptPrimitive(JavaPrimitive::Int, HostValue("1")), core::ClassCastFailure);
}

// Byte and char boxes come back as int scalars, so 'a' becomes 97. The held type must still match
// the declared one: an int 4 is refused for Short although it would fit, and Void, which has no
// box, fails with a state failure instead of a cast failure.
TEST(BoxedResultTest, WidensSmallBoxesToInt) {
  EXPECT_EQ(*boxedResult(JavaPrimitive::Char, char16_t{'a'}), JarBindingResult::Scalar(HostValue(97)));
  EXPECT_EQ(*boxedResult(JavaPrimitive::Byte, std::int8_t{-3}), JarBindingResult::Scalar(HostValue(-3)));
  EXPECT_EQ(*boxedResult(JavaPrimitive::Int, 4), JarBindingResult::Scalar(HostValue(4)));
  EXPECT_THROW(boxedResult(JavaPrimitive::Short, 4), core::ClassCastFailure);
  EXPECT_THROW(boxedResult(JavaPrimitive::Void, 4), core::IllegalStateFailure);
}

// A caller may lend a Scalar of the value itself only where apply would make
// exactly that Scalar: every result adapter, over every kind of host value.
TEST(ResultAdapterTest, LendsOnlyTheScalarsApplyKeepsAsTheyAre) {
  using testing::classes;
  ClassCatalog catalog(classes().registry, testing::linkedClasses());
  const auto variable = java_types::variable("T", java_types::reference("java.lang.Object", JavaReferenceKind::Opaque));
  const JavaTypePtr types[] = {
      variable,
      java_types::primitive(JavaPrimitive::Int),
      java_types::primitive(JavaPrimitive::Void),
      java_types::reference("java.lang.String", JavaReferenceKind::String),
      java_types::reference("test.Counter", JavaReferenceKind::Opaque),
      java_types::reference("test.Color", JavaReferenceKind::Enum),
      java_types::boxed("java.lang.Byte", JavaPrimitive::Byte),
      java_types::boxed("java.lang.Character", JavaPrimitive::Char),
      java_types::boxed("java.lang.Long", JavaPrimitive::Long),
  };
  // Crossed with the nine types this gives 99 pairs, many of them mismatched, such as text for an
  // Int; scalarAsIs has to answer for those too.
  const HostValue values[] = {
      HostValue(),
      HostValue(true),
      HostValue(char16_t{'a'}),
      HostValue(std::int8_t{-3}),
      HostValue(std::int16_t{300}),
      HostValue(7),
      HostValue(std::int64_t{1} << 40),
      HostValue(2.5f),
      HostValue(-0.0),
      HostValue("text"),
      testing::object(std::make_shared<testing::Counter>()),
  };
  // Counts the lent pairs, since a loop in which every adapter declined would check nothing and
  // still pass.
  int lent = 0;
  for (const auto& type : types) {
    const ResultAdapterPtr adapter = resultAdapter(type, "test.Owner.member()");
    for (const HostValue& value : values) {
      SCOPED_TRACE(type->toString() + " of " + value.toString());
      // Declining to lend is not an error here; the rule tested runs one way, from a lent value to
      // what apply makes of it.
      if (!adapter->scalarAsIs(value)) continue;
      ++lent;
      const core::execution::JarBindingResultPtr made = adapter->apply(catalog, value);
      // Must stop the test on a mismatch, because the cast on the next line relies on this kind.
      ASSERT_EQ(made->kind(), JarBindingResult::Kind::Scalar);
      EXPECT_EQ(static_cast<const JarBindingResult::Scalar&>(*made).value(), value);
    }
  }
  EXPECT_GT(lent, 0);
  // The type variable widens a byte or short box, so those are made, not lent.
  const ResultAdapterPtr widening = resultAdapter(variable, "test.Owner.member()");
  // The short 300 would have to become an int first, so lending it would show the caller the wrong
  // type. The int 7 is already in its final form, and the host null is not lent.
  EXPECT_FALSE(widening->scalarAsIs(HostValue(std::int16_t{300})));
  EXPECT_TRUE(widening->scalarAsIs(HostValue(7)));
  EXPECT_FALSE(widening->scalarAsIs(HostValue()));
}

// A value of a type variable (a list's element) is shown and typed by its own
// class, closable or not: nothing of it says which variable it came through.
TEST(ResultAdapterTest, ATypeVariableResultIsShownByTheValuesClass) {
  using testing::classes;
  ClassCatalog catalog(classes().registry, testing::linkedClasses());
  // The declared bound is only java.lang.Object, so the result kinds and names expected below can
  // come only from the value's own class.
  const ResultAdapterPtr adapter =
      resultAdapter(java_types::variable("E", java_types::reference("java.lang.Object", JavaReferenceKind::Opaque)),
                    "test.List.get(I)");
  const HostValue handle = testing::object(std::make_shared<testing::Handle>());
  const core::execution::JarBindingResultPtr resource = adapter->apply(catalog, handle);
  ASSERT_EQ(resource->kind(), JarBindingResult::Kind::ResourceReference);
  const auto& held = static_cast<const core::execution::JarBindingObjectResult&>(*resource);
  EXPECT_EQ(held.displayName(), "test.Handle");
  // Checked apart from the comparison below, which two empty lists would also satisfy.
  EXPECT_FALSE(held.candidates().empty());
  EXPECT_EQ(held.candidates(), catalog.nominalReferences(classes().handle));

  // Goes through the same adapter as the handle, so the change from ResourceReference to Reference
  // is due to the value alone.
  const core::execution::JarBindingResultPtr counter =
      adapter->apply(catalog, testing::object(std::make_shared<testing::Counter>()));
  ASSERT_EQ(counter->kind(), JarBindingResult::Kind::Reference);
  EXPECT_EQ(static_cast<const core::execution::JarBindingObjectResult&>(*counter).displayName(), "test.Counter");
}

}  // namespace
}  // namespace vesk::binding
