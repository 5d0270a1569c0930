#pragma once
// The guest signatures of the intrinsic functions: the functions that guest
// source calls by name without a guest declaration, each lowered to one
// IntrinsicId. Two kinds:
//   - the standard library's own functions, spelled with two leading
//     underscores (`__contextCurrent<T>(type: T.class)`), which only the
//     standard library may call;
//   - the built-in functions `require` and `classOf`, which every module may
//     call.
// The table is one constant, built on first use and shared by all threads.
//
// Types are written in the guest's own type syntax ("Class<T>",
// "(Integer) -> Void", "T?"); a type outside std.core is written by its
// simple name ("LogLevel", "Bytes") and means what that name means in the
// file that calls the intrinsic, which must import it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"

namespace vesk::core::abi {

class IntrinsicFunctions {
 public:
  IntrinsicFunctions() = delete;

  class Parameter {
   public:
    Parameter(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}
    const std::string& name() const noexcept { return name_; }
    // The parameter's type in guest type syntax.
    const std::string& type() const noexcept { return type_; }

   private:
    std::string name_;
    std::string type_;
  };

  class Function {
   public:
    Function(std::string name, std::vector<std::string> typeParameters, std::vector<Parameter> parameters,
             std::string result, IntrinsicId intrinsic, std::string signature);

    const std::string& name() const noexcept { return name_; }
    const std::vector<std::string>& typeParameters() const noexcept { return typeParameters_; }
    const std::vector<Parameter>& parameters() const noexcept { return parameters_; }
    // The result type in guest type syntax ("Void" for none).
    const std::string& result() const noexcept { return result_; }
    IntrinsicId intrinsic() const noexcept { return intrinsic_; }
    // True for `require` and `classOf`: callable from every module.
    bool builtin() const noexcept { return !name_.starts_with("__"); }
    // The whole signature as written in the table:
    // "__delay(seconds: Long, nanoseconds: Integer): Void".
    const std::string& signature() const noexcept { return signature_; }

   private:
    std::string name_;
    std::vector<std::string> typeParameters_;
    std::vector<Parameter> parameters_;
    std::string result_;
    IntrinsicId intrinsic_;
    std::string signature_;
  };

  // Every row, in table order.
  static const std::vector<Function>& all();
  // The row of this exact name, or nullptr.
  static const Function* find(std::string_view name);
};

}  // namespace vesk::core::abi
