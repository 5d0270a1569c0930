#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "runtime/interpreter/nodes/tests/node_builder.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

CoreTypePtr intListType() {
  return values::builtinDeclared("std.core.List", {core::ir::WellKnownTypes::integerType()},
                                 core::ir::CoreValueCategory::VALUE);
}

TypeExpressionPtr typeOf(CoreTypePtr type) {
  return std::make_unique<TypeDescriptor>(std::move(type), std::vector<std::int32_t>{}, std::vector<FrameBinding>{});
}

TEST(FunctionRoots, ResultsOfReturnAndOfFallingOffTheEnd) {
  FakeState state;
  auto noReturn = root("f", 0, 0, block({}));
  Value result = callWith(*noReturn, state, {});
  EXPECT_TRUE(result.isLong());
  EXPECT_EQ(result.asLong(), 0);
  auto bare = root("g", 0, 0, ret(nullptr));
  EXPECT_TRUE(callWith(*bare, state, {}).isAbsent());
  EXPECT_THROW(noReturn->call(values::FrameArguments{}), core::IllegalStateFailure);
}

TEST(FunctionRoots, RecursiveFibonacci) {
  FakeState state;
  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
  auto fib = std::make_shared<FunctionRootNode>("fib", "test", DefinitionOccurrenceId(definition(3), 0), std::nullopt);
  auto call = [&](ExpressionPtr argument) {
    return callOfRoot(at(0), *fib, expressions(std::move(argument)), TypeExpressions{}, std::vector<std::int32_t>{0});
  };
  auto body = block(statements(
      std::make_unique<S::If>(at(0), binary<Less>(local(0), integer(2)), ret(local(0)), block({})),
      ret(binary<Add>(call(binary<Subtract>(local(0), integer(1))), call(binary<Subtract>(local(0), integer(2)))))));
  fib->prepare({slot(0)}, 1, std::move(body));
  EXPECT_EQ(callWith(*fib, state, {Value::integer(20)}).asInteger(), 6765);
}

TEST(FunctionRoots, ReturnedCollectionsAreCopiedOnTheWayOut) {
  FakeState state;
  Value held(values::newList(intListType(), {Value::integer(1)}));
  auto f = root("f", 0, 0, ret(lit(held)));
  Value received = callWith(*f, state, {});
  EXPECT_TRUE(values::equal(received, held));
  received.as<values::ListValue>()->write().push_back(Value::integer(2));
  EXPECT_EQ(held.as<values::ListValue>()->view().size(), 1u);
}

TEST(FrameSlots, ALentTypeReadsAsTheTypeUntilTheSlotIsWrittenOrReleased) {
  FakeState state;
  const CoreTypePtr type = intListType();
  StackBlock<FrameSlot> slots(2);
  Frame frame(&state, slots.items());
  const FrameBinding object(0, SlotKind::Object);
  borrowType(frame, object, type);
  EXPECT_EQ(type.use_count(), 1);  // lent, not counted
  EXPECT_EQ(frame.slot(0).type(), &type);
  const FrameArgument read = readSlot(frame, object);
  ASSERT_NE(std::get_if<CoreTypePtr>(&read), nullptr);
  EXPECT_EQ(std::get<CoreTypePtr>(read).get(), type.get());
  // Read as a value it fails as a counted type argument does.
  for (const FrameArgument& held : {FrameArgument(), FrameArgument(type)}) {
    if (held.index() != 0) writeSlot(frame, object, held);
    try {
      (void)readValue(frame, object);
      ADD_FAILURE() << "expected a failure";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.message(), std::optional<std::string>("frame slot 0 holds no guest value"));
    }
  }
  borrowType(frame, object, type);
  writeValue(frame, object, Value::integer(3));
  EXPECT_EQ(frame.slot(0).type(), nullptr);
  EXPECT_EQ(readValue(frame, object).asInteger(), 3);
  borrowType(frame, object, type);
  frame.slot(0).clear();
  EXPECT_EQ(frame.slot(0).type(), nullptr);
  EXPECT_TRUE(readValue(frame, object).isAbsent());
  EXPECT_THROW(borrowType(frame, FrameBinding(1, SlotKind::Int), type), core::IllegalStateFailure);
}

TEST(FunctionCalls, NamedArgumentsEvaluateInSourceOrderAndArriveInParameterOrder) {
  FakeState state;
  auto concat = root("abc", 3, 3, ret(binary<StringConcat>(binary<StringConcat>(local(0), local(1)), local(2))));
  std::vector<std::string> log;
  auto call = callOfRoot(at(0), *concat,
                         expressions(std::make_unique<Recording>(log, "c", Value::string("C")),
                                     std::make_unique<Recording>(log, "a", Value::string("A")),
                                     std::make_unique<Recording>(log, "b", Value::string("B"))),
                         TypeExpressions{}, std::vector<std::int32_t>{2, 0, 1});
  auto caller = root("caller", 0, 0, ret(std::move(call)));
  EXPECT_EQ(values::textForm(callWith(*caller, state, {})), "ABC");
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));
}

