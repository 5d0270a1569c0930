#pragma once
// The prologue of a root whose parameters have interceptors. It stands in
// for the root's body: before the body runs, each intercepted parameter's
// value is handed to its interceptors' `before` in application order, one
// parameter after another in declaration order, and what the last one
// answers is bound to the parameter in its place. After the body, every
// `before` that returned is told how the call ended, latest first: false
// when a later `before`, the binding or the body failed. This is no state
// commit action: it runs at once, also inside a transaction.
//
// A root with a prologue has no block body, so none of the shapes its
// direct paths look for (a body that only returns, a forwarded intrinsic, a
// constructor that only stores its parameters) is ever found in it.

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/interpreter/nodes/node.hpp"

namespace vesk::interpreter {

// One interceptor applied to one parameter, prepared with the program. The
// interpreter implements it over the guest interceptor's annotation object.
class ParameterInterceptor {
 public:
  virtual ~ParameterInterceptor() = default;
  // The value to bind in place of `value`; a failure stops the call.
  virtual Value before(const values::RunServices* state, const Value& value) const = 0;
  // Told once the call ended, or once a later interceptor, the binding or
  // the body failed (`succeeded` false).
  virtual void after(const values::RunServices* state, bool succeeded) const = 0;
};
using ParameterInterceptorPtr = std::shared_ptr<const ParameterInterceptor>;

// A parameter with interceptors: its frame binding, its position among the
// callable's declared parameters and its interceptors in application order.
struct InterceptedParameter {
  FrameBinding binding;
  std::int32_t index;
  std::vector<ParameterInterceptorPtr> interceptors;
};

class ParameterPrologue final : public StatementNode {
 public:
  // `constructor`: the root binds a construction record, whose parameters
  // left out are computed by the body and not intercepted here.
  ParameterPrologue(NodePlace place, std::vector<InterceptedParameter> parameters, bool constructor, StatementPtr body);
  Completion executeVoid(Frame& frame) const override;

 private:
  std::vector<InterceptedParameter> parameters_;
  bool constructor_;
  StatementPtr body_;
  std::size_t interceptorCount_ = 0;
};

}  // namespace vesk::interpreter
