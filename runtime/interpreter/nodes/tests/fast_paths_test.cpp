// One differential test per fast-path family (docs/interpreter.md): each case
// runs the fast form and the general path it stands for and requires the
// same answer (the same instance, or the same failure), with cases at the
// edges of the fast form's guard. Under VESK_DEBUG_CHECKS the nodes compare
// the two paths themselves as well.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/nodes/lent_values.hpp"
#include "runtime/interpreter/nodes/tests/node_builder.hpp"
#include "runtime/values/model/closure.hpp"

namespace vesk::interpreter::testing {
namespace {

// What running a form left: its answer, or the message of its failure.
struct Outcome {
  std::optional<Value> value;
  std::string failure;
};

Outcome outcomeOf(const std::function<Value()>& run) {
  try {
    return {run(), {}};
  } catch (const VeskThrownException& thrown) {
    return {std::nullopt,
            "guest exception: " + VeskThrownException::message(*thrown.value().as<values::ObjectValue>())};
  } catch (const core::Failure& failure) {
    return {std::nullopt, failure.messageText()};
  }
}

void expectSame(const Outcome& fast, const Outcome& general, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(fast.value.has_value(), general.value.has_value()) << fast.failure << " / " << general.failure;
  if (fast.value) {
    EXPECT_TRUE(fast.value->sameInstance(*general.value))
        << values::textForm(*fast.value) << " / " << values::textForm(*general.value);
  } else {
    EXPECT_EQ(fast.failure, general.failure);
  }
}

// Operands computed in place (a literal, a local, or an operator other than
// division over two of them, unboxed when the locals are of one primitive
// kind) answer what executing the operand's node answers.
TEST(FastPaths, OperandsInPlaceAnswerWhatTheirNodesAnswer) {
  FakeState state;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
  using Make = std::function<ExpressionPtr()>;
  struct Case {
    const char* name;
    Make make;
    // Values of slots 0 Int, 1 Long, 2 Double and 3 Object; absent leaves
    // the slot unset.
    std::vector<Value> slots;
  };
  auto intLocal = [] { return local(0, SlotKind::Int); };
  auto longLocal = [] { return local(1, SlotKind::Long); };
  auto doubleLocal = [] { return local(2, SlotKind::Double); };
  auto objectLocal = [] { return local(3); };
  const Value none;
  const std::vector<Case> cases = {
      {"int add wraps unboxed",
       [&] { return binary<Add>(intLocal(), integer(1)); },
       {Value::integer(intMax), none, none, none}},
      {"int subtract wraps unboxed",
       [&] { return binary<Subtract>(intLocal(), integer(1)); },
       {Value::integer(intMin), none, none, none}},
      {"long multiply wraps unboxed",
       [&] { return binary<Multiply>(longLocal(), lit(Value::longValue(2))); },
       {none, Value::longValue(std::int64_t{1} << 62), none, none}},
      {"-0.0 keeps its sign",
       [&] { return binary<Multiply>(doubleLocal(), lit(Value::doubleValue(-1.0))); },
       {none, none, Value::doubleValue(0.0), none}},
      {"NaN compares false",
       [&] { return binary<Less>(doubleLocal(), lit(Value::doubleValue(1.0))); },
       {none, none, Value::doubleValue(nan), none}},
      {"NaN is not >= itself",
       [&] { return binary<GreaterEqual>(doubleLocal(), doubleLocal()); },
       {none, none, Value::doubleValue(nan), none}},
      {"two literals, boxed", [&] { return binary<Add>(integer(2), integer(3)); }, {none, none, none, none}},
      {"object local of a long, boxed",
       [&] { return binary<Add>(objectLocal(), lit(Value::longValue(1))); },
       {none, none, none, Value::longValue(41)}},
      {"mixed kinds leave the in-place form",
       [&] { return binary<Add>(objectLocal(), lit(Value::longValue(1))); },
       {none, none, none, Value::integer(41)}},
      {"an unset local leaves the in-place form",
       [&] { return binary<Add>(intLocal(), integer(1)); },
       {none, none, none, none}},
      {"a string local is the held instance", [&] { return objectLocal(); }, {none, none, none, Value::string("held")}},
      {"a literal is its own instance", [&] { return str("literal"); }, {none, none, none, none}},
  };
  for (const Case& c : cases) {
    values::FrameArguments arguments{static_cast<const values::RunServices*>(&state)};
    StackBlock<FrameSlot> block(4);
    Frame frame(arguments, block.items());
    const SlotKind kinds[] = {SlotKind::Int, SlotKind::Long, SlotKind::Double, SlotKind::Object};
    for (std::int32_t i = 0; i < 4; ++i) {
      if (!c.slots[i].isAbsent()) writeValue(frame, slot(i, kinds[i]), c.slots[i]);
    }
    ExpressionPtr node = c.make();
    FastOperand operand(*node);
    expectSame(outcomeOf([&] { return operand.evaluate(frame); }), outcomeOf([&] { return node->execute(frame); }),
               c.name);
    if (operand.comparison()) {
      EXPECT_EQ(operand.evaluateBoolean(frame), node->executeBoolean(frame)) << c.name;
    }
  }
}

// A dispatched call site caches the targets of four receiver aggregates;
// a fifth, and every receiver after it, takes the general lookup, and each
// receiver reaches its own method.
TEST(FastPaths, DispatchCacheAnswersTheGeneralTargetPastItsWays) {
  FakeState state;
  const DefinitionId slotId = definition(60);
  std::vector<std::shared_ptr<FunctionRootNode>> methods;
  std::vector<Value> receivers;
  std::vector<std::string> names;
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    const std::string name = "Kind" + std::to_string(kind);
    // method(self) = "<name>"
    methods.push_back(root(name, 1, 1, ret(str(name))));
    std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
    dispatch[slotId] = std::make_shared<const values::DispatchTarget::Callable>(
        values::CallTargetPtr(values::CallTargetPtr(), methods.back().get()), std::vector<CoreTypePtr>{}, false);
    const DefinitionId id = definition(static_cast<std::uint8_t>(61 + kind));
    auto info = aggregate(id, name, {}, {}, std::move(dispatch));
    receivers.emplace_back(values::ObjectValue::create(info, userType(id, core::ir::CoreValueCategory::IDENTITY)));
    names.push_back(name);
  }
  // site(receiver) = receiver.method()
  MethodDispatchNode general(slotId, nullptr);
  auto site = root("site", 1, 1,
                   ret(std::make_unique<DispatchedCall>(at(0), false, std::vector<std::int32_t>{},
                                                        MethodDispatchNode(slotId, nullptr), local(0), Expressions{},
                                                        TypeExpressions{})));
  // Each kind in turn, three rounds: the first learns four kinds, the
  // others hit them, and kinds five and six are looked up every time.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t kind = 0; kind < receivers.size(); ++kind) {
      const std::string name = names[kind] + " round " + std::to_string(round);
      const Value answer = callWith(*site, state, {receivers[kind]});
      EXPECT_EQ(values::textForm(answer), names[kind]) << name;
      const auto& target =
          static_cast<const values::DispatchTarget::Callable&>(general.target(receivers[kind], &state));
      EXPECT_EQ(target.target().get(), methods[kind].get()) << name;
    }
  }
}

