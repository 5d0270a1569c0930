// The callable-body half of the canonical grammar: blocks, statements,
// expressions, collection elements, patterns and literal values. No list of a
// body is sorted. Three productions write a field out of the model's order:
// the intrinsic expression (nullSafe before runtimeDependencies), the binary
// expression (operator before left operand) and the collection literal
// (materializer before elements).

#include <bit>
#include <string>

#include "runtime/core/encoding/encoder_internal.hpp"

namespace vesk::core::encoding::detail {

namespace {

// Refuses a kind that the model has but the grammar does not. Because it never returns, the case
// labels that call it need no return or break after them and cannot fall through into the next
// case.
[[noreturn]] void noProduction(std::string_view kind) {
  throw NoMatchingCaseFailure(std::string(kind) + " has no canonical encoding");
}

}  // namespace

// An empty block still writes its symbol and the count 0, so it stays distinct from an absent
// block, which callers mark with a boolean of their own where absence is allowed.
void Encoder::block(const ir::CoreBlockPtr& blockPtr) {
  const ir::CoreBlock& block = present(blockPtr, "block");
  symbol("block");
  count(block.statements().size());
  // The loop variable hides the member function of the same name, so the call has to go through
  // this->. The same holds for the other this-> calls in this file.
  for (const auto& statement : block.statements()) this->statement(statement);
}

// Null is an ordinary value here and becomes false alone. Fields that must hold an expression go
// straight to expression() and write no boolean, so swapping one call for the other changes the
// bytes.
void Encoder::optionalExpression(const ir::CoreExpressionPtr& value) {
  out_.writeBoolean(value != nullptr);
  if (value) expression(value);
}

// The parameter index follows its value, and the list is written as it stands. Arguments for
// parameters 1 and 0, in that order, give 2, value, 1, value, 0; the same two listed the other way
// round give different bytes.
void Encoder::arguments(const std::vector<ir::CoreArgument>& list) {
  count(list.size());
  for (const auto& argument : list) {
    expression(argument.value());
    out_.writeInt(argument.parameterIndex());
  }
}

// A field is identified by its owner and its ordinal, not by a name, so moving a field to another
// ordinal changes the encoding of the bodies that use it.
void Encoder::fieldReference(const ir::CoreFieldReference& field) {
  reference(field.owner());
  out_.writeInt(field.ordinal());
}

// The leading symbol tells the two forms apart. The three requirements carry no labels, so their
// order (iterator, hasNext, next) is the one thing that says which is which.
void Encoder::iteration(const ir::CoreIterationPtr& iterationPtr) {
  const ir::CoreIteration& iteration = present(iterationPtr, "iteration");
  switch (iteration.kind()) {
    case ir::CoreIteration::Kind::BUILTIN:
      symbol("builtin");
      symbol(enumName(static_cast<const ir::CoreIteration::Builtin&>(iteration).intrinsic()));
      return;
    case ir::CoreIteration::Kind::INTERFACE: {
      const auto& protocol = static_cast<const ir::CoreIteration::Interface&>(iteration);
      symbol("interface");
      reference(protocol.iteratorRequirement());
      reference(protocol.hasNextRequirement());
      reference(protocol.nextRequirement());
      return;
    }
  }
  throw NoMatchingCaseFailure("unknown CoreIteration case");
}

// Dispatches on kind(), and each static_cast relies on kind() naming the object's concrete class.
// Every case returns or throws, so the throw at the end is reached just for a kind value with no
// case; a new kind needs both a case here and a symbol of its own.
void Encoder::statement(const ir::CoreStatementPtr& statementPtr) {
  using S = ir::CoreStatement;
  const S& statement = present(statementPtr, "statement");
  switch (statement.kind()) {
    case S::Kind::EXPRESSION_STATEMENT:
      symbol("expression-statement");
      expression(static_cast<const S::ExpressionStatement&>(statement).expression());
      return;
    case S::Kind::FIELD_ASSIGNMENT: {
      const auto& s = static_cast<const S::FieldAssignment&>(statement);
      symbol("field-assignment");
      expression(s.receiver());
      fieldReference(s.field());
      expression(s.value());
      return;
    }
    case S::Kind::RETURN_STATEMENT:
      symbol("return");
      // A return without a value writes false. Returning a null literal writes true, then the
      // symbol "null" and its type, so the two stay distinct.
      optionalExpression(static_cast<const S::ReturnStatement&>(statement).value());
      return;
    case S::Kind::IF_STATEMENT: {
      const auto& s = static_cast<const S::IfStatement&>(statement);
      symbol("if");
      expression(s.condition());
      block(s.thenBlock());
      // The else block has no presence boolean, unlike the finally block of a try. An else branch
      // with no statements is therefore written as "block" and 0.
      block(s.elseBlock());
      return;
    }
    case S::Kind::LOCAL_DECLARATION: {
      const auto& s = static_cast<const S::LocalDeclaration&>(statement);
      symbol("local-declaration");
      // Local indexes are written as they are, unlike node indexes, so two bodies that differ just
      // in how their locals are numbered encode differently.
      out_.writeInt(s.localIndex());
      expression(s.initializer());
      return;
    }
    case S::Kind::LOCAL_ASSIGNMENT: {
      const auto& s = static_cast<const S::LocalAssignment&>(statement);
      symbol("local-assignment");
      out_.writeInt(s.localIndex());
      expression(s.value());
      return;
    }
    case S::Kind::YIELD_STATEMENT:
      symbol("yield");
      expression(static_cast<const S::YieldStatement&>(statement).value());
      return;
    case S::Kind::THROW_STATEMENT:
      symbol("throw");
      expression(static_cast<const S::ThrowStatement&>(statement).exception());
      return;
    case S::Kind::FOR_STATEMENT: {
      const auto& s = static_cast<const S::ForStatement&>(statement);
      symbol("for");
      out_.writeInt(s.iteratorLocal());
      out_.writeInt(s.variableLocal());
      // With iterator local 3 and variable local 4, a loop without an index local writes 3, 4,
      // false; with index local 5 it writes 3, 4, true, 5.
      out_.writeBoolean(s.indexLocal().has_value());
      if (s.indexLocal()) out_.writeInt(*s.indexLocal());
      expression(s.iterable());
      // The body comes before the iteration here, while a repeated collection element writes its
      // iteration before the element. The two orders are both part of the format and cannot be
      // merged into one helper.
      block(s.body());
      iteration(s.iteration());
      return;
    }
    case S::Kind::CONDITIONAL_FOR_STATEMENT: {
      const auto& s = static_cast<const S::ConditionalForStatement&>(statement);
      symbol("conditional-for");
      expression(s.condition());
      block(s.body());
      return;
    }
    case S::Kind::TRY_STATEMENT: {
      const auto& s = static_cast<const S::TryStatement&>(statement);
      symbol("try");
      block(s.body());
      count(s.catches().size());
      // A clause has no symbol of its own. The count written before the loop is what tells where
      // the clauses end and the finally boolean begins.
      for (const auto& clause : s.catches()) {
        type(clause.type());
        out_.writeInt(clause.localIndex());
        block(clause.body());
      }
      // No finally block gives false alone, while an empty one gives true, "block", 0.
      out_.writeBoolean(s.finallyBlock() != nullptr);
      if (s.finallyBlock()) block(s.finallyBlock());
      return;
    }
    case S::Kind::INTRINSIC_ASSIGNMENT: {
      const auto& s = static_cast<const S::IntrinsicAssignment&>(statement);
      symbol("intrinsic-assignment");
      symbol(enumName(s.intrinsic()));
      expression(s.receiver());
      optionalExpression(s.index());
      expression(s.value());
      return;
    }
    case S::Kind::BREAK_STATEMENT: symbol("break"); return;
    case S::Kind::REFERENCE_ASSIGNMENT: noProduction("ReferenceAssignment");
  }
  throw NoMatchingCaseFailure("unknown CoreStatement case");
}

// Shared by literal expressions and literal patterns, both of which add the type afterwards. The
// symbol separates equal numbers of different kinds: integer 1 and long 1 do not encode alike.
void Encoder::literal(const ir::CoreLiteralValue& value) {
  switch (value.kind()) {
    case ir::CoreLiteralValue::Kind::STRING:
      symbol("string");
      out_.writeString(value.textValue());
      return;
    case ir::CoreLiteralValue::Kind::INTEGER:
      symbol("integer");
      out_.writeInt(value.integerValue());
      return;
    case ir::CoreLiteralValue::Kind::LONG:
      symbol("long");
      out_.writeLong(value.longValue());
      return;
    case ir::CoreLiteralValue::Kind::DOUBLE:
      // The bit pattern as it stands: a NaN keeps its payload.
      symbol("double");
      // Equality of bits, not of numbers, decides: 0.0 and -0.0 compare equal as doubles but
      // encode differently.
      out_.writeLong(std::bit_cast<std::int64_t>(value.doubleValue()));
      return;
    case ir::CoreLiteralValue::Kind::BOOLEAN:
      symbol("boolean");
      out_.writeBoolean(value.booleanValue());
      return;
  }
  throw NoMatchingCaseFailure("unknown CoreLiteralValue case");
}

// Checks the pointer and passes the object on. The overload taking a reference is separate because
// element() holds an expression under its element base type and has no expression pointer to give.
void Encoder::expression(const ir::CoreExpressionPtr& expressionPtr) {
  expression(present(expressionPtr, "expression"));
}

// Child expressions, blocks and patterns are written by recursion, in place. Every production here
// ends with the expression's type except "parameter-provided" and "let", which write none.
void Encoder::expression(const ir::CoreExpression& expression) {
  using E = ir::CoreExpression;
  switch (expression.kind()) {
    case E::Kind::LOCAL_READ: {
      const auto& e = static_cast<const E::LocalRead&>(expression);
      symbol("local-read");
      out_.writeInt(e.localIndex());
      type(e.type());
      return;
    }
    case E::Kind::FIELD_READ: {
      const auto& e = static_cast<const E::FieldRead&>(expression);
      symbol("field-read");
      this->expression(e.receiver());
      fieldReference(e.field());
      out_.writeBoolean(e.nullSafe());
      type(e.type());
      return;
    }
    case E::Kind::LITERAL: {
      const auto& e = static_cast<const E::Literal&>(expression);
      symbol("literal");
      literal(e.value());
      type(e.type());
      return;
    }
    case E::Kind::NULL_LITERAL:
      symbol("null");
      type(static_cast<const E::NullLiteral&>(expression).type());
      return;
    case E::Kind::CALL: {
      const auto& e = static_cast<const E::Call&>(expression);
      symbol("call");
      reference(e.target());
      optionalExpression(e.receiver());
      arguments(e.arguments());
      // The two type lists are counted separately, so one type in the first list and none in the
      // second differs from the reverse.
      runtimeTypes(e.reifiedArguments());
      runtimeTypes(e.receiverTypeArguments());
      // Two unlabelled booleans stand side by side, so their order alone gives them meaning. A
      // closure writes just the first of them and an interface call just the second.
      out_.writeBoolean(e.isVirtual());
      out_.writeBoolean(e.nullSafe());
      type(e.type());
      return;
    }
    case E::Kind::CLOSURE: {
      const auto& e = static_cast<const E::Closure&>(expression);
      symbol("closure");
      reference(e.target());
      optionalExpression(e.receiver());
      count(e.captures().size());
      // Captures are bare expressions without a parameter index, unlike arguments, so a capture is
      // known by its position in the list.
      for (const auto& capture : e.captures()) this->expression(capture);
      runtimeTypes(e.reifiedArguments());
      runtimeTypes(e.receiverTypeArguments());
      out_.writeBoolean(e.isVirtual());
      type(e.type());
      return;
    }
    case E::Kind::INTERFACE_CALL: {
      const auto& e = static_cast<const E::InterfaceCall&>(expression);
      symbol("interface-call");
      reference(e.requirement());
      this->expression(e.receiver());
      arguments(e.arguments());
      runtimeTypes(e.reifiedArguments());
      out_.writeBoolean(e.nullSafe());
      type(e.type());
      return;
    }
    case E::Kind::INTRINSIC: {
      const auto& e = static_cast<const E::Intrinsic&>(expression);
      symbol("intrinsic");
      symbol(enumName(e.intrinsic()));
      optionalExpression(e.receiver());
      arguments(e.arguments());
      out_.writeBoolean(e.runtimeType().has_value());
      if (e.runtimeType()) runtimeType(*e.runtimeType());
      out_.writeBoolean(e.nullSafe());
      types(e.runtimeDependencies());
      type(e.type());
      return;
    }
    case E::Kind::BINARY: {
      const auto& e = static_cast<const E::Binary&>(expression);
      symbol("binary");
      symbol(enumName(e.binaryOperator()));
      // Operands are never reordered, even where the operator is commutative: 1 + 2 and 2 + 1 have
      // different bytes.
      this->expression(e.left());
      this->expression(e.right());
      type(e.type());
      return;
    }
    case E::Kind::UNARY: {
      const auto& e = static_cast<const E::Unary&>(expression);
      symbol("unary");
      symbol(enumName(e.unaryOperator()));
      this->expression(e.operand());
      type(e.type());
      return;
    }
    case E::Kind::CONSTRUCT: {
      const auto& e = static_cast<const E::Construct&>(expression);
      symbol("construct");
      reference(e.target());
      reference(e.initializer());
      runtimeType(e.runtimeType());
      arguments(e.arguments());
      type(e.type());
      return;
    }
    case E::Kind::ENUM_CONSTRUCT: {
      const auto& e = static_cast<const E::EnumConstruct&>(expression);
      symbol("enum-construct");
      reference(e.target());
      out_.writeString(e.variantKey());
      runtimeType(e.runtimeType());
      arguments(e.arguments());
      type(e.type());
      return;
    }
    case E::Kind::COLLECTION_LITERAL: {
      const auto& e = static_cast<const E::CollectionLiteral&>(expression);
      symbol("collection-literal");
      symbol(enumName(e.materializer()));
      count(e.elements().size());
      for (const auto& item : e.elements()) element(item);
      runtimeType(e.runtimeType());
      type(e.type());
      return;
    }
    case E::Kind::SWITCH: {
      const auto& e = static_cast<const E::Switch&>(expression);
      symbol("switch");
      this->expression(e.value());
      count(e.cases().size());
      // Cases follow one another as pattern, then body, in model order, so swapping two cases
      // changes the bytes even if their patterns do not overlap.
      for (const auto& switchCase : e.cases()) {
        pattern(switchCase.pattern());
        block(switchCase.body());
      }
      type(e.type());
      return;
    }
    case E::Kind::PARAMETER_PROVIDED:
      symbol("parameter-provided");
      out_.writeInt(static_cast<const E::ParameterProvided&>(expression).parameterIndex());
      return;
    case E::Kind::INVOKE: {
      const auto& e = static_cast<const E::Invoke&>(expression);
      symbol("invoke");
      this->expression(e.callee());
      arguments(e.arguments());
      type(e.type());
      return;
    }
    case E::Kind::LET: {
      const auto& e = static_cast<const E::Let&>(expression);
      symbol("let");
      out_.writeInt(e.localIndex());
      this->expression(e.initializer());
      this->expression(e.body());
      return;
    }
    case E::Kind::INDEX: {
      const auto& e = static_cast<const E::Index&>(expression);
      symbol("index");
      this->expression(e.receiver());
      this->expression(e.index());
      symbol(enumName(e.readIntrinsic()));
      // The read intrinsic is always written, the write intrinsic just when present. Without one,
      // the bytes after the read symbol are false and then the type.
      out_.writeBoolean(e.writeIntrinsic().has_value());
      if (e.writeIntrinsic()) symbol(enumName(*e.writeIntrinsic()));
      type(e.type());
      return;
    }
    case E::Kind::ADDRESS_LOCAL: noProduction("AddressLocal");
    case E::Kind::ADDRESS_FIELD: noProduction("AddressField");
    case E::Kind::DEREFERENCE: noProduction("Dereference");
    case E::Kind::COPY_OBJECT: noProduction("CopyObject");
  }
  throw NoMatchingCaseFailure("unknown CoreExpression case");
}

// An expression is itself a collection element, so elementKind() is asked first and kind() later,
// inside expression(). A literal element thus opens with two symbols, "element" and then
// "literal".
void Encoder::element(const ir::CoreCollectionElementPtr& elementPtr) {
  using C = ir::CoreCollectionElement;
  const C& element = present(elementPtr, "element");
  switch (element.elementKind()) {
    case C::Kind::EXPRESSION:
      symbol("element");
      expression(static_cast<const ir::CoreExpression&>(element));
      return;
    case C::Kind::CONDITIONAL: {
      const auto& e = static_cast<const C::Conditional&>(element);
      symbol("conditional-element");
      expression(e.condition());
      this->element(e.thenElement());
      // The else element may be absent and gets a boolean, whereas the else block of an if
      // statement does not. Nested conditionals come out by recursion through either branch.
      out_.writeBoolean(e.elseElement() != nullptr);
      if (e.elseElement()) this->element(e.elseElement());
      return;
    }
    case C::Kind::REPEATED: {
      const auto& e = static_cast<const C::Repeated&>(element);
      symbol("repeated-element");
      out_.writeInt(e.iteratorLocal());
      out_.writeInt(e.variableLocal());
      out_.writeBoolean(e.indexLocal().has_value());
      if (e.indexLocal()) out_.writeInt(*e.indexLocal());
      expression(e.iterable());
      iteration(e.iteration());
      this->element(e.element());
      return;
    }
  }
  throw NoMatchingCaseFailure("unknown CoreCollectionElement case");
}

void Encoder::pattern(const ir::CorePatternPtr& patternPtr) {
  using P = ir::CorePattern;
  const P& pattern = present(patternPtr, "pattern");
  switch (pattern.kind()) {
    case P::Kind::BINDING: {
      const auto& p = static_cast<const P::Binding&>(pattern);
      symbol("binding-pattern");
      out_.writeInt(p.localIndex());
      runtimeType(p.runtimeType());
      return;
    }
    case P::Kind::LITERAL: {
      const auto& p = static_cast<const P::Literal&>(pattern);
      symbol("literal-pattern");
      literal(p.value());
      type(p.type());
      return;
    }
    case P::Kind::VARIANT: {
      const auto& p = static_cast<const P::Variant&>(pattern);
      symbol("variant-pattern");
      out_.writeString(p.variantKey());
      count(p.arguments().size());
      // Sub-patterns are matched to their places by position. A variant with one wildcard argument
      // writes "variant-pattern", its key, 1, "wildcard-pattern"; one without arguments ends at
      // the count 0.
      for (const auto& argument : p.arguments()) this->pattern(argument);
      return;
    }
    case P::Kind::WILDCARD: symbol("wildcard-pattern"); return;
  }
  throw NoMatchingCaseFailure("unknown CorePattern case");
}

}  // namespace vesk::core::encoding::detail
