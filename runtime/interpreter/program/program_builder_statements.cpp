/*
 * Turns the body of a callable in the core IR into the tree of nodes the interpreter runs, one
 * root at a time. prepareRoot sets up the Body that the lowering passes down, orders the frame
 * bindings, lowers the callable's block and hands the result to the root. block and statement call
 * each other to follow nested blocks, and the expressions inside a statement go through
 * expression(). Loops go through iterationLoop, which settles how the iterator is made and
 * advanced before anything runs. The lowering reads shared preparation state (prepared_,
 * annotations_, identity_), so that must be set before a root is prepared.
 */
#include "runtime/interpreter/program/program_builder_work.hpp"

#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

void ProgramBuilder::Work::prepareRoot(const ir::CoreDefinitionOccurrence& occurrence, const TracedRoot& root) {
  const auto* callable = program().definition(occurrence.id().representative())->as<CoreDefinition::Callable>();
  // Body refers to the occurrence and the callable instead of copying them. It lives in this stack
  // frame, so a node built below must take the places and bindings it needs and not keep the Body
  // itself.
  Body body{occurrence, *callable, occurrence.id().representative()};
  // One binding per frame argument after the state, in the calling convention's order.
  std::vector<FrameBinding> parameters;
  // The receiver takes local 0. With a receiver, a capture in local 3, parameters in 1 and 2 and a
  // reified type in 4, the bindings come out as 0, 3, 1, 2, 4. Changing the order of these steps
  // would put arguments into the wrong slots.
  if (callable->receiverType()) parameters.push_back(body.binding(0));
  for (std::int32_t local : callable->captureLocals()) parameters.push_back(body.binding(local));
  for (const auto& parameter : callable->parameters()) parameters.push_back(body.binding(parameter.localIndex()));
  for (std::int32_t local : callable->reifiedTypeLocals()) parameters.push_back(body.binding(local));
  StatementPtr statements = block(body, callable->body());
  const auto& declared = callable->parameters();
  // One parameter with an interceptor is enough to wrap the body; a callable without them gets no
  // prologue node at all.
  if (std::any_of(declared.begin(), declared.end(), [](const auto& p) { return !p.interceptors().empty(); })) {
    statements = parameterPrologue(body, std::move(statements));
  }
  // The frame is sized by the whole local table, not by the bindings alone, since locals declared
  // in the body need slots too. Body::binding checks its locals against this same table.
  root.mutableRoot().prepare(std::move(parameters), static_cast<std::int32_t>(callable->locals().size()),
                             std::move(statements));
}

StatementPtr ProgramBuilder::Work::parameterPrologue(const Body& body, StatementPtr statements) {
  // Looked up for the first intercepted callable and kept for the later ones of this preparation.
  if (!parameterInterceptorSlots_) parameterInterceptorSlots_ = interceptorSlots("ParameterInterceptor");
  const CoreDefinition::Callable& callable = body.callable;
  const DefinitionId& owner = body.definition;
  const ir::CoreDefinitionOccurrence& occurrence = body.occurrence;
  // The parameters' `function()`: a std.core.Function of the root's
  // signature, in which a method's or a constructor's receiver comes first.
  std::vector<CoreTypePtr> parameterTypes;
  // For a receiver of type Box and one Integer parameter the signature takes (Box, Integer), so a
  // parameter sits one place further on than its own index. The receiver flag given to the
  // declaration below records that shift.
  if (callable.receiverType()) parameterTypes.push_back(runtimeForm(*callable.receiverType(), owner));
  for (const auto& parameter : callable.parameters()) parameterTypes.push_back(runtimeForm(parameter.type(), owner));
  CoreTypePtr signature = std::make_shared<const ir::CoreType::Function>(
      runtimeForm(callable.returnType(), owner), std::move(parameterTypes), ir::CoreNullability::NON_NULL);
  CoreTypePtr functionType =
      values::builtinDeclared("std.core.Function", {std::move(signature)}, ir::CoreValueCategory::IDENTITY);
  // One declaration is shared by the parts of all intercepted parameters of this callable. It
  // takes the root from prepared_, so the root of this occurrence has to be registered there
  // already.
  auto declaration = std::make_shared<const ParameterDeclaration>(
      prepared_->root(occurrence.id()), std::move(functionType), callable.receiverType().has_value(),
      occurrence.origin().declarationIdentity(), *annotations_);

  std::vector<InterceptedParameter> intercepted;
  const auto& parameters = callable.parameters();
  for (std::size_t index = 0; index < parameters.size(); ++index) {
    const auto& parameter = parameters[index];
    // Skipping does not renumber: the index counts the declared parameters, so if just the third
    // of three is intercepted, its entry carries index 2.
    if (parameter.interceptors().empty()) continue;
    CoreTypePtr type = runtimeForm(parameter.type(), owner);
    ParameterParts parts{values::builtinDeclared("std.core.Parameter", {type}, ir::CoreValueCategory::VALUE),
                         occurrence.id(),
                         static_cast<std::int32_t>(index),
                         parameter.name(),
                         type,
                         declaration};
    // The binding goes by the parameter's local, which need not equal its index: behind a receiver
    // in local 0, parameter 0 may sit in local 1.
    InterceptedParameter entry{body.binding(parameter.localIndex()), static_cast<std::int32_t>(index), {}};
    for (const auto& interceptor : parameter.interceptors()) {
      const DefinitionId annotation = resolve(interceptor.annotation(), owner);
      const auto* aggregate = program().definition(annotation)->as<CoreDefinition::Aggregate>();
      // The name may resolve to a definition of another kind. as() then gives null, and the
      // preparation stops here, before nominalType() is read through it.
      if (!aggregate) throw core::IllegalStateFailure("interceptor names no annotation type: " + annotation.toString());
      // Interceptors keep the order in which the parameter lists them. `parts` is passed without a
      // move because the next interceptor of the same parameter needs it as well.
      entry.interceptors.push_back(std::make_shared<const GuestParameterInterceptor>(
          *annotations_, identity_->id(annotation), interceptor.values(), aggregate->nominalType().name(),
          *parameterInterceptorSlots_, parts));
    }
    intercepted.push_back(std::move(entry));
  }
  // The prologue has no IR node of its own, so its place is built from the occurrence and index 0
  // and not through Body::place. It takes over the lowered body, which is why prepareRoot replaces
  // its statements with this result.
  return std::make_unique<ParameterPrologue>(NodePlace(occurrence.id(), 0), std::move(intercepted),
                                             occurrence.role() == CoreDefinitionRole::CONSTRUCTOR,
                                             std::move(statements));
}