// A type descriptor remembers the types it made for four sets of type
// objects; past them, for type objects equal to known ones at other
// addresses and for slots without a type, it substitutes again, and every
// answer equals the substitution.
TEST(FastPaths, TypeSubstitutionMemoAnswersTheSubstitution) {
  FakeState state;
  const CoreTypePtr parameter =
      std::make_shared<const core::ir::CoreType::Parameter>(0, core::ir::CoreNullability::NON_NULL);
  const CoreTypePtr listOfT = values::builtinDeclared("std.core.List", {parameter}, core::ir::CoreValueCategory::VALUE);
  TypeDescriptor descriptor(listOfT, {0}, {slot(0)});
  const auto text = [] { return values::builtinDeclared("std.core.String", {}, core::ir::CoreValueCategory::VALUE); };
  std::vector<CoreTypePtr> types = {core::ir::WellKnownTypes::integerType(), text(),
                                    core::ir::WellKnownTypes::longType(),    core::ir::WellKnownTypes::floatType(),
                                    core::ir::WellKnownTypes::doubleType(),  text()};
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < types.size(); ++i) {
      values::FrameArguments arguments{static_cast<const values::RunServices*>(&state)};
      StackBlock<FrameSlot> block(1);
      Frame frame(arguments, block.items());
      writeType(frame, slot(0), types[i]);
      const CoreTypePtr made = descriptor.evaluateType(frame);
      EXPECT_EQ(*made, *TypeDescriptor::substitute(listOfT, {0}, {types[i]})) << i << " round " << round;
      if (const CoreTypePtr* kept = descriptor.peekType(frame)) {
        EXPECT_EQ(**kept, *made) << i;
      }
    }
  }
  // A slot whose type argument is not set yet substitutes nothing for it.
  values::FrameArguments arguments{static_cast<const values::RunServices*>(&state)};
  StackBlock<FrameSlot> block(1);
  Frame frame(arguments, block.items());
  EXPECT_EQ(descriptor.peekType(frame), nullptr);
}

