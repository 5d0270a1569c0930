#pragma once
// Where a failure was raised. Built from the compiler builtins both g++ and
// clang provide, because clang 14 cannot build std::source_location over
// libstdc++ 12 (the fuzzing builds use clang).

namespace vesk::core {

class SourcePoint {
 public:
  static constexpr SourcePoint current(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                                       unsigned line = __builtin_LINE()) noexcept {
    return SourcePoint(file, function, line);
  }

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr SourcePoint(const char* file, const char* function, unsigned line) noexcept
      : file_(file), function_(function), line_(line) {}

  const char* file_;
  const char* function_;
  unsigned line_;
};

}  // namespace vesk::core