// What the trace hooks saw while a failure unwound: "root:<name>" or
// "site:<node index>".
class TraceEvents final : public GuestTraceHooks {
 public:
  void leaveRoot(const values::VeskGuestException&, const RuntimeLocation*, const std::string* name) const override {
    events.push_back("root:" + (name ? *name : std::string("?")));
  }
  void leaveCallSite(const values::VeskGuestException&, const RuntimeLocation* site) const override {
    events.push_back("site:" + std::to_string(site->nodeIndex()));
  }
  mutable std::vector<std::string> events;
};

// Reports the package of every active guest call, innermost first.
class ActivePackages final : public ExpressionNode {
 public:
  explicit ActivePackages(std::vector<std::string>& seen) : ExpressionNode(at(0)), seen_(seen) {}
  Value execute(Frame&) const override {
    for (const ActiveCall* call = innermostActiveCall(); call; call = call->outer) {
      seen_.push_back(call->packageName ? *call->packageName : "-");
    }
    return Value::integer(0);
  }

 private:
  std::vector<std::string>& seen_;
};

TEST(FunctionCalls, DirectCallsLinkTheirRootsAndRecordTheTraceOnlyOnTheWayOut) {
  FakeState state;
  std::vector<std::string> packages;
  TraceEvents trace;
  state.trace = &trace;
  const std::vector<std::string>& events = trace.events;
  // fails(x) = packages seen, then 1 / x; relay() = id(fails(0)) with the
  // inner call at node 7 and the outer at node 8.
  auto fails =
      std::make_shared<FunctionRootNode>("fails", "inner.pkg", DefinitionOccurrenceId(definition(5), 0), std::nullopt);
  fails->prepare(
      {slot(0)}, 1,
      block(statements(eval(std::make_unique<ActivePackages>(packages)), ret(binary<Divide>(integer(1), local(0))))));
  auto id = root("id", 1, 1, ret(local(0)));
  auto relay =
      std::make_shared<FunctionRootNode>("relay", "outer.pkg", DefinitionOccurrenceId(definition(6), 0), std::nullopt);
  auto inner = callOfRoot(NodePlace(DefinitionOccurrenceId(definition(1), 0), 7), *fails, expressions(integer(0)),
                          TypeExpressions{}, std::vector<std::int32_t>{0});
  auto outer = callOfRoot(NodePlace(DefinitionOccurrenceId(definition(1), 0), 8), *id, expressions(std::move(inner)),
                          TypeExpressions{}, std::vector<std::int32_t>{0});
  relay->prepare({}, 0, ret(std::move(outer)));

  // Nothing fails: nothing is recorded, and the chain is empty afterwards.
  EXPECT_EQ(callWith(*id, state, {Value::integer(3)}).asInteger(), 3);
  EXPECT_TRUE(events.empty());

  EXPECT_THROW(callWith(*relay, state, {}), values::VeskGuestException);
  EXPECT_EQ(packages, (std::vector<std::string>{"inner.pkg", "outer.pkg"}));
  EXPECT_EQ(events, (std::vector<std::string>{"root:fails", "site:7", "site:8", "root:relay"}));
  EXPECT_EQ(innermostActiveCall(), nullptr);
  EXPECT_EQ(CallDepthGuard::currentDepth(), 0);
}

// Every node that calls guest code records itself (node 7) as the call site
// of a failure coming out of its callee, and only in the run's own hooks.
TEST(FunctionCalls, EveryCallNodeRecordsItsCallSiteInTheRunsTrace) {
  const NodePlace site(DefinitionOccurrenceId(definition(1), 0), 7);
  auto method = root("m", 1, 1, ret(binary<Divide>(integer(1), integer(0))));
  DefinitionId slotId = definition(44);
  std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
  dispatch[slotId] = std::make_shared<const values::DispatchTarget::Callable>(
      values::CallTargetPtr(values::CallTargetPtr(), method.get()), std::vector<CoreTypePtr>{}, false);
  auto info = aggregate(definition(45), "Thing", {}, {}, std::move(dispatch));
  Value object(values::ObjectValue::create(info, userType(definition(45), core::ir::CoreValueCategory::IDENTITY)));
  auto failingIntrinsic = intrinsic([](const Value&, std::span<const Value>) -> Value {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT, "refused", nullptr);
  });
  struct Case {
    const char* name;
    std::function<ExpressionPtr()> call;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"method call",
       [&]() -> ExpressionPtr {
         return std::make_unique<MethodCall>(site, false, *method, lit(object), Expressions{}, TypeExpressions{},
                                             TypeExpressions{}, std::vector<std::int32_t>{});
       },
       {"root:m", "site:7", "root:outer"}},
      {"dispatched call",
       [&]() -> ExpressionPtr {
         return std::make_unique<DispatchedCall>(site, false, std::vector<std::int32_t>{},
                                                 MethodDispatchNode(slotId, nullptr), lit(object), Expressions{},
                                                 TypeExpressions{});
       },
       {"root:m", "site:7", "root:outer"}},
      {"intrinsic",
       [&]() -> ExpressionPtr {
         return Intrinsic::make(site, false, failingIntrinsic, std::vector<std::int32_t>{}, nullptr, Expressions{},
                                nullptr);
       },
       {"site:7", "root:outer"}},
  };
  for (const Case& c : cases) {
    FakeState state;
    TraceEvents trace;
    state.trace = &trace;
    FakeState untraced;
    auto outer = root("outer", 0, 0, ret(c.call()));
    EXPECT_THROW(callWith(*outer, state, {}), values::VeskGuestException) << c.name;
    EXPECT_EQ(trace.events, c.events) << c.name;
    EXPECT_THROW(callWith(*outer, untraced, {}), values::VeskGuestException) << c.name;
    EXPECT_EQ(trace.events, c.events) << c.name << ": a run without hooks records nothing";
  }
}

