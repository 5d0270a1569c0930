#include "runtime/interpreter/bench/peers/peer_programs.hpp"

#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/program/tests/ir_builder.hpp"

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
  Value enumValue(const ExecutionState&, const CoreTypePtr&, std::string_view) const override { return Value::null(); }
  Value invokeHost(const ExecutionState&, const values::HostObject&, const Value&, const std::string&,
                   std::span<const Value>, const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    throw core::UnsupportedOperationFailure("no host members in the benchmarks");
  }
  void writeHostField(const ExecutionState&, const values::HostObject&, const std::string&, const Value&) const override {
    throw core::UnsupportedOperationFailure("no host members in the benchmarks");
  }
};

CoreTypePtr intType() { return t::integerType(); }
CoreTypePtr longType() { return ir::WellKnownTypes::longType(); }
CoreTypePtr booleanType() { return t::builtin("std.core.Boolean"); }

CoreExpressionPtr longLiteral(std::int64_t value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofLong(value), longType());
}
CoreExpressionPtr compare(CoreExpressionPtr left, Op op, CoreExpressionPtr right) {
  return t::binary(std::move(left), op, std::move(right), booleanType());
}
CoreExpressionPtr call(DefinitionReferencePtr target, std::vector<CoreExpressionPtr> values, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Call>(0, std::move(target), nullptr, t::arguments(std::move(values)),
                                                      std::vector<ir::CoreRuntimeType>{},
                                                      std::vector<ir::CoreRuntimeType>{}, false, false, std::move(type));
}
CoreExpressionPtr callVirtual(DefinitionReferencePtr slot, CoreExpressionPtr receiver,
                              std::vector<CoreExpressionPtr> values, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Call>(0, std::move(slot), std::move(receiver),
                                                      t::arguments(std::move(values)),
                                                      std::vector<ir::CoreRuntimeType>{},
                                                      std::vector<ir::CoreRuntimeType>{}, true, false, std::move(type));
}
CoreExpressionPtr construct(DefinitionReferencePtr aggregate, DefinitionReferencePtr constructor, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Construct>(0, std::move(aggregate), std::move(constructor),
                                                           ir::CoreRuntimeType(type, {}),
                                                           std::vector<ir::CoreArgument>{}, type);
}
CoreExpressionPtr readField(CoreExpressionPtr receiver, DefinitionReferencePtr owner, std::int32_t ordinal,
                            CoreTypePtr type) {
  return std::make_shared<const CoreExpression::FieldRead>(0, std::move(receiver),
                                                           ir::CoreFieldReference(std::move(owner), ordinal), false,
                                                           std::move(type));
}
CoreStatementPtr ifThen(CoreExpressionPtr condition, std::vector<CoreStatementPtr> then) {
  return std::make_shared<const CoreStatement::IfStatement>(0, std::move(condition), t::block(std::move(then)),
                                                            t::block({}));
}

// The builder with one class Box { x: Integer } whose constructor sets x to
// 0 and whose method m() answers 1.
struct Box {
  DefinitionId aggregate = DefinitionId(t::DefinitionGroupId(core::ids::ContentHash({})), 0);
  DefinitionId constructor = aggregate;
  DefinitionId method = aggregate;
  CoreTypePtr type;

  explicit Box(t::IrProgram& program) {
    auto self = t::userType(t::member(0));
    auto group = program.group(
        {t::aggregate("bench", "Box", {{"x", intType()}}, {ir::CoreMethodDispatch(t::member(2), t::member(2), self)},
                      {t::member(1)}),
         t::callable(self, {}, t::voidType(), t::block({t::setField(t::local(0, self), t::member(0), 0, t::integer(0))})),
         t::callable(self, {}, intType(), t::block({t::ret(t::integer(1))}))});
    aggregate = DefinitionId(group, 0);
    constructor = DefinitionId(group, 1);
    method = DefinitionId(group, 2);
    type = t::userType(t::external(aggregate));
    auto occurrence = program.type(aggregate, "bench", "Box");
    program.member(constructor, occurrence, Role::CONSTRUCTOR, "Box", 200);
    program.member(method, occurrence, Role::METHOD, "m", 220);
  }

  CoreExpressionPtr make() const { return construct(t::external(aggregate), t::external(constructor), type); }
};

// Adds bench.main with `body` over `locals` and prepares the program.
std::shared_ptr<const PreparedProgram> withMain(t::IrProgram& program, CoreTypePtr result,
                                                std::vector<CoreStatementPtr> body, std::vector<CoreTypePtr> locals) {
  auto main = DefinitionId(
      program.group({t::callable(std::nullopt, {}, std::move(result), t::block(std::move(body)), std::move(locals))}), 0);
  program.function(main, kEntryPackage, kEntryFunction, 10);
  return ProgramBuilder::build(program.build(), {});
}

