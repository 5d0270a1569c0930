/*
 * Builds the pieces a node-tree test needs before it can run anything: an aggregate description,
 * guest exceptions, a prepared function root and an argument frame. `FakeState` uses `aggregate`
 * for its exception type, and `throwAsGuest` goes through `exception` to make the object it
 * throws. A body passed to `root` becomes callable, and `callWith` then supplies the state ahead
 * of the arguments.
 */
#include "runtime/interpreter/nodes/tests/node_builder.hpp"

namespace vesk::interpreter::testing {

values::AggregateInfoPtr aggregate(const DefinitionId& id, std::string name, const std::vector<std::string>& fields,
                                   std::set<DefinitionId> ancestors,
                                   std::map<DefinitionId, values::DispatchTargetPtr> dispatch) {
  std::vector<values::FieldPlan> plans;
  DefinitionOccurrenceId owner(id, 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The ordinal follows list order, so {"a", "b"} gives a the ordinal 0 and b the ordinal 1.
    plans.emplace_back(owner, fields[i], static_cast<std::int32_t>(i), true, std::vector<values::FieldInterceptorPtr>{},
                       values::scalarType(Value::Tag::STRING), nullptr);
  }
  return std::make_shared<const values::AggregateInfo>(id, std::move(name), std::move(plans), std::move(dispatch),
                                                       std::move(ancestors), nullptr);
}

FakeState::FakeState() : exceptionInfo(aggregate(definition(9), "Exception", {"message"})) {}

Value FakeState::exception(const values::AggregateInfoPtr& info, const std::string& message) const {
  // The object's type is built from the definition of `info`, so both always name the same
  // aggregate.
  auto object = values::ObjectValue::create(info, userType(info->definition(), core::ir::CoreValueCategory::IDENTITY));
  // Indexes field 0 directly, so `info` must have at least one field.
  object->writeRawField(info->fields()[0].key(), Value::string(message));
  return Value(object);
}

void FakeState::throwAsGuest(const core::Failure& failure, const RuntimeLocation* node) const {
  throw VeskThrownException(exception(exceptionInfo, failure.messageText()), node);
}

std::shared_ptr<FunctionRootNode> root(std::string name, std::int32_t parameters, std::int32_t slots,
                                       StatementPtr body) {
  auto node = std::make_shared<FunctionRootNode>(std::move(name), "test", DefinitionOccurrenceId(definition(2), 0),
                                                 std::nullopt);
  std::vector<FrameBinding> bindings;
  // With `parameters` = 2 this binds slots 0 and 1; `slots` is passed on separately and must leave
  // room for the locals too.
  for (std::int32_t i = 0; i < parameters; ++i) bindings.emplace_back(i, SlotKind::Object);
  node->prepare(std::move(bindings), slots, std::move(body));
  return node;
}

Value callWith(const values::CallTarget& target, const FakeState& state, std::vector<Value> arguments) {
  values::FrameArguments frame;
  // The state goes first, cast to its `RunServices` base, so argument i sits at frame position i +
  // 1.
  frame.emplace_back(static_cast<const values::RunServices*>(&state));
  for (auto& argument : arguments) frame.emplace_back(std::move(argument));
  return target.call(frame);
}

}  // namespace vesk::interpreter::testing