// Locals and literals whose copy is themselves reach an operation as the
// very values the frame holds, without a count of their own; a collection
// still arrives as a copy. Afterwards, also when the operation fails, every
// local holds its value with the count it had.
TEST(IntrinsicCalls, ArgumentsReadInPlaceKeepTheirCountsAndCollectionsAreCopied) {
  FakeState state;
  Value object(values::ObjectValue::create(aggregate(definition(44), "Thing", {}),
                                           userType(definition(44), core::ir::CoreValueCategory::IDENTITY)));
  Value list(values::newList(intListType(), {Value::integer(1)}));
  const auto objectCount = object.heap()->referenceCount();
  const auto listCount = list.heap()->referenceCount();
  std::vector<std::string> seen;
  auto operation = intrinsic([&](const Value& receiver, std::span<const Value> arguments) -> Value {
    seen.push_back(std::to_string(arguments.size()));
    for (const Value& argument : arguments) {
      if (argument.isHeap(values::HeapKind::LIST)) {
        seen.push_back(argument.sameInstance(list) ? "same list" : "list copy");
        argument.as<values::ListValue>()->write().push_back(Value::integer(2));
      } else {
        seen.push_back(argument.sameInstance(object) ? "object" : values::textForm(argument));
      }
    }
    if (receiver.isString()) throw core::IllegalStateFailure("refused");
    return Value::integer(7);
  });
  // op(o, o, l) with the arguments in parameter order 2, 0, 1 and a string
  // literal receiver for the failing run.
  auto site = [&](ExpressionPtr receiver) {
    return Intrinsic::make(at(0), false, operation, std::vector<std::int32_t>{1, 0, 2}, std::move(receiver),
                           expressions(local(0), local(0), local(1)), nullptr);
  };
  auto calls = root("c", 2, 2, ret(site(nullptr)));
  EXPECT_EQ(callWith(*calls, state, {object, list}).asInteger(), 7);
  auto fails = root("f", 2, 2, ret(site(str("x"))));
  EXPECT_THROW(callWith(*fails, state, {object, list}), core::IllegalStateFailure);
  const std::vector<std::string> once{"3", "object", "object", "list copy"};
  std::vector<std::string> twice(once);
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(seen, twice);
  EXPECT_EQ(list.as<values::ListValue>()->view().size(), 1u);
  EXPECT_EQ(object.heap()->referenceCount(), objectCount);
  EXPECT_EQ(list.heap()->referenceCount(), listCount);
}

// An operation without receiver and arguments whose answer for one type the
// run keeps (as a class literal's is): every other type is executed, and
// answers the type's text.
class KeptForOneType final : public IntrinsicCall {
 public:
  KeptForOneType(CoreTypePtr type, Value answer) : type_(std::move(type)), answer_(std::move(answer)) {}
  Value execute(const Value&, std::span<const Value>, const CoreTypePtr& type, const RuntimeLocation*,
                const values::RunServices*) const override {
    return Value::string(type ? type->toString() : "no type");
  }
  const Value* kept(const CoreTypePtr& type, const RuntimeLocation*,
                    const values::RunServices*) const noexcept override {
    return type && *type == *type_ ? &answer_ : nullptr;
  }

 private:
  CoreTypePtr type_;
  Value answer_;
};

// The operation of the forwarding tests: reports what reaches it (its
// arguments, its type, the call depth and the innermost package), writes to
// a list argument, and then answers, throws or calls a failing root.
class Reporting final : public IntrinsicCall {
 public:
  enum class Then { ANSWER, THROW, CALL_FAILING };
  Reporting(std::vector<std::string>& log, Then then, const values::CallTarget* failing)
      : log_(log), then_(then), failing_(failing) {}
  Value execute(const Value&, std::span<const Value> arguments, const CoreTypePtr& type, const RuntimeLocation*,
                const values::RunServices* state) const override {
    for (const Value& argument : arguments) {
      if (auto* list = argument.as<values::ListValue>()) list->write().push_back(Value::integer(9));
      log_.push_back(values::textForm(argument));
    }
    log_.push_back(type ? type->toString() : "no type");
    log_.push_back("depth " + std::to_string(CallDepthGuard::currentDepth()));
    log_.push_back(*innermostActiveCall()->packageName);
    switch (then_) {
      case Then::ANSWER: return Value::string("answer");
      case Then::THROW:
        throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT, "refused", nullptr);
      case Then::CALL_FAILING: {
        const values::FrameArgument frame[2] = {values::FrameArgument(state), values::FrameArgument(Value::integer(0))};
        return failing_->call(frame);
      }
    }
    return Value();
  }

 private:
  std::vector<std::string>& log_;
  Then then_;
  const values::CallTarget* failing_;
};