// An empty block gives a Block without statements, not null, so callers can nest the result
// without a check.
StatementPtr ProgramBuilder::Work::block(const Body& body, const ir::CoreBlockPtr& block) {
  Statements statements;
  statements.reserve(block->statements().size());
  for (const auto& statement : block->statements()) statements.push_back(this->statement(body, *statement));
  return std::make_unique<S::Block>(body.place(*block), std::move(statements));
}

// Picks the node by kind and lowers the statement's children on the way, so an exception from a
// nested child ends the preparation of the whole root. The recursion goes as deep as the blocks
// nest.
StatementPtr ProgramBuilder::Work::statement(const Body& body, const CoreStatement& statement) {
  using Kind = CoreStatement::Kind;
  const NodePlace place = body.place(statement);
  switch (statement.kind()) {
    case Kind::LOCAL_DECLARATION: {
      const auto& node = *statement.as<CoreStatement::LocalDeclaration>();
      // A declaration becomes the same write as an assignment: the frame already has the slot, so
      // declaring the local needs no step of its own.
      return std::make_unique<S::WriteLocal>(place, body.binding(node.localIndex()),
                                             expression(body, node.initializer()));
    }
    case Kind::LOCAL_ASSIGNMENT: {
      const auto& node = *statement.as<CoreStatement::LocalAssignment>();
      return std::make_unique<S::WriteLocal>(place, body.binding(node.localIndex()), expression(body, node.value()));
    }
    case Kind::FIELD_ASSIGNMENT: {
      const auto& node = *statement.as<CoreStatement::FieldAssignment>();
      return std::make_unique<S::WriteField>(place, expression(body, node.receiver()), expression(body, node.value()),
                                             fieldKey(node.field(), body.definition));
    }
    case Kind::INTRINSIC_ASSIGNMENT: {
      const auto& node = *statement.as<CoreStatement::IntrinsicAssignment>();
      // An indexed store passes index and value; a member store (a pair's
      // first or second) passes the value alone.
      Expressions arguments;
      if (node.index()) arguments.push_back(expression(body, node.index()));
      arguments.push_back(expression(body, node.value()));
      return std::make_unique<S::IntrinsicWrite>(place, intrinsic(node.intrinsic()), expression(body, node.receiver()),
                                                 std::move(arguments));
    }
    case Kind::EXPRESSION_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ExpressionStatement>();
      return std::make_unique<S::ExpressionStatement>(place, expression(body, node.expression()));
    }
    case Kind::IF_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::IfStatement>();
      // A missing else becomes an empty block at the place of the if itself, so the If node gets
      // two branches and no null.
      StatementPtr otherwise =
          node.elseBlock() ? block(body, node.elseBlock()) : std::make_unique<S::Block>(place, Statements{});
      return std::make_unique<S::If>(place, expression(body, node.condition()), block(body, node.thenBlock()),
                                     std::move(otherwise));
    }
    case Kind::CONDITIONAL_FOR_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ConditionalForStatement>();
      return std::make_unique<S::ConditionalFor>(place, expression(body, node.condition()), block(body, node.body()));
    }
    case Kind::TRY_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::TryStatement>();
      std::vector<S::CatchHandler> catches;
      for (const auto& clause : node.catches()) {
        // Clauses stay in the order written. The caught type is resolved from the definition being
        // lowered and turned into its runtime identity here, once, during preparation.
        catches.emplace_back(identity_->id(resolveType(clause.type(), body.definition)),
                             body.binding(clause.localIndex()), block(body, clause.body()));
      }
      // Unlike a missing else, an absent finally stays null, which keeps it distinct from an empty
      // one.
      return std::make_unique<S::Try>(place, block(body, node.body()), std::move(catches),
                                      node.finallyBlock() ? block(body, node.finallyBlock()) : nullptr);
    }
    case Kind::THROW_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ThrowStatement>();
      return std::make_unique<S::Throw>(place, expression(body, node.exception()));
    }
    case Kind::RETURN_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ReturnStatement>();
      // A return without a value passes null on to the node. The yield below goes through
      // expression() instead and so needs a value.
      return std::make_unique<S::Return>(place, expressionOrNull(body, node.value()));
    }
    case Kind::YIELD_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::YieldStatement>();
      return std::make_unique<S::Yield>(place, expression(body, node.value()));
    }
    case Kind::BREAK_STATEMENT: return std::make_unique<S::Break>(place);
    case Kind::FOR_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ForStatement>();
      // The For comes first because the loop inside it takes the For's address as its location.
      // Moving the unique_ptr into the traced site below does not move the node, so that pointer
      // stays valid for as long as the For lives.
      auto loop = std::make_unique<S::For>(place);
      loop->setLoop(iterationLoop(body, loop.get(), node.iteratorLocal(), node.variableLocal(), node.indexLocal(),
                                  node.iterable(), node.iteration(),
                                  std::make_unique<const IterationLoopNode::StatementBody>(block(body, node.body()))));
      // An interface iteration calls guest code: the loop is its call site.
      return std::make_unique<TracedStatementSite>(std::move(loop));
    }
    // Storing through a reference has no meaning here (no expression makes a
    // reference): refused while the program is prepared, never met in a run.
    case Kind::REFERENCE_ASSIGNMENT: refuse(body, enumName(statement.kind()));
  }
  // Reached for a kind that no case lists. The reference case above does not run on into this
  // line, since refuse() is declared noreturn.
  throw core::NoMatchingCaseFailure("unknown statement kind");
}

