/*
 * Turns a String, CodePoint or StringBuilder call into a call of the text runtime. registerAll
 * hands the served ids and resolve to registerServed; resolve looks an id up in one switch and
 * wraps the plain function it finds in a shared DirectIntrinsic. At run time that function unpacks
 * the receiver and arguments through the take helpers, calls RuntimeText or TextIntrinsics, and
 * boxes the answer as a Value. Nothing here holds state of its own; the one operation that changes
 * an existing value is builderAppend. textForm and appendTextForm render a value and must agree on
 * the text.
 */
#include "runtime/interpreter/intrinsics/text_intrinsic_dispatcher.hpp"

#include <memory>
#include <vector>

#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/runtime_text.hpp"
#include "runtime/values/text/text_intrinsics.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using values::GuestString;
using values::RuntimeText;
using values::TextIntrinsics;
using values::operator""_gs;
namespace take = intrinsic_values;

// The result type of the text runtime call picks the overload at compile time, so a bool becomes a
// guest boolean and a 32-bit integer a guest integer. A 64-bit result would convert equally well
// to both and fail to compile instead of being cut short.
Value boxed(bool value) { return Value::boolean(value); }
Value boxed(std::int32_t value) { return Value::integer(value); }
Value boxed(GuestString value) { return Value::string(std::move(value)); }

const GuestString& receiverText(const IntrinsicInvocation& call) { return take::text(call.receiver(), "receiver"); }
const GuestString& textArgument(const IntrinsicInvocation& call, std::size_t index) {
  return take::text(call.argument(index), "argument");
}

// Shared by split and graphemes. The array's runtime type is built from the string type, so it is
// right even when there are no parts and no element could tell it.
Value textArray(const std::vector<GuestString>& parts) {
  std::vector<Value> elements;
  elements.reserve(parts.size());
  for (const auto& part : parts) elements.push_back(Value::string(part));
  return Value(values::newArray(RuntimeText::arrayType(RuntimeText::stringType()), std::move(elements)));
}

Value toText(const IntrinsicInvocation& call) { return boxed(TextIntrinsicDispatcher::textForm(call.receiver())); }

Value builderConstruct(const IntrinsicInvocation& call) {
  return Value(values::makeRef<values::BuilderValue>(call.typeArgument(), std::u16string_view()));
}

Value builderAppend(const IntrinsicInvocation& call) {
  auto& builder = take::heap<values::BuilderValue>(call.receiver(), "receiver");
  // The writable buffer first: inside a state transaction this makes the
  // transaction's own copy before anything is appended.
  values::GuestStringBuilder& buffer = builder.writable();
  // An argument that is not an integer, long, string or code point is first rendered to a complete
  // text of its own. That holds for the builder itself as argument too: its content is read
  // through textForm before the append starts.
  TextIntrinsicDispatcher::appendTextForm(buffer, call.argument(0));
  return call.receiver();
}

// Reads value() and not writable(), so asking for the text does not make a transaction take its
// own copy of the builder.
Value builderText(const IntrinsicInvocation& call) {
  return boxed(take::heap<values::BuilderValue>(call.receiver(), "receiver").value());
}

Value codePointSize(const IntrinsicInvocation& call) { return boxed(RuntimeText::codePointSize(receiverText(call))); }
Value graphemeSize(const IntrinsicInvocation& call) { return boxed(RuntimeText::graphemeSize(receiverText(call))); }

Value codePoints(const IntrinsicInvocation& call) {
  std::vector<std::int32_t> scalars = RuntimeText::codePoints(receiverText(call));
  std::vector<Value> elements;
  elements.reserve(scalars.size());
  // Boxed as code points and not through boxed(), whose int32 overload would make them guest
  // integers and contradict the array's element type.
  for (std::int32_t scalar : scalars) elements.push_back(Value::codePoint(scalar));
  return Value(values::newArray(RuntimeText::arrayType(RuntimeText::codePointType()), std::move(elements)));
}