// relay<T>(a, b) = op<T>(b, a, T::class) forwards to its operation: a call
// of it leaves what running its body in a frame leaves (the same function
// with a statement before the return, which is not forwarded): the result,
// what reaches the operation, the copies, the trace, the depth refusal.
TEST(ForwardingCalls, LeaveWhatRunningTheBodyLeaves) {
  const CoreTypePtr integerT = core::ir::WellKnownTypes::integerType();
  const CoreTypePtr text = values::builtinDeclared("std.core.String", {}, core::ir::CoreValueCategory::VALUE);
  const auto parameterT = [] {
    return std::make_unique<TypeDescriptor>(
        std::make_shared<const core::ir::CoreType::Parameter>(0, core::ir::CoreNullability::NON_NULL),
        std::vector<std::int32_t>{0}, std::vector<FrameBinding>{slot(2)});
  };
  auto failing = root("inner", 1, 1, ret(binary<Divide>(integer(1), local(0))));
  auto literal = std::make_shared<const KeptForOneType>(integerT, Value::string("kept literal"));
  Value list(values::newList(intListType(), {Value::integer(1)}));
  Value object(values::ObjectValue::create(aggregate(definition(44), "Thing", {}),
                                           userType(definition(44), core::ir::CoreValueCategory::IDENTITY)));
  const auto listCount = list.heap()->referenceCount();
  const auto objectCount = object.heap()->referenceCount();

  struct Outcome {
    std::string result;
    std::vector<std::string> log;
    std::vector<std::string> events;
    std::string list;
  };
  struct Case {
    const char* name;
    Reporting::Then then;
    CoreTypePtr type;
    std::int32_t depthLeft;  // calls left below the limit, or -1: no limit near
  };
  const std::vector<Case> cases = {
      {"answers, literal kept", Reporting::Then::ANSWER, integerT, -1},
      {"answers, literal executed", Reporting::Then::ANSWER, text, -1},
      {"throws", Reporting::Then::THROW, integerT, -1},
      {"calls a failing root", Reporting::Then::CALL_FAILING, text, -1},
      {"refused at the depth limit", Reporting::Then::ANSWER, integerT, 1},
  };
  for (const Case& c : cases) {
    const auto run = [&](bool forwarding) {
      Outcome outcome;
      auto operation = std::make_shared<const Reporting>(outcome.log, c.then, failing.get());
      auto site = Intrinsic::make(NodePlace(DefinitionOccurrenceId(definition(1), 0), 5), false, operation,
                                  std::vector<std::int32_t>{1, 0, 2}, nullptr,
                                  expressions(local(1), local(0),
                                              Intrinsic::make(at(6), false, literal, std::vector<std::int32_t>{},
                                                              nullptr, Expressions{}, parameterT())),
                                  parameterT());
      auto relay = std::make_shared<FunctionRootNode>("relay", "relay.pkg", DefinitionOccurrenceId(definition(7), 0),
                                                      std::nullopt);
      Statements body;
      if (!forwarding) body.push_back(eval(integer(0)));
      body.push_back(ret(std::move(site)));
      relay->prepare({slot(0), slot(1), slot(2)}, 3, block(std::move(body)));
      EXPECT_EQ(relay->forwarded() != nullptr, forwarding) << c.name;
      TypeExpressions types;
      types.push_back(typeOf(c.type));
      auto call = callOfRoot(NodePlace(DefinitionOccurrenceId(definition(1), 0), 8), *relay,
                             expressions(std::make_unique<Recording>(outcome.log, "a", list),
                                         std::make_unique<Recording>(outcome.log, "b", object)),
                             std::move(types), std::vector<std::int32_t>{0, 1});
      auto outer = root("outer", 0, 0, ret(std::move(call)));
      FakeState state;
      TraceEvents trace;
      state.trace = &trace;
      auto& calls = detail::callStack;
      const std::int32_t depth = calls.depth;
      if (c.depthLeft >= 0) calls.depth = kMaxCallDepth - 1 - c.depthLeft;
      try {
        outcome.result = values::textForm(callWith(*outer, state, {}));
      } catch (const core::Failure& failure) {
        outcome.result = failure.messageText();
      }
      calls.depth = depth;
      outcome.events = trace.events;
      outcome.list = values::textForm(list);
      return outcome;
    };
    const Outcome forwarded = run(true);
    EXPECT_EQ(list.heap()->referenceCount(), listCount) << c.name;
    EXPECT_EQ(object.heap()->referenceCount(), objectCount) << c.name;
    const Outcome framed = run(false);
    EXPECT_EQ(forwarded.result, framed.result) << c.name;
    EXPECT_EQ(forwarded.log, framed.log) << c.name;
    EXPECT_EQ(forwarded.events, framed.events) << c.name;
    EXPECT_EQ(forwarded.list, framed.list) << c.name;
    EXPECT_EQ(forwarded.list, "[1]") << c.name << ": the operation wrote to a copy";
    if (c.depthLeft < 0) {
      EXPECT_EQ(std::count(forwarded.log.begin(), forwarded.log.end(), "depth 2"), 1) << c.name;
      EXPECT_EQ(std::count(forwarded.log.begin(), forwarded.log.end(), "relay.pkg"), 1) << c.name;
    }
  }
}

