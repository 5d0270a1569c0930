/*
 * Rebuilds a lowered body as a new tree in which each local index has been looked up in a table,
 * leaving the input tree as it was. renumberLocals wraps the caller's table in one Renumbering and
 * starts at the block; from there the block, statement, expression, element and pattern methods
 * call each other down the tree, and the index lookups themselves sit in the two local overloads.
 * Node indexes are handed on unchanged, and nodes that can hold no local are shared with the input
 * instead of copied. The table is the only state of the walk and must have an entry for each local
 * the body names. A null child comes back as null, so callers pass optional parts through without
 * testing them.
 */
#include "compiler/semantic/local_renumbering.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

namespace {

namespace ir = core::ir;
using ir::CoreBlockPtr;
using ir::CoreCollectionElement;
using ir::CoreCollectionElementPtr;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;
using ir::CoreStatementPtr;

// Keeps a reference to the table and nothing else, so an instance must not outlive the vector it
// was made from. The methods are const and build new nodes, so calling them in another order gives
// the same result.
class Renumbering {
 public:
  explicit Renumbering(const std::vector<std::int32_t>& newIndex) : newIndex_(newIndex) {}

  // The cast turns a negative index into a very large one, so at() throws std::out_of_range for it
  // just as for an index past the end of the table. With the table {2, 0, 1}, local 0 becomes 2
  // and local 2 becomes 1.
  std::int32_t local(std::int32_t index) const { return newIndex_.at(static_cast<std::size_t>(index)); }

  // Serves nodes whose local is optional: an absent index stays absent and is not looked up.
  std::optional<std::int32_t> local(const std::optional<std::int32_t>& index) const {
    return index ? std::optional<std::int32_t>(local(*index)) : std::nullopt;
  }

  // A run-time type reaches locals through its captures, each pairing a type parameter with a
  // local. Only the local is translated; the type parameter index belongs to another numbering and
  // must stay.
  ir::CoreRuntimeType runtimeType(const ir::CoreRuntimeType& type) const {
    if (type.captures().empty()) return type;
    std::vector<ir::CoreTypeCapture> captures;
    for (const auto& capture : type.captures()) {
      captures.emplace_back(capture.typeParameterIndex(), local(capture.localIndex()));
    }
    // The template type is reused as it is, since the captures are the only part of it that was
    // given new numbers.
    return ir::CoreRuntimeType(type.templateType(), std::move(captures));
  }

  std::vector<ir::CoreRuntimeType> runtimeTypes(const std::vector<ir::CoreRuntimeType>& types) const {
    std::vector<ir::CoreRuntimeType> out;
    out.reserve(types.size());
    for (const auto& type : types) out.push_back(runtimeType(type));
    return out;
  }

  // A binding names a local itself, and its run-time type may capture more. A variant names none,
  // but is rebuilt because bindings can sit at any depth among its arguments.
  ir::CorePatternPtr pattern(const ir::CorePatternPtr& pattern) const {
    if (!pattern) return pattern;
    if (const auto* binding = pattern->as<ir::CorePattern::Binding>()) {
      return std::make_shared<const ir::CorePattern::Binding>(local(binding->localIndex()),
                                                              runtimeType(binding->runtimeType()));
    }
    if (const auto* variant = pattern->as<ir::CorePattern::Variant>()) {
      std::vector<ir::CorePatternPtr> arguments;
      arguments.reserve(variant->arguments().size());
      // The parameter has the same name as the method and hides it, so the recursive call needs
      // this->. The same holds for the block, element, expression and statement methods.
      for (const auto& argument : variant->arguments()) arguments.push_back(this->pattern(argument));
      return std::make_shared<const ir::CorePattern::Variant>(variant->variantKey(), std::move(arguments));
    }
    return pattern;  // a wildcard or a literal names no local
  }

  // Each argument keeps its parameter index, so the link between a value and the parameter it
  // fills does not depend on the position in the list.
  std::vector<ir::CoreArgument> arguments(const std::vector<ir::CoreArgument>& arguments) const {
    std::vector<ir::CoreArgument> out;
    out.reserve(arguments.size());
    for (const auto& argument : arguments) out.emplace_back(expression(argument.value()), argument.parameterIndex());
    return out;
  }

  // An absent block, such as a missing else or finally block, stays absent.
  CoreBlockPtr block(const CoreBlockPtr& block) const {
    if (!block) return block;
    std::vector<CoreStatementPtr> statements;
    statements.reserve(block->statements().size());
    for (const auto& statement : block->statements()) statements.push_back(this->statement(statement));
    // The new block takes the old node index. Source spans and references are recorded by node
    // index during lowering, so a fresh number here would cut the block off from them.
    return std::make_shared<const ir::CoreBlock>(block->nodeIndex(), std::move(statements));
  }

