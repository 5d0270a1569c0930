/*
 * Builds small guest programs as IR trees, prepares each one and pairs it with a check of the
 * result its main must return. A builder function adds its classes and helper functions to an
 * IrProgram, then withMain adds bench.main and turns the whole into a PreparedProgram, so
 * definitions have to be added before withMain is called. Statements refer to locals by slot
 * number, and those numbers must agree with the list of local types handed to withMain. The
 * expected results are worked out on the host while the program is built, apart from the timed
 * runs. run then executes a prepared program through a new ExecutableProgram on each call.
 */
#include "runtime/interpreter/bench/peers/peer_programs.hpp"

#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"

namespace vesk::interpreter::bench {

namespace t = vesk::interpreter::testing;
namespace ir = core::ir;
using Op = ir::CoreBinaryOperator;
using Role = ir::CoreDefinitionRole;
using t::CoreExpression;
using t::CoreExpressionPtr;
using t::CoreStatement;
using t::CoreStatementPtr;
using t::CoreTypePtr;
using t::DefinitionId;
using t::DefinitionReferencePtr;

namespace {

// Host failures stay host failures: the programs never reach the bridge.
class PlainValues final : public GuestValueFactory {
 public:
  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation*) const override {
    failure.raise();
  }
  // Answers null where the two host member functions below throw, so a program that did ask for an
  // enum value would carry on with null.
  Value enumValue(const ExecutionState&, const CoreTypePtr&, std::string_view) const override { return Value::null(); }
  Value invokeHost(const ExecutionState&, const values::HostObject&, const Value&, const std::string&,
                   std::span<const Value>, const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    throw core::UnsupportedOperationFailure("no host members in the benchmarks");
  }
  void writeHostField(const ExecutionState&, const values::HostObject&, const std::string&,
                      const Value&) const override {
    throw core::UnsupportedOperationFailure("no host members in the benchmarks");
  }
};

CoreTypePtr intType() { return t::integerType(); }
CoreTypePtr longType() { return ir::WellKnownTypes::longType(); }
CoreTypePtr booleanType() { return t::builtin("std.core.Boolean"); }

// Typed as Long, so that longSum's counter, limit and total share one type; t::integer is what the
// Integer programs use.
CoreExpressionPtr longLiteral(std::int64_t value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofLong(value), longType());
}
// The result is Boolean whatever the operands are: the counted loops compare Integers, longSum
// compares Longs.
CoreExpressionPtr compare(CoreExpressionPtr left, Op op, CoreExpressionPtr right) {
  return t::binary(std::move(left), op, std::move(right), booleanType());
}
// A direct call: the receiver is null and the first of the two flags is false, where callVirtual
// passes a receiver and true.
CoreExpressionPtr call(DefinitionReferencePtr target, std::vector<CoreExpressionPtr> values, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Call>(
      0, std::move(target), nullptr, t::arguments(std::move(values)), std::vector<ir::CoreRuntimeType>{},
      std::vector<ir::CoreRuntimeType>{}, false, false, std::move(type));
}
CoreExpressionPtr callVirtual(DefinitionReferencePtr slot, CoreExpressionPtr receiver,
                              std::vector<CoreExpressionPtr> values, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Call>(
      0, std::move(slot), std::move(receiver), t::arguments(std::move(values)), std::vector<ir::CoreRuntimeType>{},
      std::vector<ir::CoreRuntimeType>{}, true, false, std::move(type));
}
// `type` is copied, not moved, because it is used twice in one argument list. The order in which
// arguments are evaluated is unspecified, so a move in one place could leave the other with an
// empty pointer.
CoreExpressionPtr construct(DefinitionReferencePtr aggregate, DefinitionReferencePtr constructor, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Construct>(0, std::move(aggregate), std::move(constructor),
                                                           ir::CoreRuntimeType(type, {}),
                                                           std::vector<ir::CoreArgument>{}, type);
}
// `ordinal` is the field's position in the aggregate's field list, so Box's x is 0. It has to
// follow any change in the order of the fields.
CoreExpressionPtr readField(CoreExpressionPtr receiver, DefinitionReferencePtr owner, std::int32_t ordinal,
                            CoreTypePtr type) {
  return std::make_shared<const CoreExpression::FieldRead>(
      0, std::move(receiver), ir::CoreFieldReference(std::move(owner), ordinal), false, std::move(type));
}
// The else branch is an empty block, so a false condition falls through to the next statement.
// pass and fib rely on this: their recursive return stands right after the ifThen.
CoreStatementPtr ifThen(CoreExpressionPtr condition, std::vector<CoreStatementPtr> then) {
  return std::make_shared<const CoreStatement::IfStatement>(0, std::move(condition), t::block(std::move(then)),
                                                            t::block({}));
}