TEST(CallDepth, RunawayRecursionIsAHostFailureThatFinallyStillSees) {
  FakeState state;
  auto loop =
      std::make_shared<FunctionRootNode>("loop", "test", DefinitionOccurrenceId(definition(4), 0), std::nullopt);
  std::vector<std::string> log;
  auto recurse = callOfRoot(at(0), *loop, Expressions{}, TypeExpressions{}, std::vector<std::int32_t>{});
  std::vector<S::CatchHandler> catches;
  catches.emplace_back(state.exceptionInfo->definition(), slot(0), block({}));
  loop->prepare({}, 1,
                std::make_unique<S::Try>(at(0), eval(std::move(recurse)), std::move(catches),
                                         eval(std::make_unique<Recording>(log, "finally", Value()))));
  EXPECT_THROW(callWith(*loop, state, {}), GuestCallDepthFailure);
  EXPECT_EQ(log.size(), static_cast<std::size_t>(kMaxCallDepth));
  EXPECT_EQ(CallDepthGuard::currentDepth(), 0);
}

// A try statement: `try { body } catch (Exception e) { catchBody } finally { log }`.
struct TryFixture {
  FakeState state;
  std::vector<std::string> log;
  values::AggregateInfoPtr base = aggregate(definition(20), "Base", {"message"});
  values::AggregateInfoPtr derived = aggregate(definition(21), "Derived", {"message"}, {definition(20)});

  StatementPtr record(const std::string& name) { return eval(std::make_unique<Recording>(log, name, Value())); }
  StatementPtr throwing(const values::AggregateInfoPtr& info) {
    return std::make_unique<S::Throw>(at(5), lit(state.exception(info, info->name())));
  }
};

TEST(TryStatements, ReturnInsideTryRunsFinallyAndFinallyReturnWins) {
  TryFixture f;
  auto returns =
      root("r", 0, 1,
           std::make_unique<S::Try>(at(0), ret(str("body")), std::vector<S::CatchHandler>{}, f.record("finally")));
  EXPECT_EQ(values::textForm(callWith(*returns, f.state, {})), "body");
  EXPECT_EQ(f.log, (std::vector<std::string>{"finally"}));

  auto overrides =
      root("o", 0, 1,
           std::make_unique<S::Try>(at(0), f.throwing(f.base), std::vector<S::CatchHandler>{}, ret(str("finally"))));
  EXPECT_EQ(values::textForm(callWith(*overrides, f.state, {})), "finally");
}

TEST(TryStatements, FirstMatchingClauseInSourceOrderRunsAndUnsetsItsLocal) {
  TryFixture f;
  std::vector<S::CatchHandler> catches;
  catches.emplace_back(definition(20), slot(0), block(statements(f.record("base"), ret(local(0)))));
  catches.emplace_back(definition(21), slot(0), f.record("derived"));
  auto node = root("t", 0, 1, std::make_unique<S::Try>(at(0), f.throwing(f.derived), std::move(catches), nullptr));
  Value caught = callWith(*node, f.state, {});
  EXPECT_EQ(f.log, (std::vector<std::string>{"base"}));
  EXPECT_EQ(VeskThrownException::message(*caught.as<values::ObjectValue>()), "Derived");
}

TEST(TryStatements, UncaughtAndRuntimeFailuresPassAfterFinally) {
  TryFixture f;
  std::vector<S::CatchHandler> catches;
  catches.emplace_back(definition(21), slot(0), f.record("caught"));
  auto uncaught =
      root("u", 0, 1, std::make_unique<S::Try>(at(0), f.throwing(f.base), std::move(catches), f.record("finally")));
  EXPECT_THROW(callWith(*uncaught, f.state, {}), VeskThrownException);

  std::vector<S::CatchHandler> all;
  all.emplace_back(definition(20), slot(0), f.record("caught"));
  auto division = root("d", 0, 1,
                       std::make_unique<S::Try>(at(0), eval(binary<Divide>(integer(1), integer(0))), std::move(all),
                                                f.record("finally")));
  EXPECT_THROW(callWith(*division, f.state, {}), values::VeskGuestException);
  EXPECT_EQ(f.log, (std::vector<std::string>{"finally", "finally"}));
}

TEST(Loops, BreakThroughFinallyEndsTheLoop) {
  TryFixture f;
  // i = 0; while (i < 10) { i = i + 1; try { if (i == 2) break; } finally { log } }
  auto body =
      block(statements(assign(0, binary<Add>(local(0), integer(1))),
                       std::make_unique<S::Try>(at(0),
                                                std::make_unique<S::If>(at(0), binary<Equal>(local(0), integer(2)),
                                                                        std::make_unique<S::Break>(at(0)), block({})),
                                                std::vector<S::CatchHandler>{}, f.record("finally"))));
  auto node = root(
      "w", 0, 1,
      block(statements(assign(0, integer(0)),
                       std::make_unique<S::ConditionalFor>(at(0), binary<Less>(local(0), integer(10)), std::move(body)),
                       ret(local(0)))));
  EXPECT_EQ(callWith(*node, f.state, {}).asInteger(), 2);
  EXPECT_EQ(f.log.size(), 2u);
}