  CoreCollectionElementPtr element(const CoreCollectionElementPtr& element) const {
    if (!element) return element;
    const std::int32_t index = element->nodeIndex();
    switch (element->elementKind()) {
      // An expression is itself a kind of collection element. The kind has just been tested, which
      // is what makes the unchecked static cast valid.
      case CoreCollectionElement::Kind::EXPRESSION:
        return expression(std::static_pointer_cast<const CoreExpression>(element));
      case CoreCollectionElement::Kind::CONDITIONAL: {
        const auto& n = *element->as<CoreCollectionElement::Conditional>();
        return std::make_shared<const CoreCollectionElement::Conditional>(
            index, expression(n.condition()), this->element(n.thenElement()), this->element(n.elseElement()));
      }
      // All three locals of the repetition are renamed along with the iterable and the repeated
      // element, which may read them. The iteration description holds no local handled here and is
      // passed on.
      case CoreCollectionElement::Kind::REPEATED: {
        const auto& n = *element->as<CoreCollectionElement::Repeated>();
        return std::make_shared<const CoreCollectionElement::Repeated>(
            index, local(n.iteratorLocal()), local(n.variableLocal()), local(n.indexLocal()), expression(n.iterable()),
            n.iteration(), this->element(n.element()));
      }
    }
    // The switch has no default label, so a compiler can warn when a new kind is left out. Control
    // gets here only for a kind without a case.
    throw core::IllegalStateFailure("unknown collection element");
  }

