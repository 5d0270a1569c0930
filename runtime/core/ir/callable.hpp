#pragma once
// Callables: the one definition kind that carries code. Constructors,
// methods, functions, extensions, lambdas and default values are all
// callables; the role of the occurrence, not the record, says which.
//
// A callable declares its ABI (receiver, captured values, parameters and the
// run-time types bound to its type parameters) and a local table, and binds
// the ABI into the table by index. The constructor checks that the two agree
// one to one: every parameter, capture and reified type binding names a
// distinct local of the right kind and type, and every local of those kinds
// is named by exactly one binding.
//
// Table layout the program uses (only "receiver is local 0" is enforced): the
// receiver, the capture locals in capture order, the parameter locals in
// parameter order, the reified type locals in type parameter order, then the
// body's VARIABLE and ITERATOR locals. Where the body needs the run-time type
// bound to type parameter k, it reads local reifiedTypeLocals[k].

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/local.hpp"

namespace vesk::core::ir {

// One declared parameter (the receiver excluded) and the local that receives
// its argument.
class CoreCallableParameter {
 public:
  // Checks, in order: a blank name fails with "parameter name must not be
  // blank"; a missing type with "type"; a negative local with "parameter
  // local must not be negative"; the interceptors are copied.
  CoreCallableParameter(std::string name, CoreTypePtr type, std::int32_t localIndex,
                        std::vector<CoreInterceptor> interceptors);

  const std::string& name() const noexcept { return name_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::int32_t localIndex() const noexcept { return localIndex_; }
  const std::vector<CoreInterceptor>& interceptors() const noexcept { return interceptors_; }

  bool operator==(const CoreCallableParameter& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  CoreTypePtr type_;
  std::int32_t localIndex_;
  std::vector<CoreInterceptor> interceptors_;
};

// Which components a callable uses follows from its role:
//   CONSTRUCTOR         receiver = the aggregate's self type; no captures, no own
//                       type parameters; returns VOID
//   METHOD              receiver = the declaring aggregate's or interface's self type
//   FUNCTION, EXTENSION no receiver, no captures
//   LAMBDA              no receiver; the only role with captures
//   DEFAULT_VALUE       no receiver; no parameter, or one named "$receiver"
class CoreDefinition::Callable final : public CoreDefinition {
 public:
  static constexpr Kind kKind = Kind::CALLABLE;

  // The checks run in this order; the first that fails ends construction
  // (n is the number of locals, r the receiver parameter count):
  //   1  a receiver optional that holds no type: null-pointer "receiverType"
  //   2  r (receiverParameterCount's failures pass out unchanged; 0 without receiver)
  //   3  own type parameters numbered from r
  //   4  the ABI lists copied
  //   5  null-pointer "returnType"
  //   6  the locals copied
  //   7  "capture types and local bindings must have equal size"
  //   8  local k has index k: "core locals must be dense and ordered"
  //   9  every parameter, capture and reified binding within 0..n-1
  //      ("callable local binding is outside its local table")
  //  10  "methods require receiver local zero" / "functions cannot declare a receiver local"
  //  11  "callables cannot declare multiple receiver locals"
  //  12  "callable type parameters do not match reified parameters"
  //  13  "receiver local does not match the receiver ABI type"
  //  14  "<label> bindings must be unique" for the parameter, capture and
  //      reified type locals
  //  15  "capture and parameter local bindings overlap" /
  //      "parameter and reified local bindings overlap"
  //  16  "parameter local does not match its ABI type"
  //  17  "capture local does not match its ABI type"
  //  18  "reified type binding must reference a reified local"
  //  19  "parameter local is absent from the callable ABI" /
  //      "capture local is absent from the callable ABI" /
  //      "reified local is absent from the callable ABI"
  // and last a missing body fails with a null-pointer failure "body".
  Callable(std::optional<CoreTypePtr> receiverType, std::vector<CoreTypeParameter> typeParameters,
           std::vector<CoreTypePtr> captureTypes, std::vector<std::int32_t> captureLocals,
           std::vector<CoreCallableParameter> parameters, std::vector<std::int32_t> reifiedTypeLocals,
           std::vector<CoreInterceptor> interceptors, CoreTypePtr returnType, std::vector<CoreLocal> locals,
           CoreBlockPtr body);

  const std::optional<CoreTypePtr>& receiverType() const noexcept { return receiverType_; }
  const std::vector<CoreTypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const std::vector<CoreTypePtr>& captureTypes() const noexcept { return captureTypes_; }
  const std::vector<std::int32_t>& captureLocals() const noexcept { return captureLocals_; }
  const std::vector<CoreCallableParameter>& parameters() const noexcept { return parameters_; }
  const std::vector<std::int32_t>& reifiedTypeLocals() const noexcept { return reifiedTypeLocals_; }
  const std::vector<CoreInterceptor>& interceptors() const noexcept { return interceptors_; }
  const CoreTypePtr& returnType() const noexcept { return returnType_; }
  const std::vector<CoreLocal>& locals() const noexcept { return locals_; }
  const CoreBlockPtr& body() const noexcept { return body_; }

  // Fails with "callable local binding is outside its local table" unless
  // 0 <= index < localCount.
  static void requireLocal(std::int32_t index, std::int32_t localCount);
  // Fails with `label` + " bindings must be unique" when a value occurs twice.
  static void requireDistinct(const std::vector<std::int32_t>& bindings, std::string_view label);

  std::string toString() const override;

 protected:
  bool sameDefinition(const CoreDefinition& other) const override;

 private:
  std::optional<CoreTypePtr> receiverType_;
  std::vector<CoreTypeParameter> typeParameters_;
  std::vector<CoreTypePtr> captureTypes_;
  std::vector<std::int32_t> captureLocals_;
  std::vector<CoreCallableParameter> parameters_;
  std::vector<std::int32_t> reifiedTypeLocals_;
  std::vector<CoreInterceptor> interceptors_;
  CoreTypePtr returnType_;
  std::vector<CoreLocal> locals_;
  CoreBlockPtr body_;
};

}  // namespace vesk::core::ir
