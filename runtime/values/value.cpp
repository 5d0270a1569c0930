/*
 * Holds the out-of-line part of the 16-byte guest value: counting of string and heap payloads, the
 * checked code point factory, the identity test and the names of the heap kinds. The inline retain
 * and release in the class send just strings and heap values here. The tag decides how the payload
 * bits are read, so the two have to change together, and a released value ends up absent with
 * zeroed bits.
 */
#include "runtime/values/value.hpp"

#include <cstring>
#include <new>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::values {

// A string lives in the raw bytes of the payload union, so a larger one would push Value past its
// 16 bytes.
static_assert(sizeof(GuestString) == sizeof(void*), "a string is one pointer to its shared buffer");
static_assert(sizeof(Value) == 16, "a value is a tag and one word");

// The switch has no default label, so compilers can warn about a new kind without a name. A number
// outside the enumeration reaches the throw.
std::string_view enumName(HeapKind kind) {
  switch (kind) {
    case HeapKind::CLASS: return "CLASS";
    case HeapKind::FIELD: return "FIELD";
    case HeapKind::FIELD_CONTEXT: return "FIELD_CONTEXT";
    case HeapKind::FUNCTION_COMPLETION: return "FUNCTION_COMPLETION";
    case HeapKind::PARAMETER: return "PARAMETER";
    case HeapKind::PARAMETER_CONTEXT: return "PARAMETER_CONTEXT";
    case HeapKind::ARRAY: return "ARRAY";
    case HeapKind::LIST: return "LIST";
    case HeapKind::MAP: return "MAP";
    case HeapKind::SET: return "SET";
    case HeapKind::STACK: return "STACK";
    case HeapKind::QUEUE: return "QUEUE";
    case HeapKind::DEQUE: return "DEQUE";
    case HeapKind::PAIR: return "PAIR";
    case HeapKind::BUILDER: return "BUILDER";
    case HeapKind::ENUM: return "ENUM";
    case HeapKind::RANGE: return "RANGE";
    case HeapKind::OPAQUE: return "OPAQUE";
    case HeapKind::RESOURCE: return "RESOURCE";
    case HeapKind::NATIVE_ITERATOR: return "NATIVE_ITERATOR";
    case HeapKind::OBJECT: return "OBJECT";
    case HeapKind::CLOSURE: return "CLOSURE";
  }
  throw core::NoMatchingCaseFailure("unknown heap value kind");
}

Value::Value(GuestString text) noexcept : tag_(Tag::STRING) {
  bits_.l = 0;
  // The union member is raw bytes with no string in it yet, so the string is constructed in place
  // and not assigned.
  new (bits_.text) GuestString(std::move(text));
}

Value Value::codePoint(std::int32_t scalar) {
  // As unsigned, a negative number becomes a large one, so one comparison refuses both ends: -1
  // has the upper half 0xFFFF and 0x110000 has 0x11, while 0x10FFFF has 0x10 and passes.
  auto bits = static_cast<std::uint32_t>(scalar);
  if ((bits >> 16) >= 0x11 || core::isSurrogate(bits)) {
    throw core::InvalidArgumentFailure("invalid Unicode code point");
  }
  Value v(Tag::CODE_POINT);
  v.bits_.i = scalar;
  return v;
}

Value Value::string(std::string_view utf8) { return Value(GuestString::fromUtf8(utf8)); }

void Value::retainCounted() const noexcept {
  if (tag_ == Tag::HEAP) {
    static_cast<HeapObject*>(bits_.heap)->retain();
  } else if (tag_ == Tag::STRING) {
    // Bump the shared buffer's count: copy into a string that is then leaked
    // into the bits of this value.
    alignas(GuestString) unsigned char extra[sizeof(GuestString)];
    new (extra) GuestString(asString());
  }
}

void Value::releaseCounted() noexcept {
  if (tag_ == Tag::HEAP) {
    HeapValue* object = bits_.heap;
    // The value turns absent before the count drops, because dropping the last count may destroy
    // the object and run code that reaches this value again.
    tag_ = Tag::ABSENT;
    bits_.l = 0;
    static_cast<HeapObject*>(object)->release();
  } else if (tag_ == Tag::STRING) {
    tag_ = Tag::ABSENT;
    // The bits are cleared only after the destructor, which still needs the buffer pointer held in
    // them.
    reinterpret_cast<GuestString*>(bits_.text)->~GuestString();
    bits_.l = 0;
  }
}

bool Value::sameInstance(const Value& other) const noexcept {
  // No conversion between number types: integer 1 and long 1 are different instances.
  if (tag_ != other.tag_) return false;
  switch (tag_) {
    case Tag::ABSENT:
    case Tag::NULL_VALUE: return true;
    case Tag::BOOLEAN: return bits_.b == other.bits_.b;
    case Tag::INTEGER:
    case Tag::CODE_POINT:
    // Floats are compared through their bits, so 0.0 and -0.0 differ, while a NaN matches a NaN
    // with the same bits. Doubles below follow the same rule.
    case Tag::FLOAT: return bits_.i == other.bits_.i;
    case Tag::LONG:
    case Tag::DOUBLE: return bits_.l == other.bits_.l;
    // Two strings with equal text in separate buffers are not the same instance.
    case Tag::STRING: return asString().sharesBufferWith(other.asString());
    case Tag::HEAP: return bits_.heap == other.bits_.heap;
  }
  return false;
}

}  // namespace vesk::values