  // Builds a node of the same kind with the same node index and type, with its locals translated
  // and its children rebuilt first. A new expression kind needs a case here that passes on every
  // child and every run-time type, or the locals inside them keep their old numbers.
  CoreExpressionPtr expression(const CoreExpressionPtr& expression) const {
    if (!expression) return expression;
    using E = CoreExpression;
    using K = E::Kind;
    const std::int32_t index = expression->nodeIndex();
    switch (expression->kind()) {
      // These nodes have no child and no local, so the old node is shared. PARAMETER_PROVIDED
      // holds a parameter's position, not its local: in a constructor `this` is local 0, so the
      // parameter at position 0 has local 1, and translating the position would ask about the
      // wrong parameter.
      case K::LITERAL:
      case K::NULL_LITERAL:
      case K::PARAMETER_PROVIDED: return expression;
      case K::COLLECTION_LITERAL: {
        const auto& n = *expression->as<E::CollectionLiteral>();
        std::vector<CoreCollectionElementPtr> elements;
        elements.reserve(n.elements().size());
        for (const auto& element : n.elements()) elements.push_back(this->element(element));
        return std::make_shared<const E::CollectionLiteral>(index, std::move(elements), n.materializer(),
                                                            runtimeType(n.runtimeType()), n.type());
      }
      case K::LOCAL_READ: {
        const auto& n = *expression->as<E::LocalRead>();
        return std::make_shared<const E::LocalRead>(index, local(n.localIndex()), n.type());
      }
      // The local that the expression introduces is renamed together with the reads of it in the
      // body; doing one without the other would leave the body reading a different local.
      case K::LET: {
        const auto& n = *expression->as<E::Let>();
        return std::make_shared<const E::Let>(index, local(n.localIndex()), this->expression(n.initializer()),
                                              this->expression(n.body()));
      }
      case K::FIELD_READ: {
        const auto& n = *expression->as<E::FieldRead>();
        return std::make_shared<const E::FieldRead>(index, this->expression(n.receiver()), n.field(), n.nullSafe(),
                                                    n.type());
      }
      case K::ADDRESS_LOCAL: {
        const auto& n = *expression->as<E::AddressLocal>();
        return std::make_shared<const E::AddressLocal>(index, local(n.localIndex()), n.type());
      }
      case K::ADDRESS_FIELD: {
        const auto& n = *expression->as<E::AddressField>();
        return std::make_shared<const E::AddressField>(index, this->expression(n.receiver()), n.field(), n.type());
      }
      case K::DEREFERENCE: {
        const auto& n = *expression->as<E::Dereference>();
        return std::make_shared<const E::Dereference>(index, this->expression(n.reference()), n.type());
      }
      case K::COPY_OBJECT: {
        const auto& n = *expression->as<E::CopyObject>();
        return std::make_shared<const E::CopyObject>(index, this->expression(n.receiver()), n.nullSafe(), n.type());
      }
      case K::INDEX: {
        const auto& n = *expression->as<E::Index>();
        return std::make_shared<const E::Index>(index, this->expression(n.receiver()), this->expression(n.index()),
                                                n.readIntrinsic(), n.writeIntrinsic(), n.type());
      }
      case K::UNARY: {
        const auto& n = *expression->as<E::Unary>();
        return std::make_shared<const E::Unary>(index, n.unaryOperator(), this->expression(n.operand()), n.type());
      }
      case K::BINARY: {
        const auto& n = *expression->as<E::Binary>();
        return std::make_shared<const E::Binary>(index, this->expression(n.left()), n.binaryOperator(),
                                                 this->expression(n.right()), n.type());
      }
      case K::SWITCH: {
        const auto& n = *expression->as<E::Switch>();
        std::vector<ir::CoreSwitchCase> cases;
        cases.reserve(n.cases().size());
        // The pattern may bind locals that the case's body reads, so both go through the same
        // table.
        for (const auto& entry : n.cases()) cases.emplace_back(pattern(entry.pattern()), block(entry.body()));
        return std::make_shared<const E::Switch>(index, this->expression(n.value()), std::move(cases), n.type());
      }
      case K::ENUM_CONSTRUCT: {
        const auto& n = *expression->as<E::EnumConstruct>();
        return std::make_shared<const E::EnumConstruct>(index, n.target(), n.variantKey(), runtimeType(n.runtimeType()),
                                                        arguments(n.arguments()), n.type());
      }
      // The captured values are expressions of this body and are rewritten like other children.
      // The target is handed on unchanged, so nothing inside the callable it refers to is
      // renumbered here.
      case K::CLOSURE: {
        const auto& n = *expression->as<E::Closure>();
        std::vector<CoreExpressionPtr> captures;
        captures.reserve(n.captures().size());
        for (const auto& capture : n.captures()) captures.push_back(this->expression(capture));
        return std::make_shared<const E::Closure>(index, n.target(), this->expression(n.receiver()),
                                                  std::move(captures), runtimeTypes(n.reifiedArguments()),
                                                  runtimeTypes(n.receiverTypeArguments()), n.isVirtual(), n.type());
      }
      case K::INVOKE: {
        const auto& n = *expression->as<E::Invoke>();
        return std::make_shared<const E::Invoke>(index, this->expression(n.callee()), arguments(n.arguments()),
                                                 n.type());
      }
      // A call without a receiver holds null there, and the null passes through. Both lists of
      // run-time types need the translation, since either may capture locals.
      case K::CALL: {
        const auto& n = *expression->as<E::Call>();
        return std::make_shared<const E::Call>(index, n.target(), this->expression(n.receiver()),
                                               arguments(n.arguments()), runtimeTypes(n.reifiedArguments()),
                                               runtimeTypes(n.receiverTypeArguments()), n.isVirtual(), n.nullSafe(),
                                               n.type());
      }
      case K::INTERFACE_CALL: {
        const auto& n = *expression->as<E::InterfaceCall>();
        return std::make_shared<const E::InterfaceCall>(index, n.requirement(), this->expression(n.receiver()),
                                                        arguments(n.arguments()), runtimeTypes(n.reifiedArguments()),
                                                        n.nullSafe(), n.type());
      }
      case K::CONSTRUCT: {
        const auto& n = *expression->as<E::Construct>();
        return std::make_shared<const E::Construct>(index, n.target(), n.initializer(), runtimeType(n.runtimeType()),
                                                    arguments(n.arguments()), n.type());
      }
      case K::INTRINSIC: {
        const auto& n = *expression->as<E::Intrinsic>();
        // The run-time type is optional and is translated only when present; otherwise the new
        // node gets an empty one too.
        std::optional<ir::CoreRuntimeType> type;
        if (n.runtimeType()) type = runtimeType(*n.runtimeType());
        return std::make_shared<const E::Intrinsic>(index, n.intrinsic(), this->expression(n.receiver()),
                                                    arguments(n.arguments()), std::move(type), n.runtimeDependencies(),
                                                    n.nullSafe(), n.type());
      }
    }
    // Reached only for a kind without a case above; it is a fault in the tree or in this switch,
    // not in the source program.
    throw core::IllegalStateFailure("unknown expression");
  }