// The builder with one class Box { x: Integer } whose constructor sets x to
// 0 and whose method m() answers 1.
struct Box {
  // Placeholder ids, overwritten in the constructor once the group has an id. `aggregate` must
  // stay declared first, since members are initialised in declaration order and the next two copy
  // it.
  DefinitionId aggregate = DefinitionId(t::DefinitionGroupId(core::ids::ContentHash({})), 0);
  DefinitionId constructor = aggregate;
  DefinitionId method = aggregate;
  CoreTypePtr type;

  explicit Box(t::IrProgram& program) {
    // Inside the group, definitions name each other by position (0 the class, 1 the constructor, 2
    // the method), because the group's id is known only after program.group returns. Code outside
    // the group uses t::external with the full id.
    auto self = t::userType(t::member(0));
    auto group =
        program.group({t::aggregate("bench", "Box", {{"x", intType()}},
                                    {ir::CoreMethodDispatch(t::member(2), t::member(2), self)}, {t::member(1)}),
                       t::callable(self, {}, t::voidType(),
                                   t::block({t::setField(t::local(0, self), t::member(0), 0, t::integer(0))})),
                       t::callable(self, {}, intType(), t::block({t::ret(t::integer(1))}))});
    // These ordinals repeat the order of the definitions passed to program.group above; reordering
    // that list without changing them would make `constructor` or `method` name the wrong
    // definition.
    aggregate = DefinitionId(group, 0);
    constructor = DefinitionId(group, 1);
    method = DefinitionId(group, 2);
    // The same class as `self`, now named from outside its group. Programs must use this one for
    // their locals and receivers, as member(0) in another group means that group's own first
    // definition.
    type = t::userType(t::external(aggregate));
    auto occurrence = program.type(aggregate, "bench", "Box");
    program.member(constructor, occurrence, Role::CONSTRUCTOR, "Box", 200);
    program.member(method, occurrence, Role::METHOD, "m", 220);
  }

  // Builds the expression, not an object: the object comes into being when the guest program
  // evaluates it. The programs here declare local 0 with it before their loop, so one Box serves
  // the whole run.
  CoreExpressionPtr make() const { return construct(t::external(aggregate), t::external(constructor), type); }
};

// Adds bench.main with `body` over `locals` and prepares the program.
std::shared_ptr<const PreparedProgram> withMain(t::IrProgram& program, CoreTypePtr result,
                                                std::vector<CoreStatementPtr> body, std::vector<CoreTypePtr> locals) {
  // main has no receiver and no parameters, so slot 0 is the first entry of `locals`. In pass, fib
  // and Box's members the low slots hold the parameters or the receiver instead.
  auto main = DefinitionId(
      program.group({t::callable(std::nullopt, {}, std::move(result), t::block(std::move(body)), std::move(locals))}),
      0);
  // Registered under the same two constants that run puts in its setup; if they differed, the
  // entry would not be found under the name asked for.
  program.function(main, kEntryPackage, kEntryFunction, 10);
  ProgramBuilder::Options options;
  options.intrinsics = standardIntrinsics();
  return ProgramBuilder::build(program.build(), std::move(options));
}

// while (i < count) { <step>; i = i + 1 } over the Integer local `counter`.
CoreStatementPtr countedLoop(std::int32_t counter, std::int32_t count, std::vector<CoreStatementPtr> step) {
  // The increment goes last, so `step` sees 0 to count-1 and the counter ends equal to `count`.
  // The loop neither declares nor resets the counter: the caller must set it to 0 first, as
  // stringMap does again before its second loop. A count of 0 or less runs no step.
  step.push_back(t::assign(counter, t::binary(t::local(counter), Op::ADD, t::integer(1))));
  return t::loop(compare(t::local(counter), Op::LESS, t::integer(count)), std::move(step));
}