// A field read site reads the cell of the objects of four aggregates
// directly; every read answers what the object's general read answers,
// for a fifth aggregate past the cache's ways, and fails as it does for a
// field without a value.
TEST(FastPaths, FieldSiteCacheReadsWhatTheGeneralReadReads) {
  FakeState state;
  const DefinitionOccurrenceId owner(definition(70), 0);
  const values::FieldKey key(owner.representative(), "label");
  std::vector<Value> objects;
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    const DefinitionId id = definition(static_cast<std::uint8_t>(71 + kind));
    std::vector<values::FieldPlan> plans;
    plans.emplace_back(owner, "label", 0, true, std::vector<values::FieldInterceptorPtr>{},
                       values::scalarType(Value::Tag::STRING), nullptr);
    auto info = std::make_shared<const values::AggregateInfo>(id, "Kind" + std::to_string(kind), std::move(plans),
                                                              std::map<DefinitionId, values::DispatchTargetPtr>{},
                                                              std::set<DefinitionId>{owner.representative()}, nullptr);
    auto object = values::ObjectValue::create(info, userType(id, core::ir::CoreValueCategory::IDENTITY));
    // The last object's field stays without a value.
    if (kind < 5) object->writeRawField(key, Value::string("label " + std::to_string(kind)), info);
    objects.emplace_back(std::move(object));
  }
  // site(object) = object.label
  auto site = root("site", 1, 1, ret(std::make_unique<ReadField>(at(0), false, local(0), key)));
  for (int round = 0; round < 3; ++round) {
    for (std::size_t kind = 0; kind < objects.size(); ++kind) {
      const std::string name = "kind " + std::to_string(kind) + " round " + std::to_string(round);
      auto* object = objects[kind].as<values::ObjectValue>();
      Outcome general = outcomeOf([&] {
        auto current = values::RuntimeValueExecution::enter(&state);
        Value value = object->readField(key, &state);
        if (value.isAbsent()) state.throwAsGuest(core::IllegalStateFailure("field has not been initialized"), nullptr);
        return value;
      });
      expectSame(outcomeOf([&] { return callWith(*site, state, {objects[kind]}); }), general, name);
    }
  }
}

// A root that takes its frame as values, as the program hands roots out.
class ValuesRoot final : public values::ValueCallTarget {
 public:
  explicit ValuesRoot(std::shared_ptr<FunctionRootNode> root) : root_(std::move(root)) {}
  Value call(std::span<const FrameArgument> arguments) const override { return root_->call(arguments); }
  Value callWithValues(const values::CallValues& frame) const override { return root_->callWithValues(frame); }

 private:
  std::shared_ptr<FunctionRootNode> root_;
};

// Declarations without constructor layouts.
class NoLayouts final : public values::AnnotationRuntime {
 public:
  values::AggregateInfoPtr aggregateInfo(const DefinitionId&) const override { return nullptr; }
  std::optional<core::ir::CoreConstructorParameters> constructorParameters(
      const DefinitionOccurrenceId&) const override {
    return std::nullopt;
  }
  std::string displayName(const CoreTypePtr&) const override { return "T"; }
  values::TypeFingerprintPtr typeFingerprint(const CoreTypePtr&) const override { return nullptr; }
  const core::identity::CoreTypeRelations* typeRelations() const noexcept override { return nullptr; }
};

