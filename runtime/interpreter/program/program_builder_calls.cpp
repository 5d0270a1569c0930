/*
 * Builds the nodes for calls and closures. call() resolves the target, builds the arguments and
 * then picks a node by three questions: whether there is a receiver, whether the call is virtual,
 * and whether the callee's root is a constructor. closure() takes the same kind of target but
 * stores it with its receiver and captures, to be called later. The general function call and the
 * constructor call are wrapped in a TracedCallSite.
 */
#include "runtime/interpreter/program/program_builder_work.hpp"

namespace vesk::interpreter {

// Appends to two parallel lists: values[i] is meant for parameter indices[i]. Arguments written
// for parameters 2 and then 0 give the indices {2, 0}, so the written order is kept and omitted
// parameters simply do not appear.
void ProgramBuilder::Work::arguments(const Body& body, const std::vector<ir::CoreArgument>& arguments,
                                     Expressions& values, std::vector<std::int32_t>& indices) {
  for (const auto& argument : arguments) {
    values.push_back(expression(body, argument.value()));
    indices.push_back(argument.parameterIndex());
  }
}

ExpressionPtr ProgramBuilder::Work::call(const Body& body, const CoreExpression::Call& node) {
  const NodePlace place = body.place(node);
  const DefinitionId target = resolve(node.target(), body.definition);
  Expressions values;
  std::vector<std::int32_t> indices;
  arguments(body, node.arguments(), values, indices);
  if (!node.receiver()) {
    const TracedRoot& root = callee(body, node.nodeIndex(), target);
    if (!root.root().constructor()) {
      return E::callOfRoot(place, root.root(), std::move(values),
                           typeExpressions(node.reifiedArguments(), body.definition), std::move(indices));
    }
    // The general call, wrapped as the call site of its callee's failures.
    return std::make_unique<TracedCallSite>(std::make_unique<E::FunctionCall>(
        place, &root, std::move(values), typeExpressions(node.reifiedArguments(), body.definition),
        std::move(indices)));
  }
  ExpressionPtr receiver = expression(body, node.receiver());
  // No callee is requested for a virtual call: the slot alone goes into the node, and the
  // receiver's dispatch table supplies the target at run time.
  if (node.isVirtual()) {
    return std::make_unique<E::DispatchedCall>(
        place, node.nullSafe(), std::move(indices), dispatchNode(slotIdentity(target)), std::move(receiver),
        std::move(values), typeExpressions(node.reifiedArguments(), body.definition));
  }
  const TracedRoot& root = callee(body, node.nodeIndex(), target);
  if (root.root().constructor()) {
    // A constructor call passes on the receiver's type arguments and no reified arguments; the
    // method call below passes both.
    return std::make_unique<TracedCallSite>(std::make_unique<E::ConstructorCall>(
        place, root.root().constructor()->count(), &root, std::move(receiver), std::move(values),
        typeExpressions(node.receiverTypeArguments(), body.definition), std::move(indices)));
  }
  return std::make_unique<E::MethodCall>(place, node.nullSafe(), root.root(), std::move(receiver), std::move(values),
                                         typeExpressions(node.reifiedArguments(), body.definition),
                                         typeExpressions(node.receiverTypeArguments(), body.definition),
                                         std::move(indices));
}

ExpressionPtr ProgramBuilder::Work::closure(const Body& body, const CoreExpression::Closure& node) {
  const DefinitionId target = resolve(node.target(), body.definition);
  std::shared_ptr<const TracedRoot> root = calleeTarget(body, node.nodeIndex(), target);
  // A virtual closure (a bound method reference) dispatches on its receiver
  // at every call; the referenced method's slot names what it calls.
  std::optional<DefinitionId> virtualSlot;
  if (node.isVirtual()) virtualSlot = slotIdentity(target);
  ExpressionPtr receiver = expressionOrNull(body, node.receiver());
  Expressions captures;
  for (const auto& capture : node.captures()) captures.push_back(expression(body, capture));
  // Read out before root is moved into the node.
  const DefinitionOccurrenceId declaration = root->root().occurrence();
  return std::make_unique<E::Closure>(
      body.place(node), false, annotations_, std::move(root), declaration, std::move(virtualSlot), std::move(receiver),
      std::move(captures), typeExpressions(node.reifiedArguments(), body.definition),
      typeExpressions(node.receiverTypeArguments(), body.definition), staticType(body, node.type()));
}

}  // namespace vesk::interpreter
