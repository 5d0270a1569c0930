#pragma once
// Functions that only hand their parameters on to an intrinsic. The body of
// such a function is one return of one intrinsic call without receiver whose
// arguments each read a parameter of the function, or are a site without
// receiver and arguments (a class literal) whose type, when its operation
// reads one, is constant or one of the function's type arguments as it is;
// the intrinsic's own type, when its operation reads one, is such a type too
// (`currentContext` and `withContext` of the context module are of this
// kind). A direct call of such a function runs the intrinsic with the values
// and types the call would write into the function's frame, without making
// that frame. Everything else stays as a call of the function: it counts as
// one guest call of the function's package (the call-depth limit, the chain
// of active calls), runs with the run's state current, copies what the frame,
// the intrinsic's arguments and the return copy, and a guest failure that
// leaves it records the intrinsic's site and then the function's frame in the
// run's trace.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "runtime/interpreter/nodes/argument_copies.hpp"
#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/interpreter/nodes/lent_values.hpp"

namespace vesk::interpreter {

class ForwardedIntrinsic {
 public:
  // The most parameters (values and types together) a forwarding function
  // has, and the most arguments its intrinsic takes.
  static constexpr std::size_t kMaxParameters = 4;
  static constexpr std::size_t kMaxArguments = 3;

  // The forwarding of a function root's body, whose parameter bindings are
  // `parameters` and whose body only returns `returned`; nullptr when the
  // body is not of that kind.
  static std::unique_ptr<const ForwardedIntrinsic> of(const std::vector<FrameBinding>& parameters,
                                                      const ExpressionNode& returned);

  // Whether a call that passes `valueCount` values (its other parameters are
  // type arguments) is forwarded: every parameter read as a value is one of
  // the values, every one read as a type one of the types.
  bool fits(std::size_t valueCount) const noexcept { return valueReach_ <= valueCount && typeFloor_ >= valueCount; }

  // Runs the intrinsic as the function's body would: `values` are what the
  // function's value parameters would hold, `types` its type arguments (the
  // parameters after the values; those read are not null). Answers the
  // intrinsic's result, before the copy the return makes. Only for a call
  // that fits.
  // Inlined into the call node, whose frame then stands for the site's
  // (this adds no machine frame to a guest call).
  [[gnu::always_inline]] inline Value run(std::span<const Value> values, std::span<const CoreTypePtr* const> types,
                                          const values::RunServices* state) const;

 private:
  // Where a type comes from: none (the site reads none, or has none), the
  // site's constant, or a type argument of the function.
  struct TypeSource {
    const CoreTypePtr* constant = nullptr;
    std::int32_t parameter = -1;
  };
  struct Argument {
    // Its position among the intrinsic's arguments.
    std::size_t position = 0;
    // A parameter read: the parameter; a class literal: its site and type.
    std::size_t parameter = 0;
    const ExpressionNodes::Intrinsic* literal = nullptr;
    TypeSource type;
  };

  explicit ForwardedIntrinsic(const ExpressionNodes::Intrinsic& site) : site_(&site) {}
  // The source of a site's type, or false when it is none of the above.
  bool sourceOf(const TypeDescriptor* type, bool read, const std::vector<FrameBinding>& parameters, TypeSource& source);
  static const CoreTypePtr& typeOf(const TypeSource& source, std::size_t valueCount,
                                   std::span<const CoreTypePtr* const> types) noexcept {
    if (source.constant) return *source.constant;
    if (source.parameter < 0) return kNoType;
    return *types[static_cast<std::size_t>(source.parameter) - valueCount];
  }
  // What a site without a type argument, or whose operation reads none, hands on.
  static const CoreTypePtr kNoType;
  static Value literalValue(const ExpressionNodes::Intrinsic& literal, const CoreTypePtr& type,
                            const values::RunServices* state);

  const ExpressionNodes::Intrinsic* site_;
  std::vector<Argument> arguments_;
  TypeSource siteType_;
  // One past the highest parameter read as a value, and the lowest read as
  // a type.
  std::size_t valueReach_ = 0;
  std::size_t typeFloor_ = kMaxParameters;
};

inline Value ForwardedIntrinsic::run(std::span<const Value> values, std::span<const CoreTypePtr* const> types,
                                     const values::RunServices* state) const {
  const ExpressionNodes::Intrinsic& site = *site_;
  const std::size_t valueCount = values.size();
  try {
    // As Intrinsic::run hands on arguments read in place: the parameters'
    // values and the class literals the run keeps are lent.
    LentValues<kMaxArguments> given(arguments_.size());
    for (const Argument& argument : arguments_) {
      if (!argument.literal) {
        const Value& value = values[argument.parameter];
        if (value.tag() >= Value::Tag::STRING && ExpressionNodes::sharesItsCopy(value)) {
          given.lend(argument.position, value);
        } else {
          given.put(argument.position, values::copy(value));
        }
        continue;
      }
      const CoreTypePtr& type = typeOf(argument.type, valueCount, types);
      if (const Value* answer = argument.literal->call_->kept(type, argument.literal, state)) {
        given.lendKept(argument.position, *answer);
      } else {
        given.put(argument.position, literalValue(*argument.literal, type, state));
      }
    }
    return site.call_->execute(Value(), given.items(), typeOf(siteType_, valueCount, types), &site, state);
  } catch (const values::VeskGuestException& failure) {
    traceCallSiteExit(failure, &site, state);
    throw;
  }
}

}  // namespace vesk::interpreter