Value graphemes(const IntrinsicInvocation& call) { return textArray(RuntimeText::graphemes(receiverText(call))); }

Value sliceCodePoints(const IntrinsicInvocation& call) {
  return boxed(RuntimeText::sliceCodePoints(receiverText(call), take::integer(call.argument(0), "start"),
                                            take::integer(call.argument(1), "end"), call.node()));
}

Value split(const IntrinsicInvocation& call) {
  return textArray(RuntimeText::split(receiverText(call), textArgument(call, 0), call.node()));
}

Value isBlank(const IntrinsicInvocation& call) { return boxed(TextIntrinsics::isBlank(receiverText(call))); }
Value isEmpty(const IntrinsicInvocation& call) { return boxed(TextIntrinsics::isEmpty(receiverText(call))); }
Value contains(const IntrinsicInvocation& call) {
  return boxed(TextIntrinsics::contains(receiverText(call), textArgument(call, 0)));
}
Value startsWith(const IntrinsicInvocation& call) {
  return boxed(TextIntrinsics::startsWith(receiverText(call), textArgument(call, 0)));
}
Value endsWith(const IntrinsicInvocation& call) {
  return boxed(TextIntrinsics::endsWith(receiverText(call), textArgument(call, 0)));
}

Value replace(const IntrinsicInvocation& call) {
  // Swapping the two arguments would still compile, as both are strings, so their order has to be
  // kept by hand.
  return boxed(RuntimeText::replace(receiverText(call), textArgument(call, 0), textArgument(call, 1), call.node()));
}
Value replaceFirst(const IntrinsicInvocation& call) {
  return boxed(
      RuntimeText::replaceFirst(receiverText(call), textArgument(call, 0), textArgument(call, 1), call.node()));
}

Value trim(const IntrinsicInvocation& call) { return boxed(RuntimeText::trim(receiverText(call))); }
Value trimStart(const IntrinsicInvocation& call) { return boxed(RuntimeText::trimStart(receiverText(call))); }
Value trimEnd(const IntrinsicInvocation& call) { return boxed(RuntimeText::trimEnd(receiverText(call))); }
Value toLowercase(const IntrinsicInvocation& call) { return boxed(TextIntrinsics::toLowercase(receiverText(call))); }
Value toUppercase(const IntrinsicInvocation& call) { return boxed(TextIntrinsics::toUppercase(receiverText(call))); }

Value equalsIgnoreCaseAscii(const IntrinsicInvocation& call) {
  return boxed(RuntimeText::equalsIgnoreCaseAscii(receiverText(call), textArgument(call, 0)));
}

Value byteSize(const IntrinsicInvocation& call) {
  return boxed(RuntimeText::byteSize(receiverText(call), call.node()));
}

// Start and end count graphemes here, so the same pair of numbers can select other text than in
// sliceCodePoints: the letter e followed by a combining accent is two code points but one
// grapheme.
Value sliceGraphemes(const IntrinsicInvocation& call) {
  return boxed(RuntimeText::sliceGraphemes(receiverText(call), take::integer(call.argument(0), "start"),
                                           take::integer(call.argument(1), "end"), call.node()));
}

Value compareCodePoints(const IntrinsicInvocation& call) {
  return boxed(RuntimeText::compareCodePoints(receiverText(call), textArgument(call, 0)));
}

// The form is a template argument so that each instantiation is an ordinary function with the
// signature Implementation expects; the four ids differ only in the constant built into them.
template <TextIntrinsics::NormalForm Form>
Value normalize(const IntrinsicInvocation& call) {
  return boxed(TextIntrinsics::normalize(receiverText(call), Form));
}
template <TextIntrinsics::NormalForm Form>
Value isNormalized(const IntrinsicInvocation& call) {
  return boxed(TextIntrinsics::isNormalized(receiverText(call), Form));
}