// A call of a function value answers what its prepared invocation answers:
// for a plain function value (its root's slots written directly), a closure
// whose captures and arguments fit the frame laid out on the stack, one past
// that, and a body that fails.
TEST(FastPaths, FunctionValueCallsAnswerWhatThePreparedInvocationAnswers) {
  FakeState state;
  const CoreTypePtr functionType = core::ir::WellKnownTypes::anyType();
  // joined(p0, ..., pn) = p0 + ... + pn
  auto joined = [](std::int32_t parameters) {
    ExpressionPtr body = local(0);
    for (std::int32_t i = 1; i < parameters; ++i) body = binary<StringConcat>(std::move(body), local(i));
    return std::make_shared<ValuesRoot>(root("joined", parameters, parameters, ret(std::move(body))));
  };
  auto captures = [](std::size_t count) {
    std::vector<Value> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(Value::string("c" + std::to_string(i)));
    return out;
  };
  struct Case {
    const char* name;
    Value closure;
    std::vector<Value> arguments;
  };
  auto plainTarget = joined(2);
  auto twoCaptures = joined(3);
  auto eightCaptures = joined(9);
  auto failing = std::make_shared<ValuesRoot>(root("fails", 1, 1, ret(binary<Divide>(integer(1), local(0)))));
  const DefinitionOccurrenceId occurrence(definition(80), 0);
  const NoLayouts annotations;
  const std::vector<Case> cases = {
      {"a plain function value",
       Value(
           values::Closure::plainAtSite(plainTarget, plainTarget.get(), occurrence, functionType, &annotations, false)),
       {Value::string("a"), Value::string("b")}},
      {"a closure laid out on the stack",
       Value(values::Closure::make(&state, twoCaptures, std::nullopt, std::nullopt, false, Value(), captures(2), {}, {},
                                   functionType, nullptr)),
       {Value::string("a")}},
      {"a closure past the frame laid out on the stack",
       Value(values::Closure::make(&state, eightCaptures, std::nullopt, std::nullopt, false, Value(), captures(8), {},
                                   {}, functionType, nullptr)),
       {Value::string("a")}},
      {"a body that fails",
       Value(values::Closure::plainAtSite(failing, failing.get(), occurrence, functionType, &annotations, false)),
       {Value::integer(0)}},
  };
  for (const Case& c : cases) {
    Expressions arguments;
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
      arguments.push_back(lit(c.arguments[i]));
      indices.push_back(static_cast<std::int32_t>(i));
    }
    auto site = root("site", 0, 0, ret(std::make_unique<Invoke>(at(0), lit(c.closure), std::move(arguments), indices)));
    const Outcome fast = outcomeOf([&] { return callWith(*site, state, {}); });
    const Outcome general = outcomeOf([&] {
      auto current = values::RuntimeValueExecution::enter(&state);
      values::PreparedInvocation prepared =
          values::RuntimeInvocation::prepareInvocation(&state, c.closure.as<values::Closure>(), c.arguments);
      return prepared.target->call(prepared.arguments);
    });
    ASSERT_EQ(fast.value.has_value(), general.value.has_value()) << c.name;
    if (fast.value) {
      EXPECT_EQ(values::textForm(*fast.value), values::textForm(*general.value)) << c.name;
    } else {
      EXPECT_EQ(fast.failure, general.failure) << c.name;
    }
  }
}

// What a frame's slots hold, in slot order: "v:<text>" for a value,
// "t:<type>" for a type argument.
class SlotsText final : public ExpressionNode {
 public:
  explicit SlotsText(std::int32_t slots) : ExpressionNode(at(0)), slots_(slots) {}
  Value execute(Frame& frame) const override {
    std::string text;
    for (std::int32_t i = 0; i < slots_; ++i) {
      const FrameArgument held = readSlot(frame, slot(i));
      if (const auto* type = std::get_if<CoreTypePtr>(&held)) {
        text += " t:" + (*type)->toString();
      } else if (const auto* value = std::get_if<Value>(&held)) {
        text += " v:" + values::textForm(*value);
      }
    }
    return Value::string(text);
  }

 private:
  std::int32_t slots_;
};

