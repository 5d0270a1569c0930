// Field initializers of newly constructed objects, and null-safe field reads.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/nodes/storing_constructor.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::abi::IntrinsicId;
using Op = ir::CoreBinaryOperator;
using Role = ir::CoreDefinitionRole;

// Builds small programs straight from IR and runs them to check what constructing an object leaves
// behind and in which order things happen. The two fixtures hold the IR, the ids of its
// definitions and a journal. Their PRINT_LINE operation adds its first argument to the journal and
// answers its second, so an expression can be wrapped to show when it was evaluated without
// changing its value. A test adds a main function to the fixture's IR, prepares and executes the
// program, and compares the result with the journal. As main and journal stay in the fixture, each
// run gets a fresh one.
DefinitionId unset() { return DefinitionId(DefinitionGroupId(core::ids::ContentHash({})), 0); }

// A class of identity category whose fields are (name, initializer member or -1).
ir::CoreDefinitionPtr classWithInitializers(const std::string& name,
                                            std::vector<std::pair<std::string, std::int32_t>> fields,
                                            std::vector<DefinitionReferencePtr> constructors) {
  std::vector<ir::CoreField> declared;
  for (auto& [fieldName, initializer] : fields) {
    std::optional<ir::CoreFieldInitializerPtr> target;
    // The number is a position in the group, so the class and its initializers must go into the
    // same ir.group call. A negative number leaves the field without an initializer.
    if (initializer >= 0) target = std::make_shared<const ir::CoreFieldInitializer>(0, member(initializer));
    // The size is read before the field is added, so ordinals follow the order of the list: 0, 1,
    // 2 and so on.
    declared.emplace_back(ir::CoreVisibility::PUBLIC, fieldName, static_cast<std::int32_t>(declared.size()),
                          integerType(), std::vector<ir::CoreInterceptor>{}, target);
  }
  const auto count = static_cast<std::int32_t>(declared.size());
  return std::make_shared<const ir::CoreDefinition::Aggregate>(
      ir::CoreNominalTypeKey(core::source::ModuleCoordinate("app", 1), "app", name, ir::CoreVisibility::PUBLIC,
                             std::nullopt),
      ir::CoreAggregateKind::CLASS, ir::CoreValueCategory::IDENTITY, std::vector<ir::CoreTypeParameter>{}, std::nullopt,
      count, std::move(declared), std::vector<ir::CoreMethodDispatch>{}, std::move(constructors),
      std::vector<ir::CoreConformance>{});
}

// Tally: field 0 `start` (set from the constructor's parameter), and three
// fields with initializers that record that they ran: 1 `doubled` = start * 2
// (reads a field the constructor set), 2 `extra` = 7, 3 `count` = 1. Four
// constructors (members 1 to 4) differ in what their body does after storing
// `start`. A second class, Loop, has two initializers that read each other.
struct Program {
  IrProgram ir;
  DefinitionId tally = unset(), loop = unset();
  // Holds members 1 to 4 of the group at indexes 0 to 3, in the order plain, assignsCount,
  // readsExtra, incrementsCount. The initializer test pairs its cases with them by index.
  std::vector<DefinitionId> constructors;
  DefinitionId loopConstructor = unset();
  std::shared_ptr<IntrinsicTable> intrinsics = std::make_shared<IntrinsicTable>();
  std::vector<std::string> journal;

  // The value is an argument, so it is evaluated before its name is recorded. If evaluating it
  // sets off another recorded expression, that one's entry comes first.
  static CoreExpressionPtr record(const std::string& what, CoreExpressionPtr value) {
    return intrinsic(IntrinsicId::PRINT_LINE, {text(what), std::move(value)});
  }