// Builds a loop from two parts chosen now: a factory that makes the iterator and a cursor that
// tests and advances it. `location` is a plain pointer that must outlive the loop node. `each`
// carries the body and is taken over, so the loop itself does not depend on what runs per element.
std::unique_ptr<const IterationLoopNode> ProgramBuilder::Work::iterationLoop(
    const Body& body, const RuntimeLocation* location, std::int32_t iteratorLocal, std::int32_t variableLocal,
    const std::optional<std::int32_t>& indexLocal, const ir::CoreExpressionPtr& iterable,
    const ir::CoreIterationPtr& iteration, std::unique_ptr<const IterationLoopNode::Body> each) {
  if (!iteration) throw core::IllegalStateFailure("iteration is absent");
  std::unique_ptr<const IteratorFactoryNode> factory;
  std::unique_ptr<const IteratorCursorNode> cursor;
  if (const auto* builtin = iteration->as<ir::CoreIteration::Builtin>()) {
    // A builtin iteration names the intrinsic that makes the iterator; testing and advancing use
    // the same two iterator intrinsics whatever the iterable is.
    factory = std::make_unique<const S::BuiltinIteratorFactory>(intrinsic(builtin->intrinsic()));
    cursor = std::make_unique<const S::BuiltinIteratorCursor>(intrinsic(core::abi::IntrinsicId::ITERATOR_HAS_NEXT),
                                                              intrinsic(core::abi::IntrinsicId::ITERATOR_NEXT));
  } else if (const auto* protocol = iteration->as<ir::CoreIteration::Interface>()) {
    // The requirement is resolved from the definition being lowered, slotIdentity turns the method
    // found into its slot, and the dispatch node is made for that slot. Iterator creation,
    // has-next and next each get a node of their own.
    auto slot = [&](const DefinitionReferencePtr& requirement) {
      return dispatchNode(slotIdentity(resolve(requirement, body.definition)));
    };
    factory = std::make_unique<const S::InterfaceIteratorFactory>(slot(protocol->iteratorRequirement()));
    cursor = std::make_unique<const S::InterfaceIteratorCursor>(slot(protocol->hasNextRequirement()),
                                                                slot(protocol->nextRequirement()));
  } else {
    throw core::NoMatchingCaseFailure("unknown iteration kind");
  }
  // Without an index local the loop gets an empty optional. A default of 0 would not do, as local
  // 0 is a real slot.
  std::optional<FrameBinding> index;
  if (indexLocal) index = body.binding(*indexLocal);
  return std::make_unique<const IterationLoopNode>(location, body.binding(iteratorLocal), body.binding(variableLocal),
                                                   std::move(index), expression(body, iterable), std::move(factory),
                                                   std::move(cursor), std::move(each));
}

}  // namespace vesk::interpreter
