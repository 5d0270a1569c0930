// Decoding of callable bodies. Nodes are built with index 0; the definition is
// numbered once it is complete.

#include <bit>
#include <memory>
#include <string>
#include <utility>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/encoding/decoder_internal.hpp"
#include "runtime/core/ir/expression_parts.hpp"

namespace vesk::core::encoding::detail {

namespace {

// Turns the bytes of a callable body back into its tree of blocks, statements, expressions,
// collection elements and patterns by recursive descent. Where several kinds are possible, a
// method reads a kind symbol, then the parts of that kind, calling the other methods for nested
// parts, and last hands the parts to a model constructor. All of them advance the one reader
// `in_`, so the order of the reads is the format itself: swap two and what follows is misread.
// Depth counters shared through the Decoder bound the recursion, and an unknown kind ends in
// failAt with the offset where its symbol began.
template <class T, class... Args>
std::shared_ptr<const T> node(Args&&... args) {
  // The 0 fills the index until numbering runs, so T's constructor must take the index as its
  // first parameter. Patterns, arguments, iterations and catch clauses take no index and are built
  // without this helper.
  return std::make_shared<const T>(0, std::forward<Args>(args)...);
}

}  // namespace

// A flag comes first and the integer follows only when it is 1, so an absent value costs just the
// flag and stays distinct from a present 0 or -1.
std::optional<std::int32_t> Decoder::optionalInt() {
  if (!in_.readBoolean()) return std::nullopt;
  return in_.readInt();
}

// Takes the number as it stands; no range is checked at this point.
std::int32_t Decoder::localIndex() { return in_.readInt(); }

ir::CoreBlockPtr Decoder::block() {
  const std::size_t at = in_.offset();
  // The level is held until the method returns, so it spans the statements read below. A `return`
  // of a literal directly in a body is three levels deep: block, statement, expression.
  NodeLevel level(*this, at);
  in_.expectSymbol("block", "a block");
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreStatementPtr> statements;
  // Reserves at most 1024 slots: a count of 5000 starts with 1024 and the vector grows as
  // statements arrive. A count of 0 gives an empty block.
  reserveFor(statements, count);
  for (std::int32_t k = 0; k < count; ++k) statements.push_back(statement());
  return std::make_shared<const ir::CoreBlock>(0, std::move(statements));
}

// Absence is a null pointer, which the callers pass on to the constructor; whether a null is
// acceptable there is the constructor's decision, not this method's.
ir::CoreExpressionPtr Decoder::optionalExpression() {
  if (!in_.readBoolean()) return nullptr;
  return expression();
}

// The parameter index is stored with each argument and not derived from its place in the list: the
// entry at position 0 may carry index 2. List order is therefore kept exactly as read.
std::vector<ir::CoreArgument> Decoder::arguments() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreArgument> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t at = in_.offset();
    ir::CoreExpressionPtr value = expression();
    const std::int32_t parameterIndex = in_.readInt();
    // Only the constructor call runs inside `build`. The value was read before it, so a fault
    // within the value keeps its own, more exact offset, while a rejected argument is reported at
    // the argument's first byte.
    out.push_back(build(at, "argument", [&] { return ir::CoreArgument(std::move(value), parameterIndex); }));
  }
  return out;
}

// The offset is taken before the owner is read, so a rejected pair is reported at the start of the
// owner reference and not at the ordinal.
ir::CoreFieldReference Decoder::fieldReference() {
  const std::size_t at = in_.offset();
  ids::DefinitionReferencePtr owner = reference();
  const std::int32_t ordinal = in_.readInt();
  return build(at, "field reference", [&] { return ir::CoreFieldReference(std::move(owner), ordinal); });
}