// A native iterator over a copy of the list's elements.
class ListIterator final : public values::HostIterator {
 public:
  explicit ListIterator(std::vector<Value> elements) : elements_(std::move(elements)) {}
  bool hasNext() override { return next_ < elements_.size(); }
  Value next() override { return elements_[next_++]; }

 private:
  std::vector<Value> elements_;
  std::size_t next_ = 0;
};

struct BuiltinLoop {
  values::IntrinsicOperationPtr iterator = intrinsic([](const Value& list, std::span<const Value>) {
    return Value(values::makeRef<values::NativeIteratorValue>(
        core::ir::WellKnownTypes::integerType(), std::make_unique<ListIterator>(list.as<values::ListValue>()->view())));
  });
  values::IntrinsicOperationPtr hasNext = intrinsic([](const Value& it, std::span<const Value>) {
    return Value::boolean(it.as<values::NativeIteratorValue>()->hasNext());
  });
  values::IntrinsicOperationPtr next =
      intrinsic([](const Value& it, std::span<const Value>) { return it.as<values::NativeIteratorValue>()->next(); });

  // Slots: 0 hidden iterator, 1 element, 2 index.
  std::unique_ptr<IterationLoopNode> loop(const RuntimeLocation* owner, ExpressionPtr iterable,
                                          std::unique_ptr<const IterationLoopNode::Body> body) {
    return std::make_unique<IterationLoopNode>(
        owner, slot(0), slot(1), FrameBinding(2, SlotKind::Int), std::move(iterable),
        std::make_unique<S::BuiltinIteratorFactory>(iterator),
        std::make_unique<S::BuiltinIteratorCursor>(hasNext, next), std::move(body));
  }
};

TEST(Loops, ForEachSeesIndexesInOrderAndClearsItsLocals) {
  FakeState state;
  BuiltinLoop builtin;
  std::vector<std::string> log;
  Value list(values::newList(intListType(), {Value::integer(10), Value::integer(20), Value::integer(30)}));
  // for (x, i in list) { if (i == 2) return x * 100 + (slot 3 accumulates) } -- sums index+element
  auto forNode = std::make_unique<S::For>(at(0));
  auto body = std::make_unique<IterationLoopNode::StatementBody>(
      assign(3, binary<Add>(local(3), binary<Add>(local(1), local(2, SlotKind::Int)))));
  forNode->setLoop(builtin.loop(forNode.get(), lit(list), std::move(body)));
  auto node = root("each", 0, 4, block(statements(assign(3, integer(0)), std::move(forNode), ret(local(3)))));
  EXPECT_EQ(callWith(*node, state, {}).asInteger(), 10 + 20 + 30 + 0 + 1 + 2);
}

TEST(Loops, ReturnFromLoopBodyLeavesTheFunction) {
  FakeState state;
  BuiltinLoop builtin;
  Value list(values::newList(intListType(), {Value::integer(10), Value::integer(20)}));
  auto forNode = std::make_unique<S::For>(at(0));
  forNode->setLoop(
      builtin.loop(forNode.get(), lit(list), std::make_unique<IterationLoopNode::StatementBody>(ret(local(1)))));
  auto node = root("first", 0, 4, block(statements(std::move(forNode), ret(str("none")))));
  EXPECT_EQ(callWith(*node, state, {}).asInteger(), 10);
}

TEST(CollectionLiterals, ConditionalAndRepeatedElementsInSourceOrder) {
  FakeState state;
  BuiltinLoop builtin;
  Value source(values::newList(intListType(), {Value::integer(2), Value::integer(3)}));
  Value empty(values::newList(intListType(), {}));
  std::vector<CollectionElementPtr> elements;
  elements.push_back(std::make_unique<CollectionElementNode::Value>(integer(1)));
  elements.push_back(std::make_unique<CollectionElementNode::Conditional>(
      lit(Value::boolean(false)), std::make_unique<CollectionElementNode::Value>(integer(99)), nullptr));
  elements.push_back(std::make_unique<CollectionElementNode::Repeated>(builtin.loop(
      nullptr, lit(source),
      std::make_unique<IterationLoopNode::ElementBody>(std::make_unique<CollectionElementNode::Value>(local(1))))));
  elements.push_back(std::make_unique<CollectionElementNode::Repeated>(builtin.loop(
      nullptr, lit(empty),
      std::make_unique<IterationLoopNode::ElementBody>(std::make_unique<CollectionElementNode::Value>(integer(98))))));
  auto literal = std::make_unique<CollectionLiteral>(at(0), core::abi::IntrinsicId::LIST_CONSTRUCT, std::move(elements),
                                                     typeOf(intListType()));
  auto node = root("lit", 0, 4, ret(std::move(literal)));
  EXPECT_EQ(values::textForm(callWith(*node, state, {})), "[1, 2, 3]");
}

