#pragma once
// Small builders for node-tree tests: a fake run state, places, literals,
// locals and roots, and intrinsics made from lambdas.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/statements.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::testing {

using namespace vesk::interpreter::ExpressionNodes;
namespace S = vesk::interpreter::StatementNodes;

// Every byte of the hash is the seed, so equal seed and member give equal ids. Seeds 1, 2 and 9
// are already used by `at`, `root` and the exception aggregate; a test that needs a distinct
// definition should pick another.
inline DefinitionId definition(std::uint8_t seed, std::int32_t member = 0) {
  core::ids::ContentHash::Bytes bytes{};
  bytes.fill(seed);
  return DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), member);
}

inline NodePlace at(std::int32_t index) { return NodePlace(DefinitionOccurrenceId(definition(1), 0), index); }

// A run state whose guest exceptions are plain thrown objects of one
// aggregate whose field 0 is the message; its trace goes to `trace` (none by
// default).
class FakeState final : public InterpreterState {
 public:
  FakeState();
  const values::AnnotationRuntime* annotations() const noexcept override { return nullptr; }
  // The state's own address serves as a non-null scheduler token.
  const void* callbackScheduler() const noexcept override { return this; }
  const core::execution::ExecutionContext* context() const noexcept override { return nullptr; }
  const GuestTraceHooks* traceHooks() const noexcept override { return trace; }
  [[noreturn]] void throwAsGuest(const core::Failure& failure, const RuntimeLocation* node) const override;
  // Answers the same string whatever the receiver, arguments or types, and logs only the member
  // name.
  Value invokeHost(const values::HostObject&, const Value&, const std::string& member, std::span<const Value>,
                   const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    hostCalls.push_back(member);
    return Value::string("host");
  }
  // Writes nothing to the host object; only the field name is kept, in the same list as the
  // invoked members.
  void writeHostField(const values::HostObject&, const std::string& field, const Value&) const override {
    hostCalls.push_back(field);
  }

  // An exception object of `info` with the message in field 0.
  Value exception(const values::AggregateInfoPtr& info, const std::string& message) const;

  // Type of the objects `throwAsGuest` throws; a test can compare a caught object's info with it.
  values::AggregateInfoPtr exceptionInfo;
  // Member and field names in call order. It is mutable because the host overrides that append to
  // it are const.
  mutable std::vector<std::string> hostCalls;
  // Not owned: hooks assigned here must outlive their use through this state.
  const GuestTraceHooks* trace = nullptr;
};

// Wraps the id as an external reference and gives the type no type arguments and no nullability,
// so two calls with the same id and category describe the same type.
inline CoreTypePtr userType(const DefinitionId& id, core::ir::CoreValueCategory category) {
  auto link = std::make_shared<const core::ids::DefinitionReference::External>(id);
  return std::make_shared<const core::ir::CoreType::Declared>(
      std::make_shared<const core::ir::CoreTypeConstructor::User>(link), std::vector<CoreTypePtr>{}, category,
      core::ir::CoreNullability::NON_NULL);
}

// An aggregate of string-typed fields with the given ancestors and dispatch.
values::AggregateInfoPtr aggregate(const DefinitionId& id, std::string name, const std::vector<std::string>& fields,
                                   std::set<DefinitionId> ancestors = {},
                                   std::map<DefinitionId, values::DispatchTargetPtr> dispatch = {});

// The index becomes part of the node's place, for tests that must tell one literal from another.
inline ExpressionPtr lit(Value value, std::int32_t index = 0) {
  return std::make_unique<Literal>(at(index), std::move(value));
}
inline ExpressionPtr integer(std::int32_t value) { return lit(Value::integer(value)); }
inline ExpressionPtr str(const std::string& text) { return lit(Value::string(text)); }
// The default kind is the one `root` gives to parameters, so `local(0)` reads the first parameter.
// For another kind, pass the same one to `assign` and `local`.
inline FrameBinding slot(std::int32_t index, SlotKind kind = SlotKind::Object) { return FrameBinding(index, kind); }
inline ExpressionPtr local(std::int32_t index, SlotKind kind = SlotKind::Object) {
  return std::make_unique<ReadLocal>(at(0), slot(index, kind));
}
// `Node` has to be named by the caller and must be constructible from a place and two operands,
// left first.
template <class Node>
ExpressionPtr binary(ExpressionPtr left, ExpressionPtr right) {
  return std::make_unique<Node>(at(0), std::move(left), std::move(right));
}
inline StatementPtr block(Statements statements) { return std::make_unique<S::Block>(at(0), std::move(statements)); }
// Takes the items by value and moves each in, because a braced initializer list could only copy
// its elements and the node pointers cannot be copied. The comma fold runs left to right, so the
// items keep their written order.
template <class... T>
Statements statements(T... items) {
  Statements out;
  (out.push_back(std::move(items)), ...);
  return out;
}
inline StatementPtr ret(ExpressionPtr value) { return std::make_unique<S::Return>(at(0), std::move(value)); }
inline StatementPtr assign(std::int32_t index, ExpressionPtr value, SlotKind kind = SlotKind::Object) {
  return std::make_unique<S::WriteLocal>(at(0), slot(index, kind), std::move(value));
}
// Turns an expression into a statement, for trees where only its effects matter.
inline StatementPtr eval(ExpressionPtr value) {
  return std::make_unique<S::ExpressionStatement>(at(0), std::move(value));
}

template <class... T>
Expressions expressions(T... items) {
  // Same move and order rules as `statements`; with no items the list is empty.
  Expressions out;
  (out.push_back(std::move(items)), ...);
  return out;
}

// A node that records its evaluation under `name` and answers `value`.
class Recording final : public ExpressionNode {
 public:
  Recording(std::vector<std::string>& log, std::string name, Value value)
      : ExpressionNode(at(0)), log_(log), name_(std::move(name)), value_(std::move(value)) {}
  Value execute(Frame&) const override {
    // Logged on every evaluation, so a node run twice appears twice. Giving the operands different
    // names makes the log show their evaluation order.
    log_.push_back(name_);
    return value_;
  }

 private:
  // A reference to the test's own log, which must outlive the node.
  std::vector<std::string>& log_;
  std::string name_;
  Value value_;
};

// A node that fails when evaluated.
class Failing final : public ExpressionNode {
 public:
  Failing() : ExpressionNode(at(0)) {}
  // Put in a branch or operand that must be skipped, it turns a wrong evaluation into a failure
  // instead of a silent pass.
  Value execute(Frame&) const override { throw core::IllegalStateFailure("must not be evaluated"); }
};

// An intrinsic made from a lambda.
class LambdaIntrinsic final : public IntrinsicCall {
 public:
  using Body = std::function<Value(const Value&, std::span<const Value>)>;
  explicit LambdaIntrinsic(Body body) : body_(std::move(body)) {}
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*,
                const values::RunServices*) const override {
    // The result type, location and run services are dropped, so a body sees only the receiver and
    // the arguments.
    return body_(receiver, arguments);
  }

 private:
  Body body_;
};
inline values::IntrinsicOperationPtr intrinsic(LambdaIntrinsic::Body body) {
  return std::make_shared<const LambdaIntrinsic>(std::move(body));
}

// A function root over a body; `parameters` object bindings at slots 0..n-1.
std::shared_ptr<FunctionRootNode> root(std::string name, std::int32_t parameters, std::int32_t slots,
                                       StatementPtr body);

// Calls a target with the state and plain values.
Value callWith(const values::CallTarget& target, const FakeState& state, std::vector<Value> arguments);

}  // namespace vesk::interpreter::testing