// A guest root called with its frame as values (CallValues: receiver,
// captures, arguments, given arguments, receiver and own type arguments)
// answers what the call with the same frame laid out as frame arguments
// answers, and takes the given arguments without a copy.
TEST(FastPaths, CallsByValuesAnswerWhatFrameArgumentsAnswer) {
  FakeState state;
  const CoreTypePtr intType = core::ir::WellKnownTypes::integerType();
  const CoreTypePtr longType = core::ir::WellKnownTypes::longType();
  struct Case {
    const char* name;
    std::int32_t parameters;
    std::optional<Value> receiver;
    std::vector<Value> captures;
    std::vector<Value> arguments;
    std::vector<Value> given;
    std::vector<CoreTypePtr> receiverTypes;
    std::vector<CoreTypePtr> types;
  };
  const Value list(values::newList(
      values::builtinDeclared("std.core.List", {intType}, core::ir::CoreValueCategory::VALUE), {Value::integer(1)}));
  const std::vector<Case> cases = {
      {"arguments only", 2, std::nullopt, {}, {Value::string("a"), Value::integer(2)}, {}, {}, {}},
      {"a receiver, captures and given arguments",
       4,
       Value::string("self"),
       {Value::string("c")},
       {},
       {list, Value::doubleValue(-0.0)},
       {},
       {}},
      {"every part",
       6,
       Value::string("self"),
       {Value::string("c")},
       {Value::integer(1)},
       {list},
       {intType},
       {longType}},
      {"parts past the parameters are not bound",
       1,
       std::nullopt,
       {},
       {Value::string("a"), Value::string("b")},
       {},
       {},
       {}},
      {"fewer parts than parameters", 3, std::nullopt, {}, {Value::string("a")}, {}, {}, {intType}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = root("slots", c.parameters, c.parameters, ret(std::make_unique<SlotsText>(c.parameters)));
    values::FrameArguments laid{static_cast<const values::RunServices*>(&state)};
    if (c.receiver) laid.emplace_back(*c.receiver);
    for (const Value& value : c.captures) laid.emplace_back(value);
    for (const Value& value : c.arguments) laid.emplace_back(value);
    for (const Value& value : c.given) laid.emplace_back(value);
    for (const CoreTypePtr& type : c.receiverTypes) laid.emplace_back(type);
    for (const CoreTypePtr& type : c.types) laid.emplace_back(type);
    const Outcome general = outcomeOf([&] { return target->call(laid); });
    const auto listCount = list.heap()->referenceCount();
    std::vector<Value> given = c.given;
    values::CallValues parts;
    parts.state = &state;
    parts.receiver = c.receiver ? &*c.receiver : nullptr;
    parts.captures = c.captures;
    parts.arguments = c.arguments;
    parts.given = given;
    parts.receiverTypes = c.receiverTypes;
    parts.types = c.types;
    const Outcome byValues = outcomeOf([&] { return target->callWithValues(parts); });
    ASSERT_EQ(byValues.value.has_value(), general.value.has_value()) << byValues.failure << " / " << general.failure;
    if (general.value) {
      EXPECT_EQ(values::textForm(*byValues.value), values::textForm(*general.value));
      // The given arguments went into the frame, not copies of them.
      for (const Value& value : given) EXPECT_TRUE(value.isAbsent());
    } else {
      EXPECT_EQ(byValues.failure, general.failure);
    }
    EXPECT_EQ(list.heap()->referenceCount(), listCount);
  }
}

// An operand that is evaluated, never read in place: the intrinsic sites
// whose operands are all of this kind take the held or stacked form with
// every operand evaluated.
class Evaluated final : public ExpressionNode {
 public:
  explicit Evaluated(ExpressionPtr inner) : ExpressionNode(at(0)), inner_(std::move(inner)) {}
  Value execute(Frame& frame) const override { return inner_->execute(frame); }

 private:
  ExpressionPtr inner_;
};

// Every form of an intrinsic site (Intrinsic::make: no receiver, a receiver
// in place, a null-safe one; no arguments, lent, held, stacked) hands the
// operation what the same site with every operand evaluated hands it, and
// answers or fails as it does.
TEST(FastPaths, IntrinsicSiteFormsAnswerWhatTheEvaluatingFormAnswers) {
  FakeState state;
  std::vector<std::string> seen;
  auto operation = intrinsic([&](const Value& receiver, std::span<const Value> arguments) -> Value {
    std::string text = receiver.isAbsent() ? "none" : values::textForm(receiver);
    for (const Value& argument : arguments) text += " " + values::textForm(argument);
    seen.push_back(text);
    if (receiver.isString() && values::textForm(receiver) == "refuse") throw core::IllegalStateFailure("refused");
    return Value::string(text);
  });
  // Slots: 0 a string, 1 null, 2 an integer, 3 a list, 4 the refusing receiver.
  const Value list(values::newList(values::builtinDeclared("std.core.List", {core::ir::WellKnownTypes::integerType()},
                                                           core::ir::CoreValueCategory::VALUE),
                                   {Value::integer(1)}));
  const std::vector<Value> slots = {Value::string("s"), Value::null(), Value::integer(-7), list,
                                    Value::string("refuse")};
  struct Case {
    const char* name;
    std::optional<std::int32_t> receiver;  // the receiver's slot
    bool nullSafe;
    std::vector<std::int32_t> arguments;  // the arguments' slots
    std::vector<std::int32_t> positions;
    // The first argument evaluated in both sites: no argument is then lent.
    bool firstEvaluated = false;
  };
  const std::vector<Case> cases = {
      {"no receiver, no arguments", std::nullopt, false, {}, {}},
      {"a receiver in place, lent arguments", 0, false, {2, 3}, {1, 0}},
      {"a null-safe receiver that is null", 1, true, {2}, {0}},
      {"a null-safe receiver that is not", 0, true, {3}, {0}},
      {"arguments that may assign a local are held", std::nullopt, false, {0, 2}, {1, 0}, true},
      {"four arguments on the value stack", 0, false, {0, 2, 3, 1}, {3, 2, 1, 0}},
      {"a failing operation", 4, false, {3}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto site = [&](bool evaluated) {
      auto operand = [&](std::int32_t index) -> ExpressionPtr {
        if (evaluated) return std::make_unique<Evaluated>(local(index));
        return local(index);
      };
      Expressions arguments;
      for (std::int32_t index : c.arguments) {
        const bool first = arguments.empty();
        arguments.push_back(first && c.firstEvaluated ? std::make_unique<Evaluated>(local(index)) : operand(index));
      }
      return root("site", 5, 5,
                  ret(Intrinsic::make(at(0), c.nullSafe, operation, c.positions,
                                      c.receiver ? operand(*c.receiver) : nullptr, std::move(arguments), nullptr)));
    };
    seen.clear();
    const Outcome fast = outcomeOf([&] { return callWith(*site(false), state, slots); });
    const std::vector<std::string> fastSeen = seen;
    seen.clear();
    const Outcome general = outcomeOf([&] { return callWith(*site(true), state, slots); });
    ASSERT_EQ(fast.value.has_value(), general.value.has_value()) << fast.failure << " / " << general.failure;
    if (fast.value) {
      EXPECT_EQ(values::textForm(*fast.value), values::textForm(*general.value));
    } else {
      EXPECT_EQ(fast.failure, general.failure);
    }
    EXPECT_EQ(fastSeen, seen);
    EXPECT_EQ(values::textForm(list), "[1]");
  }
}

// Lent values take no count of their own and give none back; put ones are
// released with the holder. Under VESK_DEBUG_CHECKS a lender that no longer
// holds the lent value when the call is over stops the process.
TEST(LentValues, LendWithoutCountsAndCheckTheLender) {
  Value list(values::newList(values::builtinDeclared("std.core.List", {core::ir::WellKnownTypes::integerType()},
                                                     core::ir::CoreValueCategory::VALUE),
                             {Value::integer(1)}));
  const auto count = list.heap()->referenceCount();
  {
    LentValues<3> held(3);
    held.lend(0, list);
    held.put(1, list);
    held.lendKept(2, list);
    EXPECT_EQ(list.heap()->referenceCount(), count + 1);
    EXPECT_TRUE(held.items()[0].sameInstance(list));
    EXPECT_TRUE(held.items()[2].sameInstance(list));
  }
  EXPECT_EQ(list.heap()->referenceCount(), count);
  if constexpr (!kCheckFastPaths) GTEST_SKIP() << "the lender is checked under VESK_DEBUG_CHECKS";
  EXPECT_DEATH(
      {
        Value lender = Value::string("lent");
        LentValues<1> held(1);
        held.lend(0, lender);
        lender = Value::string("another");
      },
      "a lent value's lender no longer holds it");
}

}  // namespace
}  // namespace vesk::interpreter::testing
