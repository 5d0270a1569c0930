/*
 * Each test puts together a small program from IR nodes, prepares it through ProgramBuilder and
 * checks the answered value, the failure or the recorded order of evaluation. World supplies the
 * common declarations; tests add their own functions and classes to its ir, and withMain adds main
 * last and builds the result. Whatever main refers to must therefore be added before. run prepares
 * and executes in one go, while tests that need the failure, the cancellation count or the program
 * itself start from withMain. A World takes one main, so tests over several programs create a new
 * World for each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/heap.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::abi::IntrinsicId;
using core::execution::VeskExecutionException;
using Op = ir::CoreBinaryOperator;
using Role = ir::CoreDefinitionRole;

// A node's line is the first line of its definition plus its node index. The gaps of 50 keep the
// lines of main, the lambda and crash apart, so a line in a failure also tells which body it came
// from: 113 can only be node 3 of crash.
constexpr std::int32_t kMainLine = 10;
constexpr std::int32_t kLambdaLine = 60;
constexpr std::int32_t kCrashLine = 110;

// World's ids are members and need a value before the constructor body runs. Each one is
// overwritten when its group is added, so an id may be used only after that point.
DefinitionId unset() { return DefinitionId(DefinitionGroupId(core::ids::ContentHash({})), 0); }

// The category has to suit the declaration: IDENTITY for classes, POLYMORPHIC where an interface
// is meant and VALUE for the enum.
CoreTypePtr at(const DefinitionId& id, ir::CoreValueCategory category = ir::CoreValueCategory::IDENTITY) {
  return userType(external(id), category);
}

// The program every test adds its main to: the standard Exception and the
// iteration interfaces, classes with methods, an interface that Shape
// implements, an enum, a class whose constructor has a default, a guest
// iterable, and a recorder of evaluation order (PRINT_LINE: records its
// first argument, answers its second).
struct World {
  IrProgram ir;
  DefinitionId exception = unset(), exceptionConstructor = unset();
  DefinitionId iterable = unset(), iteratorRequirement = unset();
  DefinitionId iteratorInterface = unset(), hasNextRequirement = unset(), nextRequirement = unset();
  DefinitionId measured = unset(), measure = unset();
  DefinitionId shape = unset(), shapeConstructor = unset(), shapeArea = unset();
  DefinitionId square = unset(), squareConstructor = unset();
  DefinitionId figure = unset();
  DefinitionId box = unset(), boxConstructor = unset();
  // withMain needs the occurrence, not only the definition id, because constructor layouts are
  // looked up by occurrence.
  DefinitionOccurrenceId boxConstructorOccurrence{unset(), 0};
  DefinitionId cursor = unset(), cursorConstructor = unset();
  DefinitionId counter = unset(), counterConstructor = unset();
  DefinitionId divider = unset(), dividerConstructor = unset(), crash = unset();
  // withMain hands this same table to the program. Tests that need further operations add them
  // before they call withMain or run.
  std::shared_ptr<IntrinsicTable> intrinsics = std::make_shared<IntrinsicTable>();
  // Filled by the PRINT_LINE operation, which holds a pointer to this World. The World must stay
  // in place and outlive the run, and it must not be copied or moved once constructed.
  std::vector<std::string> journal;

  // The order of the blocks matters, because a group can name only ids that exist already:
  // Iterator comes before Iterable, Measured before Shape, Shape before Square, and Cursor before
  // Counter.
  World() {
    {
      // In the class groups below, definition 0 is the class, 1 its constructor, and methods
      // follow from 2. member(0) is thus the class itself, and self the type of local 0 in its
      // callables.
      auto self = userType(member(0));
      auto group = ir.group({aggregate("std.core", "Exception", {{"message", textType()}}, {}, {member(1)}),
                             callable(self, {{"message", textType()}}, voidType(),
                                      block({setField(local(0, self), member(0), 0, local(1, textType()))}))});
      exception = DefinitionId(group, 0);
      exceptionConstructor = DefinitionId(group, 1);
      ir.member(exceptionConstructor, ir.type(exception, "std.core", "Exception"), Role::CONSTRUCTOR, "Exception", 300);
    }
    {
      auto group = ir.group({interface("std.core", "Iterator", 2), signature("hasNext", {}, booleanType()),
                             signature("next", {}, integerType())});
      iteratorInterface = DefinitionId(group, 0);
      hasNextRequirement = DefinitionId(group, 1);
      nextRequirement = DefinitionId(group, 2);
      auto type = ir.type(iteratorInterface, "std.core", "Iterator", Role::INTERFACE);
      ir.member(hasNextRequirement, type, Role::METHOD_SIGNATURE, "hasNext", 300);
      ir.member(nextRequirement, type, Role::METHOD_SIGNATURE, "next", 300);
    }
    {
      auto group = ir.group({interface("std.core", "Iterable", 1),
                             signature("iterator", {}, at(iteratorInterface, ir::CoreValueCategory::POLYMORPHIC))});
      iterable = DefinitionId(group, 0);
      iteratorRequirement = DefinitionId(group, 1);
      ir.member(iteratorRequirement, ir.type(iterable, "std.core", "Iterable", Role::INTERFACE), Role::METHOD_SIGNATURE,
                "iterator", 300);
    }
    {
      auto group = ir.group({interface("app", "Measured", 1), signature("measure", {}, integerType())});
      measured = DefinitionId(group, 0);
      measure = DefinitionId(group, 1);
      ir.member(measure, ir.type(measured, "app", "Measured", Role::INTERFACE), Role::METHOD_SIGNATURE, "measure", 300);
    }
    {
      // Shape.area answers 7 and witnesses Measured.measure.
      auto self = userType(member(0));
      // The requirement lives in the group of Measured and is named by its id, while the witness
      // is Shape's own method and is named by its position. Position 2 must stay that of area in
      // the group below.
      ir::CoreConformance conformance(
          at(measured, ir::CoreValueCategory::POLYMORPHIC),
          {ir::CoreWitness(external(measure), std::make_shared<const ir::CoreWitnessTarget::Callable>(member(2)))});
      // Slot and body are both member(2): Shape introduces area and implements it. Without this
      // entry there would be no slot for Square to override.
      auto group = ir.group({aggregate("app", "Shape", {}, {ir::CoreMethodDispatch(member(2), member(2), self)},
                                       {member(1)}, std::nullopt, 0, {conformance}),
                             callable(self, {}, voidType(), block({})),
                             callable(self, {}, integerType(), block({ret(integer(7))}))});
      shape = DefinitionId(group, 0);
      shapeConstructor = DefinitionId(group, 1);
      shapeArea = DefinitionId(group, 2);
      auto type = ir.type(shape, "app", "Shape");
      ir.member(shapeConstructor, type, Role::CONSTRUCTOR, "Shape", 300);
      ir.member(shapeArea, type, Role::METHOD, "area", 300);
    }
    {
      // Square overrides area (9) and inherits Shape's conformance.
      auto self = userType(member(0));
      // The first entry puts the new body into the slot that Shape introduced, so a call through
      // shapeArea on a Square answers 9. The second gives the method a slot of its own. No
      // conformance is listed; calls of Measured.measure reach the override through Shape's
      // witness and this dispatch.
      auto group = ir.group({aggregate("app", "Square", {},
                                       {ir::CoreMethodDispatch(external(shapeArea), member(2), self),
                                        ir::CoreMethodDispatch(member(2), member(2), self)},
                                       {member(1)}, at(shape)),
                             callable(self, {}, voidType(), block({})),
                             callable(self, {}, integerType(), block({ret(integer(9))}))});
      square = DefinitionId(group, 0);
      squareConstructor = DefinitionId(group, 1);
      auto type = ir.type(square, "app", "Square");
      ir.member(squareConstructor, type, Role::CONSTRUCTOR, "Square", 300);
      ir.member(DefinitionId(group, 2), type, Role::METHOD, "area", 300);
    }
    {
      // The enum is alone in its group, so its index is 0. The variants carry one, two and no
      // values, which lets the tests cover each payload size.
      figure = DefinitionId(ir.group({enumeration("app", "Figure",
                                                  {{"Circle", {{"r", integerType()}}},
                                                   {"Rect", {{"w", integerType()}, {"h", integerType()}}},
                                                   {"Empty", {}}})}),
                            0);
      ir.type(figure, "app", "Figure", Role::ENUM);
    }
    {
      // Box(value = 42): the constructor tests whether value was given.
      auto self = userType(member(0));
      // provided(0) counts parameters, whereas local(1) counts locals, where the receiver takes
      // index 0; both mean value. Given 5, the field becomes 5. Without an argument the first
      // branch is skipped, so local 1 is not read, and the field becomes 42.
      auto group = ir.group({aggregate("app", "Box", {{"value", integerType()}}, {}, {member(1)}),
                             callable(self, {{"value", integerType()}}, voidType(),
                                      block({when(provided(0), {setField(local(0, self), member(0), 0, local(1))},
                                                  {setField(local(0, self), member(0), 0, integer(42))})}))});
      box = DefinitionId(group, 0);
      boxConstructor = DefinitionId(group, 1);
      boxConstructorOccurrence = ir.member(boxConstructor, ir.type(box, "app", "Box"), Role::CONSTRUCTOR, "Box", 300);
    }
    {
      // Cursor(limit) counts 1..limit through the Iterator interface.
      auto self = userType(member(0));
      // These are functions so that each use builds a fresh node and no node object stands in two
      // places of the tree.
      auto current = [&] { return field(local(0, self), member(0), 0); };
      auto limit = [&] { return field(local(0, self), member(0), 1); };
      ir::CoreConformance conformance(
          at(iteratorInterface, ir::CoreValueCategory::POLYMORPHIC),
          {ir::CoreWitness(external(hasNextRequirement),
                           std::make_shared<const ir::CoreWitnessTarget::Callable>(member(2))),
           ir::CoreWitness(external(nextRequirement),
                           std::make_shared<const ir::CoreWitnessTarget::Callable>(member(3)))});
      // next raises current first and then answers it, so the values start at 1. With a limit of
      // 3, hasNext tests 0, 1 and 2 against 3 and next answers 1, 2 and 3; then 3 < 3 is false.
      // next does not look at the limit itself and relies on hasNext having been asked.
      auto group = ir.group(
          {aggregate(
               "app", "Cursor", {{"current", integerType()}, {"limit", integerType()}},
               {ir::CoreMethodDispatch(member(2), member(2), self), ir::CoreMethodDispatch(member(3), member(3), self)},
               {member(1)}, std::nullopt, 0, {conformance}),
           callable(self, {{"limit", integerType()}}, voidType(),
                    block({setField(local(0, self), member(0), 0, integer(0)),
                           setField(local(0, self), member(0), 1, local(1))})),
           callable(self, {}, booleanType(), block({ret(binary(current(), Op::LESS, limit(), booleanType()))})),
           callable(self, {}, integerType(),
                    block({setField(local(0, self), member(0), 0, binary(current(), Op::ADD, integer(1))),
                           ret(current())}))});
      cursor = DefinitionId(group, 0);
      cursorConstructor = DefinitionId(group, 1);
      auto type = ir.type(cursor, "app", "Cursor");
      ir.member(cursorConstructor, type, Role::CONSTRUCTOR, "Cursor", 300);
      ir.member(DefinitionId(group, 2), type, Role::METHOD, "hasNext", 300);
      ir.member(DefinitionId(group, 3), type, Role::METHOD, "next", 300);
    }
    {
      // Counter(limit) is Iterable: its iterator is a Cursor.
      auto self = userType(member(0));
      ir::CoreConformance conformance(
          at(iterable, ir::CoreValueCategory::POLYMORPHIC),
          {ir::CoreWitness(external(iteratorRequirement),
                           std::make_shared<const ir::CoreWitnessTarget::Callable>(member(2)))});
      // iterator builds a new Cursor on each call, so each loop starts again from the beginning.
      // Its declared result is the concrete Cursor, where the requirement names the Iterator
      // interface.
      auto group = ir.group(
          {aggregate("app", "Counter", {{"limit", integerType()}}, {ir::CoreMethodDispatch(member(2), member(2), self)},
                     {member(1)}, std::nullopt, 0, {conformance}),
           callable(self, {{"limit", integerType()}}, voidType(),
                    block({setField(local(0, self), member(0), 0, local(1))})),
           callable(self, {}, at(cursor),
                    block({ret(construct(cursor, cursorConstructor, {field(local(0, self), member(0), 0)}))}))});
      counter = DefinitionId(group, 0);
      counterConstructor = DefinitionId(group, 1);
      auto type = ir.type(counter, "app", "Counter");
      ir.member(counterConstructor, type, Role::CONSTRUCTOR, "Counter", 300);
      ir.member(DefinitionId(group, 2), type, Role::METHOD, "iterator", 300);
    }
    {
      // Divider.crash(x) = 10 / x: block 1, return 2, division 3.
      auto self = userType(member(0));
      auto group =
          ir.group({aggregate("app", "Divider", {}, {ir::CoreMethodDispatch(member(2), member(2), self)}, {member(1)}),
                    callable(self, {}, voidType(), block({})),
                    callable(self, {{"x", integerType()}}, integerType(),
                             block({ret(binary(integer(10), Op::DIVIDE, local(1)))}))});
      divider = DefinitionId(group, 0);
      dividerConstructor = DefinitionId(group, 1);
      crash = DefinitionId(group, 2);
      auto type = ir.type(divider, "app", "Divider");
      ir.member(dividerConstructor, type, Role::CONSTRUCTOR, "Divider", 300);
      ir.member(crash, type, Role::METHOD, "crash", kCrashLine);
    }
    addListOperations(*intrinsics);
    // Answering the second argument unchanged lets record wrap an expression without altering the
    // program's result. The operation receives finished values, so the entry is written after the
    // wrapped value has been computed.
    addOperation(*intrinsics, IntrinsicId::PRINT_LINE, [this](const Value&, std::span<const Value> arguments, auto) {
      journal.push_back(arguments[0].asString().toUtf8());
      return arguments.size() > 1 ? arguments[1] : Value::null();
    });
  }

  CoreExpressionPtr record(const std::string& what, CoreExpressionPtr value = nullLiteral()) {
    return intrinsic(IntrinsicId::PRINT_LINE, {text(what), std::move(value)});
  }
  CoreExpressionPtr newShape() { return construct(shape, shapeConstructor, {}); }
  CoreExpressionPtr newSquare() { return construct(square, squareConstructor, {}); }
  CoreExpressionPtr list(std::vector<std::int32_t> values) {
    std::vector<ir::CoreCollectionElementPtr> elements;
    for (std::int32_t v : values) elements.push_back(integer(v));
    return listLiteral(std::move(elements));
  }

  // Adds a function of the given parameters; answers its id.
  DefinitionId function(const std::string& name, std::vector<std::pair<std::string, CoreTypePtr>> parameters,
                        std::vector<CoreStatementPtr> body, std::vector<CoreTypePtr> variables = {},
                        std::int32_t firstLine = 200, CoreTypePtr result = integerType()) {
    // A function has no receiver, so its parameters start at local 0 and the variables follow
    // them. It is the sole definition of its group, hence index 0.
    auto id = DefinitionId(ir.group({callable(std::nullopt, std::move(parameters), std::move(result),
                                              block(std::move(body)), std::move(variables))}),
                           0);
    ir.function(id, "app", name, firstLine);
    return id;
  }

  std::shared_ptr<const PreparedProgram> withMain(std::vector<CoreStatementPtr> body,
                                                  std::vector<CoreTypePtr> variables = {},
                                                  CoreTypePtr result = integerType(), bool encoded = true) {
    std::vector<ir::CoreDefinitionPtr> definitions{
        callable(std::nullopt, {}, std::move(result), block(std::move(body)), std::move(variables))};
    // The test of refused reference kinds is the one caller that passes false, which adds main
    // without encoding it. Other callers go through group like the rest of the World.
    auto main = DefinitionId(encoded ? ir.group(std::move(definitions)) : ir.unencodedGroup(std::move(definitions)), 0);
    ir.function(main, "qorvex.cli", "main", kMainLine);
    ProgramBuilder::Options options;
    options.intrinsics = intrinsics;
    // Box's constructor is the one with a default. It has a single parameter, index 0, that a call
    // may leave out, and the layout says so; its body depends on this to tell a missing argument
    // from a given one.
    options.constructorLayouts.emplace(boxConstructorOccurrence, ir::CoreConstructorParameters(1, {0}));
    return ProgramBuilder::build(ir.build(), std::move(options));
  }

  // main is declared to answer an integer even when the body returns a list or an enum value. The
  // tests therefore inspect the Value itself and do not rely on the declared result.
  Value run(std::vector<CoreStatementPtr> body, std::vector<CoreTypePtr> variables = {}) {
    ExecutableProgram program(withMain(std::move(body), std::move(variables)), setup());
    return program.execute(context());
  }
};

// Only a guest-level failure is caught and answered, as a copy; an internal error passes through
// to the test. If the run succeeds, the test is marked as failed and the throw ends it, because
// there is no failure to answer.
VeskExecutionException runFailing(const std::shared_ptr<const PreparedProgram>& prepared) {
  ExecutableProgram program(prepared, setup());
  try {
    program.execute(context());
  } catch (const VeskExecutionException& failure) {
    return failure;
  }
  ADD_FAILURE() << "the run did not fail with an execution failure";
  throw core::IllegalStateFailure("no failure");
}

CoreExpressionPtr switchOn(CoreExpressionPtr value,
                           std::vector<std::pair<ir::CorePatternPtr, std::vector<CoreStatementPtr>>> arms,
                           CoreTypePtr type = integerType()) {
  // Cases keep the order of the arms, which decides between patterns that both match. The bodies
  // are moved out of the by-value parameter, and the patterns are copied.
  std::vector<ir::CoreSwitchCase> cases;
  for (auto& [pattern, body] : arms) cases.emplace_back(pattern, block(std::move(body)));
  return std::make_shared<const CoreExpression::Switch>(0, std::move(value), std::move(cases), std::move(type));
}

CoreExpressionPtr equals(CoreExpressionPtr left, CoreExpressionPtr right) {
  return binary(std::move(left), Op::EQUAL, std::move(right), booleanType());
}

TEST(Lowering, CollectionLiteralsCollectConditionalAndRepeatedElementsInOrder) {
  struct Case {
    const char* name;
    // A function rather than a ready vector, because elements may refer to ids of the World, and
    // that is created anew for each case.
    std::function<std::vector<ir::CoreCollectionElementPtr>(World&)> elements;
    std::vector<std::int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"values and conditionals",
       [](World&) {
         // The condition without an else part adds nothing when false, and the one with an else
         // part adds its other value: 1, then 2, then 4 instead of 3, then nothing for 5.
         return std::vector<ir::CoreCollectionElementPtr>{integer(1), when(boolean(true), integer(2)),
                                                          when(boolean(false), integer(3), integer(4)),
                                                          when(boolean(false), integer(5))};
       },
       {1, 2, 4}},
      {"repeated over a list, copied through a condition",
       [](World& w) {
         // The first two numbers of repeated are locals: 0 holds the iterator and 1 the element.
         // 10 and 20 pass the test below 30; 30 fails it and adds nothing. The plain 0 in front
         // stays first.
         return std::vector<ir::CoreCollectionElementPtr>{
             integer(0), repeated(0, 1, w.list({10, 20, 30}), builtinIteration(),
                                  when(binary(local(1), Op::LESS, integer(30), booleanType()), local(1)))};
       },
       {0, 10, 20}},
      {"repeated over a guest iterable",
       [](World& w) {
         // Counter is no list, so the loop calls iterator, hasNext and next by their requirement
         // ids, and Cursor's witnesses answer 1, 2 and 3.
         return std::vector<ir::CoreCollectionElementPtr>{
             repeated(0, 1, construct(w.counter, w.counterConstructor, {integer(3)}),
                      interfaceIteration(w.iteratorRequirement, w.hasNextRequirement, w.nextRequirement), local(1))};
       },
       {1, 2, 3}},
      {"nothing from a false condition and an empty source",
       [](World& w) {
         return std::vector<ir::CoreCollectionElementPtr>{when(boolean(false), integer(1)),
                                                          repeated(0, 1, w.list({}), builtinIteration(), local(1))};
       },
       {}},
  };
  for (const Case& c : cases) {
    World world;
    // The two variables are the iterator and element locals that the repeated elements use. Cases
    // without a repetition leave them unset.
    Value result = world.run({ret(listLiteral(c.elements(world)))}, {dynamicType(), integerType()});
    ASSERT_TRUE(result.isHeap(values::HeapKind::LIST)) << c.name;
    EXPECT_EQ(integers(result), c.expected) << c.name;
    // This holds for the empty list too, so the type comes from the literal and not from the
    // elements found in it.
    EXPECT_EQ(*values::runtimeType(result), *listOf(integerType())) << c.name;
  }
}

TEST(Lowering, EnumConstructionAndSwitchOverVariantsBindTheirPayload) {
  struct Case {
    const char* variant;
    std::vector<std::int32_t> payload;
    std::int32_t expected;
  };
  // Circle with 2 gives 2 * 2 * 3 = 12, Rect gives 3 * 5 = 15, and Empty has nothing to bind and
  // gives 0.
  for (const Case& c : {Case{"Circle", {2}, 12}, Case{"Rect", {3, 5}, 15}, Case{"Empty", {}, 0}}) {
    World world;
    // area(f): locals 0 f, 1 r, 2 w, 3 h.
    auto figureType = at(world.figure, ir::CoreValueCategory::VALUE);
    // Each pattern binds locals of its own, so an arm reads only what its own variant has set.
    // Parameter f is local 0, and the three variable types at the end are locals 1 to 3.
    auto area = world.function(
        "area", {{"f", figureType}},
        {ret(switchOn(local(0, figureType),
                      {{variant("Circle", {bind(1, integerType())}),
                        {yield(binary(binary(local(1), Op::MULTIPLY, local(1)), Op::MULTIPLY, integer(3)))}},
                       {variant("Rect", {bind(2, integerType()), bind(3, integerType())}),
                        {yield(binary(local(2), Op::MULTIPLY, local(3)))}},
                       {variant("Empty"), {yield(integer(0))}}}))},
        {integerType(), integerType(), integerType()});
    std::vector<CoreExpressionPtr> payload;
    for (std::int32_t v : c.payload) payload.push_back(integer(v));
    Value result = world.run({ret(callFunction(area, {enumValue(world.figure, c.variant, std::move(payload))}))});
    ASSERT_TRUE(result.isInteger()) << c.variant;
    EXPECT_EQ(result.asInteger(), c.expected) << c.variant;
  }
  World world;
  Value value = world.run({ret(enumValue(world.figure, "Rect", {integer(3), integer(5)}))});
  EXPECT_EQ(value.as<values::EnumValue>()->toString(), "Figure.Rect(3, 5)");
}

TEST(Lowering, SwitchArmsAnswerTheirYieldOrNothing) {
  World world;
  // The first matching arm runs; an arm without a yield answers no value.
  Value first =
      world.run({ret(switchOn(boolean(true), {{wildcard(), {yield(integer(1))}}, {wildcard(), {yield(integer(2))}}}))});
  // Both arms are wildcards and would match, so the answer 1 shows that order decides and that the
  // second arm does not run.
  EXPECT_EQ(first.asInteger(), 1);
  World other;
  Value none = other.run({ret(switchOn(boolean(true), {{literalPattern(true), {}}}))});
  // The arm matches but yields nothing. The result is the absent value, which is tested apart from
  // null.
  EXPECT_TRUE(none.isAbsent());
}

TEST(Lowering, SwitchArmsThatExitLeaveTheirExpressionThroughFinally) {
  struct Case {
    const char* name;
    bool returns;
    std::int32_t expected;
  };
  // With return, the switch leaves main with -5 at element 2. With break, element 1 has been added
  // and element 2 ends the loop before its declaration and addition finish, so the total is 1.
  // Element 3 is not reached in either case.
  for (const Case& c : {Case{"return", true, -5}, Case{"break", false, 1}}) {
    World world;
    // main: locals 0 total, 1 iterator, 2 element, 3 value. The value of each
    // element is a switch whose arm for 2 exits the loop or the function.
    CoreStatementPtr exit = c.returns ? ret(integer(-5)) : breakLoop();
    // The switch stands in the middle of a declaration, so the exit has to abandon an expression
    // that is half evaluated. Elements other than 2 yield themselves.
    auto value = switchOn(equals(local(2), integer(2)),
                          {{literalPattern(true), {exit}}, {literalPattern(false), {yield(local(2))}}});
    Value result = world.run({declare(0, integer(0)),
                              attempt({forEach(1, 2, std::nullopt, world.list({1, 2, 3}), builtinIteration(),
                                               {declare(3, value), assign(0, binary(local(0), Op::ADD, local(3)))})},
                                      {}, std::vector<CoreStatementPtr>{evaluate(world.record("finally"))}),
                              ret(local(0))},
                             {integerType(), dynamicType(), integerType(), integerType()});
    ASSERT_TRUE(result.isInteger()) << c.name;
    EXPECT_EQ(result.asInteger(), c.expected) << c.name;
    // Exactly one entry: the finally block runs on both ways out, and it does not run twice.
    EXPECT_EQ(world.journal, std::vector<std::string>{"finally"}) << c.name;
  }
}

TEST(Lowering, SwitchWithoutMatchingCaseIsAnInternalError) {
  World world;
  // The subject is true and the only pattern is the literal false. The run must end in an
  // IllegalStateFailure; the handler for guest failures stands first to tell the two kinds apart
  // in the test output.
  ExecutableProgram program(
      world.withMain({ret(switchOn(boolean(true), {{literalPattern(false), {yield(integer(1))}}}))}), setup());
  try {
    program.execute(context());
    FAIL() << "expected a failure";
  } catch (const VeskExecutionException&) {
    FAIL() << "an internal error is not a guest failure";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("verified switch has no matching case"));
  }
}

TEST(Lowering, EveryPatternKindMatchesAsSpecified) {
  struct Case {
    const char* name;
    std::function<CoreExpressionPtr(World&)> subject;
    std::function<ir::CorePatternPtr(World&)> pattern;
    bool matches;
  };
  auto circle = [](World& w) { return enumValue(w.figure, "Circle", {integer(1)}); };
  // Null matches a wildcard and a nullable binding, but no literal, plain binding or variant.
  // Bindings by type follow the hierarchy in one direction: a Square matches Shape, a Shape does
  // not match Square. A Square also matches Measured, which only Shape declares. A variant needs
  // the same key, the same number of values and a match of each nested pattern.
  const std::vector<Case> cases = {
      {"literal true on true", [](World&) { return boolean(true); }, [](World&) { return literalPattern(true); }, true},
      {"literal true on false", [](World&) { return boolean(false); }, [](World&) { return literalPattern(true); },
       false},
      {"text literal on a built text",
       [](World&) { return binary(text("a"), Op::STRING_CONCAT, text("b"), textType()); },
       [](World&) { return literalPattern(std::string("ab")); }, true},
      {"literal on null", [](World&) { return nullLiteral(); }, [](World&) { return literalPattern(true); }, false},
      {"wildcard on null", [](World&) { return nullLiteral(); }, [](World&) { return wildcard(); }, true},
      {"nullable binding on null", [](World&) { return nullLiteral(); },
       [](World&) { return bind(0, nullable(integerType())); }, true},
      {"binding on null", [](World&) { return nullLiteral(); }, [](World&) { return bind(0, integerType()); }, false},
      {"binding of the value's type", [](World&) { return integer(5); }, [](World&) { return bind(0, integerType()); },
       true},
      {"binding of another type", [](World&) { return integer(5); }, [](World&) { return bind(0, textType()); }, false},
      {"binding of a superclass", [](World& w) { return w.newSquare(); }, [](World& w) { return bind(0, at(w.shape)); },
       true},
      {"binding of a subclass", [](World& w) { return w.newShape(); }, [](World& w) { return bind(0, at(w.square)); },
       false},
      {"binding of an implemented interface", [](World& w) { return w.newSquare(); },
       [](World& w) { return bind(0, at(w.measured, ir::CoreValueCategory::POLYMORPHIC)); }, true},
      {"variant", circle, [](World&) { return variant("Circle", {wildcard()}); }, true},
      {"variant with a failing argument", circle, [](World&) { return variant("Circle", {bind(0, textType())}); },
       false},
      {"variant of another payload size", circle, [](World&) { return variant("Circle"); }, false},
      {"variant of another key", circle,
       [](World&) {
         return variant("Rect", {wildcard(), wildcard()});
       },
       false},
      {"variant on null", [](World&) { return nullLiteral(); }, [](World&) { return variant("Empty"); }, false},
  };
  for (const Case& c : cases) {
    World world;
    // The pattern under test yields 1 and a wildcard behind it yields 0, so a pattern that does
    // not match gives a readable answer instead of the missing-case error. Local 0 serves the
    // bindings of all rows.
    Value result = world.run(
        {ret(switchOn(c.subject(world), {{c.pattern(world), {yield(integer(1))}}, {wildcard(), {yield(integer(0))}}}))},
        {nullable(textType())});
    ASSERT_TRUE(result.isInteger()) << c.name;
    EXPECT_EQ(result.asInteger() == 1, c.matches) << c.name;
  }
}

TEST(Lowering, TheProgramsTypeRelationsReachTheRun) {
  World world;
  auto prepared = world.withMain({ret(integer(0))});
  // Without this check, two null pointers would satisfy the comparison below.
  ASSERT_NE(prepared->annotations().typeRelations(), nullptr);
  ExecutableProgram program(prepared, setup());
  // Opens an execution state without running main. The test owns that state and has to close it
  // itself.
  auto state = program.execution(context());
  EXPECT_EQ(state->typeRelations(), prepared->annotations().typeRelations());
  state->close(nullptr);
}

TEST(Lowering, ClosuresKeepTheirCapturesUntilInvoked) {
  struct Case {
    std::int32_t a, b, x, expected;
  };
  // The first case gives 3 * 5 + 4 = 19 and the second 0 * 7 - 1 = -1. If the closure read main's
  // local 0 after its change to 1000, the first would give 5004.
  for (const Case& c : {Case{3, 4, 5, 19}, Case{0, -1, 7, -1}}) {
    World world;
    // lambda (captures a, b)(x) = a * x + b; make(a, b) answers it.
    auto fn = functionType({integerType()}, integerType());
    // Captures come before parameters in the lambda's locals: a is 0, b is 1 and x is 2. The order
    // must agree with the capture list that make passes, or a and b would change places.
    auto body = DefinitionId(
        world.ir.group({lambdaBody({integerType(), integerType()}, {{"x", integerType()}}, integerType(),
                                   block({ret(binary(binary(local(0), Op::MULTIPLY, local(2)), Op::ADD, local(1)))}))}),
        0);
    world.ir.lambda(body, "affine", kLambdaLine);
    // The closure leaves make as its result, so make has returned, and its locals are gone, by the
    // time the closure is invoked.
    auto make = world.function("make", {{"a", integerType()}, {"b", integerType()}},
                               {ret(lambda(body, {local(0), local(1)}, fn))}, {}, 200, fn);
    // main: f = make(a, b); the arguments' sources change later; f(x).
    Value result = world.run({declare(0, integer(c.a)), declare(1, callFunction(make, {local(0), integer(c.b)}, fn)),
                              assign(0, integer(1000)), ret(invoke(local(1, fn), {integer(c.x)}))},
                             {integerType(), fn});
    ASSERT_TRUE(result.isInteger());
    EXPECT_EQ(result.asInteger(), c.expected);
  }
}

TEST(Lowering, InterfaceCallsRunTheReceiversWitness) {
  struct Case {
    const char* receiver;
    std::int32_t expected;
  };
  for (const Case& c : {Case{"Shape", 7}, Case{"Square", 9}}) {
    World world;
    auto receiver = std::string(c.receiver) == "Shape" ? world.newShape() : world.newSquare();
    // The call names the requirement, which has no body. For a Square it goes from the inherited
    // witness to area and from there to the override, hence 9 and not 7.
    Value result = world.run({ret(callInterface(world.measure, receiver))});
    ASSERT_TRUE(result.isInteger()) << c.receiver;
    EXPECT_EQ(result.asInteger(), c.expected) << c.receiver;
  }
}

TEST(Lowering, ForEachReadsTheCancellationSignalBeforeItStartsAndAtEveryElement) {
  World world;
  // main: locals 0 total, 1 iterator, 2 element.
  auto prepared = world.withMain({declare(0, integer(0)),
                                  forEach(1, 2, std::nullopt, world.list({1, 2, 3}), builtinIteration(),
                                          {assign(0, binary(local(0), Op::ADD, local(2)))}),
                                  ret(local(0))},
                                 {integerType(), dynamicType(), integerType()});
  // Check 1 falls before the loop. Check 2 comes before the first element and check 3 before the
  // second, so the two cases stop the run ahead of the loop and in the middle of it.
  for (int reportAt : {1, 3}) {
    auto checks = std::make_shared<int>(0);
    ExecutableProgram program(prepared, setup());
    try {
      program.execute(countingCancellation(checks, reportAt));
      ADD_FAILURE() << "the run was not cancelled at check " << reportAt;
    } catch (const VeskExecutionException& failure) {
      EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0005");
    }
    // Equality shows that the run stops at the check that reports the cancellation and asks no
    // further.
    EXPECT_EQ(*checks, reportAt);
  }
  auto checks = std::make_shared<int>(0);
  ExecutableProgram program(prepared, setup());
  // With 0 no check reports, so the run completes and answers 1 + 2 + 3 = 6. The same prepared
  // program has served all three runs.
  EXPECT_EQ(program.execute(countingCancellation(checks, 0)).asInteger(), 6);
  EXPECT_EQ(*checks, 1 + 4) << "before the loop, then before each of three elements and the end";
}

TEST(Lowering, ForEachOverListsAndGuestIterablesWithBreak) {
  struct Case {
    const char* name;
    std::function<CoreExpressionPtr(World&)> iterable;
    bool builtin;
    // -1 stands for no break, as none of the sources contains it.
    std::int32_t stop;
    std::int32_t expected;  // the sum of index * 100 + element before `stop`
  };
  // The weight of 100 brings the index into the sum, so a wrong index or order shows. The list 1,
  // 2, 0, 5 breaks at 0 after 1 and 102, which gives 103. For the guest iterable the index starts
  // at 0 although its elements start at 1. The last row shows that a list can also be walked
  // through the interface calls.
  const std::vector<Case> cases = {
      {"list",
       [](World& w) {
         return w.list({1, 2, 3});
       },
       true, -1, 0 + 1 + 100 + 2 + 200 + 3},
      {"list with break",
       [](World& w) {
         return w.list({1, 2, 0, 5});
       },
       true, 0, 1 + 102},
      {"empty list", [](World& w) { return w.list({}); }, true, -1, 0},
      {"guest iterable", [](World& w) { return construct(w.counter, w.counterConstructor, {integer(3)}); }, false, -1,
       1 + 102 + 203},
      {"guest iterable with break", [](World& w) { return construct(w.counter, w.counterConstructor, {integer(9)}); },
       false, 3, 1 + 102},
      {"list through the iteration interfaces",
       [](World& w) {
         return w.list({4, 5});
       },
       false, -1, 4 + 105},
  };
  for (const Case& c : cases) {
    World world;
    auto iteration =
        c.builtin ? builtinIteration()
                  : interfaceIteration(world.iteratorRequirement, world.hasNextRequirement, world.nextRequirement);
    // main: locals 0 total, 1 iterator, 2 element, 3 index.
    Value result = world.run(
        {declare(0, integer(0)),
         forEach(1, 2, 3, c.iterable(world), iteration,
                 {when(equals(local(2), integer(c.stop)), {breakLoop()}),
                  assign(0, binary(local(0), Op::ADD,
                                   binary(binary(local(3), Op::MULTIPLY, integer(100)), Op::ADD, local(2))))}),
         ret(local(0))},
        {integerType(), dynamicType(), integerType(), integerType()});
    ASSERT_TRUE(result.isInteger()) << c.name;
    EXPECT_EQ(result.asInteger(), c.expected) << c.name;
  }
}

TEST(Lowering, ReturnFromALoopRunsTheFinallyBlock) {
  struct Case {
    std::vector<std::int32_t> elements;
    std::int32_t expected;
  };
  // With 1, 2, 3 the function returns 2 * 10 = 20 from inside the loop. With the single 5 the
  // condition is not met, the loop ends by itself and the statement after it returns -1.
  for (const Case& c : {Case{{1, 2, 3}, 20}, Case{{5}, -1}}) {
    World world;
    // main: locals 0 iterator, 1 element.
    Value result = world.run(
        {attempt({forEach(0, 1, std::nullopt, world.list(c.elements), builtinIteration(),
                          {evaluate(world.record("element")),
                           when(equals(local(1), integer(2)), {ret(binary(local(1), Op::MULTIPLY, integer(10)))})}),
                  ret(integer(-1))},
                 {}, std::vector<CoreStatementPtr>{evaluate(world.record("finally"))})},
        {dynamicType(), integerType()});
    EXPECT_EQ(result.asInteger(), c.expected);
    ASSERT_FALSE(world.journal.empty());
    EXPECT_EQ(world.journal.back(), "finally");
    // The loop body runs at most twice, as it returns at element 2, and the finally block adds one
    // entry: 3 entries for the first case and 2 for the second.
    EXPECT_EQ(world.journal.size(), std::min<std::size_t>(c.elements.size(), 2) + 1);
  }
}

TEST(Lowering, ThrowAsAnExpressionIsAGuestException) {
  {
    World world;
    // main: block 1, expression statement 2, throw 3.
    auto failure = runFailing(world.withMain(
        {evaluate(unary(ir::CoreUnaryOperator::THROW,
                        construct(world.exception, world.exceptionConstructor, {text("boom")}), voidType()))}));
    EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0007");
    // The constructor stored this text in the message field of the guest exception, and the
    // failure reports it as its own message.
    EXPECT_EQ(failure.message(), std::optional<std::string>("boom"));
    EXPECT_EQ(failure.line(), kMainLine + 3);
  }
  World world;
  // The clause binds the exception to local 0 and returns, so the final return of 0 is reached
  // only if nothing was thrown.
  auto caught = block({ret(integer(7))});
  Value result = world.run(
      {attempt({evaluate(unary(ir::CoreUnaryOperator::THROW,
                               construct(world.exception, world.exceptionConstructor, {text("boom")}), voidType()))},
               {ir::CoreCatchClause(at(world.exception), 0, caught)}, std::nullopt),
       ret(integer(0))},
      {at(world.exception)});
  EXPECT_EQ(result.asInteger(), 7);
}

TEST(Lowering, NamedArgumentsAreEvaluatedInSourceOrderAndReceivedInParameterOrder) {
  World world;
  // f answers a * 100 + b * 10 + c, so each digit shows which argument a parameter received.
  auto f = world.function("f", {{"a", integerType()}, {"b", integerType()}, {"c", integerType()}},
                          {ret(binary(binary(binary(local(0), Op::MULTIPLY, integer(100)), Op::ADD,
                                             binary(local(1), Op::MULTIPLY, integer(10))),
                                      Op::ADD, local(2)))});
  // The number beside each value is the index of the parameter it goes to. The values are written
  // in the order c, a, b; the result 123 shows that they reach the right parameters, and the
  // journal that they were computed in written order.
  Value result = world.run({ret(callWith(f, named({{world.record("c", integer(3)), 2},
                                                   {world.record("a", integer(1)), 0},
                                                   {world.record("b", integer(2)), 1}})))});
  EXPECT_EQ(result.asInteger(), 123);
  EXPECT_EQ(world.journal, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(Lowering, DefaultedConstructorParametersAreTestedWithParameterProvided) {
  struct Case {
    std::vector<std::int32_t> arguments;
    std::int32_t expected;
  };
  for (const Case& c : {Case{{5}, 5}, Case{{}, 42}}) {
    World world;
    std::vector<CoreExpressionPtr> arguments;
    for (std::int32_t v : c.arguments) arguments.push_back(integer(v));
    // The field is read straight from the new object, so the result is what the constructor
    // stored: the 5 that was given, or 42 when the argument list is empty.
    Value result = world.run(
        {ret(field(construct(world.box, world.boxConstructor, std::move(arguments)), external(world.box), 0))});
    ASSERT_TRUE(result.isInteger());
    EXPECT_EQ(result.asInteger(), c.expected);
  }
}

TEST(Lowering, NullSafeCallsOnNullEvaluateNoArgument) {
  struct Case {
    bool null;
    std::vector<std::string> journal;
  };
  for (const Case& c : {Case{true, {}}, Case{false, {"argument"}}}) {
    World world;
    auto receiver = c.null ? nullLiteral() : world.newShape();
    // The argument is there for its journal entry. The last flag makes the call null-safe: on a
    // null receiver the call answers null before the argument is evaluated, so the journal stays
    // empty.
    Value result = world.run(
        {ret(callVirtual(world.shapeArea, receiver, integerType(), {world.record("argument", integer(1))}, true))});
    if (c.null) {
      EXPECT_TRUE(result.isNull());
    } else {
      EXPECT_EQ(result.asInteger(), 7);
    }
    EXPECT_EQ(world.journal, c.journal);
  }
}

TEST(Lowering, GuestFramesRunInnermostFirstThroughClosuresAndDispatch) {
  World world;
  // lambda (captures d)(x): block 1, return 2, virtual call 3 (d 4, x 5).
  auto dividerType = at(world.divider);
  auto fn = functionType({integerType()}, integerType());
  // The captured Divider is local 0 and x is local 1, which is passed on to crash unchanged.
  auto body = DefinitionId(
      world.ir.group(
          {lambdaBody({dividerType}, {{"x", integerType()}}, integerType(),
                      block({ret(callVirtual(world.crash, local(0, dividerType), integerType(), {local(1)}))}))}),
      0);
  world.ir.lambda(body, "relay", kLambdaLine);
  // main: block 1, return 2, invoke 3 (closure 4, construct 5, literal 6).
  auto failure = runFailing(world.withMain(
      {ret(invoke(lambda(body, {construct(world.divider, world.dividerConstructor, {})}, fn), {integer(0)}))}));
  EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0004");
  EXPECT_EQ(failure.line(), kCrashLine + 3);
  struct Frame {
    std::string name;
    std::int32_t line;
  };
  // The 0 given in main reaches crash through relay, where 10 / 0 fails. Each frame reports the
  // node that was active in it: the division on 113, the virtual call on 63 and the invocation on
  // 13.
  const std::vector<Frame> expected = {{"crash", kCrashLine + 3}, {"relay", kLambdaLine + 3}, {"main", kMainLine + 3}};
  // Asserted before the loop, which would otherwise index past the end of a shorter frame list.
  ASSERT_EQ(failure.frames().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(failure.frames()[i].name(), expected[i].name) << i;
    EXPECT_EQ(failure.frames()[i].line(), expected[i].line) << i;
    EXPECT_EQ(failure.frames()[i].uri().text(), kSourceUri) << i;
  }
}

TEST(Lowering, ReferenceKindsAreRefusedWhenTheProgramIsPrepared) {
  struct Case {
    const char* name;
    std::function<CoreStatementPtr(World&)> statement;
  };
  // Each row holds one statement that is, or contains, a node of the named kind. Where such a node
  // reads local 0, that is the integer variable which withMain declares below.
  const std::vector<Case> cases = {
      {"ADDRESS_LOCAL",
       [](World&) {
         return evaluate(std::make_shared<const CoreExpression::AddressLocal>(
             0, 0, std::make_shared<const ir::CoreType::Reference>(integerType())));
       }},
      {"ADDRESS_FIELD",
       [](World& w) {
         return evaluate(std::make_shared<const CoreExpression::AddressField>(
             0, construct(w.box, w.boxConstructor, {integer(1)}), ir::CoreFieldReference(external(w.box), 0),
             std::make_shared<const ir::CoreType::Reference>(integerType())));
       }},
      {"DEREFERENCE",
       [](World&) {
         return evaluate(std::make_shared<const CoreExpression::Dereference>(0, local(0), integerType()));
       }},
      {"COPY_OBJECT",
       [](World& w) {
         return evaluate(std::make_shared<const CoreExpression::CopyObject>(0, w.newShape(), false, at(w.shape)));
       }},
      {"REFERENCE_ASSIGNMENT",
       [](World&) { return std::make_shared<const CoreStatement::ReferenceAssignment>(0, local(0), integer(1)); }},
  };
  // Nothing is executed here: the failure has to come out of withMain itself, and its message must
  // name the refused kind.
  for (const Case& c : cases) {
    World world;
    try {
      (void)world.withMain({c.statement(world), ret(integer(0))}, {integerType()}, integerType(), false);
      ADD_FAILURE() << c.name << " was prepared";
    } catch (const core::IllegalStateFailure& failure) {
      // A failure without a message becomes an empty text, which fails both searches instead of
      // raising an error of its own.
      const std::string message = failure.message().value_or("");
      EXPECT_NE(message.find(c.name), std::string::npos) << message;
      EXPECT_NE(message.find("has no run-time meaning"), std::string::npos) << message;
    }
  }
}

// The heap's safe points: a release queued by a thread without the lock and
// the cycles a program leaves behind are both gone after the next host call.
TEST(Lowering, SafePointsDrainReleasesAndCollectCyclesUnderTheLock) {
  World world;
  // Each SET_ADD adds two numbers: pending releases at an even index and live objects at the odd
  // one after it. Main calls it four times: after the foreign release, after the first host call,
  // after the loop, and after the second host call. That makes eight entries.
  std::vector<std::int64_t> seen;
  auto measure = [&](const char* what) {
    (void)what;
    seen.push_back(static_cast<std::int64_t>(values::GuestHeap::pendingReleases()));
    seen.push_back(values::GuestHeap::liveObjects());
  };
  // SIZE: a value dropped by a thread without the lock; LIST_ADD: a host call
  // (the lock given up and taken back); SET_ADD: a look at the heap.
  addOperation(*world.intrinsics, IntrinsicId::SIZE, [](const Value& list, std::span<const Value>, auto) {
    // The lambda holds its own copy of the list value and clears it on the new thread, which does
    // not have the lock. It must be mutable to do so. Joining before the return ensures that the
    // release has happened by the time the heap is looked at.
    std::thread foreign([held = list]() mutable { held = Value(); });
    foreign.join();
    return Value::null();
  });
  addOperation(*world.intrinsics, IntrinsicId::LIST_ADD, [](const Value&, std::span<const Value>, auto state) {
    // The condition is true from the start, so the call waits for no callback and serves only to
    // pass through a safe point.
    dynamic_cast<const ExecutionState&>(*state).runCallbacksUntil([] { return true; });
    return Value::null();
  });
  // Captures measure by reference, which in turn writes to seen, so both locals must outlive the
  // run.
  addOperation(*world.intrinsics, IntrinsicId::SET_ADD, [&](const Value&, std::span<const Value>, auto) {
    measure("heap");
    return Value::null();
  });
  auto receiverIntrinsic = [](IntrinsicId id, CoreExpressionPtr receiver) {
    return std::make_shared<const CoreExpression::Intrinsic>(0, id, std::move(receiver),
                                                             std::vector<ir::CoreArgument>{}, std::nullopt,
                                                             std::vector<CoreTypePtr>{}, false, voidType());
  };
  // A class whose objects point to themselves.
  auto self = userType(member(0));
  auto nodeGroup = world.ir.group({aggregate("app", "Node", {{"next", nullable(self)}}, {}, {member(1)}),
                                   callable(self, {}, voidType(), block({}))});
  const DefinitionId node(nodeGroup, 0);
  world.ir.member(DefinitionId(nodeGroup, 1), world.ir.type(node, "app", "Node"), Role::CONSTRUCTOR, "Node", 300);
  auto nodeType = nullable(at(node));
  // Each pass overwrites local 2, and main sets it to null after the loop. From then on the 20000
  // nodes are reachable only from themselves, so dropping references alone cannot free them.
  constexpr std::int32_t kCycles = 20000;
  // main: locals 0 list, 1 i, 2 n.
  auto prepared =
      world.withMain({declare(0, world.list({1, 2, 3})),
                      evaluate(receiverIntrinsic(IntrinsicId::SIZE, local(0, listOf(integerType())))),
                      evaluate(receiverIntrinsic(IntrinsicId::SET_ADD, nullLiteral())),
                      evaluate(receiverIntrinsic(IntrinsicId::LIST_ADD, nullLiteral())),
                      evaluate(receiverIntrinsic(IntrinsicId::SET_ADD, nullLiteral())), declare(1, integer(0)),
                      loop(binary(local(1), Op::LESS, integer(kCycles), booleanType()),
                           {declare(2, construct(node, DefinitionId(nodeGroup, 1), {})),
                            setField(local(2, nodeType), external(node), 0, local(2, nodeType)),
                            assign(1, binary(local(1), Op::ADD, integer(1)))}),
                      assign(2, nullLiteral()), evaluate(receiverIntrinsic(IntrinsicId::SET_ADD, nullLiteral())),
                      evaluate(receiverIntrinsic(IntrinsicId::LIST_ADD, nullLiteral())),
                      evaluate(receiverIntrinsic(IntrinsicId::SET_ADD, nullLiteral())), ret(integer(0))},
                     {listOf(integerType()), integerType(), nodeType});
  // A threshold of 1 makes a collection due at the safe point. The setting is static and outlasts
  // this test, so it is raised to 10000 after the run.
  values::GuestHeap::setCollectionThreshold(1);
  ExecutableProgram program(prepared, setup());
  (void)program.execute(context());
  values::GuestHeap::setCollectionThreshold(10000);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_GE(seen[0], 1) << "the foreign release is queued";
  EXPECT_EQ(seen[2], 0) << "the host call drained the queue";
  // A lower bound, because other objects may have been allocated since the second look. It also
  // shows that the loop by itself does not free the nodes.
  EXPECT_GE(seen[5], seen[3] + kCycles) << "the cycles are alive before the safe point";
  // Exact equality with the count taken after the first host call: no node survives the second
  // one.
  EXPECT_EQ(seen[7], seen[3]) << "the cycles are freed at the safe point";
}

TEST(Lowering, IntrinsicStoresPassIndexAndValueOrTheValueAlone) {
  World world;
  std::vector<std::size_t> argumentCounts;
  // One handler serves both operations and notes how many arguments arrive. It ignores the
  // receiver, so the list can stand in for a pair in the second store.
  auto store = [&](const Value&, std::span<const Value> arguments, auto) {
    argumentCounts.push_back(arguments.size());
    return Value::null();
  };
  addOperation(*world.intrinsics, IntrinsicId::LIST_INDEX_WRITE, store);
  addOperation(*world.intrinsics, IntrinsicId::PAIR_FIRST_WRITE, store);
  // A null index means that the store has none; the operation then receives the value as its only
  // argument.
  auto storeAt = [](IntrinsicId id, CoreExpressionPtr receiver, CoreExpressionPtr index, CoreExpressionPtr value) {
    return std::make_shared<const CoreStatement::IntrinsicAssignment>(0, id, std::move(receiver), std::move(index),
                                                                      std::move(value));
  };
  auto list = listOf(integerType());
  (void)world.run(
      {declare(0, world.list({1, 2})), storeAt(IntrinsicId::LIST_INDEX_WRITE, local(0, list), integer(0), integer(5)),
       storeAt(IntrinsicId::PAIR_FIRST_WRITE, local(0, list), nullptr, integer(6)), ret(integer(0))},
      {list});
  // The entries follow the order of the statements: index and value for the list store, then the
  // value alone.
  EXPECT_EQ(argumentCounts, (std::vector<std::size_t>{2, 1}));
}

}  // namespace
}  // namespace vesk::interpreter::testing