using core::abi::IntrinsicId;

CoreTypePtr listType() { return t::listOf(intType()); }
CoreTypePtr mapType() {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId("std.core.Map")),
      std::vector<CoreTypePtr>{t::textType(), intType()}, ir::CoreValueCategory::VALUE, ir::CoreNullability::NON_NULL);
}
CoreTypePtr builderType() { return t::builtin("std.core.StringBuilder"); }

// An intrinsic on `receiver` (nullptr for none) whose site type is `site`.
CoreExpressionPtr intrinsic(IntrinsicId id, CoreExpressionPtr receiver, std::vector<CoreExpressionPtr> values,
                            CoreTypePtr type, CoreTypePtr site = nullptr) {
  // Stays empty unless a site type is given. The two construct intrinsics, for the map and the
  // string builder, pass one; they have no receiver either.
  std::optional<ir::CoreRuntimeType> runtime;
  if (site) runtime.emplace(std::move(site), std::vector<ir::CoreTypeCapture>{});
  return std::make_shared<const CoreExpression::Intrinsic>(0, id, std::move(receiver), t::arguments(std::move(values)),
                                                           std::move(runtime), std::vector<CoreTypePtr>{}, false,
                                                           std::move(type));
}
// The statements that declare local `list` as [] and append 0 .. count-1
// to it, counting in local `counter`.
std::vector<CoreStatementPtr> appended(std::int32_t list, std::int32_t counter, std::int32_t count) {
  // Declares both locals itself, so the caller must not declare them again but must reserve slot
  // `list` as listType and slot `counter` as intType in withMain's list.
  return {t::declare(list, t::listLiteral({}, listType())), t::declare(counter, t::integer(0)),
          countedLoop(counter, count,
                      {t::evaluate(intrinsic(IntrinsicId::LIST_ADD, t::local(list, listType()), {t::local(counter)},
                                             t::voidType()))})};
}
// Java's wrapping Integer sum of 0 .. count-1.
std::int32_t wrappedSum(std::int32_t count) {
  // Summed unsigned, because signed overflow is undefined in C++ while unsigned arithmetic wraps
  // modulo 2^32. For a count of 200000 the true sum is 19999900000, which leaves 2820030816 after
  // wrapping and reads as -1474936480 once converted to signed.
  std::uint32_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) total += static_cast<std::uint32_t>(i);
  return static_cast<std::int32_t>(total);
}

// pass(v, d) = d == 0 ? 1 : pass(v, d - 1), called `count` times with the
// value `make` builds and `depth`; main answers the sum of the results.
PeerProgram nestedPassing(t::IrProgram& program, std::string name, CoreTypePtr type, CoreExpressionPtr make,
                          std::int32_t depth, std::int32_t count) {
  // pass calls itself as member(0) of its own group, while main reaches it through t::external. A
  // depth of 10 gives 11 activations per outer call, with d going from 10 down to 0. The depth
  // must not be negative, since d would then move away from the 0 that ends the recursion.
  auto pass = DefinitionId(
      program.group({t::callable(
          std::nullopt, {{"v", type}, {"d", intType()}}, intType(),
          t::block({ifThen(compare(t::local(1), Op::EQUAL, t::integer(0)), {t::ret(t::integer(1))}),
                    t::ret(call(t::member(0), {t::local(0, type), t::binary(t::local(1), Op::SUBTRACT, t::integer(1))},
                                intType()))}))}),
      0);
  program.function(pass, "bench", "pass", 100);
  // locals: 0 value, 1 i, 2 total
  auto prepared = withMain(
      program, intType(),
      {t::declare(0, std::move(make)), t::declare(1, t::integer(0)), t::declare(2, t::integer(0)),
       countedLoop(
           1, count,
           {t::assign(2, t::binary(t::local(2), Op::ADD,
                                   call(t::external(pass), {t::local(0, type), t::integer(depth)}, intType())))}),
       t::ret(t::local(2))},
      {type, intType(), intType()});
  // Each outer call contributes 1, so the total equals `count`. The passed value never enters the
  // sum: the check proves that the calls were made and says nothing about the contents of v.
  return {std::move(name), prepared, [count](const Value& v) { return v.isInteger() && v.asInteger() == count; }};
}