  // The counterpart of expression for statements. Assignments name the local they write as well as
  // the ones they read, so both the target and the value are translated.
  CoreStatementPtr statement(const CoreStatementPtr& statement) const {
    if (!statement) return statement;
    using S = CoreStatement;
    using K = S::Kind;
    const std::int32_t index = statement->nodeIndex();
    switch (statement->kind()) {
      case K::LOCAL_DECLARATION: {
        const auto& n = *statement->as<S::LocalDeclaration>();
        return std::make_shared<const S::LocalDeclaration>(index, local(n.localIndex()), expression(n.initializer()));
      }
      case K::LOCAL_ASSIGNMENT: {
        const auto& n = *statement->as<S::LocalAssignment>();
        return std::make_shared<const S::LocalAssignment>(index, local(n.localIndex()), expression(n.value()));
      }
      case K::FIELD_ASSIGNMENT: {
        const auto& n = *statement->as<S::FieldAssignment>();
        return std::make_shared<const S::FieldAssignment>(index, expression(n.receiver()), n.field(),
                                                          expression(n.value()));
      }
      case K::INTRINSIC_ASSIGNMENT: {
        const auto& n = *statement->as<S::IntrinsicAssignment>();
        return std::make_shared<const S::IntrinsicAssignment>(index, n.intrinsic(), expression(n.receiver()),
                                                              expression(n.index()), expression(n.value()));
      }
      case K::REFERENCE_ASSIGNMENT: {
        const auto& n = *statement->as<S::ReferenceAssignment>();
        return std::make_shared<const S::ReferenceAssignment>(index, expression(n.reference()), expression(n.value()));
      }
      case K::EXPRESSION_STATEMENT:
        return std::make_shared<const S::ExpressionStatement>(
            index, expression(statement->as<S::ExpressionStatement>()->expression()));
      case K::IF_STATEMENT: {
        const auto& n = *statement->as<S::IfStatement>();
        return std::make_shared<const S::IfStatement>(index, expression(n.condition()), block(n.thenBlock()),
                                                      block(n.elseBlock()));
      }
      case K::CONDITIONAL_FOR_STATEMENT: {
        const auto& n = *statement->as<S::ConditionalForStatement>();
        return std::make_shared<const S::ConditionalForStatement>(index, expression(n.condition()), block(n.body()));
      }
      // The three locals stand side by side in the constructor's argument list, so exchanging two
      // of them could still compile. Unlike in Repeated above, the iteration comes after the body.
      case K::FOR_STATEMENT: {
        const auto& n = *statement->as<S::ForStatement>();
        return std::make_shared<const S::ForStatement>(index, local(n.iteratorLocal()), local(n.variableLocal()),
                                                       local(n.indexLocal()), expression(n.iterable()), block(n.body()),
                                                       n.iteration());
      }
      case K::TRY_STATEMENT: {
        const auto& n = *statement->as<S::TryStatement>();
        std::vector<ir::CoreCatchClause> catches;
        catches.reserve(n.catches().size());
        // Each clause binds the caught exception to a local that its body may read, so the number
        // in the clause and the reads in the body change together.
        for (const auto& clause : n.catches()) {
          catches.emplace_back(clause.type(), local(clause.localIndex()), block(clause.body()));
        }
        return std::make_shared<const S::TryStatement>(index, block(n.body()), std::move(catches),
                                                       block(n.finallyBlock()));
      }
      case K::THROW_STATEMENT:
        return std::make_shared<const S::ThrowStatement>(index,
                                                         expression(statement->as<S::ThrowStatement>()->exception()));
      // A return without a value holds null, which expression() gives back as null.
      case K::RETURN_STATEMENT:
        return std::make_shared<const S::ReturnStatement>(index,
                                                          expression(statement->as<S::ReturnStatement>()->value()));
      case K::YIELD_STATEMENT:
        return std::make_shared<const S::YieldStatement>(index,
                                                         expression(statement->as<S::YieldStatement>()->value()));
      // A break has no child and names no local, so the old node is shared.
      case K::BREAK_STATEMENT: return statement;
    }
    throw core::IllegalStateFailure("unknown statement");
  }

 private:
  const std::vector<std::int32_t>& newIndex_;
};

}  // namespace

// Each lookup starts from an index of the old tree, so a swap is not applied twice: with newIndex
// {1, 0}, reads of local 0 become reads of local 1 and the other way round. A null body gives
// null.
CoreBlockPtr renumberLocals(const CoreBlockPtr& body, const std::vector<std::int32_t>& newIndex) {
  return Renumbering(newIndex).block(body);
}

}  // namespace vesk::compiler::semantic