// Reads how a loop steps through its iterable: either one intrinsic name, or three references in
// the order iterator, hasNext, next. The three have the same type, so a changed order would still
// compile and decode, but bind the wrong callables. Both ForStatement and the repeated collection
// element use it.
ir::CoreIterationPtr Decoder::iteration() {
  const std::size_t at = in_.offset();
  const std::string_view kind = in_.readSymbol();
  if (kind == "builtin") {
    return std::make_shared<const ir::CoreIteration::Builtin>(constant(abi::parseIntrinsicId, "intrinsic"));
  }
  if (kind == "interface") {
    ids::DefinitionReferencePtr iterator = reference();
    ids::DefinitionReferencePtr hasNext = reference();
    ids::DefinitionReferencePtr next = reference();
    return std::make_shared<const ir::CoreIteration::Interface>(std::move(iterator), std::move(hasNext),
                                                                std::move(next));
  }
  // failAt does not return, which is why this method, like the others ending this way, has no
  // return statement after it.
  in_.failAt(at, "unknown iteration kind \"" + CanonicalReader::shown(kind) + "\"");
}

ir::CoreStatementPtr Decoder::statement() {
  using S = ir::CoreStatement;
  const std::size_t at = in_.offset();
  // Opened before anything is read, so the depth bound applies before the recursion goes further.
  // The destructor gives the level back on return and also when a nested read throws.
  NodeLevel level(*this, at);
  const std::string_view kind = in_.readSymbol();
  // Ties the constructor call to this statement's first byte. The parts are read into locals
  // before `make` is called, since C++ leaves the evaluation order of function arguments
  // unspecified; reads placed in the argument list could consume the bytes in the wrong order.
  auto make = [&](auto&& factory) { return build(at, "statement", factory); };
  if (kind == "expression-statement") {
    ir::CoreExpressionPtr e = expression();
    return make([&] { return node<S::ExpressionStatement>(std::move(e)); });
  }
  if (kind == "field-assignment") {
    ir::CoreExpressionPtr receiver = expression();
    ir::CoreFieldReference field = fieldReference();
    ir::CoreExpressionPtr value = expression();
    return make([&] { return node<S::FieldAssignment>(std::move(receiver), std::move(field), std::move(value)); });
  }
  if (kind == "return") {
    // A return without a value is the flag 0 and gives the node a null expression.
    ir::CoreExpressionPtr value = optionalExpression();
    return make([&] { return node<S::ReturnStatement>(std::move(value)); });
  }
  if (kind == "if") {
    ir::CoreExpressionPtr condition = expression();
    ir::CoreBlockPtr thenBlock = block();
    // The else block has no presence flag, unlike the finally block of a try, so it must always be
    // in the input; an empty one is the block symbol with count 0.
    ir::CoreBlockPtr elseBlock = block();
    return make([&] { return node<S::IfStatement>(std::move(condition), std::move(thenBlock), std::move(elseBlock)); });
  }
  // Both kinds have the same layout, a local and then a value, so they share the reads. The two
  // `make` calls stay separate because they yield pointers to different node types, each converted
  // to the statement pointer on return.
  if (kind == "local-declaration" || kind == "local-assignment") {
    const bool declaration = kind == "local-declaration";
    const std::int32_t local = localIndex();
    ir::CoreExpressionPtr value = expression();
    if (declaration) return make([&] { return node<S::LocalDeclaration>(local, std::move(value)); });
    return make([&] { return node<S::LocalAssignment>(local, std::move(value)); });
  }
  if (kind == "yield") {
    ir::CoreExpressionPtr value = expression();
    return make([&] { return node<S::YieldStatement>(std::move(value)); });
  }
  if (kind == "throw") {
    ir::CoreExpressionPtr exception = expression();
    return make([&] { return node<S::ThrowStatement>(std::move(exception)); });
  }
  if (kind == "for") {
    const std::int32_t iteratorLocal = localIndex();
    const std::int32_t variableLocal = localIndex();
    const std::optional<std::int32_t> indexLocal = optionalInt();
    ir::CoreExpressionPtr iterable = expression();
    ir::CoreBlockPtr body = block();
    // The protocol comes after the body here, whereas a repeated collection element stores it
    // before the repeated part. The two layouts look alike but can't share one reading sequence.
    ir::CoreIterationPtr protocol = iteration();
    return make([&] {
      return node<S::ForStatement>(iteratorLocal, variableLocal, indexLocal, std::move(iterable), std::move(body),
                                   std::move(protocol));
    });
  }
  if (kind == "conditional-for") {
    ir::CoreExpressionPtr condition = expression();
    ir::CoreBlockPtr body = block();
    return make([&] { return node<S::ConditionalForStatement>(std::move(condition), std::move(body)); });
  }
  if (kind == "try") {
    ir::CoreBlockPtr body = block();
    const std::int32_t count = in_.readCount();
    std::vector<ir::CoreCatchClause> catches;
    reserveFor(catches, count);
    for (std::int32_t k = 0; k < count; ++k) {
      // Each clause records its own offset, so a rejected clause is reported where it starts and
      // not at the start of the whole try.
      const std::size_t clauseAt = in_.offset();
      ir::CoreTypePtr caught = type();
      const std::int32_t local = localIndex();
      ir::CoreBlockPtr clauseBody = block();
      catches.push_back(build(clauseAt, "catch clause",
                              [&] { return ir::CoreCatchClause(std::move(caught), local, std::move(clauseBody)); }));
    }
    // Stays null when the flag is 0, which keeps a missing finally distinct from an empty one.
    ir::CoreBlockPtr finallyBlock;
    if (in_.readBoolean()) finallyBlock = block();
    return make([&] { return node<S::TryStatement>(std::move(body), std::move(catches), std::move(finallyBlock)); });
  }
  if (kind == "intrinsic-assignment") {
    const abi::IntrinsicId intrinsic = constant(abi::parseIntrinsicId, "intrinsic");
    ir::CoreExpressionPtr receiver = expression();
    // The index is optional and sits between two required expressions, so its flag must be read
    // even when there is no index; otherwise the value would start at the wrong byte.
    ir::CoreExpressionPtr index = optionalExpression();
    ir::CoreExpressionPtr value = expression();
    return make([&] {
      return node<S::IntrinsicAssignment>(intrinsic, std::move(receiver), std::move(index), std::move(value));
    });
  }
  // A break is its symbol alone, with nothing further to read.
  if (kind == "break") return make([&] { return node<S::BreakStatement>(); });
  in_.failAt(at, "unknown statement kind \"" + CanonicalReader::shown(kind) + "\"");
}