// The same double recursion as the guest's, so its cost also grows exponentially with n. It counts
// in 64 bits while the guest adds Integers, and the two agree up to n = 46, where the result is
// 1836311903; the next number exceeds Integer.
std::int64_t fibOf(std::int32_t n) { return n < 2 ? n : fibOf(n - 1) + fibOf(n - 2); }

}  // namespace

PeerProgram fibonacci(std::int32_t n) {
  t::IrProgram program;
  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
  auto fib = DefinitionId(
      program.group({t::callable(
          std::nullopt, {{"n", intType()}}, intType(),
          t::block({ifThen(compare(t::local(0), Op::LESS, t::integer(2)), {t::ret(t::local(0))}),
                    t::ret(t::binary(
                        call(t::member(0), {t::binary(t::local(0), Op::SUBTRACT, t::integer(1))}, intType()), Op::ADD,
                        call(t::member(0), {t::binary(t::local(0), Op::SUBTRACT, t::integer(2))}, intType())))}))}),
      0);
  program.function(fib, "bench", "fib", 100);
  auto prepared = withMain(program, intType(), {t::ret(call(t::external(fib), {t::integer(n)}, intType()))}, {});
  // Computed once here and captured by value, so the check costs one comparison per run. For n =
  // 30 it is 832040.
  const std::int64_t expected = fibOf(n);
  return {"fib", prepared, [expected](const Value& v) { return v.isInteger() && v.asInteger() == expected; }};
}

// The total is increased before i, so the terms are 0 to count-1; with the two assignments swapped
// the sum would run from 1 to count. The loop is written out because countedLoop works on an
// Integer counter.
PeerProgram longSum(std::int64_t count) {
  t::IrProgram program;
  // locals: 0 i, 1 total
  auto prepared =
      withMain(program, longType(),
               {t::declare(0, longLiteral(0)), t::declare(1, longLiteral(0)),
                t::loop(compare(t::local(0, longType()), Op::LESS, longLiteral(count)),
                        {t::assign(1, t::binary(t::local(1, longType()), Op::ADD, t::local(0, longType()), longType())),
                         t::assign(0, t::binary(t::local(0, longType()), Op::ADD, longLiteral(1), longType()))}),
                t::ret(t::local(1, longType()))},
               {longType(), longType()});
  // The closed form of the sum: a count of 4 gives 4 * 3 / 2 = 6 = 0 + 1 + 2 + 3. The division is
  // exact, as one of two neighbouring numbers is even. The product is formed before halving, so it
  // must fit in 64 bits, which holds for counts up to about three billion.
  const std::int64_t expected = count * (count - 1) / 2;
  return {"while_sum", prepared, [expected](const Value& v) { return v.isLong() && v.asLong() == expected; }};
}

PeerProgram dispatchedCalls(std::int32_t count) {
  t::IrProgram program;
  // Adds the class to `program`, so it must come before withMain, which builds the program from
  // what has been added so far.
  Box box(program);
  // locals: 0 box, 1 i, 2 total
  auto prepared = withMain(
      program, intType(),
      {t::declare(0, box.make()), t::declare(1, t::integer(0)), t::declare(2, t::integer(0)),
       countedLoop(
           1, count,
           {t::assign(2, t::binary(t::local(2), Op::ADD,
                                   callVirtual(t::external(box.method), t::local(0, box.type), {}, intType())))}),
       t::ret(t::local(2))},
      {box.type, intType(), intType()});
  // m() answers 1, so the total is the number of calls that ran.
  return {"dispatch", prepared, [count](const Value& v) { return v.isInteger() && v.asInteger() == count; }};
}

PeerProgram fieldUpdates(std::int32_t count) {
  t::IrProgram program;
  Box box(program);
  // locals: 0 box, 1 i
  auto x = [&] { return readField(t::local(0, box.type), t::external(box.aggregate), 0, intType()); };
  // The result rests on Box's constructor setting x to 0: after `count` increments x equals
  // `count`. The final read comes from the object itself, so a lost write shows in the answer.
  auto prepared = withMain(program, intType(),
                           {t::declare(0, box.make()), t::declare(1, t::integer(0)),
                            countedLoop(1, count,
                                        {t::setField(t::local(0, box.type), t::external(box.aggregate), 0,
                                                     t::binary(x(), Op::ADD, t::integer(1)))}),
                            t::ret(x())},
                           {box.type, intType()});
  return {"fields", prepared, [count](const Value& v) { return v.isInteger() && v.asInteger() == count; }};
}

