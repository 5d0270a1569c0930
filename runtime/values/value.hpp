#pragma once
// Value: one guest value, or no value at all.
//
// A Value is 16 bytes and never allocates: booleans, 32/64-bit integers,
// floats, doubles and code points are held inline; strings by a counted
// pointer to the shared immutable UTF-16 buffer of the text runtime; every
// other kind (collections, enums, objects, closures, ...) by a counted
// pointer to a HeapValue. Guest null is a value of its own (isNull); the
// absent value (isAbsent, the default) means "no value at all" and is never
// the same as guest null.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/values/heap.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::values {

// The kinds of heap values, in the order in which the value operations test them.
enum class HeapKind : std::uint8_t {
  CLASS,
  FIELD,
  FIELD_CONTEXT,
  FUNCTION_COMPLETION,
  PARAMETER,
  PARAMETER_CONTEXT,
  ARRAY,
  LIST,
  MAP,
  SET,
  STACK,
  QUEUE,
  DEQUE,
  PAIR,
  BUILDER,
  ENUM,
  RANGE,
  OPAQUE,
  RESOURCE,
  NATIVE_ITERATOR,
  OBJECT,
  CLOSURE,
};
std::string_view enumName(HeapKind kind);

// Base of every heap-allocated guest value.
class HeapValue : public HeapObject {
 public:
  HeapKind heapKind() const noexcept { return kind_; }
  // The value's own text form (enum "Option.Some(1)", opaque display name, ...).
  virtual std::string toString() const = 0;

 protected:
  explicit HeapValue(HeapKind kind) noexcept : kind_(kind) {}

 private:
  HeapKind kind_;
};

class Value {
 public:
  enum class Tag : std::uint8_t { ABSENT, NULL_VALUE, BOOLEAN, INTEGER, LONG, FLOAT, DOUBLE, CODE_POINT, STRING, HEAP };

  Value() noexcept : tag_(Tag::ABSENT) { bits_.l = 0; }
  Value(const Value& other) noexcept : tag_(other.tag_), bits_(other.bits_) { retain(); }
  Value(Value&& other) noexcept : tag_(other.tag_), bits_(other.bits_) {
    other.tag_ = Tag::ABSENT;
    other.bits_.l = 0;
  }
  template <class T>
  requires std::is_base_of_v<HeapValue, T> Value(Ref<T> heap)
  noexcept {
    HeapValue* object = heap.detach();
    if (object) {
      tag_ = Tag::HEAP;
      bits_.heap = object;
    } else {
      tag_ = Tag::ABSENT;
      bits_.l = 0;
    }
  }
  Value(GuestString text) noexcept;
  ~Value() { release(); }