TEST(SwitchExpressions, PatternsChooseTheFirstMatchingArm) {
  FakeState state;
  auto enumType = userType(definition(30), core::ir::CoreValueCategory::VALUE);
  auto some = Value(values::enumeration(definition(30), enumType, "Option", "Some", {Value::string("x")}, nullptr));
  auto none = Value(values::enumeration(definition(30), enumType, "Option", "None", {}, nullptr));
  auto yield = [](ExpressionPtr value) { return std::make_unique<S::Yield>(at(0), std::move(value)); };
  auto makeSwitch = [&](Value subject) {
    std::vector<PatternPtr> patterns;
    Statements bodies;
    std::vector<PatternPtr> payload;
    payload.push_back(std::make_unique<PatternNodes::Literal>(Value::string("y")));
    patterns.push_back(std::make_unique<PatternNodes::Variant>("Some", std::move(payload)));
    bodies.push_back(yield(str("some y")));
    std::vector<PatternPtr> any;
    any.push_back(std::make_unique<PatternNodes::Wildcard>());
    patterns.push_back(std::make_unique<PatternNodes::Variant>("Some", std::move(any)));
    bodies.push_back(yield(str("some")));
    patterns.push_back(std::make_unique<PatternNodes::Literal>(Value::string("text")));
    bodies.push_back(yield(str("literal")));
    patterns.push_back(std::make_unique<PatternNodes::Variant>("None", std::vector<PatternPtr>{}));
    bodies.push_back(block({}));  // no yield: no value
    return std::make_unique<Switch>(at(0), lit(subject), std::move(patterns), std::move(bodies));
  };
  auto run = [&](Value subject) { return callWith(*root("s", 0, 1, ret(makeSwitch(subject))), state, {}); };
  EXPECT_EQ(values::textForm(run(some)), "some");
  EXPECT_EQ(values::textForm(run(Value::string("text"))), "literal");
  EXPECT_TRUE(run(none).isAbsent());
  try {
    run(Value::null());
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "verified switch has no matching case");
  }
}

TEST(SwitchExpressions, ReturnFromAnArmLeavesTheFunction) {
  FakeState state;
  std::vector<PatternPtr> patterns;
  patterns.push_back(std::make_unique<PatternNodes::Wildcard>());
  Statements bodies;
  bodies.push_back(ret(str("from arm")));
  auto node =
      root("s", 0, 1,
           block(statements(eval(std::make_unique<Switch>(at(0), integer(1), std::move(patterns), std::move(bodies))),
                            ret(str("after")))));
  EXPECT_EQ(values::textForm(callWith(*node, state, {})), "from arm");
}

TEST(Dispatch, BuiltinReceiversUseTheBuiltinTable) {
  FakeState state;
  DefinitionId iteratorSlot = definition(40);
  auto table = std::make_shared<BuiltinDispatch>();
  (*table)[core::ids::BuiltinTypeId("std.core.List")][iteratorSlot] =
      std::make_shared<const values::DispatchTarget::Intrinsic>(
          core::abi::IntrinsicId::LIST_CONSTRUCT,
          intrinsic([](const Value&, std::span<const Value>) { return Value::string("list iterator"); }));
  auto call = [&](Value receiver) {
    auto node = std::make_unique<DispatchedCall>(at(0), false, std::vector<std::int32_t>{},
                                                 MethodDispatchNode(iteratorSlot, table), lit(receiver), Expressions{},
                                                 TypeExpressions{});
    return callWith(*root("d", 0, 0, ret(std::move(node))), state, {});
  };
  EXPECT_EQ(values::textForm(call(Value(values::newList(intListType(), {})))), "list iterator");
  try {
    call(Value::string("s"));
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "verified method dispatch slot is absent");
  }
}

TEST(Dispatch, NullSafeCallsSkipArgumentsOnNull) {
  FakeState state;
  auto node = std::make_unique<DispatchedCall>(
      at(0), true, std::vector<std::int32_t>{0}, MethodDispatchNode(definition(41), nullptr),
      std::make_unique<NullLiteral>(at(0)), expressions(std::make_unique<Failing>()), TypeExpressions{});
  EXPECT_TRUE(callWith(*root("n", 0, 0, ret(std::move(node))), state, {}).isNull());
}

TEST(Dispatch, ObjectsCallTheirCallableWithReceiverAndArguments) {
  FakeState state;
  DefinitionId slotId = definition(42);
  // method(self, x) = x + "!"
  auto method = root("m", 2, 2, ret(binary<StringConcat>(local(1), str("!"))));
  std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
  dispatch[slotId] = std::make_shared<const values::DispatchTarget::Callable>(
      values::CallTargetPtr(values::CallTargetPtr(), method.get()), std::vector<CoreTypePtr>{}, false);
  auto info = aggregate(definition(43), "Thing", {}, {}, std::move(dispatch));
  Value object(values::ObjectValue::create(info, userType(definition(43), core::ir::CoreValueCategory::IDENTITY)));
  auto node =
      std::make_unique<DispatchedCall>(at(0), false, std::vector<std::int32_t>{0}, MethodDispatchNode(slotId, nullptr),
                                       lit(object), expressions(str("hi")), TypeExpressions{});
  EXPECT_EQ(values::textForm(callWith(*root("c", 0, 0, ret(std::move(node))), state, {})), "hi!");
}

