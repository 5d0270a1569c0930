#pragma once
// JSON documents of the host services: one value model, one strict reader and
// one compact writer, shared by every service and thread (they hold no state).
//
// Reading a member that a document lacks, or a member of something that is not
// an object, gives the absent value, which is distinct from JSON null. The
// reading rules of the services:
//
//   reading            string       number        boolean      null   absent  object/array
//   text()             its text     its decimal   true/false   "null" ""      ""
//   textOrEmpty()      its text     its decimal   true/false   ""     ""      ""
//   number()           parsed, or 0 its value     1 / 0        0      0       0
//
// The reader accepts exactly RFC 8259 JSON in UTF-8 and refuses trailing
// content, duplicate member names and documents beyond its limits (nesting,
// number, name and string lengths). Numbers keep their form: an integer that
// fits 64 bits, a longer integer (kept as its digits) or a floating number.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qorvex::runtime {

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Absent, Null, Boolean, Number, String, Array, Object };
  using Elements = std::vector<JsonValue>;
  using Members = std::vector<std::pair<std::string, JsonValue>>;

  // The absent value.
  JsonValue() = default;

  static JsonValue null();
  static JsonValue boolean(bool value);
  static JsonValue integer(std::int64_t value);
  static JsonValue number(double value);
  // An integer beyond 64 bits, kept as its text (optional '-', then digits).
  static JsonValue bigInteger(std::string digits);
  static JsonValue string(std::string value);
  static JsonValue array(Elements elements);
  // A later member of the same name replaces the earlier one in its place.
  static JsonValue object(Members members);

  Kind kind() const noexcept;
  bool isAbsent() const noexcept { return kind() == Kind::Absent; }
  bool isNull() const noexcept { return kind() == Kind::Null; }
  bool isString() const noexcept { return kind() == Kind::String; }
  bool isArray() const noexcept { return kind() == Kind::Array; }
  bool isObject() const noexcept { return kind() == Kind::Object; }

  // The elements of an array; empty for anything else.
  const Elements& elements() const noexcept;
  // The members of an object in document order; empty for anything else.
  const Members& members() const noexcept;
  // The member's value, or the absent value.
  const JsonValue& member(std::string_view name) const noexcept;
  const JsonValue& operator[](std::string_view name) const noexcept { return member(name); }
  // A copy of this object with `name` set to `value` (replaced in its place,
  // else added last). Fails with an illegal-state failure on a non-object.
  JsonValue with(std::string name, JsonValue value) const;

  std::string text() const;
  std::string textOrEmpty() const;
  double number() const;

  bool operator==(const JsonValue& other) const;

 private:
  struct Number {
    enum class Form : std::uint8_t { Integer, BigInteger, Floating } form;
    std::int64_t integer = 0;
    double floating = 0;
    std::string digits;  // BigInteger: optional '-' and digits
    bool operator==(const Number& other) const;
  };
  struct Null {
    bool operator==(const Null&) const = default;
  };
  using Storage = std::variant<std::monostate, Null, bool, Number, std::string, std::shared_ptr<const Elements>,
                               std::shared_ptr<const Members>>;

  explicit JsonValue(Storage storage) : storage_(std::move(storage)) {}
  std::string numberText() const;

  friend class Json;
  Storage storage_;
};

class Json {
 public:
  static constexpr std::size_t kMaximumDepth = 1000;
  static constexpr std::size_t kMaximumNumberLength = 1000;
  static constexpr std::size_t kMaximumNameLength = 50000;
  static constexpr std::size_t kMaximumStringLength = 20000000;

  // The value of a JSON text; an empty or blank text gives the absent value.
  // Fails with "数据格式无效" (the reader's failure as cause).
  static JsonValue read(std::string_view text);
  // Compact JSON: no blanks between tokens, strings with the JSON escapes
  // only. The absent value is written as null. Fails with "数据序列化失败"
  // for a number that is not finite or a text that is not valid UTF-8.
  static std::string write(const JsonValue& value);
};

}  // namespace qorvex::runtime