// A CodePoint member: `test` of the receiver's scalar value, boxed.
template <auto Test>
Value codePointMember(const IntrinsicInvocation& call) {
  // Test is fixed at compile time and its result type selects the boxed overload, so a predicate
  // and a member that answers a number can share this one body.
  return boxed(Test(take::codePoint(call.receiver(), "receiver")));
}

// The single link between ids and functions. An id added to TextIntrinsics::kServed needs a case
// here as well; without it the default applies and resolve answers nullptr for that id. Because
// there is a default, the usual compiler warning about an unhandled enum value stays silent.
DirectIntrinsic::Implementation textImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::TO_STRING: return &toText;
    case IntrinsicId::STRING_BUILDER_CONSTRUCT: return &builderConstruct;
    case IntrinsicId::BUILDER_APPEND: return &builderAppend;
    case IntrinsicId::BUILDER_TO_STRING: return &builderText;
    case IntrinsicId::STRING_CODE_POINT_SIZE: return &codePointSize;
    case IntrinsicId::STRING_GRAPHEME_SIZE: return &graphemeSize;
    case IntrinsicId::STRING_CODE_POINTS: return &codePoints;
    case IntrinsicId::STRING_GRAPHEMES: return &graphemes;
    case IntrinsicId::STRING_SLICE_CODE_POINTS: return &sliceCodePoints;
    case IntrinsicId::STRING_SPLIT: return &split;
    case IntrinsicId::STRING_IS_BLANK: return &isBlank;
    case IntrinsicId::STRING_IS_EMPTY: return &isEmpty;
    case IntrinsicId::STRING_CONTAINS: return &contains;
    case IntrinsicId::STRING_STARTS_WITH: return &startsWith;
    case IntrinsicId::STRING_ENDS_WITH: return &endsWith;
    case IntrinsicId::STRING_REPLACE: return &replace;
    case IntrinsicId::STRING_REPLACE_FIRST: return &replaceFirst;
    case IntrinsicId::STRING_TRIM: return &trim;
    case IntrinsicId::STRING_TRIM_START: return &trimStart;
    case IntrinsicId::STRING_TRIM_END: return &trimEnd;
    case IntrinsicId::STRING_TO_LOWERCASE: return &toLowercase;
    case IntrinsicId::STRING_TO_UPPERCASE: return &toUppercase;
    case IntrinsicId::STRING_EQUALS_IGNORE_CASE_ASCII: return &equalsIgnoreCaseAscii;
    case IntrinsicId::STRING_BYTE_SIZE: return &byteSize;
    case IntrinsicId::STRING_SLICE_GRAPHEMES: return &sliceGraphemes;
    case IntrinsicId::STRING_COMPARE_CODE_POINTS: return &compareCodePoints;
    case IntrinsicId::STRING_NORMALIZE_NFC: return &normalize<TextIntrinsics::NormalForm::NFC>;
    case IntrinsicId::STRING_NORMALIZE_NFD: return &normalize<TextIntrinsics::NormalForm::NFD>;
    case IntrinsicId::STRING_NORMALIZE_NFKC: return &normalize<TextIntrinsics::NormalForm::NFKC>;
    case IntrinsicId::STRING_NORMALIZE_NFKD: return &normalize<TextIntrinsics::NormalForm::NFKD>;
    case IntrinsicId::STRING_IS_NORMALIZED_NFC: return &isNormalized<TextIntrinsics::NormalForm::NFC>;
    case IntrinsicId::STRING_IS_NORMALIZED_NFD: return &isNormalized<TextIntrinsics::NormalForm::NFD>;
    case IntrinsicId::STRING_IS_NORMALIZED_NFKC: return &isNormalized<TextIntrinsics::NormalForm::NFKC>;
    case IntrinsicId::STRING_IS_NORMALIZED_NFKD: return &isNormalized<TextIntrinsics::NormalForm::NFKD>;
    case IntrinsicId::CODE_POINT_SCALAR_VALUE: return &codePointMember<&TextIntrinsics::scalarValue>;
    case IntrinsicId::CODE_POINT_IS_DECIMAL_DIGIT: return &codePointMember<&TextIntrinsics::isDecimalDigit>;
    case IntrinsicId::CODE_POINT_IS_LETTER: return &codePointMember<&TextIntrinsics::isLetter>;
    case IntrinsicId::CODE_POINT_IS_WHITESPACE: return &codePointMember<&TextIntrinsics::isWhitespace>;
    case IntrinsicId::CODE_POINT_IS_UPPERCASE: return &codePointMember<&TextIntrinsics::isUppercase>;
    case IntrinsicId::CODE_POINT_IS_LOWERCASE: return &codePointMember<&TextIntrinsics::isLowercase>;
    case IntrinsicId::CODE_POINT_IS_ASCII_DIGIT: return &codePointMember<&TextIntrinsics::isAsciiDigit>;
    case IntrinsicId::CODE_POINT_ASCII_DIGIT_VALUE: return &codePointMember<&TextIntrinsics::asciiDigitValue>;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr TextIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = textImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  auto direct = std::make_shared<const DirectIntrinsic>(intrinsic, implementation);
  // Append is the one text operation that changes a value the guest already holds;
  // builderConstruct makes a new one and the rest read. Another operation that mutates its
  // receiver would have to be wrapped here too, or observers would not hear of it.
  if (intrinsic == IntrinsicId::BUILDER_APPEND) return std::make_shared<const MutationIntrinsic>(std::move(direct));
  return direct;
}

void TextIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, TextIntrinsics::kServed, &resolve, "text");
}

// There is no default label, so the compiler can warn when a tag is added without a text form. The
// absent value and null are separate tags with separate texts, and a string comes back as it is,
// without quotes.
GuestString TextIntrinsicDispatcher::textForm(const Value& value) {
  switch (value.tag()) {
    case Value::Tag::ABSENT: return TextIntrinsics::absentText();
    case Value::Tag::NULL_VALUE: return u"null"_gs;
    case Value::Tag::BOOLEAN: return RuntimeText::booleanText(value.asBoolean());
    case Value::Tag::INTEGER: return RuntimeText::integerText(value.asInteger());
    case Value::Tag::LONG: return RuntimeText::longText(value.asLong());
    case Value::Tag::FLOAT: return RuntimeText::floatText(value.asFloat());
    case Value::Tag::DOUBLE: return RuntimeText::doubleText(value.asDouble());
    case Value::Tag::CODE_POINT: return RuntimeText::codePointText(value.asCodePoint());
    case Value::Tag::STRING: return value.asString();
    case Value::Tag::HEAP:
      // A builder's own units, so that lone surrogates stay as they are.
      if (const auto* builder = value.as<values::BuilderValue>()) return builder->value();
      return GuestString::fromUtf8(value.heap()->toString());
  }
  // Reached only with a tag value outside the listed cases; running off the end without a result
  // would be undefined behaviour.
  throw core::NoMatchingCaseFailure("unknown value tag");
}

// A shorter route to the text that textForm would give, so both must render alike: for the integer
// 42, appendInt has to add the same "42" that integerText returns. A change to a number's text on
// one route has to be made on the other.
void TextIntrinsicDispatcher::appendTextForm(values::GuestStringBuilder& builder, const Value& value) {
  switch (value.tag()) {
    case Value::Tag::INTEGER: builder.appendInt(value.asInteger()); return;
    case Value::Tag::LONG: builder.appendLong(value.asLong()); return;
    case Value::Tag::STRING: builder.append(value.asString()); return;
    // The value carries a signed 32-bit number while the builder wants char32_t. A code point
    // above U+FFFF takes two UTF-16 units, so U+1F600 adds D83D and DE00.
    case Value::Tag::CODE_POINT: builder.appendCodePoint(static_cast<char32_t>(value.asCodePoint())); return;
    // Booleans, floats, doubles, null, the absent value and heap objects are made into a temporary
    // text first.
    default: builder.append(textForm(value)); return;
  }
}

}  // namespace vesk::interpreter