// Reads only the value. The type that goes with it is read afterwards by the callers, the literal
// expression and the literal pattern.
ir::CoreLiteralValue Decoder::literal() {
  const std::size_t at = in_.offset();
  const std::string_view kind = in_.readSymbol();
  if (kind == "string") return ir::CoreLiteralValue::ofText(in_.readString());
  if (kind == "integer") return ir::CoreLiteralValue::ofInteger(in_.readInt());
  if (kind == "long") return ir::CoreLiteralValue::ofLong(in_.readLong());
  // The double travels as its 64 raw bits in a long and is reinterpreted, not converted:
  // 4607182418800017408 (0x3FF0000000000000) becomes 1.0. This keeps negative zero and NaN bit
  // patterns, which a numeric cast could not.
  if (kind == "double") return ir::CoreLiteralValue::ofDouble(std::bit_cast<double>(in_.readLong()));
  if (kind == "boolean") return ir::CoreLiteralValue::ofBoolean(in_.readBoolean());
  in_.failAt(at, "unknown literal kind \"" + CanonicalReader::shown(kind) + "\"");
}

ir::CoreExpressionPtr Decoder::expression() {
  using E = ir::CoreExpression;
  const std::size_t at = in_.offset();
  NodeLevel level(*this, at);
  const std::string_view kind = in_.readSymbol();
  // The explicit return type turns the pointer to the concrete node into the common expression
  // pointer. Parts are moved into the factory, which `build` runs once, so they must not be used
  // after this call.
  auto make = [&](auto&& factory) -> ir::CoreExpressionPtr { return build(at, "expression", factory); };
  if (kind == "local-read") {
    const std::int32_t local = localIndex();
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::LocalRead>(local, std::move(t)); });
  }
  if (kind == "field-read") {
    ir::CoreExpressionPtr receiver = expression();
    ir::CoreFieldReference field = fieldReference();
    const bool nullSafe = in_.readBoolean();
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::FieldRead>(std::move(receiver), std::move(field), nullSafe, std::move(t)); });
  }
  if (kind == "literal") {
    ir::CoreLiteralValue value = literal();
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::Literal>(std::move(value), std::move(t)); });
  }
  if (kind == "null") {
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::NullLiteral>(std::move(t)); });
  }
  if (kind == "call") {
    ids::DefinitionReferencePtr target = reference();
    ir::CoreExpressionPtr receiver = optionalExpression();
    std::vector<ir::CoreArgument> args = arguments();
    // Two lists of the same type follow each other, the reified arguments first and then those of
    // the receiver. Neither the reader nor the compiler can tell them apart, so only this order
    // keeps them from being exchanged. The same holds for the two booleans after them.
    std::vector<ir::CoreRuntimeType> reified = runtimeTypes();
    std::vector<ir::CoreRuntimeType> receiverArguments = runtimeTypes();
    const bool isVirtual = in_.readBoolean();
    const bool nullSafe = in_.readBoolean();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::Call>(std::move(target), std::move(receiver), std::move(args), std::move(reified),
                           std::move(receiverArguments), isVirtual, nullSafe, std::move(t));
    });
  }
  if (kind == "closure") {
    ids::DefinitionReferencePtr target = reference();
    ir::CoreExpressionPtr receiver = optionalExpression();
    const std::int32_t count = in_.readCount();
    std::vector<ir::CoreExpressionPtr> captures;
    reserveFor(captures, count);
    // Captures are bare expressions without a parameter index, so their position in the list is
    // the only thing that identifies them and must be preserved.
    for (std::int32_t k = 0; k < count; ++k) captures.push_back(expression());
    std::vector<ir::CoreRuntimeType> reified = runtimeTypes();
    std::vector<ir::CoreRuntimeType> receiverArguments = runtimeTypes();
    const bool isVirtual = in_.readBoolean();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::Closure>(std::move(target), std::move(receiver), std::move(captures), std::move(reified),
                              std::move(receiverArguments), isVirtual, std::move(t));
    });
  }
  if (kind == "interface-call") {
    ids::DefinitionReferencePtr requirement = reference();
    // The receiver is required here and has no flag before it, unlike in `call` and `closure`.
    ir::CoreExpressionPtr receiver = expression();
    std::vector<ir::CoreArgument> args = arguments();
    std::vector<ir::CoreRuntimeType> reified = runtimeTypes();
    const bool nullSafe = in_.readBoolean();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::InterfaceCall>(std::move(requirement), std::move(receiver), std::move(args), std::move(reified),
                                    nullSafe, std::move(t));
    });
  }
  if (kind == "intrinsic") {
    const abi::IntrinsicId intrinsic = constant(abi::parseIntrinsicId, "intrinsic");
    ir::CoreExpressionPtr receiver = optionalExpression();
    std::vector<ir::CoreArgument> args = arguments();
    std::optional<ir::CoreRuntimeType> runtime;
    if (in_.readBoolean()) runtime = runtimeType();
    // The flag is read before the dependencies although the constructor takes it after them. The
    // byte order decides the reads, so don't rearrange these lines to match the parameter list.
    const bool nullSafe = in_.readBoolean();
    std::vector<ir::CoreTypePtr> dependencies = types();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::Intrinsic>(intrinsic, std::move(receiver), std::move(args), std::move(runtime),
                                std::move(dependencies), nullSafe, std::move(t));
    });
  }
  if (kind == "binary") {
    // The operator precedes both operands in the bytes but goes between them in the constructor
    // call.
    const ir::CoreBinaryOperator op = constant(ir::parseCoreBinaryOperator, "binary operator");
    ir::CoreExpressionPtr left = expression();
    ir::CoreExpressionPtr right = expression();
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::Binary>(std::move(left), op, std::move(right), std::move(t)); });
  }
  if (kind == "unary") {
    const ir::CoreUnaryOperator op = constant(ir::parseCoreUnaryOperator, "unary operator");
    ir::CoreExpressionPtr operand = expression();
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::Unary>(op, std::move(operand), std::move(t)); });
  }
  if (kind == "construct") {
    ids::DefinitionReferencePtr target = reference();
    ids::DefinitionReferencePtr initializer = reference();
    // The run-time type comes before the arguments, and the static type of the expression closes
    // the production, as it does for the other kinds that store one.
    ir::CoreRuntimeType runtime = runtimeType();
    std::vector<ir::CoreArgument> args = arguments();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::Construct>(std::move(target), std::move(initializer), std::move(runtime), std::move(args),
                                std::move(t));
    });
  }
  if (kind == "enum-construct") {
    ids::DefinitionReferencePtr target = reference();
    std::string variantKey = in_.readString();
    ir::CoreRuntimeType runtime = runtimeType();
    std::vector<ir::CoreArgument> args = arguments();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::EnumConstruct>(std::move(target), std::move(variantKey), std::move(runtime), std::move(args),
                                    std::move(t));
    });
  }
  if (kind == "collection-literal") {
    const abi::IntrinsicId materializer = constant(abi::parseIntrinsicId, "intrinsic");
    const std::int32_t count = in_.readCount();
    std::vector<ir::CoreCollectionElementPtr> elements;
    reserveFor(elements, count);
    // Elements recurse through `element`, not `expression`, because an entry may be conditional or
    // repeated and carries a kind symbol of its own.
    for (std::int32_t k = 0; k < count; ++k) elements.push_back(element());
    ir::CoreRuntimeType runtime = runtimeType();
    ir::CoreTypePtr t = type();
    return make([&] {
      return node<E::CollectionLiteral>(std::move(elements), materializer, std::move(runtime), std::move(t));
    });
  }
  if (kind == "switch") {
    ir::CoreExpressionPtr value = expression();
    const std::int32_t count = in_.readCount();
    std::vector<ir::CoreSwitchCase> cases;
    reserveFor(cases, count);
    for (std::int32_t k = 0; k < count; ++k) {
      const std::size_t caseAt = in_.offset();
      ir::CorePatternPtr casePattern = pattern();
      ir::CoreBlockPtr body = block();
      cases.push_back(
          build(caseAt, "switch case", [&] { return ir::CoreSwitchCase(std::move(casePattern), std::move(body)); }));
    }
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::Switch>(std::move(value), std::move(cases), std::move(t)); });
  }
  if (kind == "parameter-provided") {
    const std::int32_t parameterIndex = in_.readInt();
    // No type is stored for this kind, so none is read; `let` below has none either.
    return make([&] { return node<E::ParameterProvided>(parameterIndex); });
  }
  if (kind == "invoke") {
    ir::CoreExpressionPtr callee = expression();
    std::vector<ir::CoreArgument> args = arguments();
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::Invoke>(std::move(callee), std::move(args), std::move(t)); });
  }
  if (kind == "let") {
    const std::int32_t local = localIndex();
    ir::CoreExpressionPtr initializer = expression();
    ir::CoreExpressionPtr body = expression();
    return make([&] { return node<E::Let>(local, std::move(initializer), std::move(body)); });
  }
  if (kind == "index") {
    ir::CoreExpressionPtr receiver = expression();
    ir::CoreExpressionPtr index = expression();
    const abi::IntrinsicId read = constant(abi::parseIntrinsicId, "intrinsic");
    // The read intrinsic is required and the write intrinsic optional; with flag 0 it stays empty
    // and no name is read.
    std::optional<abi::IntrinsicId> write;
    if (in_.readBoolean()) write = constant(abi::parseIntrinsicId, "intrinsic");
    ir::CoreTypePtr t = type();
    return make([&] { return node<E::Index>(std::move(receiver), std::move(index), read, write, std::move(t)); });
  }
  in_.failAt(at, "unknown expression kind \"" + CanonicalReader::shown(kind) + "\"");
}