  Program() {
    {
      auto self = userType(member(0));
      // Local 0 is the object in constructors and initializers alike, which is why both can use
      // this helper.
      auto read = [&](std::int32_t ordinal) { return field(local(0, self), member(0), ordinal); };
      auto store = [&](std::int32_t ordinal, CoreExpressionPtr value) {
        return setField(local(0, self), member(0), ordinal, std::move(value));
      };
      // The store of start comes first in all four bodies, from local 1, the first parameter after
      // the object. The initializer of doubled depends on it.
      auto constructor = [&](std::vector<CoreStatementPtr> rest) {
        std::vector<CoreStatementPtr> body{store(0, local(1))};
        for (auto& statement : rest) body.push_back(std::move(statement));
        return callable(self, {{"start", integerType()}}, voidType(), block(std::move(body)));
      };
      // An initializer is a callable without a receiver type that takes the object as an ordinary
      // parameter, so the object is again local 0.
      auto initializer = [&](const std::string& name, CoreExpressionPtr value) {
        return callable(std::nullopt, {{"$receiver", self}}, integerType(),
                        block({ret(record(name, std::move(value)))}));
      };
      // Positions matter: 0 is the class, 1 to 4 are the constructors and 5 to 7 the initializers.
      // The numbers in the class's field list, in its constructor list and in the two loops below
      // must change together with this order.
      auto group = ir.group({
          classWithInitializers("Tally", {{"start", -1}, {"doubled", 5}, {"extra", 6}, {"count", 7}},
                                {member(1), member(2), member(3), member(4)}),
          constructor({}),
          constructor({store(3, integer(5))}),
          constructor({evaluate(record("body", read(2)))}),
          constructor({store(3, binary(read(3), Op::ADD, integer(10)))}),
          initializer("doubled", binary(read(0), Op::MULTIPLY, integer(2))),
          initializer("extra", integer(7)),
          initializer("count", integer(1)),
      });
      tally = DefinitionId(group, 0);
      auto type = ir.type(tally, "app", "Tally");
      // In the order of the constructors in the group; only the names tell them apart in the cases
      // of the test.
      const char* names[] = {"plain", "assignsCount", "readsExtra", "incrementsCount"};
      for (std::int32_t i = 1; i <= 4; ++i) {
        constructors.emplace_back(group, i);
        ir.member(constructors.back(), type, Role::CONSTRUCTOR, names[i - 1], 300);
      }
      const char* fields[] = {"doubled", "extra", "count"};
      for (std::int32_t i = 5; i <= 7; ++i) {
        ir.member(DefinitionId(group, i), type, Role::DEFAULT_VALUE, std::string(fields[i - 5]) + "/initializer", 300);
      }
    }
    {
      auto self = userType(member(0));
      auto read = [&](std::int32_t ordinal) { return field(local(0, self), member(0), ordinal); };
      auto initializer = [&](std::int32_t other) {
        return callable(std::nullopt, {{"$receiver", self}}, integerType(),
                        block({ret(binary(read(other), Op::ADD, integer(1)))}));
      };
      // Field a has its initializer at position 2, which reads field 1, and b has its own at
      // position 3, which reads field 0. That makes a = b + 1 and b = a + 1. The constructor's
      // body is empty, so nothing sets either field beforehand.
      auto group = ir.group({classWithInitializers("Loop", {{"a", 2}, {"b", 3}}, {member(1)}),
                             callable(self, {}, voidType(), block({})), initializer(1), initializer(0)});
      loop = DefinitionId(group, 0);
      loopConstructor = DefinitionId(group, 1);
      auto type = ir.type(loop, "app", "Loop");
      ir.member(loopConstructor, type, Role::CONSTRUCTOR, "Loop", 300);
      ir.member(DefinitionId(group, 2), type, Role::DEFAULT_VALUE, "a/initializer", 300);
      ir.member(DefinitionId(group, 3), type, Role::DEFAULT_VALUE, "b/initializer", 300);
    }
    // The lambda writes through this, so a Program has to stay where it was built while its
    // programs run: a copy would share the table and go on filling the first one's journal.
    addOperation(*intrinsics, IntrinsicId::PRINT_LINE, [this](const Value&, std::span<const Value> arguments, auto) {
      journal.push_back(arguments[0].asString().toUtf8());
      return arguments[1];
    });
  }

  // Wraps the statements in a main function and executes it. The variables are the types of main's
  // locals from slot 0 on, as main has no parameters; a body that declares local 0 must pass its
  // type.
  Value run(std::vector<CoreStatementPtr> body, std::vector<CoreTypePtr> variables = {}) {
    auto main = DefinitionId(
        ir.group({callable(std::nullopt, {}, dynamicType(), block(std::move(body)), std::move(variables))}), 0);
    ir.function(main, "qorvex.cli", "main", 10);
    ProgramBuilder::Options options;
    options.intrinsics = intrinsics;
    ExecutableProgram program(ProgramBuilder::build(ir.build(), std::move(options)), setup());
    return program.execute(context());
  }
};

