#pragma once
// The shapes of intrinsic operations and what every operation is handed.
//
// Every intrinsic call site of the prepared program holds one operation,
// chosen for its IntrinsicId when the program is prepared; nothing selects
// operations while the program runs. An operation receives the receiver (the
// value a member is called on; absent for free functions), the arguments in
// the declared parameter order (an index read passes the index, an index
// write the index and the value, a loop's iterator factory nothing), the
// site's type argument (absent where the site has none), the calling node
// (the location of guest-visible failures) and the run's state, through which
// the run's context and annotation runtime are reached.
//
// Shapes:
//  - DirectIntrinsic: one operation per id, a plain function of its inputs;
//  - IdHoldingIntrinsic: one implementation serves a family of ids and keeps
//    the id of its site;
//  - MutationIntrinsic: wraps an operation that changes its container
//    receiver in place, so that the container's observers learn of the
//    change once it commits;
//  - FailureMappingIntrinsic: wraps an operation and turns the host failures
//    of its platform kind into guest exceptions thrown at the call site.
//
// Failure conventions: a guest-visible run-time failure is a
// VeskGuestException with one of the nine run-time codes and the calling node
// as location; a failure guest code may catch is a thrown guest exception
// (built by the run's value factory); a broken invariant the guest compiler
// guarantees (a receiver of the wrong kind) is an internal error, a host
// failure that guest try statements do not catch. A failure of guest code
// that an operation calls passes through unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

class ExecutionState;

// The inputs of one execution of an operation. Lives for that execution only.
class IntrinsicInvocation {
 public:
  IntrinsicInvocation(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                      const RuntimeLocation* node, const values::RunServices* state) noexcept
      : receiver_(receiver), arguments_(arguments), typeArgument_(typeArgument), node_(node), state_(state) {}

  const Value& receiver() const noexcept { return receiver_; }
  std::span<const Value> arguments() const noexcept { return arguments_; }
  // Argument `index`; a position beyond the end of the arguments reads as absent.
  const Value& argument(std::size_t index) const noexcept;
  // The site's type argument, or nullptr.
  const CoreTypePtr& typeArgument() const noexcept { return typeArgument_; }
  const RuntimeLocation* node() const noexcept { return node_; }
  const values::RunServices* state() const noexcept { return state_; }

  // The run's state as the interpreter keeps it; an internal error without one.
  const ExecutionState& run() const;
  // The run's context; an internal error without one.
  const core::execution::ExecutionContext& context() const;
  // Throws `failure` into guest code at the call site, as the run does.
  [[noreturn]] void throwAsGuest(const core::Failure& failure) const;

 private:
  const Value& receiver_;
  std::span<const Value> arguments_;
  const CoreTypePtr& typeArgument_;
  const RuntimeLocation* node_;
  const values::RunServices* state_;
};

// Reading receivers and arguments as the kinds their declaration gives them.
// Any other kind (the absent value included) is an internal error naming
// `what`: the guest compiler has already checked the kinds.
namespace intrinsic_values {
const values::GuestString& text(const Value& value, const char* what);
bool boolean(const Value& value, const char* what);
std::int32_t integer(const Value& value, const char* what);
std::int64_t longInteger(const Value& value, const char* what);
std::int32_t codePoint(const Value& value, const char* what);
const values::Closure& function(const Value& value, const char* what);
[[noreturn, gnu::cold]] void wrongHeapKind(const char* what, values::HeapKind kind);
template <class T>
T& heap(const Value& value, const char* what) {
  T* found = value.as<T>();
  if (!found) [[unlikely]]
    wrongHeapKind(what, T::kKind);
  return *found;
}
}  // namespace intrinsic_values

