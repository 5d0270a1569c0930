/*
 * Recognizes a function body that only passes its parameters on to an intrinsic, and records it in
 * a form that a call can replay without a frame. Matching takes the site first, then its type,
 * then each argument, and the first part that does not fit gives nullptr. Along the way it narrows
 * two bounds, which fits compares with a call's split into values and types before run may index
 * by them. The record keeps plain pointers into the body's nodes, so those must outlive it.
 */
#include "runtime/interpreter/nodes/forwarded_intrinsic.hpp"

#include <bit>

#include "runtime/interpreter/nodes/argument_copies.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"

namespace vesk::interpreter {

using ExpressionNodes::Intrinsic;

const CoreTypePtr ForwardedIntrinsic::kNoType;

namespace {

// The parameter `binding` is, or -1.
std::int32_t parameterAt(const std::vector<FrameBinding>& parameters, const FrameBinding& binding) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i] == binding) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace

// True with an empty source means that no type is needed, and typeOf then answers kNoType. False
// rejects the whole forwarding, since the type is neither constant nor a bare type argument.
bool ForwardedIntrinsic::sourceOf(const TypeDescriptor* type, bool read, const std::vector<FrameBinding>& parameters,
                                  TypeSource& source) {
  source = TypeSource{};
  if (!read || !type) return true;
  if (const CoreTypePtr* constant = type->constantType()) {
    source.constant = constant;
    return true;
  }
  // A type parameter as it is: its substitution is the type argument itself.
  const auto* parameter = type->template_->as<core::ir::CoreType::Parameter>();
  if (!parameter || parameter->nullability() != core::ir::CoreNullability::NON_NULL || type->bindings_.size() != 1 ||
      type->parameterIndices_.front() != parameter->index() || type->bindings_.front().kind() != SlotKind::Object) {
    return false;
  }
  const std::int32_t at = parameterAt(parameters, type->bindings_.front());
  if (at < 0) return false;
  source.parameter = at;
  // With parameters (a, b, T), where a and b are read as values and T as a type, typeFloor_ drops
  // from 4 to 2 and valueReach_ rises to 2, so only a call passing exactly two values fits.
  if (static_cast<std::size_t>(at) < typeFloor_) typeFloor_ = static_cast<std::size_t>(at);
  return true;
}

std::unique_ptr<const ForwardedIntrinsic> ForwardedIntrinsic::of(const std::vector<FrameBinding>& parameters,
                                                                 const ExpressionNode& returned) {
  const auto* site = dynamic_cast<const Intrinsic*>(&returned);
  if (!site || site->receiver_ || !site->argumentsInPlace_ || site->arguments_.size() > kMaxArguments ||
      parameters.size() > kMaxParameters) {
    return nullptr;
  }
  // Every parameter an Object slot of its own, so that a value read back is
  // the value written and a type is lent as the call lends it.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].kind() != SlotKind::Object) return nullptr;
    for (std::size_t j = i + 1; j < parameters.size(); ++j) {
      if (parameters[i].slot() == parameters[j].slot()) return nullptr;
    }
  }
  std::unique_ptr<ForwardedIntrinsic> forwarded(new ForwardedIntrinsic(*site));
  if (!forwarded->sourceOf(site->type_.get(), site->readsType_, parameters, forwarded->siteType_)) return nullptr;
  for (std::size_t i = 0; i < site->arguments_.size(); ++i) {
    const ExpressionNode& node = *site->arguments_[i];
    Argument argument;
    // The list keeps the order of the site's arguments, which run follows when it evaluates them;
    // position separately says where the intrinsic takes each one.
    argument.position = static_cast<std::size_t>(site->parameterIndices_[i]);
    if (const auto* read = dynamic_cast<const ExpressionNodes::ReadLocal*>(&node)) {
      const std::int32_t at = parameterAt(parameters, read->binding());
      if (at < 0) return nullptr;
      argument.parameter = static_cast<std::size_t>(at);
      if (argument.parameter + 1 > forwarded->valueReach_) forwarded->valueReach_ = argument.parameter + 1;
    } else if (const auto* literal = dynamic_cast<const Intrinsic*>(&node);
               literal && !literal->receiver_ && literal->arguments_.empty()) {
      if (!forwarded->sourceOf(literal->type_.get(), literal->readsType_, parameters, argument.type)) return nullptr;
      argument.literal = literal;
    } else {
      return nullptr;
    }
    forwarded->arguments_.push_back(argument);
  }
  return forwarded;
}

// The literal's site executed as the site's own argument evaluation would
// (Intrinsic::run of a site without arguments, then the copy of its result).
Value ForwardedIntrinsic::literalValue(const Intrinsic& literal, const CoreTypePtr& type,
                                       const values::RunServices* state) {
  Value result;
  try {
    result = literal.call_->execute(Value(), {}, type, &literal, state);
  } catch (const values::VeskGuestException& failure) {
    // The rethrown failure reaches the catch in run, which records the outer site after this one,
    // so the trace grows from the inside out.
    traceCallSiteExit(failure, &literal, state);
    throw;
  }
  return ExpressionNodes::copiedResult(std::move(result));
}

}  // namespace vesk::interpreter
