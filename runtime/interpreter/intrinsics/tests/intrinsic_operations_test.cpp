/*
 * Runs the wrappers around intrinsic calls on their own, without a guest program. One hands a
 * fixed id to a shared function, one passes failures to a mapping function, and one tells the
 * observers of the receiver that a change begins and ends. Probe takes the place of the wrapped
 * call and either answers a value or raises a given failure. The execute helper supplies a fixed
 * call site and result type, and the checks in Probe and mapIo rely on these arriving unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/observations.hpp"

namespace vesk::interpreter::testing {
namespace {

// Hands back what it was given, or fails with the failure it holds.
class Probe final : public IntrinsicCall {
 public:
  explicit Probe(core::FailurePtr failure = nullptr) : failure_(std::move(failure)) {}
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& type,
                const RuntimeLocation* node, const values::RunServices*) const override {
    // A probe with a failure raises it at once, so site and type are checked only on the way that
    // answers a value.
    if (failure_) failure_->raise();
    EXPECT_EQ(node, &callSite());
    EXPECT_EQ(type, core::ir::WellKnownTypes::integerType());
    return arguments.empty() ? receiver : arguments[0];
  }

 private:
  core::FailurePtr failure_;
};

Value execute(const IntrinsicCall& operation, const Value& receiver, std::vector<Value> arguments = {}) {
  return operation.execute(receiver, arguments, core::ir::WellKnownTypes::integerType(), &callSite(), nullptr);
}

// Writes the id and the argument count into its answer, so a test can read what reached it. One
// argument under JAR_INPUT_STREAM_READ gives "JAR_INPUT_STREAM_READ 1 absent".
Value arity(core::abi::IntrinsicId id, const IntrinsicInvocation& invocation) {
  std::string seen = std::string(enumName(id)) + " " + std::to_string(invocation.arguments().size());
  // A slot beyond the arguments reads as absent.
  if (invocation.argument(5).isAbsent()) seen += " absent";
  return Value::string(values::GuestString::fromUtf8(seen));
}

TEST(IntrinsicOperations, IdHoldingOperationsKnowTheIdOfTheirSite) {
  // Both operations share one function, so the different texts can come only from the id each of
  // them holds.
  IdHoldingIntrinsic read(IntrinsicId::JAR_INPUT_STREAM_READ, &arity);
  IdHoldingIntrinsic close(IntrinsicId::JAR_STREAM_CLOSE, &arity);
  EXPECT_EQ(values::textForm(execute(read, Value(), {Value::integer(1)})), "JAR_INPUT_STREAM_READ 1 absent");
  EXPECT_EQ(values::textForm(execute(close, Value())), "JAR_STREAM_CLOSE 0 absent");
}

// Maps I/O failures the way a platform dispatcher maps its own kind.
void mapIo(const core::Failure& failure, const IntrinsicInvocation& invocation) {
  EXPECT_EQ(invocation.node(), &callSite());
  if (dynamic_cast<const core::IoFailure*>(&failure)) {
    throw core::IllegalStateFailure("mapped: " + failure.message().value_or(""));
  }
}

TEST(IntrinsicOperations, FailureMappingTurnsOnlyItsKindIntoAnotherFailure) {
  FailureMappingIntrinsic passes(std::make_shared<const Probe>(), &mapIo);
  EXPECT_EQ(execute(passes, Value(), {Value::integer(3)}).asInteger(), 3);

  FailureMappingIntrinsic io(std::make_shared<const Probe>(std::make_shared<const core::IoFailure>("disk gone")),
                             &mapIo);
  try {
    execute(io, Value());
    FAIL() << "expected a failure";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("mapped: disk gone"));
  }

  FailureMappingIntrinsic other(std::make_shared<const Probe>(std::make_shared<const core::TimeoutFailure>("too slow")),
                                &mapIo);
  EXPECT_THROW(execute(other, Value()), core::TimeoutFailure);
}

TEST(IntrinsicOperations, MutationWrapperNotifiesAlsoWhenTheChangeFails) {
  auto type = values::builtinDeclared("std.core.StringBuilder", {}, core::ir::CoreValueCategory::VALUE);
  auto builder = values::makeRef<values::BuilderValue>(type, u"");
  auto observer = values::makeRef<CountingObserver>();
  values::ValueObservations::subscribe(builder, observer);

  MutationIntrinsic succeeds(std::make_shared<const Probe>());
  // The wrapper must answer the very builder the probe handed back, not an equal copy.
  EXPECT_TRUE(execute(succeeds, Value(builder)).sameInstance(Value(builder)));
  EXPECT_EQ(observer->begun, 1);
  EXPECT_EQ(observer->completed, 1);

  MutationIntrinsic fails(std::make_shared<const Probe>(std::make_shared<const core::IoFailure>("broken")));
  EXPECT_THROW(execute(fails, Value(builder)), core::IoFailure);
  // The counters go on from the successful run, so 2 means one more of each. An observer must see
  // the end of a change that failed, too, or it would wait in a change that never completes.
  EXPECT_EQ(observer->begun, 2);
  EXPECT_EQ(observer->completed, 2);

  // This probe would succeed, so the failure comes from the wrapper, which accepts no text as the
  // receiver of a change.
  EXPECT_THROW(execute(succeeds, text("not a container")), core::IllegalStateFailure);
}

}  // namespace
}  // namespace vesk::interpreter::testing