ir::CoreCollectionElementPtr Decoder::element() {
  using C = ir::CoreCollectionElement;
  const std::size_t at = in_.offset();
  const std::string_view kind = in_.readSymbol();
  // A plain element is the expression itself: one node, one level.
  if (kind == "element") return expression();
  // The level is opened before the nested reads, so conditional and repeated elements placed
  // inside one another count against the same bound as statements and expressions.
  NodeLevel level(*this, at);
  if (kind == "conditional-element") {
    ir::CoreExpressionPtr condition = expression();
    ir::CoreCollectionElementPtr thenElement = element();
    // Null when the flag is 0, meaning the element has no else part.
    ir::CoreCollectionElementPtr elseElement;
    if (in_.readBoolean()) elseElement = element();
    return build(at, "collection element", [&] {
      return node<C::Conditional>(std::move(condition), std::move(thenElement), std::move(elseElement));
    });
  }
  if (kind == "repeated-element") {
    const std::int32_t iteratorLocal = localIndex();
    const std::int32_t variableLocal = localIndex();
    const std::optional<std::int32_t> indexLocal = optionalInt();
    ir::CoreExpressionPtr iterable = expression();
    ir::CoreIterationPtr protocol = iteration();
    ir::CoreCollectionElementPtr repeated = element();
    return build(at, "collection element", [&] {
      return node<C::Repeated>(iteratorLocal, variableLocal, indexLocal, std::move(iterable), std::move(protocol),
                               std::move(repeated));
    });
  }
  in_.failAt(at, "unknown collection element kind \"" + CanonicalReader::shown(kind) + "\"");
}

