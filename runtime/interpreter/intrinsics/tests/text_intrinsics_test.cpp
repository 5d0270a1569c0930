/*
 * Checks the text intrinsics by running tables of cases through the shared call helper and
 * comparing the answered values, the failures raised and the notices a builder sends to its
 * observer. Strings hold UTF-16 units, so inputs beyond ASCII are written as u"" literals, while
 * expectations on host text use UTF-8 bytes. The last two tests leave the behaviour aside and ask
 * the standard registry whether it finds an implementation for the ids that the dispatchers and
 * the builtin contracts name. A new intrinsic therefore has to be both registered and listed where
 * these tests look.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/interpreter/intrinsics/core_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/field_observation_intrinsics.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/intrinsics/provider_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/reflection_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/intrinsics/text_intrinsic_dispatcher.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/observations.hpp"
#include "runtime/values/text/runtime_text.hpp"
#include "runtime/values/text/text_intrinsics.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::RuntimeErrorCode;
using values::GuestString;

// Construction takes the builder's type from the call, so a test has to supply one; without it the
// intrinsic fails with a null pointer failure naming "type".
CoreTypePtr textBuilderType() {
  return values::builtinDeclared("std.core.StringBuilder", {}, core::ir::CoreValueCategory::VALUE);
}

// Wraps each number as an Integer value and declares the same element type on the list, so
// contents and type agree. The vector is moved into the list, which saves a second copy of the
// elements.
Value intList(std::vector<std::int32_t> elements) {
  std::vector<Value> values;
  for (std::int32_t element : elements) values.push_back(Value::integer(element));
  auto type = values::builtinDeclared("std.core.List", {core::ir::WellKnownTypes::integerType()},
                                      core::ir::CoreValueCategory::VALUE);
  return Value(values::newList(type, std::move(values)));
}

TEST(TextIntrinsics, ToStringGivesTheHostTextForms) {
  struct Case {
    Value receiver;
    const char* expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The floating-point entries sit on both sides of the switch to exponent form: 9999999.0 and
  // 0.001 stay plain, while 1.0e7 becomes 1.0E7 and 0.0001 becomes 1.0E-4. A float is printed with
  // its own precision, since 0.1f widened to a double would show further digits. The smallest
  // integers are here because their magnitude does not fit their own type, which breaks a
  // conversion that negates first. Null and the empty Value have different texts.
  const std::vector<Case> cases = {
      {Value::integer(-5), "-5"},
      {Value::integer(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {Value::longValue(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value::doubleValue(1.0e7), "1.0E7"},
      {Value::doubleValue(9999999.0), "9999999.0"},
      {Value::doubleValue(0.001), "0.001"},
      {Value::doubleValue(0.0001), "1.0E-4"},
      {Value::doubleValue(100.5), "100.5"},
      {Value::doubleValue(2.0), "2.0"},
      {Value::doubleValue(-0.0), "-0.0"},
      {Value::doubleValue(std::nan("")), "NaN"},
      {Value::doubleValue(inf), "Infinity"},
      {Value::doubleValue(-inf), "-Infinity"},
      {Value::doubleValue(std::numeric_limits<double>::denorm_min()), "4.9E-324"},
      {Value::doubleValue(std::numeric_limits<double>::max()), "1.7976931348623157E308"},
      {Value::floatValue(1.0e7f), "1.0E7"},
      {Value::floatValue(0.1f), "0.1"},
      {Value::floatValue(1.0e-5f), "1.0E-5"},
      {Value::boolean(false), "false"},
      {Value::codePoint(0x1F600), "\xF0\x9F\x98\x80"},
      {Value::null(), "null"},
      {Value(), "Void"},
      {text("as is"), "as is"},
      {intList({1, 2}), "[1, 2]"},
  };
  for (const Case& c : cases) {
    Value result = call(IntrinsicId::TO_STRING, c.receiver);
    // Fatal, because the next line reads the result as a string.
    ASSERT_TRUE(result.isString()) << c.expected;
    EXPECT_EQ(result.asString().toUtf8(), c.expected);
  }
}

// An empty search text is found in any string here, even in an empty one. Replacement goes from
// left to right without overlap: in "aaa" the target "aa" matches at 0, the search goes on at 2,
// and the result is "ba". An absent target leaves the text as it was. ASCII case comparison folds
// only ASCII letters, so U+00C9 and U+00E9 stay different.
TEST(TextIntrinsics, StringMembersAnswerTheirValues) {
  struct Case {
    const char* label;
    IntrinsicId id;
    Value receiver;
    std::vector<Value> arguments;
    // A full Value, so that one table can hold answers that are strings, booleans and integers.
    Value expected;
  };
  const Value yes = Value::boolean(true);
  const Value no = Value::boolean(false);
  // Blank and trim use different sets of spaces: U+00A0 does not count as blank, yet trim removes
  // it, so a text that is not blank can trim to nothing. The sizes differ by unit as well: an e
  // with a combining accent is two code points but one grapheme, and a surrogate pair is one code
  // point. Slice bounds count code points with the end excluded, so 1 to 3 of a, U+1F600, b gives
  // the last two although they take three UTF-16 units.
  const std::vector<Case> cases = {
      {"blank: empty", IntrinsicId::STRING_IS_BLANK, text(""), {}, yes},
      {"blank: tabs and spaces", IntrinsicId::STRING_IS_BLANK, text(" \t\n\t "), {}, yes},
      {"blank: line separator", IntrinsicId::STRING_IS_BLANK, text(u"\u2028"), {}, yes},
      {"blank: no-break space", IntrinsicId::STRING_IS_BLANK, text(u"\u00A0"), {}, no},
      {"blank: figure space", IntrinsicId::STRING_IS_BLANK, text(u" \u2007"), {}, no},
      {"blank: letter", IntrinsicId::STRING_IS_BLANK, text(" a "), {}, no},
      {"trim: no-break spaces go", IntrinsicId::STRING_TRIM, text(u"\u00A0\u202F"), {}, text("")},
      {"trim: next-line stays", IntrinsicId::STRING_TRIM, text(u"\u0085x\u0085"), {}, text(u"\u0085x\u0085")},
      {"trim: inner space stays", IntrinsicId::STRING_TRIM, text(" a b\t"), {}, text("a b")},
      {"trim start", IntrinsicId::STRING_TRIM_START, text("  a  "), {}, text("a  ")},
      {"trim end", IntrinsicId::STRING_TRIM_END, text("  a  "), {}, text("  a")},
      {"empty: empty", IntrinsicId::STRING_IS_EMPTY, text(""), {}, yes},
      {"empty: space", IntrinsicId::STRING_IS_EMPTY, text(" "), {}, no},
      {"contains empty", IntrinsicId::STRING_CONTAINS, text("abc"), {text("")}, yes},
      {"empty contains empty", IntrinsicId::STRING_CONTAINS, text(""), {text("")}, yes},
      {"contains: no", IntrinsicId::STRING_CONTAINS, text("abc"), {text("bd")}, no},
      {"starts with empty", IntrinsicId::STRING_STARTS_WITH, text("abc"), {text("")}, yes},
      {"starts with", IntrinsicId::STRING_STARTS_WITH, text("abc"), {text("ab")}, yes},
      {"ends with empty", IntrinsicId::STRING_ENDS_WITH, text("abc"), {text("")}, yes},
      {"ends with: no", IntrinsicId::STRING_ENDS_WITH, text("abc"), {text("ab")}, no},
      {"replace without overlap", IntrinsicId::STRING_REPLACE, text("aaa"), {text("aa"), text("b")}, text("ba")},
      {"replace every", IntrinsicId::STRING_REPLACE, text("a.b.c"), {text("."), text("::")}, text("a::b::c")},
      {"replace first", IntrinsicId::STRING_REPLACE_FIRST, text("abab"), {text("ab"), text("x")}, text("xab")},
      {"replace first: absent target",
       IntrinsicId::STRING_REPLACE_FIRST,
       text("abc"),
       {text("z"), text("y")},
       text("abc")},
      {"ascii case: letters", IntrinsicId::STRING_EQUALS_IGNORE_CASE_ASCII, text("ABC"), {text("abc")}, yes},
      {"ascii case: accented", IntrinsicId::STRING_EQUALS_IGNORE_CASE_ASCII, text(u"\u00C9"), {text(u"\u00E9")}, no},
      {"ascii case: lengths", IntrinsicId::STRING_EQUALS_IGNORE_CASE_ASCII, text("ab"), {text("abc")}, no},
      {"code points: surrogate pair", IntrinsicId::STRING_CODE_POINT_SIZE, text(u"\U0001F600"), {}, Value::integer(1)},
      {"code points: combining accent", IntrinsicId::STRING_CODE_POINT_SIZE, text(u"e\u0301"), {}, Value::integer(2)},
      {"code points: lone surrogate", IntrinsicId::STRING_CODE_POINT_SIZE, text(u"a\xD800"), {}, Value::integer(2)},
      {"graphemes: combining accent", IntrinsicId::STRING_GRAPHEME_SIZE, text(u"e\u0301"), {}, Value::integer(1)},
      {"graphemes: flag", IntrinsicId::STRING_GRAPHEME_SIZE, text(u"\U0001F1E9\U0001F1EA"), {}, Value::integer(1)},
      {"graphemes: empty", IntrinsicId::STRING_GRAPHEME_SIZE, text(""), {}, Value::integer(0)},
      {"slice: whole pair",
       IntrinsicId::STRING_SLICE_CODE_POINTS,
       text(u"\U0001F600"),
       {Value::integer(0), Value::integer(1)},
       text(u"\U0001F600")},
      {"slice: by code points",
       IntrinsicId::STRING_SLICE_CODE_POINTS,
       text(u"a\U0001F600b"),
       {Value::integer(1), Value::integer(3)},
       text(u"\U0001F600b")},
      {"slice: empty at the end",
       IntrinsicId::STRING_SLICE_CODE_POINTS,
       text("abc"),
       {Value::integer(3), Value::integer(3)},
       text("")},
      {"lower case, root locale", IntrinsicId::STRING_TO_LOWERCASE, text(u"I\u00C0B"), {}, text(u"i\u00E0b")},
      {"upper case expands", IntrinsicId::STRING_TO_UPPERCASE, text(u"stra\u00DFe"), {}, text("STRASSE")},
      {"scalar value", IntrinsicId::CODE_POINT_SCALAR_VALUE, Value::codePoint(0x1F600), {}, Value::integer(128512)},
      {"ascii digit: 7", IntrinsicId::CODE_POINT_IS_ASCII_DIGIT, Value::codePoint('7'), {}, yes},
      {"ascii digit: Arabic-Indic zero", IntrinsicId::CODE_POINT_IS_ASCII_DIGIT, Value::codePoint(0x0660), {}, no},
  };
  for (const Case& c : cases) {
    Value result = call(c.id, c.receiver, c.arguments);
    // Not fatal, so one wrong entry does not hide the ones after it; the label tells which entry
    // it was.
    EXPECT_TRUE(values::equal(result, c.expected))
        << c.label << ": " << values::textForm(result) << " instead of " << values::textForm(c.expected);
  }
}

TEST(TextIntrinsics, SliceSplitAndReplaceFailAtTheCallSite) {
  struct Case {
    IntrinsicId id;
    const char* receiver;
    std::vector<Value> arguments;
    RuntimeErrorCode code;
    const char* message;
  };
  // The bounds run from 0 to the length inclusive, so for "abc" index 3 is still valid and 4 is
  // the first one refused. The start is checked before the end: with -1 and 9 both out of range,
  // the message names -1. Only when both are in range does their order matter, as with 2 and 1.
  // Empty separators and targets are refused, unlike the empty search texts that contains accepts.
  const std::vector<Case> cases = {
      {IntrinsicId::STRING_SLICE_CODE_POINTS,
       "abc",
       {Value::integer(4), Value::integer(4)},
       RuntimeErrorCode::INDEX_OUT_OF_BOUNDS,
       "code point index 4 is outside 0..3"},
      {IntrinsicId::STRING_SLICE_CODE_POINTS,
       "abc",
       {Value::integer(-1), Value::integer(9)},
       RuntimeErrorCode::INDEX_OUT_OF_BOUNDS,
       "code point index -1 is outside 0..3"},
      {IntrinsicId::STRING_SLICE_CODE_POINTS,
       "abc",
       {Value::integer(0), Value::integer(5)},
       RuntimeErrorCode::INDEX_OUT_OF_BOUNDS,
       "code point index 5 is outside 0..3"},
      {IntrinsicId::STRING_SLICE_CODE_POINTS,
       "abc",
       {Value::integer(2), Value::integer(1)},
       RuntimeErrorCode::INDEX_OUT_OF_BOUNDS,
       "code point slice start exceeds end"},
      {IntrinsicId::STRING_SPLIT,
       "a,b",
       {text("")},
       RuntimeErrorCode::INVALID_ARGUMENT,
       "string separator must not be empty"},
      {IntrinsicId::STRING_REPLACE,
       "abc",
       {text(""), text("x")},
       RuntimeErrorCode::INVALID_ARGUMENT,
       "replace target must not be empty"},
      {IntrinsicId::STRING_REPLACE_FIRST,
       "abc",
       {text(""), text("x")},
       RuntimeErrorCode::INVALID_ARGUMENT,
       "replace target must not be empty"},
  };
  for (const Case& c : cases) {
    expectGuestFailure([&] { call(c.id, text(c.receiver), c.arguments); }, c.code, c.message, c.message);
  }
}

// The argument must hold an ArrayValue, as the result of as is used without a check; the test
// asserts this before it calls.
std::vector<std::string> elementTexts(const Value& array) {
  std::vector<std::string> out;
  for (const auto& element : array.as<values::ArrayValue>()->view()) out.push_back(values::textForm(element));
  return out;
}

TEST(TextIntrinsics, ArraysOfPartsCodePointsAndGraphemes) {
  // The expected type is built from RuntimeText and compared by its text, so the test depends on
  // the type that is named and not on a shared type object.
  const std::string stringArray = values::RuntimeText::arrayType(values::RuntimeText::stringType())->toString();
  struct Case {
    IntrinsicId id;
    Value receiver;
    std::vector<Value> arguments;
    std::vector<std::string> elements;
  };
  // A text with n separators gives n + 1 parts, and empty parts are kept even at the end: "a,,b,"
  // has three commas and four parts. That is also why the empty text gives one empty part and not
  // an empty array. Matches do not overlap, so "aaa" split at "aa" leaves an empty part and "a".
  const std::vector<Case> cases = {
      {IntrinsicId::STRING_SPLIT, text("a,,b,"), {text(",")}, {"a", "", "b", ""}},
      {IntrinsicId::STRING_SPLIT, text(""), {text(",")}, {""}},
      {IntrinsicId::STRING_SPLIT, text("abc"), {text(",")}, {"abc"}},
      {IntrinsicId::STRING_SPLIT, text("aaa"), {text("aa")}, {"", "a"}},
      {IntrinsicId::STRING_GRAPHEMES, text(u"e\u0301x"), {}, {"e\xCC\x81", "x"}},
  };
  for (const Case& c : cases) {
    Value result = call(c.id, c.receiver, c.arguments);
    ASSERT_TRUE(result.as<values::ArrayValue>());
    EXPECT_EQ(values::runtimeType(result)->toString(), stringArray);
    EXPECT_EQ(elementTexts(result), c.elements) << values::textForm(c.receiver);
  }

  Value points = call(IntrinsicId::STRING_CODE_POINTS, text(u"a\U0001F600"));
  EXPECT_EQ(values::runtimeType(points)->toString(),
            values::RuntimeText::arrayType(values::RuntimeText::codePointType())->toString());
  const auto& elements = points.as<values::ArrayValue>()->view();
  ASSERT_EQ(elements.size(), 2u);
  // Checks the kind as well as the number, because the elements must be code points and not
  // strings of length one.
  EXPECT_TRUE(elements[0].isCodePoint() && elements[0].asCodePoint() == 'a');
  EXPECT_TRUE(elements[1].isCodePoint() && elements[1].asCodePoint() == 0x1F600);
  // STRING_CODE_POINT_SIZE counts a lone surrogate as one, but here each element must become a
  // CodePoint value, which cannot hold a surrogate, so the whole call fails.
  try {
    call(IntrinsicId::STRING_CODE_POINTS, text(u"a\xDC00"));
    FAIL() << "a lone surrogate is no code point";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("invalid Unicode code point"));
  }
}

TEST(TextIntrinsics, BuilderAppendsTextFormsAndNotifiesItsObservers) {
  Value builder = call(IntrinsicId::STRING_BUILDER_CONSTRUCT, Value(), {}, textBuilderType());
  ASSERT_TRUE(builder.as<values::BuilderValue>());
  auto observer = values::makeRef<CountingObserver>();
  // Subscribed after construction and before the first append, so the counts below cover the
  // appends alone.
  values::ValueObservations::subscribe(builder.ref<values::BuilderValue>(), observer);

  // One part of each of seven kinds, among them null and the empty Value, which must add "null"
  // and "Void" and not be skipped.
  for (const Value& part : {text("a"), Value::integer(1), Value(), Value::doubleValue(1.0e7), Value::codePoint(0x1F600),
                            Value::null(), intList({2})}) {
    Value answered = call(IntrinsicId::BUILDER_APPEND, builder, {part});
    // The same instance has to come back, since an equal copy would leave later appends in a chain
    // without effect on the original builder.
    EXPECT_TRUE(answered.sameInstance(builder)) << "append answers the builder itself";
  }
  // One begin and one completion for each append, so seven parts give seven of both. A change
  // reported once per character would already differ at "Void".
  EXPECT_EQ(observer->begun, 7);
  EXPECT_EQ(observer->completed, 7);
  EXPECT_EQ(call(IntrinsicId::BUILDER_TO_STRING, builder).asString().toUtf8(), "a1Void1.0E7\xF0\x9F\x98\x80null[2]");

  try {
    call(IntrinsicId::STRING_BUILDER_CONSTRUCT, Value());
    FAIL() << "a builder needs its type";
  } catch (const core::NullPointerFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("type"));
  }
}

// Goes from builder to builder, where a detour through UTF-8 would lose the surrogate, as it has
// no valid form there.
TEST(TextIntrinsics, AppendingABuilderKeepsItsLoneSurrogates) {
  Value source = call(IntrinsicId::STRING_BUILDER_CONSTRUCT, Value(), {}, textBuilderType());
  call(IntrinsicId::BUILDER_APPEND, source, {text(u"x\xD800")});
  Value target = call(IntrinsicId::STRING_BUILDER_CONSTRUCT, Value(), {}, textBuilderType());
  call(IntrinsicId::BUILDER_APPEND, target, {source});
  // The second append meets a target that already has content and a source that was read before.
  // Appending must not empty the source, so its two units appear twice, four in all.
  call(IntrinsicId::BUILDER_APPEND, target, {source});
  // Compares UTF-16 units directly, because toUtf8 could not show the lone surrogate faithfully.
  EXPECT_EQ(call(IntrinsicId::BUILDER_TO_STRING, target).asString().view(), std::u16string_view(u"x\xD800x\xD800"));
}

TEST(TextIntrinsics, ReceiversOfAnotherKindAreInternalErrors) {
  // The integer 1 is not turned into the text "1" to make the call work. A wrong receiver, and
  // likewise the absent separator in the last line, is a host failure and not an error with a
  // guest error code.
  EXPECT_THROW(call(IntrinsicId::STRING_CONTAINS, Value::integer(1), {text("1")}), core::IllegalStateFailure);
  EXPECT_THROW(call(IntrinsicId::STRING_TRIM, Value()), core::IllegalStateFailure);
  EXPECT_THROW(call(IntrinsicId::BUILDER_APPEND, text("not a builder"), {text("x")}), core::IllegalStateFailure);
  EXPECT_THROW(call(IntrinsicId::STRING_SPLIT, text("a"), {}), core::IllegalStateFailure);
}

TEST(StandardIntrinsics, RegistersEveryServedIdAndNoUnusedOne) {
  auto registry = standardIntrinsics();
  // Both calls must give the same registry, so callers share one and do not build their own.
  EXPECT_EQ(registry, standardIntrinsics());
  // Each kServed list is a promise by its dispatcher; an id added to a list without a registered
  // implementation fails here, and the message prints its name.
  for (IntrinsicId id : values::TextIntrinsics::kServed) EXPECT_TRUE(registry->find(id)) << enumName(id);
  for (IntrinsicId id : CoreIntrinsicDispatcher::kServed) EXPECT_TRUE(registry->find(id)) << enumName(id);
  for (IntrinsicId id : ReflectionIntrinsicDispatcher::kServed) EXPECT_TRUE(registry->find(id)) << enumName(id);
  for (IntrinsicId id : ProviderIntrinsicDispatcher::kServed) EXPECT_TRUE(registry->find(id)) << enumName(id);
  for (IntrinsicId id : FieldObservationIntrinsics::kServed) EXPECT_TRUE(registry->find(id)) << enumName(id);
  // These two must stay absent, so giving either an implementation in the standard registry means
  // changing this test.
  for (IntrinsicId id : {IntrinsicId::PRINT_LINE, IntrinsicId::OBSERVE_FIELD}) {
    EXPECT_FALSE(registry->find(id)) << enumName(id);
  }
  // Being found is not enough for append: it must also be registered as a MutationIntrinsic, and
  // the cast gives null for any other kind.
  EXPECT_TRUE(dynamic_cast<const MutationIntrinsic*>(registry->find(IntrinsicId::BUILDER_APPEND).get()));
}

// Every operation the contracts of the builtin value and collection types
// name (constructors, literals, iteration, indexing, members) has an
// implementation; the reflection and interceptor types are not among them.
TEST(StandardIntrinsics, ServeEveryMemberOfTheBuiltinValueAndCollectionTypes) {
  using core::abi::BuiltinContracts;
  auto registry = standardIntrinsics();
  // Written out by hand, so a new builtin type is checked only once its name is added here.
  const char* const types[] = {"Any",     "Array", "Boolean", "CodePoint", "Deque",          "Double",        "Float",
                               "Integer", "List",  "Long",    "Map",       "NativeIterator", "Number",        "Pair",
                               "Queue",   "Range", "Set",     "Stack",     "String",         "StringBuilder", "Void"};
  for (const char* name : types) {
    const BuiltinContracts::TypeDefinition* type = BuiltinContracts::type(name);
    // Fatal, because the pointer is followed in the lines below.
    ASSERT_TRUE(type) << name;
    std::vector<IntrinsicId> ids;
    // A type need not have a constructor, a literal, iteration or indexing, so each is asked for
    // before its id is taken.
    if (type->constructor()) ids.push_back(type->constructor()->intrinsic());
    if (type->collectionLiteral()) ids.push_back(*type->collectionLiteral());
    if (type->iterable()) ids.push_back(type->iterable()->intrinsic());
    if (type->index()) {
      ids.push_back(type->index()->readIntrinsic());
      // Reading comes with every index contract, writing only with some, so the write id is
      // optional.
      if (type->index()->writeIntrinsic()) ids.push_back(*type->index()->writeIntrinsic());
    }
    // Members of instances and members of the type itself are kept in separate lists. A member
    // that can be written adds two ids, one for reading and one for writing.
    for (const auto* members : {&type->members(), &type->typeMembers()}) {
      for (const auto& member : *members) {
        ids.push_back(member.intrinsic());
        if (member.writeIntrinsic()) ids.push_back(*member.writeIntrinsic());
      }
    }
    // The ids are gathered first and looked up together, so one run reports every absent one along
    // with the type that names it.
    for (IntrinsicId id : ids) EXPECT_TRUE(registry->find(id)) << name << ": " << enumName(id);
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
