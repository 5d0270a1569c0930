/*
 * Lets host code call a guest closure and get a host value back. The three invoke functions differ
 * in the form their arguments arrive in; each runs call inside locked, which enters the scheduler
 * and turns failures into the callback exception host code sees. call converts the arguments by
 * the function type's parameter types, runs the closure and converts its result. On the first call
 * that gets that far, directRoot decides whether the closure can be entered straight at its root,
 * and later calls reuse the answer. callbackArgument classifies raw host values for the
 * conversion.
 */
#include "runtime/bridge/guest_function_callback.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/inline_sequence.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::bridge {

namespace {

using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;

// The host int a classified argument carries as a scalar, or nullptr.
const std::int32_t* scalarInt(const JarBindingResultPtr& result) {
  // The kind test is what makes the static_cast valid. The returned pointer leads into the
  // classified result, so it must not be used after that result is gone.
  if (!result || result->kind() != JarBindingResult::Kind::Scalar) return nullptr;
  return static_cast<const JarBindingResult::Scalar&>(*result).value().getIf<std::int32_t>();
}

}  // namespace

// The state and annotations are kept as plain pointers, so both must outlive the callback.
// identity_ is read from function_, not from the parameter, which has been moved from by then;
// function_ therefore has to be declared before identity_. The checks in the body let later code
// use the scheduler and the function type without testing them again.
GuestFunctionCallback::GuestFunctionCallback(values::Ref<values::Closure> function,
                                             const interpreter::ExecutionState& state,
                                             interpreter::CoreTypePtr functionType,
                                             const interpreter::ProgramAnnotationRuntime* annotations)
    : function_(std::move(function)),
      identity_(function_.get()),
      state_(&state),
      scheduler_(state.callbacks()),
      functionType_(std::move(functionType)),
      annotations_(annotations) {
  if (!function_) throw core::NullPointerFailure(std::string("function"));
  if (!scheduler_) throw core::IllegalStateFailure(std::string("JAR callback execution is unavailable"));
  if (!functionType_ || !functionType_->as<core::ir::CoreType::Function>()) {
    throw core::IllegalStateFailure(std::string("JAR callback value has no function type"));
  }
  const auto& parameters = functionType_->as<core::ir::CoreType::Function>()->parameterTypes();
  // One bit for each Integer parameter: (Integer, String, Integer) sets bits 0 and 2, giving 5.
  // Parameters from kIntegerParameters on get no bit and take the general conversion.
  for (std::size_t index = 0; index < parameters.size() && index < kIntegerParameters; ++index) {
    if (isIntegerType(parameters[index])) integerParameters_ |= std::uint32_t{1} << index;
  }
}

// A plain function value of a guest root (bound, not a constructor, no
// receiver, captures or type arguments: its frame is the state and the
// arguments) is entered at its root with the arguments as they are, as the
// general invocation would lay them out. The function value is held for the
// callback's life, and with it its root.
const interpreter::FunctionRootNode* GuestFunctionCallback::directRoot() const {
  // Set before the tests, so that a refusal is remembered too: root_ stays null and later calls go
  // to the general invocation without repeating them.
  rootKnown_ = true;
  root_ = nullptr;
  const values::Closure& function = *function_;
  if (function.unbound() || function.constructs()) return nullptr;
  const auto* traced = dynamic_cast<const interpreter::TracedRoot*>(function.target().get());
  if (!traced) return nullptr;
  const interpreter::FunctionRootNode& root = traced->root();
  const auto& parameters = functionType_->as<core::ir::CoreType::Function>()->parameterTypes();
  if (root.constructor() || root.parameters().size() != parameters.size()) return nullptr;
  // Prepared with no arguments, the frame holds the state alone, size 1. A receiver, capture or
  // type argument adds an entry: one capture gives 2, and the direct entry, which would leave it
  // out, is refused.
  if (values::RuntimeInvocation::prepareInvocation(state_, &function, {}).arguments.size() != 1) return nullptr;
  root_ = &root;
  return root_;
}

template <class Body>
HostValue GuestFunctionCallback::locked(Body&& body) {
  // The order of the handlers matters. A failure already wrapped by a nested callback passes as it
  // is instead of being wrapped again, and errors pass unwrapped. Guest exceptions must come
  // before the catch-all, which would lose the code put in front of their text.
  return scheduler_->invoke([&]() -> HostValue {
    try {
      return body();
    } catch (const core::execution::JarBindingCallbackException&) {
      throw;
    } catch (const core::ErrorFailure&) {
      throw;
    } catch (const values::VeskGuestException& failure) {
      // A run-time failure's code is not in its text form; host code that
      // logs the failure (a toolkit whose callback failed) shows it here.
      throw core::execution::JarBindingCallbackException(
          failure.clone(), std::string(core::execution::code(failure.code())) + " " + failure.toString());
    } catch (...) {
      throw core::execution::JarBindingCallbackException(core::currentFailure());
    }
  });
}