ir::CorePatternPtr Decoder::pattern() {
  using P = ir::CorePattern;
  const std::size_t at = in_.offset();
  // Patterns count as value nesting, not as nodes: they have no index and share their depth
  // counter with types. A binding's run-time type therefore adds to the depth of the patterns
  // around it.
  ValueLevel level(*this, at);
  const std::string_view kind = in_.readSymbol();
  if (kind == "binding-pattern") {
    const std::int32_t local = localIndex();
    ir::CoreRuntimeType runtime = runtimeType();
    return build(at, "pattern", [&] { return std::make_shared<const P::Binding>(local, std::move(runtime)); });
  }
  if (kind == "literal-pattern") {
    ir::CoreLiteralValue value = literal();
    ir::CoreTypePtr t = type();
    return build(at, "pattern", [&] { return std::make_shared<const P::Literal>(std::move(value), std::move(t)); });
  }
  if (kind == "variant-pattern") {
    std::string variantKey = in_.readString();
    const std::int32_t count = in_.readCount();
    std::vector<ir::CorePatternPtr> arguments;
    reserveFor(arguments, count);
    // Sub-patterns match by position, with no stored index. The local list hides the method
    // `arguments` within this branch.
    for (std::int32_t k = 0; k < count; ++k) arguments.push_back(pattern());
    return build(at, "pattern",
                 [&] { return std::make_shared<const P::Variant>(std::move(variantKey), std::move(arguments)); });
  }
  // A wildcard has no fields, so one shared instance serves them all and no constructor needs
  // wrapping.
  if (kind == "wildcard-pattern") return P::Wildcard::instance();
  in_.failAt(at, "unknown pattern kind \"" + CanonicalReader::shown(kind) + "\"");
}

}  // namespace vesk::core::encoding::detail