PeerProgram objectPassing(std::int32_t depth, std::int32_t count) {
  t::IrProgram program;
  Box box(program);
  // box.make() becomes the initialiser of main's local 0, so one object is constructed and then
  // handed to all of the calls.
  return nestedPassing(program, "pass_object", box.type, box.make(), depth, count);
}

PeerProgram listPassing(std::int32_t size, std::int32_t depth, std::int32_t count) {
  t::IrProgram program;
  // [0, 1, ..., size-1] as a literal of `size` elements.
  std::vector<ir::CoreCollectionElementPtr> elements;
  // The elements become part of the program's tree, so its size grows with `size`. The literal is
  // evaluated once per run, ahead of the loop that passes the list on.
  for (std::int32_t i = 0; i < size; ++i) elements.push_back(t::integer(i));
  return nestedPassing(program, "pass_list", listType(), t::listLiteral(std::move(elements), listType()), depth, count);
}

PeerProgram listBuild(std::int32_t count) {
  t::IrProgram program;
  // locals: 0 list, 1 i
  std::vector<CoreStatementPtr> body = appended(0, 1, count);
  // Answering the size makes the appends visible to the check, which compares it with `count`.
  body.push_back(t::ret(intrinsic(IntrinsicId::SIZE, t::local(0, listType()), {}, intType())));
  auto prepared = withMain(program, intType(), std::move(body), {listType(), intType()});
  return {"list_build", prepared, [count](const Value& v) { return v.isInteger() && v.asInteger() == count; }};
}

PeerProgram nestedLists(std::int32_t depth) {
  t::IrProgram program;
  // The elements are Any because the nesting depth is not part of the type: the same local holds
  // the empty list at first and a list of lists later.
  const CoreTypePtr lists = t::listOf(t::builtin("std.core.Any"));
  auto v = [&] { return t::local(0, lists); };
  // locals: 0 v, 1 i, 2 next, 3 levels found
  std::vector<CoreStatementPtr> body = {
      t::declare(0, t::listLiteral({}, lists)),
      t::declare(1, t::integer(0)),
      countedLoop(1, depth,
                  {t::declare(2, t::listLiteral({}, lists)),
                   t::evaluate(intrinsic(IntrinsicId::LIST_ADD, t::local(2, lists), {v()}, t::voidType())),
                   t::assign(0, t::local(2, lists))}),
      t::declare(3, t::integer(0)),
      t::loop(compare(intrinsic(IntrinsicId::SIZE, v(), {}, intType()), Op::GREATER, t::integer(0)),
              {t::assign(0, t::indexRead(v(), t::integer(0), lists)),
               t::assign(3, t::binary(t::local(3), Op::ADD, t::integer(1)))}),
      t::ret(t::local(3))};
  // Slot 2 is declared inside the loop body but still needs its place in this list. That
  // declaration gives each round a new empty list; appending v to a list kept from the round
  // before would add the list to itself.
  auto prepared = withMain(program, intType(), std::move(body), {lists, intType(), lists, intType()});
  // For a depth of 3 the build ends with [[[[]]]]. The walk replaces v by its first element while
  // the size is above 0, so it takes three steps before it meets the innermost empty list and
  // answers 3. A depth of 0 answers 0.
  return {"nested_lists", prepared,
          [depth](const Value& result) { return result.isInteger() && result.asInteger() == depth; }};
}

