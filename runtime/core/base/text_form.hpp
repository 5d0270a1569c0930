#pragma once
// The record text convention: "Name[a=1, b=x]", lists "[a, b]", maps "{k=v}",
// optionals "Optional[x]" / "Optional.empty", absent references "null".
//
// textOf(value) renders one component:
//   - std::string / std::string_view / const char*: the text itself;
//   - bool: "true" / "false"; integers in decimal;
//   - double and float: the host's shortest round-trip form ("1.0", "1.0E7");
//   - enumerations: the constant name, found through enumName(e) by ADL;
//   - anything with toString();
//   - std::shared_ptr<T>: "null" or the pointee's text;
//   - std::optional, std::vector, std::map and std::pair as above.

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesk::core {

std::string javaDoubleText(double value);
std::string javaFloatText(float value);

template <class T>
concept HasToString = requires(const T& t) {
  { t.toString() } -> std::convertible_to<std::string>;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { enumName(e) } -> std::convertible_to<std::string_view>;
};

inline std::string textOf(std::string_view text) { return std::string(text); }
inline std::string textOf(const std::string& text) { return text; }
inline std::string textOf(const char* text) { return text ? std::string(text) : std::string("null"); }
inline std::string textOf(bool value) { return value ? "true" : "false"; }
inline std::string textOf(double value) { return javaDoubleText(value); }
inline std::string textOf(float value) { return javaFloatText(value); }

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>) std::string textOf(I value) {
  return std::to_string(value);
}

template <NamedEnum E>
std::string textOf(E value) {
  return std::string(enumName(value));
}

template <HasToString T>
std::string textOf(const T& value) {
  return value.toString();
}

template <class T>
std::string textOf(const std::shared_ptr<T>& value);
template <class T>
std::string textOf(const std::optional<T>& value);
template <class T>
std::string textOf(const std::vector<T>& values);
template <class K, class V, class C>
std::string textOf(const std::map<K, V, C>& values);

template <class T>
std::string textOf(const std::shared_ptr<T>& value) {
  if (!value) return "null";
  return textOf(*value);
}

template <class T>
std::string textOf(const std::optional<T>& value) {
  if (!value) return "Optional.empty";
  return "Optional[" + textOf(*value) + "]";
}

template <class T>
std::string textOf(const std::vector<T>& values) {
  std::string out = "[";
  bool first = true;
  for (const auto& value : values) {
    if (!first) out += ", ";
    first = false;
    out += textOf(value);
  }
  out += ']';
  return out;
}

template <class K, class V, class C>
std::string textOf(const std::map<K, V, C>& values) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : values) {
    if (!first) out += ", ";
    first = false;
    out += textOf(key);
    out += '=';
    out += textOf(value);
  }
  out += '}';
  return out;
}

// Builds "Name[a=1, b=x]".
class RecordText {
 public:
  explicit RecordText(std::string_view name) : text_(name) { text_ += '['; }

  template <class T>
  RecordText& field(std::string_view name, const T& value) {
    if (!first_) text_ += ", ";
    first_ = false;
    text_ += name;
    text_ += '=';
    text_ += textOf(value);
    return *this;
  }

  std::string str() const { return text_ + ']'; }

 private:
  std::string text_;
  bool first_ = true;
};

}  // namespace vesk::core