// The count of the value in a slot, as the callee sees it.
class CountOfSlot final : public ExpressionNode {
 public:
  explicit CountOfSlot(std::int32_t index) : ExpressionNode(at(0)), index_(index) {}
  Value execute(Frame& frame) const override {
    return Value::longValue(static_cast<std::int64_t>(readValue(frame, slot(index_)).heap()->referenceCount()) - 1);
  }

 private:
  std::int32_t index_;
};

// A dispatched call and a function value's call copy each argument once
// into the callee's frame, as a direct call does: the callee sees the same
// count of an argument in each.
TEST(Dispatch, ArgumentsReachTheCalleeCopiedOnceAsInADirectCall) {
  FakeState state;
  DefinitionId slotId = definition(46);
  Value list(values::newList(intListType(), {Value::integer(1)}));
  // method(self, x) = the count of x; function(x) = the count of x.
  auto method = root("m", 2, 2, ret(std::make_unique<CountOfSlot>(1)));
  auto function = root("f", 1, 1, ret(std::make_unique<CountOfSlot>(0)));
  std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
  dispatch[slotId] = std::make_shared<const values::DispatchTarget::Callable>(
      values::CallTargetPtr(values::CallTargetPtr(), method.get()), std::vector<CoreTypePtr>{}, false);
  auto info = aggregate(definition(47), "Thing", {}, {}, std::move(dispatch));
  Value object(values::ObjectValue::create(info, userType(definition(47), core::ir::CoreValueCategory::IDENTITY)));
  Value closure(values::Closure::make(&state, values::CallTargetPtr(values::CallTargetPtr(), function.get()),
                                      std::nullopt, std::nullopt, false, Value(), {}, {}, {},
                                      core::ir::WellKnownTypes::anyType(), nullptr));
  auto count = [&](ExpressionPtr call) { return callWith(*root("c", 0, 0, ret(std::move(call))), state, {}).asLong(); };
  const std::int64_t direct =
      count(std::make_unique<MethodCall>(at(0), false, *method, lit(object), expressions(lit(list)), TypeExpressions{},
                                         TypeExpressions{}, std::vector<std::int32_t>{0}));
  EXPECT_EQ(count(callOfRoot(at(0), *function, expressions(lit(list)), TypeExpressions{}, {0})), direct);
  EXPECT_EQ(count(std::make_unique<DispatchedCall>(at(0), false, std::vector<std::int32_t>{0},
                                                   MethodDispatchNode(slotId, nullptr), lit(object),
                                                   expressions(lit(list)), TypeExpressions{})),
            direct);
  EXPECT_EQ(count(std::make_unique<Invoke>(at(0), lit(closure), expressions(lit(list)), std::vector<std::int32_t>{0})),
            direct);
}

TEST(Constructors, DefaultsAreLeftUnsetAndParameterProvidedSeesThem) {
  FakeState state;
  auto info = aggregate(definition(50), "Point", {});
  // constructor(self, a, b = default): answers whether b was provided.
  auto constructor = std::make_shared<FunctionRootNode>("Point", "test", DefinitionOccurrenceId(definition(50), 1),
                                                        core::ir::CoreConstructorParameters(2, {1}));
  std::vector<std::string> log;
  constructor->prepare(
      {slot(0), slot(1), slot(2)}, 3,
      block(statements(eval(std::make_unique<Recording>(log, "body", Value())),
                       std::make_unique<S::If>(at(0), std::make_unique<ParameterProvided>(at(0), 1),
                                               eval(std::make_unique<Recording>(log, "b given", Value())),
                                               eval(std::make_unique<Recording>(log, "b default", Value()))),
                       ret(str("ignored")))));
  auto construct = [&](Expressions fields, std::vector<std::int32_t> indices) {
    auto node = std::make_unique<Construct>(at(0), 2, info, constructor.get(),
                                            typeOf(userType(definition(50), core::ir::CoreValueCategory::IDENTITY)),
                                            std::move(fields), std::move(indices));
    return callWith(*root("new", 0, 0, ret(std::move(node))), state, {});
  };
  Value made = construct(expressions(integer(1)), {0});
  EXPECT_NE(made.as<values::ObjectValue>(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"body", "b default"}));
  construct(expressions(integer(2), integer(1)), {1, 0});
  EXPECT_EQ(log.back(), "b given");
  try {
    construct(expressions(integer(2)), {1});
    FAIL();
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "required constructor parameter is absent");
  }
  try {
    construct(expressions(integer(2), integer(3)), {1, 1});
    FAIL();
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "invalid provided constructor parameter");
  }
  values::FrameArguments wrong{static_cast<const values::RunServices*>(&state), Value()};
  try {
    constructor->call(wrong);
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "constructor requires typed argument binding");
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
