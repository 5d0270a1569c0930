/*
 * Runs a callable's body between the `before` and `after` calls of its parameter interceptors.
 * Values are read from the frame, passed through the interceptors and written back before the body
 * starts, so the body sees only the replaced ones. A local list of entered interceptors decides
 * who is told the outcome.
 */
#include "runtime/interpreter/nodes/parameter_prologue.hpp"

#include <exception>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

ParameterPrologue::ParameterPrologue(NodePlace place, std::vector<InterceptedParameter> parameters, bool constructor,
                                     StatementPtr body)
    : StatementNode(place), parameters_(std::move(parameters)), constructor_(constructor), body_(std::move(body)) {
  if (!body_) throw core::NullPointerFailure("body");
  // Summed over the parameters: two of them with 2 and 1 interceptors give 3.
  for (const auto& parameter : parameters_) interceptorCount_ += parameter.interceptors.size();
}

Completion ParameterPrologue::executeVoid(Frame& frame) const {
  const values::RunServices* state = frame.state();
  // The interceptors whose `before` returned, in the order they ran.
  std::vector<const ParameterInterceptor*> entered;
  // With the room reserved, recording an interceptor cannot fail on allocation after its `before`
  // has returned, which would leave it without its `after`.
  entered.reserve(interceptorCount_);
  auto finish = [&](bool succeeded) {
    while (!entered.empty()) {
      const ParameterInterceptor* interceptor = entered.back();
      entered.pop_back();
      interceptor->after(state, succeeded);
    }
  };
  Completion completion;
  try {
    for (const auto& parameter : parameters_) {
      if (constructor_ && !constructionArguments(frame).isProvided(parameter.index)) continue;
      Value value = readValue(frame, parameter.binding);
      for (const auto& interceptor : parameter.interceptors) {
        value = interceptor->before(state, values::copy(value));
        entered.push_back(interceptor.get());
      }
      // Written once per parameter, so a `before` that fails midway leaves that parameter's slot
      // unchanged.
      writeValue(frame, parameter.binding, std::move(value));
    }
    completion = body_->executeVoid(frame);
  } catch (const ArmExit&) {
    // A return from a switch arm: the call ends normally.
    finish(true);
    throw;
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    finish(false);
    std::rethrow_exception(failure);
  }
  finish(true);
  return completion;
}

}  // namespace vesk::interpreter