// The result type is nullable because a null receiver makes the whole read null. The owner is an
// external reference, since main lies outside the class's group.
CoreExpressionPtr nullSafeField(CoreExpressionPtr receiver, const DefinitionId& owner, std::int32_t ordinal) {
  return std::make_shared<const CoreExpression::FieldRead>(
      0, std::move(receiver), ir::CoreFieldReference(external(owner), ordinal), true, nullable(integerType()));
}

// Initializers that are still due run after the constructor's body, in field order. A read of a
// field in the body runs that field's initializer at once, and an assignment makes it unnecessary.
TEST(Construction, FieldInitializersRunOnceInFieldOrderUnlessTheConstructorAssignedTheField) {
  struct Case {
    const char* constructor;
    std::vector<std::int32_t> fields;  // doubled, extra, count
    std::vector<std::string> journal;
  };
  // With start = 3, doubled is 3 * 2 = 6. assignsCount stores 5, so the initializer of count never
  // runs and has no entry. In readsExtra the read inside the recorded expression runs the
  // initializer of extra first, then "body" is recorded, and doubled and count follow. In
  // incrementsCount the read of count runs its initializer, giving 1, and the body stores 1 + 10 =
  // 11; doubled and extra come afterwards.
  const Case cases[] = {
      {"plain", {6, 7, 1}, {"doubled", "extra", "count"}},
      {"assignsCount", {6, 7, 5}, {"doubled", "extra"}},
      {"readsExtra", {6, 7, 1}, {"extra", "body", "doubled", "count"}},
      {"incrementsCount", {6, 7, 11}, {"count", "doubled", "extra"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A new Program for each case, so that the journal starts empty and the IR holds a single
    // main.
    Program program;
    auto type = userType(external(program.tally));
    auto read = [&](std::int32_t ordinal) { return field(local(0, type), external(program.tally), ordinal); };
    Value result = program.run({declare(0, construct(program.tally, program.constructors[i], {integer(3)})),
                                ret(listLiteral({read(1), read(2), read(3)}))},
                               {type});
    EXPECT_EQ(integers(result), c.fields) << c.constructor;
    EXPECT_EQ(program.journal, c.journal) << c.constructor << ": each initializer ran once, when it did";
  }
}

// The initializer of a reads b, which starts the initializer of b, which reads a. That one is
// already under way and has no value yet, so the read fails instead of going round for ever.
TEST(Construction, InitializersThatReadEachOtherFindTheFieldUninitialized) {
  Program program;
  try {
    program.run({ret(construct(program.loop, program.loopConstructor, {}))});
    // Without this the test would pass silently if the construction succeeded, as the check of the
    // message is only in the handler.
    ADD_FAILURE() << "the construction did not fail";
  } catch (const core::Failure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("field has not been initialized"));
  }
}

TEST(Construction, NullSafeFieldReadsAnswerNullOnNull) {
  struct Case {
    const char* receiver;
    bool null;
  };
  // The second case guards against a read that answers null whatever the receiver is.
  for (const Case& c : {Case{"null", true}, Case{"object", false}}) {
    Program program;
    auto receiver = c.null ? nullLiteral() : construct(program.tally, program.constructors[0], {integer(3)});
    // Reads field 0, start, which the constructor sets to 3 and no initializer touches.
    Value result = program.run({ret(nullSafeField(std::move(receiver), program.tally, 0))});
    if (c.null) {
      EXPECT_TRUE(result.isNull()) << c.receiver;
    } else {
      ASSERT_TRUE(result.isInteger()) << c.receiver;
      EXPECT_EQ(result.asInteger(), 3) << c.receiver;
    }
  }
}

// Item: field 0 `count` (Integer) and field 1 `tags` (List<Integer>), and
// two constructors of (count, tags): `stores` only stores its parameters, so
// a construction that gives both builds the object without running it;
// `runs` stores them too and then reads a parameter, which is more than
// storing, so it always runs. Each argument records that it was evaluated.
struct Items {
  IrProgram ir;
  DefinitionId item = unset(), stores = unset(), runs = unset();
  std::shared_ptr<IntrinsicTable> intrinsics = std::make_shared<IntrinsicTable>();
  std::vector<std::string> journal;

  Items() {
    auto self = userType(member(0));
    // Parameters start at local 1, because local 0 is the object: count is local 1 and tags is
    // local 2.
    auto store = [&](std::int32_t ordinal, std::int32_t parameter) {
      return setField(local(0, self), member(0), ordinal, local(parameter));
    };
    auto constructor = [&](std::vector<CoreStatementPtr> body) {
      return callable(self, {{"count", integerType()}, {"tags", listOf(integerType())}}, voidType(),
                      block(std::move(body)));
    };
    std::vector<ir::CoreField> fields;
    // Neither field has an initializer, so what an object holds comes from the constructor's
    // parameters alone.
    fields.emplace_back(ir::CoreVisibility::PUBLIC, "count", 0, integerType(), std::vector<ir::CoreInterceptor>{},
                        std::nullopt);
    fields.emplace_back(ir::CoreVisibility::PUBLIC, "tags", 1, listOf(integerType()),
                        std::vector<ir::CoreInterceptor>{}, std::nullopt);
    // The class is at position 0, stores at 1 and runs at 2. The two bodies store the same
    // parameters into the same fields; runs does it in the opposite order, and its last statement
    // reads count without using it.
    auto group = ir.group({
        std::make_shared<const ir::CoreDefinition::Aggregate>(
            ir::CoreNominalTypeKey(core::source::ModuleCoordinate("app", 1), "app", "Item", ir::CoreVisibility::PUBLIC,
                                   std::nullopt),
            ir::CoreAggregateKind::CLASS, ir::CoreValueCategory::VALUE, std::vector<ir::CoreTypeParameter>{},
            std::nullopt, 2, std::move(fields), std::vector<ir::CoreMethodDispatch>{},
            std::vector<DefinitionReferencePtr>{member(1), member(2)}, std::vector<ir::CoreConformance>{}),
        constructor({store(0, 1), store(1, 2)}),
        constructor({store(1, 2), store(0, 1), evaluate(local(1))}),
    });
    item = DefinitionId(group, 0);
    stores = DefinitionId(group, 1);
    runs = DefinitionId(group, 2);
    auto type = ir.type(item, "app", "Item");
    ir.member(stores, type, Role::CONSTRUCTOR, "stores", 300);
    ir.member(runs, type, Role::CONSTRUCTOR, "runs", 300);
    addOperation(*intrinsics, IntrinsicId::PRINT_LINE, [this](const Value&, std::span<const Value> arguments, auto) {
      journal.push_back(arguments[0].asString().toUtf8());
      return arguments[1];
    });
  }

  std::shared_ptr<const PreparedProgram> prepare() {
    ProgramBuilder::Options options;
    options.intrinsics = intrinsics;
    return ProgramBuilder::build(ir.build(), std::move(options));
  }

  // The constructed object's fields, or the failure, then what was evaluated
  // (once per program: it becomes the program's main).
  std::string outcome(bool storing, std::vector<ir::CoreArgument> given) {
    // The two constructors take the same parameters, so only this choice differs between the two
    // outcomes a test compares.
    const DefinitionId& constructor = storing ? stores : runs;
    auto type = userType(external(item));
    // The node is built by hand so that the caller can pass finished arguments, including ones
    // given by name.
    auto made = std::make_shared<const CoreExpression::Construct>(
        0, external(item), external(constructor), ir::CoreRuntimeType(type, {}), std::move(given), type);
    // Main keeps the object in local 0 and returns both fields in one list. The list's elements
    // are dynamic because an Integer and a list stand side by side.
    auto main = DefinitionId(
        ir.group({callable(std::nullopt, {}, dynamicType(),
                           block({declare(0, made), ret(listLiteral({field(local(0, type), external(item), 0),
                                                                     field(local(0, type), external(item), 1)},
                                                                    listOf(dynamicType())))}),
                           {type})}),
        0);
    ir.function(main, "qorvex.cli", "main", 10);
    std::string answer;
    try {
      // Preparing is inside the try as well, so a program that is refused before it runs also
      // turns into text that can be compared.
      ExecutableProgram program(prepare(), setup());
      answer = values::textForm(program.execute(context()));
    } catch (const core::Failure& failure) {
      answer = failure.toString();
    } catch (const std::exception& failure) {
      answer = failure.what();
    }
    // The steps are added after a failure too, so two outcomes match only if the same arguments
    // had been evaluated, in the same order, by the time it failed.
    for (const std::string& step : journal) answer += " " + step;
    return answer;
  }
};

CoreExpressionPtr recorded(const std::string& what, CoreExpressionPtr value) {
  return intrinsic(IntrinsicId::PRINT_LINE, {text(what), std::move(value)});
}

// For the same arguments, building the object directly and running the constructor must give the
// same fields or the same failure, after the same evaluations. The cases that don't fit are
// compared only with each other, so the wording of the failures is free to change as long as both
// ways agree.
TEST(Construction, StoringConstructionsLeaveWhatRunningTheConstructorLeaves) {
  const auto longValue = [](std::int64_t value) -> CoreExpressionPtr {
    return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofLong(value),
                                                           builtin("std.core.Long"));
  };
  const auto tags = [](std::vector<ir::CoreCollectionElementPtr> elements, CoreTypePtr type) {
    return recorded("tags", listLiteral(std::move(elements), std::move(type)));
  };
  struct Case {
    const char* what;
    // A function and not a finished list, because each outcome takes its arguments over and needs
    // newly built expressions.
    std::function<std::vector<ir::CoreArgument>()> given;
  };
  // At most one argument per case doesn't fit its field. As the constructors store in different
  // orders, two bad arguments could make them fail at different fields.
  const std::vector<Case> cases = {
      {"all fit",
       [&] {
         return arguments({recorded("count", integer(3)), tags({integer(1), integer(2)}, listOf(integerType()))});
       }},
      {"given by name, in the other order",
       [&] {
         // The number beside each argument is the parameter it goes to: tags is written first and
         // fills parameter 1, count fills parameter 0.
         return named({{tags({integer(4)}, listOf(integerType())), 1}, {recorded("count", integer(5)), 0}});
       }},
      {"count null",
       [&] {
         return arguments({recorded("count", nullLiteral()), tags({}, listOf(integerType()))});
       }},
      {"count a Long",
       [&] {
         return arguments({recorded("count", longValue(7)), tags({}, listOf(integerType()))});
       }},
      {"tags of another element type",
       [&] {
         return arguments({recorded("count", integer(1)), tags({text("x")}, listOf(textType()))});
       }},
      {"tags not a list",
       [&] {
         return arguments({recorded("count", integer(1)), recorded("tags", text("x"))});
       }},
  };
  for (const Case& example : cases) {
    EXPECT_EQ(Items().outcome(true, example.given()), Items().outcome(false, example.given())) << example.what;
  }
  // Fixes one outcome in full, since two outcomes that were wrong in the same way would pass the
  // loop above.
  EXPECT_EQ(Items().outcome(true, cases[0].given()), "[3, [1, 2]] count tags");
  // The stores are recognised only where the body is nothing more.
  Items items;
  const auto prepared = items.prepare();
  // This makes the comparison above mean something: if stores were not recognised, both sides
  // would simply run a constructor and agree. For runs, the extra read of a parameter is enough to
  // be turned down.
  EXPECT_NE(StoringConstructor::of(prepared->bridgeTargets().at(items.stores)->root()), nullptr);
  EXPECT_EQ(StoringConstructor::of(prepared->bridgeTargets().at(items.runs)->root()), nullptr);
}

// Values made at different sites at equal types carry one type object, so
// that the type tests of the field writes and equality end at the pointer.
TEST(Construction, EqualRunTimeTypesOfDifferentSitesAreOneObject) {
  Program program;
  // Three list literals at three places in one main. The second is empty and still has to share
  // the first one's type, so the type can't be taken from the elements.
  Value result = program.run(
      {ret(listLiteral({listLiteral({integer(1)}), listLiteral({}), listLiteral({text("x")}, listOf(textType()))},
                       listOf(dynamicType())))});
  const auto& lists = result.as<values::ListValue>()->view();
  ASSERT_EQ(lists.size(), 3u);
  const auto typeOf = [&](std::size_t i) { return values::ContainerValue::of(lists.at(i))->type(); };
  EXPECT_EQ(typeOf(0).get(), typeOf(1).get());
  EXPECT_NE(typeOf(0).get(), typeOf(2).get());
  // Different pointers could also belong to two objects of an equal type; this shows that the
  // types themselves differ.
  EXPECT_FALSE(*typeOf(0) == *typeOf(2));
}

}  // namespace
}  // namespace vesk::interpreter::testing