template <class Convert, class Int>
HostValue GuestFunctionCallback::call(std::size_t count, Convert&& convert, Int&& hostInt) const {
  const auto& parameters = functionType_->as<core::ir::CoreType::Function>()->parameterTypes();
  if (parameters.size() != count) {
    throw core::IllegalStateFailure("JAR callback expected " + std::to_string(parameters.size()) +
                                    " arguments but received " + std::to_string(count));
  }
  // Host interfaces pass a few arguments: those take no allocation.
  core::InlineSequence<values::Value, 4> guestArguments(count);
  for (std::size_t index = 0; index < count; ++index) {
    // A host int for an Integer parameter is that Integer, which the general
    // conversion would find too.
    if (index < kIntegerParameters && (integerParameters_ >> index & 1) != 0) {
      // Null when the host value is no int, for instance a long; the argument then falls through
      // to the general conversion.
      if (const std::int32_t* integer = hostInt(index)) {
        guestArguments.push(values::Value::integer(*integer));
        continue;
      }
    }
    guestArguments.push(convert(index, parameters[index]));
  }
  // A null root_ with rootKnown_ set means the closure was refused, not that it is still to be
  // examined.
  const interpreter::FunctionRootNode* root = rootKnown_ ? root_ : directRoot();
  values::Value result = root ? root->callWithValues(state_, guestArguments.view())
                              : values::RuntimeInvocation::invoke(state_, function_.get(), guestArguments.view());
  // An Integer result is the host int (as jarArgument makes it).
  if (result.tag() == values::Value::Tag::INTEGER) return HostValue(result.asInteger());
  return jarArgument(result, state_, annotations_);
}

// Classification happens inside the conversion, so an int for an Integer parameter skips
// callbackArgument altogether.
HostValue GuestFunctionCallback::invoke(std::span<const HostValue> arguments) {
  return locked([&] {
    return call(
        arguments.size(),
        [&](std::size_t index, const interpreter::CoreTypePtr& type) {
          return jarBindingValue(type, callbackArgument(arguments[index], *state_), annotations_, state_,
                                 values::Value());
        },
        [&](std::size_t index) { return arguments[index].getIf<std::int32_t>(); });
  });
}

HostValue GuestFunctionCallback::invokeClassified(std::span<const JarBindingResultPtr> arguments) {
  return locked([&] {
    return call(
        arguments.size(),
        [&](std::size_t index, const interpreter::CoreTypePtr& type) {
          return jarBindingValue(type, arguments[index], annotations_, state_, values::Value());
        },
        [&](std::size_t index) { return scalarInt(arguments[index]); });
  });
}

// The pointers must not be null, as both lambdas dereference them.
HostValue GuestFunctionCallback::invokeScalars(std::span<const HostValue* const> arguments) {
  return locked([&] {
    return call(
        arguments.size(),
        [&](std::size_t index, const interpreter::CoreTypePtr& type) {
          // Lent for the conversion, as a proxy lends the Scalars it classifies.
          const JarBindingResult::Scalar scalar(*arguments[index]);
          // The aliasing constructor with an empty owner makes a pointer that owns nothing and
          // needs no allocation. It leads to a local, so it must not be kept beyond the
          // conversion.
          return jarBindingValue(type, JarBindingResultPtr(JarBindingResultPtr(), &scalar), annotations_, state_,
                                 values::Value());
        },
        [&](std::size_t index) { return arguments[index]->getIf<std::int32_t>(); });
  });
}

JarBindingResultPtr callbackArgument(const HostValue& value, const interpreter::ExecutionState& state) {
  if (value.isNull()) return JarBindingResult::Null::instance();
  if (value.isScalar()) return std::make_shared<const JarBindingResult::Scalar>(value);
  if (const auto* reference = value.getIf<HostValue::ClassReference>()) {
    return std::make_shared<const JarBindingResult::ClassReference>(
        std::vector<core::execution::JarBindingClassReferencePtr>{*reference});
  }
  if (const auto* enumeration = value.getIf<HostValue::EnumValue>()) {
    return std::make_shared<const JarBindingResult::EnumReference>(**enumeration);
  }
  if (const auto* callback = value.getIf<HostValue::Callback>()) {
    // A guest function that went out as a callback comes back as its closure, not as a host object
    // around it. Any other callback has no closure to unwrap and is a type mismatch.
    const auto* guest = dynamic_cast<const GuestFunctionCallback*>(callback->get());
    if (!guest) throw core::TypeMismatchFailure(std::string("a host callback is no guest function"));
    values::Value function(guest->function());
    return std::make_shared<const JarBindingResult::Reference>(
        HostValue(std::make_shared<GuestValueHost>(std::move(function))), "Function",
        std::vector<core::execution::JarBindingClassReferencePtr>{});
  }
  if (GuestValueHost::in(value)) {
    return std::make_shared<const JarBindingResult::Reference>(
        value, "GuestValue", std::vector<core::execution::JarBindingClassReferencePtr>{});
  }
  // Other objects are left to the binding runtime to classify. Without a context or runtime, the
  // reference carries the host class name and an empty list of class references.
  const std::shared_ptr<const core::execution::ExecutionContext>& context = state.executionContext();
  if (context && context->jarBindingRuntime()) return context->jarBindingRuntime()->referenceResult(value);
  return std::make_shared<const JarBindingResult::Reference>(
      value, value.hostClassName(), std::vector<core::execution::JarBindingClassReferencePtr>{});
}

}  // namespace vesk::bridge