PeerProgram listAppendSum(std::int32_t count) {
  t::IrProgram program;
  // locals: 0 list, 1 i, 2 total, 3 iterator, 4 element
  std::vector<CoreStatementPtr> body = appended(0, 1, count);
  body.push_back(t::declare(2, t::integer(0)));
  // The for-each takes two slots, 3 for the iterator and 4 for the current element. The iterator's
  // slot is typed dynamic in the list below, the element's Integer.
  body.push_back(t::forEach(3, 4, std::nullopt, t::local(0, listType()), t::builtinIteration(),
                            {t::assign(2, t::binary(t::local(2), Op::ADD, t::local(4)))}));
  body.push_back(t::ret(t::local(2)));
  auto prepared =
      withMain(program, intType(), std::move(body), {listType(), intType(), intType(), t::dynamicType(), intType()});
  // The guest's Integer total wraps for large counts, so the expected value has to wrap as well:
  // for 1000000 elements the true sum is 499999500000 and both sides arrive at 1783293664.
  const std::int32_t expected = wrappedSum(count);
  return {"append_sum", prepared, [expected](const Value& v) { return v.isInteger() && v.asInteger() == expected; }};
}

PeerProgram stringMap(std::int32_t count) {
  t::IrProgram program;
  // Reads slot 1, so it is valid only where i is the counter; both loops use that slot. The text
  // is put together anew for each put and each get, so a lookup has to match by content. The keys
  // are distinct, so no put replaces an earlier entry.
  auto key = [] { return t::binary(t::text("k"), Op::STRING_CONCAT, t::local(1), t::textType()); };
  // locals: 0 map, 1 i, 2 total
  auto prepared = withMain(
      program, intType(),
      {t::declare(0, intrinsic(IntrinsicId::MAP_CONSTRUCT, nullptr, {}, mapType(), mapType())),
       t::declare(1, t::integer(0)),
       countedLoop(
           1, count,
           {t::evaluate(intrinsic(IntrinsicId::MAP_PUT, t::local(0, mapType()), {key(), t::local(1)}, t::voidType()))}),
       t::declare(2, t::integer(0)), t::assign(1, t::integer(0)),
       countedLoop(
           1, count,
           {t::assign(2, t::binary(t::local(2), Op::ADD,
                                   intrinsic(IntrinsicId::MAP_GET, t::local(0, mapType()), {key()}, intType())))}),
       t::ret(t::local(2))},
      {mapType(), intType(), intType()});
  // The values summed are those stored under "k0" to "k" + (count-1), each equal to its index, so
  // the wrapped sum of the indexes is the answer.
  const std::int32_t expected = wrappedSum(count);
  return {"map", prepared, [expected](const Value& v) { return v.isInteger() && v.asInteger() == expected; }};
}

PeerProgram builderAppends(std::int32_t count) {
  t::IrProgram program;
  // locals: 0 builder, 1 i
  auto prepared = withMain(
      program, t::textType(),
      {t::declare(0, intrinsic(IntrinsicId::STRING_BUILDER_CONSTRUCT, nullptr, {}, builderType(), builderType())),
       t::declare(1, t::integer(0)),
       countedLoop(1, count,
                   {t::evaluate(intrinsic(IntrinsicId::BUILDER_APPEND, t::local(0, builderType()),
                                          {intrinsic(IntrinsicId::TO_STRING, t::local(1), {}, t::textType())},
                                          builderType()))}),
       t::ret(intrinsic(IntrinsicId::BUILDER_TO_STRING, t::local(0, builderType()), {}, t::textType()))},
      {builderType(), intType()});
  // The total number of decimal digits in 0 to count-1: for a count of 12 it is 10 * 1 + 2 * 2 =
  // 14, for 1000000 it is 5888890. The check compares this length with that of the answered text,
  // not the characters themselves.
  std::size_t expected = 0;
  for (std::int32_t i = 0; i < count; ++i) expected += std::to_string(i).size();
  return {"builder", prepared, [expected](const Value& v) { return v.isString() && v.asString().size() == expected; }};
}

// The prepared program is shared between runs, while the setup, the executable and the execution
// context are created on every call. The benchmarks call this inside their timed loop, so that
// cost is part of the measured time. A failure during execution leaves through this function
// instead of becoming a result.
Value run(const PeerProgram& program) {
  ExecutableProgram::Setup setup;
  setup.values = std::make_shared<const PlainValues>();
  setup.entryPackage = kEntryPackage;
  setup.entryFunction = kEntryFunction;
  ExecutableProgram executable(program.program, std::move(setup));
  return executable.execute(core::execution::ExecutionContext::Builder().build());
}

}  // namespace vesk::interpreter::bench