// while (i < count) { <step>; i = i + 1 } over the Integer local `counter`.
CoreStatementPtr countedLoop(std::int32_t counter, std::int32_t count, std::vector<CoreStatementPtr> step) {
  step.push_back(t::assign(counter, t::binary(t::local(counter), Op::ADD, t::integer(1))));
  return t::loop(compare(t::local(counter), Op::LESS, t::integer(count)), std::move(step));
}

// pass(v, d) = d == 0 ? 1 : pass(v, d - 1), called `count` times with the
// value `make` builds and `depth`; main answers the sum of the results.
PeerProgram nestedPassing(t::IrProgram& program, std::string name, CoreTypePtr type, CoreExpressionPtr make,
                          std::int32_t depth, std::int32_t count) {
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
       countedLoop(1, count,
                   {t::assign(2, t::binary(t::local(2), Op::ADD,
                                           call(t::external(pass), {t::local(0, type), t::integer(depth)}, intType())))}),
       t::ret(t::local(2))},
      {type, intType(), intType()});
  return {std::move(name), prepared, [count](const Value& v) { return v.isInteger() && v.asInteger() == count; }};
}

std::int64_t fibOf(std::int32_t n) { return n < 2 ? n : fibOf(n - 1) + fibOf(n - 2); }

}  // namespace

PeerProgram fibonacci(std::int32_t n) {
  t::IrProgram program;
  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
  auto fib = DefinitionId(
      program.group({t::callable(
          std::nullopt, {{"n", intType()}}, intType(),
          t::block({ifThen(compare(t::local(0), Op::LESS, t::integer(2)), {t::ret(t::local(0))}),
                    t::ret(t::binary(call(t::member(0), {t::binary(t::local(0), Op::SUBTRACT, t::integer(1))}, intType()),
                                     Op::ADD,
                                     call(t::member(0), {t::binary(t::local(0), Op::SUBTRACT, t::integer(2))},
                                          intType())))}))}),
      0);
  program.function(fib, "bench", "fib", 100);
  auto prepared = withMain(program, intType(), {t::ret(call(t::external(fib), {t::integer(n)}, intType()))}, {});
  const std::int64_t expected = fibOf(n);
  return {"fib", prepared, [expected](const Value& v) { return v.isInteger() && v.asInteger() == expected; }};
}

PeerProgram longSum(std::int64_t count) {
  t::IrProgram program;
  // locals: 0 i, 1 total
  auto prepared = withMain(
      program, longType(),
      {t::declare(0, longLiteral(0)), t::declare(1, longLiteral(0)),
       t::loop(compare(t::local(0, longType()), Op::LESS, longLiteral(count)),
               {t::assign(1, t::binary(t::local(1, longType()), Op::ADD, t::local(0, longType()), longType())),
                t::assign(0, t::binary(t::local(0, longType()), Op::ADD, longLiteral(1), longType()))}),
       t::ret(t::local(1, longType()))},
      {longType(), longType()});
  const std::int64_t expected = count * (count - 1) / 2;
  return {"while_sum", prepared, [expected](const Value& v) { return v.isLong() && v.asLong() == expected; }};
}

PeerProgram dispatchedCalls(std::int32_t count) {
  t::IrProgram program;
  Box box(program);
  // locals: 0 box, 1 i, 2 total
  auto prepared = withMain(
      program, intType(),
      {t::declare(0, box.make()), t::declare(1, t::integer(0)), t::declare(2, t::integer(0)),
       countedLoop(1, count,
                   {t::assign(2, t::binary(t::local(2), Op::ADD,
                                           callVirtual(t::external(box.method), t::local(0, box.type), {}, intType())))}),
       t::ret(t::local(2))},
      {box.type, intType(), intType()});
  return {"dispatch", prepared, [count](const Value& v) { return v.isInteger() && v.asInteger() == count; }};
}

PeerProgram fieldUpdates(std::int32_t count) {
  t::IrProgram program;
  Box box(program);
  // locals: 0 box, 1 i
  auto x = [&] { return readField(t::local(0, box.type), t::external(box.aggregate), 0, intType()); };
  auto prepared = withMain(
      program, intType(),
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
  return nestedPassing(program, "pass_object", box.type, box.make(), depth, count);
}

Value run(const PeerProgram& program) {
  ExecutableProgram::Setup setup;
  setup.values = std::make_shared<const PlainValues>();
  setup.entryPackage = kEntryPackage;
  setup.entryFunction = kEntryFunction;
  ExecutableProgram executable(program.program, std::move(setup));
  return executable.execute(core::execution::ExecutionContext::Builder().build());
}

}  // namespace vesk::interpreter::bench