// One id, one function.
class DirectIntrinsic final : public IntrinsicCall {
 public:
  using Implementation = Value (*)(const IntrinsicInvocation& invocation);
  // `readsTypeArgument` false: `implementation` never asks for the site's
  // type argument, so the site need not evaluate it.
  DirectIntrinsic(core::abi::IntrinsicId intrinsic, Implementation implementation,
                  bool readsTypeArgument = true) noexcept
      : intrinsic_(intrinsic), implementation_(implementation), readsTypeArgument_(readsTypeArgument) {}

  core::abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                const RuntimeLocation* node, const values::RunServices* state) const override {
    return implementation_(IntrinsicInvocation(receiver, arguments, typeArgument, node, state));
  }
  bool readsTypeArgument() const noexcept override { return readsTypeArgument_; }

 private:
  core::abi::IntrinsicId intrinsic_;
  Implementation implementation_;
  bool readsTypeArgument_;
};

// `implementation` with its refusals of bad receivers and contents
// (InvalidArgumentFailure) thrown into guest code, which may catch them;
// every other failure passes unchanged. Mapped inside the implementation
// itself, so that the calls of a hot loop go through one operation object,
// not a wrapper and its inner operation.
template <DirectIntrinsic::Implementation implementation>
Value mappingArgumentFailures(const IntrinsicInvocation& call) {
  try {
    return implementation(call);
  } catch (const core::InvalidArgumentFailure& failure) {
    call.throwAsGuest(failure);
  }
}

// One implementation for a family of ids; the operation keeps its site's id.
class IdHoldingIntrinsic final : public IntrinsicCall {
 public:
  using Implementation = Value (*)(core::abi::IntrinsicId intrinsic, const IntrinsicInvocation& invocation);
  IdHoldingIntrinsic(core::abi::IntrinsicId intrinsic, Implementation implementation) noexcept
      : intrinsic_(intrinsic), implementation_(implementation) {}

  core::abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                const RuntimeLocation* node, const values::RunServices* state) const override {
    return implementation_(intrinsic_, IntrinsicInvocation(receiver, arguments, typeArgument, node, state));
  }

 private:
  core::abi::IntrinsicId intrinsic_;
  Implementation implementation_;
};

// Runs an operation that changes its receiver container in place inside the
// value-observation protocol: the receiver's observers are asked before the
// change, and what they answer runs after the change commits (at once outside
// a state transaction). When the inner operation fails the notification is
// scheduled all the same and the failure passes on. A receiver that is not a
// container is an internal error.
class MutationIntrinsic final : public IntrinsicCall {
 public:
  // A null-pointer failure "operation" when `inner` is absent.
  explicit MutationIntrinsic(IntrinsicCallPtr inner);
  const IntrinsicCallPtr& inner() const noexcept { return inner_; }
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                const RuntimeLocation* node, const values::RunServices* state) const override;

 private:
  IntrinsicCallPtr inner_;
};

// Runs an operation and hands every host failure it raises to `mapping`,
// which throws the guest exception for the failures of its dispatcher's
// platform kind and returns for every other failure, which then passes on
// unchanged.
class FailureMappingIntrinsic final : public IntrinsicCall {
 public:
  using Mapping = void (*)(const core::Failure& failure, const IntrinsicInvocation& invocation);
  // A null-pointer failure "operation" when `inner` is absent, "mapping"
  // when `mapping` is.
  FailureMappingIntrinsic(IntrinsicCallPtr inner, Mapping mapping);
  const IntrinsicCallPtr& inner() const noexcept { return inner_; }
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& typeArgument,
                const RuntimeLocation* node, const values::RunServices* state) const override;

 private:
  IntrinsicCallPtr inner_;
  Mapping mapping_;
};

class IntrinsicTable;

// Adds the operation `resolve` gives for each id of `served` to `table`. A
// served id without one is a fault of its dispatcher: "<family> intrinsic
// without an operation: <ID>".
void registerServed(IntrinsicTable& table, std::span<const core::abi::IntrinsicId> served,
                    IntrinsicCallPtr (*resolve)(core::abi::IntrinsicId), std::string_view family);

}  // namespace vesk::interpreter