  // Both assignments take the source's payload before releasing the old
  // one: that release may free the memory the source lives in.
  Value& operator=(const Value& other) noexcept {
    const Tag tag = other.tag_;
    const Bits bits = other.bits_;
    other.retain();
    release();
    tag_ = tag;
    bits_ = bits;
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      const Tag tag = other.tag_;
      const Bits bits = other.bits_;
      other.tag_ = Tag::ABSENT;
      other.bits_.l = 0;
      release();
      tag_ = tag;
      bits_ = bits;
    }
    return *this;
  }
  void swap(Value& other) noexcept {
    std::swap(tag_, other.tag_);
    std::swap(bits_, other.bits_);
  }

  static Value absent() noexcept { return Value(); }
  static Value null() noexcept { return Value(Tag::NULL_VALUE); }
  static Value boolean(bool value) noexcept {
    Value v(Tag::BOOLEAN);
    v.bits_.b = value;
    return v;
  }
  static Value integer(std::int32_t value) noexcept {
    Value v(Tag::INTEGER);
    v.bits_.i = value;
    return v;
  }
  static Value longValue(std::int64_t value) noexcept {
    Value v(Tag::LONG);
    v.bits_.l = value;
    return v;
  }
  static Value floatValue(float value) noexcept {
    Value v(Tag::FLOAT);
    v.bits_.f = value;
    return v;
  }
  static Value doubleValue(double value) noexcept {
    Value v(Tag::DOUBLE);
    v.bits_.d = value;
    return v;
  }
  // A code point value; fails with "invalid Unicode code point" unless
  // `scalar` is 0..0x10FFFF outside the surrogates.
  static Value codePoint(std::int32_t scalar);
  // A guest string from UTF-8 text.
  static Value string(std::string_view utf8);
  static Value string(GuestString text) noexcept { return Value(std::move(text)); }

  // A second handle on `other`'s payload that takes no count of its own:
  // only for a holder that `other` outlives, which gives the handle up with
  // forget() before it is destroyed or assigned.
  static Value uncounted(const Value& other) noexcept {
    Value v(other.tag_);
    v.bits_ = other.bits_;
    return v;
  }
  // Drops the payload without releasing it (the end of an uncounted handle).
  void forget() noexcept {
    tag_ = Tag::ABSENT;
    bits_.l = 0;
  }

  Tag tag() const noexcept { return tag_; }
  bool isAbsent() const noexcept { return tag_ == Tag::ABSENT; }
  bool isNull() const noexcept { return tag_ == Tag::NULL_VALUE; }
  bool isBoolean() const noexcept { return tag_ == Tag::BOOLEAN; }
  bool isInteger() const noexcept { return tag_ == Tag::INTEGER; }
  bool isLong() const noexcept { return tag_ == Tag::LONG; }
  bool isFloat() const noexcept { return tag_ == Tag::FLOAT; }
  bool isDouble() const noexcept { return tag_ == Tag::DOUBLE; }
  bool isCodePoint() const noexcept { return tag_ == Tag::CODE_POINT; }
  bool isString() const noexcept { return tag_ == Tag::STRING; }
  bool isHeap() const noexcept { return tag_ == Tag::HEAP; }
  bool isHeap(HeapKind kind) const noexcept { return tag_ == Tag::HEAP && bits_.heap->heapKind() == kind; }

  bool asBoolean() const noexcept { return bits_.b; }
  std::int32_t asInteger() const noexcept { return bits_.i; }
  std::int64_t asLong() const noexcept { return bits_.l; }
  float asFloat() const noexcept { return bits_.f; }
  double asDouble() const noexcept { return bits_.d; }
  std::int32_t asCodePoint() const noexcept { return bits_.i; }
  // The string; only for isString().
  const GuestString& asString() const noexcept { return *reinterpret_cast<const GuestString*>(bits_.text); }
  HeapValue* heap() const noexcept { return tag_ == Tag::HEAP ? bits_.heap : nullptr; }

  // The heap value as its kind's class, or nullptr for any other value.
  template <class T>
  T* as() const noexcept {
    return isHeap(T::kKind) ? static_cast<T*>(bits_.heap) : nullptr;
  }
  template <class T>
  Ref<T> ref() const noexcept {
    return Ref<T>(as<T>());
  }

  // The same instance: equal tags and equal payload bits (heap values and
  // strings by identity, numbers by bit pattern).
  bool sameInstance(const Value& other) const noexcept;

 private:
  explicit Value(Tag tag) noexcept : tag_(tag) { bits_.l = 0; }
  // Scalars need no counting; only strings and heap values reach the
  // out-of-line paths, so a copy of a number is a plain 16-byte copy.
  void retain() const noexcept {
    if (tag_ >= Tag::STRING) retainCounted();
  }
  void release() noexcept {
    if (tag_ >= Tag::STRING) releaseCounted();
  }
  void retainCounted() const noexcept;
  void releaseCounted() noexcept;

  Tag tag_;
  union Bits {
    bool b;
    std::int32_t i;
    std::int64_t l;
    float f;
    double d;
    HeapValue* heap;
    alignas(GuestString) unsigned char text[sizeof(GuestString)];
  } bits_;
};

// A value that guest code may see: anything but the absent value.
inline bool present(const Value& value) noexcept { return !value.isAbsent(); }

}  // namespace vesk::values
