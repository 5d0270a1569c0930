#pragma once
// The tokens of a signature written in the guest's notation, as the builtin
// contracts and the intrinsic functions list them:
// name, optional "<type parameters>", "(name: Type, ...)", ": Result".
// Spaces between tokens are skipped; how a type is read is the caller's.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::core::abi {

class SignatureCursor {
 public:
  // `kind` names the table in failures: "<kind> signature "<text>" is
  // malformed: <why>".
  SignatureCursor(std::string_view text, std::string_view kind) noexcept : text_(text), kind_(kind) {}

  std::string_view text() const noexcept { return text_; }

  // A name of letters, digits and underscores.
  std::string_view identifier();
  bool accept(char c);
  void expect(char c);
  void expectEnd();
  // "<A, B>"; none when absent.
  std::vector<std::string_view> typeParameterNames();

  // "(name: Type, ...)": calls `parameter(name)` after each name's ':', which
  // reads the type.
  template <class ReadParameter>
  void parameterList(ReadParameter&& parameter) {
    expect('(');
    if (accept(')')) return;
    do {
      const std::string_view name = identifier();
      expect(':');
      parameter(name);
    } while (accept(','));
    expect(')');
  }

  // The text from the next token on, and a step over what a caller read there.
  std::string_view rest();
  void advance(std::size_t count) noexcept { pos_ += count; }

  // Raises the illegal-state failure of a malformed signature.
  [[noreturn]] void fail(std::string_view why) const;

 private:
  void skipSpaces() noexcept;

  std::string_view text_;
  std::string_view kind_;
  std::size_t pos_ = 0;
};

}  // namespace vesk::core::abi
