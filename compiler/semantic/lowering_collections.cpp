// Collections, loops and indexing: how values are iterated, for loops,
// list literals, index reads and writes, and ranges.

#include "compiler/semantic/body_lowering.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// Turns for loops, list literals, reads and writes by index and ranges into core IR, checking
// types on the way. Loops and repeated list elements share iterationOf to learn how a value is
// walked, and the index paths share indexOf to find a type's read and write intrinsics. A failed
// check leaves a null node, an empty value or no statement, often with the type kept, so that
// lowering can go on and find further errors. Hidden locals hold values that must outlive one
// expression, and scopes_ and loopDepth_ must be back at their old state when a method returns.
CoreTypePtr BodyLowering::builtinType(const core::abi::BuiltinContracts::TypeDefinition& contract,
                                      std::vector<CoreTypePtr> arguments) {
  // The cast carries the category over by number, so both enums must give the same number to the
  // same category. The result is non-null, whatever the arguments are.
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(
          core::ids::BuiltinTypeId(std::string(contract.symbol().type().identity()))),
      std::move(arguments), static_cast<ir::CoreValueCategory>(contract.symbol().type().category()),
      ir::CoreNullability::NON_NULL);
}

// Tries the builtin contract first and the Iterable interface second. An empty result means that
// no loop can be built; callers then still lower the rest.
std::optional<BodyLowering::Iteration> BodyLowering::iterationOf(const Value& iterable, Span span) {
  // A value without a type gives no message here, only the empty result.
  if (!iterable.type) return std::nullopt;
  if (isVoid(iterable.type) || isNullType(iterable.type)) {
    error(span, "a " + typeName(iterable.type) + " value cannot be iterated");
    return std::nullopt;
  }
  // Null must be ruled out before the contract is looked up, since neither way of iterating
  // includes a null test.
  if (iterable.type->isNullable()) {
    error(span, "a value of type " + typeName(iterable.type) + " may be null: test it first");
    return std::nullopt;
  }
  const auto* contract = contractOf(iterable.type);
  if (contract && contract->iterable()) {
    CoreTypePtr element = builtinMemberType(contract->iterable()->elementType(), iterable.type);
    // If the element type cannot be worked out, control falls through to the interface and,
    // failing that, to the error at the end.
    if (element) {
      return Iteration{std::make_shared<const ir::CoreIteration::Builtin>(contract->iterable()->intrinsic()), element};
    }
  }
  if (auto iteration = interfaceIteration(iterable.type)) return iteration;
  error(span, "a value of type " + typeName(iterable.type) + " cannot be iterated");
  return std::nullopt;
}

// Views the type as a user type and asks argumentsAs for its arguments as Iterable. If that gives
// the one argument Int, the loop variable is an Int. It reports nothing itself: iterationOf does
// so when the result is empty.
std::optional<BodyLowering::Iteration> BodyLowering::interfaceIteration(const CoreTypePtr& type) {
  CoreTypePtr view = boundView(type);
  TypeInfo* info = userTypeOf(program_, view);
  if (!info) return std::nullopt;
  TypeInfo* iterable = lookupStandard("Iterable");
  TypeInfo* iterator = lookupStandard("Iterator");
  // The element type is the sole argument of Iterable, so a declaration with no parameter or with
  // two is not accepted.
  if (!iterable || !iterator || iterable->typeParameters.size() != 1) return std::nullopt;
  auto arguments = argumentsAs(info, argumentsOf(view), iterable);
  if (!arguments || arguments->size() != 1) return std::nullopt;
  // Matches the name and an empty parameter list, so an overload that takes parameters is passed
  // over.
  auto requirement = [](TypeInfo* owner, const std::string& name) -> const FunctionInfo* {
    for (const FunctionInfo* method : owner->methods) {
      if (method->name == name && method->parameters.empty()) return method;
    }
    return nullptr;
  };
  const FunctionInfo* open = requirement(iterable, "iterator");
  const FunctionInfo* hasNext = requirement(iterator, "hasNext");
  const FunctionInfo* next = requirement(iterator, "next");
  if (!open || !hasNext || !next) return std::nullopt;
  // The three references name the interface methods, not the methods of the class being walked, so
  // they are the same for each user type.
  return Iteration{
      std::make_shared<const ir::CoreIteration::Interface>(assembly::authoredReference(open->signatureSymbol),
                                                           assembly::authoredReference(hasNext->signatureSymbol),
                                                           assembly::authoredReference(next->signatureSymbol)),
      arguments->front()};
}

// Compares kind, name and package, so an interface called Iterator in another package is not taken
// for the standard one. The pointer stays owned by program_, and null means that no such interface
// is in the program.
TypeInfo* BodyLowering::lookupStandard(const std::string& name) {
  for (const auto& type : program_.types) {
    if (type->kind == TypeInfo::Kind::Interface && type->name == name && type->unit->package == "std.core") {
      return type.get();
    }
  }
  return nullptr;
}

void BodyLowering::lowerFor(const syntax::Statement::For& loop, std::vector<CoreStatementPtr>& out) {
  std::int32_t index = node(loop.span);
  // Lowered before the scope is pushed, so the loop variable is not visible in its own iterable:
  // in a loop of x over x, the second x is an outer one.
  Value iterable = lowerExpression(loop.iterable.get(), nullptr);
  std::optional<Iteration> iteration = iterationOf(iterable, spanOf(loop.iterable));
  // This local gets a slot but is not declared in the scope, so code in the body cannot reach it
  // by name.
  std::int32_t iterator = addLocal("$iterator", ir::WellKnownTypes::dynamicType(), ir::CoreLocal::Kind::ITERATOR);
  // With a failed iteration the variable is still declared, with a null type, so that its name
  // resolves while the body is lowered.
  CoreTypePtr elementType = iteration ? iteration->elementType : nullptr;
  std::int32_t variable = addLocal(loop.variable.text, elementType, ir::CoreLocal::Kind::VARIABLE);
  std::optional<std::int32_t> position;
  scopes_.push();
  declare(loop.variable, variable, elementType, false);
  if (loop.index) {
    position = addLocal(loop.index->text, integerType(), ir::CoreLocal::Kind::VARIABLE);
    declare(*loop.index, *position, integerType(), false);
  }
  // Raised around the body alone; the iterable belongs to the surrounding depth.
  ++loopDepth_;
  ir::CoreBlockPtr body = lowerBlock(loop.body.get());
  --loopDepth_;
  scopes_.pop();
  // This exit must stay below the decrement and the pop, or a failed loop would leave its scope
  // and depth behind for the statements after it.
  if (!iterable.node || !iteration || !body) return;
  out.push_back(std::make_shared<const CoreStatement::ForStatement>(index, iterator, variable, position, iterable.node,
                                                                    body, iteration->iteration));
}

// The expected type picks the collection and its element type if it can be written as a literal;
// otherwise the result is an Array whose element type comes from the elements. With nothing
// expected, 1 followed by null gives an Array of nullable Int.
Value BodyLowering::lowerList(const syntax::Expression::List& list, const CoreTypePtr& expected) {
  std::int32_t index = node(list.span);
  const core::abi::BuiltinContracts::TypeDefinition* contract = nullptr;
  CoreTypePtr elementType;
  if (expected) {
    // The contract is looked up without nullability, so a literal also fits where a nullable
    // collection is expected.
    CoreTypePtr plain = core::identity::CoreTypeRelations::nonNullable(expected);
    const auto* candidate = contractOf(plain);
    if (candidate && candidate->collectionLiteral()) {
      contract = candidate;
      // Takes the first type argument as the element type, so a type with a literal form must have
      // at least one argument.
      elementType = plain->as<ir::CoreType::Declared>()->arguments().front();
      // An unknown element type (a type argument still to be inferred)
      // comes from the elements.
      if (elementType->kind() == ir::CoreType::Kind::SPECIAL) elementType = nullptr;
    }
  }
  // Also reached when the expected type has no literal form; that mismatch is not reported here.
  if (!contract) contract = core::abi::BuiltinContracts::type("Array");
  bool ok = true;
  CoreTypePtr inferred;
  std::vector<ir::CoreCollectionElementPtr> elements;
  for (const auto& element : list.elements) {
    if (!element) {
      ok = false;
      continue;
    }
    // inferred and ok are passed by reference and carry over from element to element, so the order
    // of the elements matters.
    auto lowered = lowerElement(*element, elementType, inferred, ok);
    if (lowered) elements.push_back(lowered);
  }
  if (!elementType) elementType = inferred;
  if (!elementType) {
    // Reported for an empty list with no expected type. If ok is already false, an element has
    // failed before, and a second message would add nothing.
    if (ok) error(list.span, "the element type of this list cannot be inferred: give its type");
    return {};
  }
  CoreTypePtr type = builtinType(*contract, {elementType});
  // The type is kept without a node, so the caller can still check how the list is used.
  if (!ok) return {nullptr, type};
  return {std::make_shared<const CoreExpression::CollectionLiteral>(
              index, std::move(elements), *contract->collectionLiteral(), runtimeType(type), type),
          type};
}

// Lowers one element and calls itself for nested ones. With an expected type, each value is
// checked against it; without one, inferred is widened in place. ok is only ever set to false, and
// a null result goes with ok being false.
ir::CoreCollectionElementPtr BodyLowering::lowerElement(const syntax::CollectionElement& element,
                                                        const CoreTypePtr& expected, CoreTypePtr& inferred, bool& ok) {
  switch (element.kind()) {
    case syntax::CollectionElement::Kind::Expression: {
      const auto& item = element.as<syntax::CollectionElement::Expression>();
      // Without an expected type, the type found so far serves as the hint for the next element.
      Value value = lowerExpression(item.expression.get(), expected ? expected : inferred);
      // Tested before inference, so that Void cannot become the element type.
      if (value.type && isVoid(value.type)) {
        error(spanOf(item.expression), "a Void result is no value");
        ok = false;
        return nullptr;
      }
      if (expected) {
        if (!expect(expected, value, spanOf(item.expression))) ok = false;
      } else if (value.type) {
        if (!inferred) {
          // Null alone names no type, so null followed by 1 is refused, while 1 followed by null
          // is accepted.
          if (isNullType(value.type)) {
            error(spanOf(item.expression), "the element type of this list cannot be inferred from null");
            ok = false;
          } else {
            inferred = value.type;
          }
        } else if (isNullType(value.type)) {
          inferred = inferred->asNullable();
        } else if (assignable(value.type, inferred)) {
          inferred = value.type;
        } else if (!assignable(inferred, value.type)) {
          error(spanOf(item.expression), "the elements have types " + typeName(inferred) + " and " +
                                             typeName(value.type) + ", which have no common type");
          ok = false;
        }
      }
      if (!value.node) ok = false;
      return value.node;
    }
    case syntax::CollectionElement::Kind::Conditional: {
      const auto& conditional = element.as<syntax::CollectionElement::Conditional>();
      std::int32_t index = node(element.span);
      Value condition = lowerExpression(conditional.condition.get(), booleanType());
      if (!expect(booleanType(), condition, spanOf(conditional.condition)) || !condition.node) ok = false;
      ir::CoreCollectionElementPtr thenElement =
          conditional.thenElement ? lowerElement(*conditional.thenElement, expected, inferred, ok) : nullptr;
      ir::CoreCollectionElementPtr elseElement =
          conditional.elseElement ? lowerElement(*conditional.elseElement, expected, inferred, ok) : nullptr;
      // A missing else is allowed, a missing then is not. An else that was written but failed has
      // set ok to false itself, so a null else past the next line means there was none.
      if (!thenElement) ok = false;
      // ok covers the whole list, so a failure in an earlier element drops this one too; the list
      // gets no node in either case.
      if (!ok) return nullptr;
      return std::make_shared<const ir::CoreCollectionElement::Conditional>(index, condition.node, thenElement,
                                                                            elseElement);
    }
    case syntax::CollectionElement::Kind::Repeated: {
      const auto& repeated = element.as<syntax::CollectionElement::Repeated>();
      std::int32_t index = node(element.span);
      // As in a for loop, the iterable is lowered outside the scope of the variable it feeds.
      Value iterable = lowerExpression(repeated.iterable.get(), nullptr);
      std::optional<Iteration> iteration = iterationOf(iterable, spanOf(repeated.iterable));
      std::int32_t iterator = addLocal("$iterator", ir::WellKnownTypes::dynamicType(), ir::CoreLocal::Kind::ITERATOR);
      CoreTypePtr elementType = iteration ? iteration->elementType : nullptr;
      std::int32_t variable = addLocal(repeated.variable.text, elementType, ir::CoreLocal::Kind::VARIABLE);
      std::optional<std::int32_t> position;
      scopes_.push();
      declare(repeated.variable, variable, elementType, false);
      if (repeated.index) {
        position = addLocal(repeated.index->text, integerType(), ir::CoreLocal::Kind::VARIABLE);
        declare(*repeated.index, *position, integerType(), false);
      }
      // Inference follows the inner element, not the iterable: walking a list of Int and yielding
      // a String from each gives a list of String.
      ir::CoreCollectionElementPtr inner =
          repeated.element ? lowerElement(*repeated.element, expected, inferred, ok) : nullptr;
      // Popped before the failure exits, so that the variable and position do not leak into the
      // next element.
      scopes_.pop();
      if (!iterable.node || !iteration || !inner) ok = false;
      if (!ok) return nullptr;
      return std::make_shared<const ir::CoreCollectionElement::Repeated>(index, iterator, variable, position,
                                                                         iterable.node, iteration->iteration, inner);
    }
  }
  return nullptr;
}

// The pointer leads into the contract and is not owned by the caller. Null means the error has
// been reported, so callers just stop.
const core::abi::BuiltinContracts::IndexCapability* BodyLowering::indexOf(const CoreTypePtr& type, Span span) {
  const auto* contract = contractOf(type);
  if (contract && contract->index()) return &*contract->index();
  error(span, "a value of type " + typeName(type) + " cannot be indexed");
  return nullptr;
}

Value BodyLowering::lowerIndex(const syntax::Expression::Index& indexing) {
  std::int32_t index = node(indexing.span);
  Value receiver = lowerExpression(indexing.receiver.get(), nullptr);
  CoreTypePtr type = memberReceiverType(receiver, false, spanOf(indexing.receiver));
  const auto* capability = type ? indexOf(type, spanOf(indexing.receiver)) : nullptr;
  CoreTypePtr keyType = capability ? builtinMemberType(capability->keyType(), type) : nullptr;
  // Lowered even when the receiver cannot be indexed, with no type hint then, so that errors
  // inside the key still come up.
  Value key = lowerExpression(indexing.index.get(), keyType);
  if (!capability) return {};
  expect(keyType, key, spanOf(indexing.index));
  CoreTypePtr result = builtinMemberType(capability->resultType(), type);
  if (!result) return {};
  if (!receiver.node || !key.node) return {nullptr, result};
  // The write intrinsic may be empty here: a type that can be read but not stored into still gets
  // its node.
  return {std::make_shared<const CoreExpression::Index>(index, receiver.node, key.node, capability->readIntrinsic(),
                                                        capability->writeIntrinsic(), result),
          result};
}

// A store into a field's collection takes three steps: copy the field to the local $path, store
// into $path, then write $path back. So a.items[0] = 5 reads a.items, sets element 0 of $path to 5
// and assigns $path to a.items. A receiver that is a plain local needs no temporary.
void BodyLowering::lowerIndexAssignment(const syntax::Statement::Assignment& assignment,
                                        const syntax::Expression::Index& target, std::vector<CoreStatementPtr>& out) {
  std::optional<syntax::BinaryOperator> compound = compoundOperator(assignment.op);
  const syntax::Expression* receiverSyntax = target.receiver.get();
  // Parentheses are peeled off so that (a.items)[0] takes the same path as a.items[0].
  while (receiverSyntax && receiverSyntax->is<syntax::Expression::Parenthesized>()) {
    receiverSyntax = receiverSyntax->as<syntax::Expression::Parenthesized>().inner.get();
  }
  if (!receiverSyntax) return;
  bool viaField = false;
  if (receiverSyntax->is<syntax::Expression::Member>()) {
    // A member reached through a type name is not an instance field, so it gets no temporary.
    viaField = !typeNamed(receiverSyntax->as<syntax::Expression::Member>().receiver.get());
  } else if (receiverSyntax->is<syntax::Expression::Name>()) {
    const std::string& name = receiverSyntax->as<syntax::Expression::Name>().name.text;
    // A local hides a field of the same name, so the field counts only if no local is found.
    viaField = !findLocal(name) && self_ && findField(self_, name);
  }
  // A negative value means that there is no temporary; both helpers and the write-back branch on
  // it.
  std::int32_t temporary = -1;
  Value receiver;
  if (viaField) {
    std::int32_t declarationIndex = node(receiverSyntax->span);
    receiver = lowerExpression(*receiverSyntax, nullptr);
    if (!receiver.type) {
      // The store is given up, but the right side is lowered for the errors it may hold.
      lowerExpression(assignment.value.get(), nullptr);
      return;
    }
    temporary = addLocal("$path", receiver.type, ir::CoreLocal::Kind::VARIABLE);
    if (receiver.node) {
      out.push_back(
          std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, temporary, receiver.node));
    }
  }
  if (compound) {
    lowerCompoundIndexAssignment(assignment, target, receiverSyntax, temporary, receiver.type, *compound, out);
  } else {
    lowerPlainIndexAssignment(assignment, target, receiverSyntax, temporary, receiver.type, out);
  }
  // Past this point viaField was true, so for a bare name self_ and the field are known to be
  // non-null.
  if (temporary < 0) return;
  if (receiverSyntax->is<syntax::Expression::Member>()) {
    const auto& path = receiverSyntax->as<syntax::Expression::Member>();
    if (!path.nullSafe) writeBack(path, temporary, receiver.type, out);
    return;
  }
  // A field of this named alone.
  FieldInfo* field = findField(self_, receiverSyntax->as<syntax::Expression::Name>().name.text);
  // The write-back reassigns the field, so even items[0] = 5 needs items to be a var. A val passes
  // only inside a constructor of the very class that declares it; one inherited from a parent is
  // refused.
  if (!field->isVar && !(constructor_ && self_ == field->owner)) {
    error(receiverSyntax->span, "val " + field->name + " cannot be reassigned");
    return;
  }
  std::int32_t storeIndex = node(receiverSyntax->span);
  CoreExpressionPtr self = thisRead(receiverSyntax->span);
  out.push_back(std::make_shared<const CoreStatement::FieldAssignment>(
      storeIndex, self, fieldReference(*field),
      std::make_shared<const CoreExpression::LocalRead>(node(receiverSyntax->span), temporary, receiver.type)));
}

// Reads, computes and stores while evaluating the key once: xs[f()] += 2 becomes $index = f(),
// then xs[$index] = xs[$index] + 2. Without $index, f would run twice.
void BodyLowering::lowerCompoundIndexAssignment(const syntax::Statement::Assignment& assignment,
                                                const syntax::Expression::Index& target,
                                                const syntax::Expression* receiverSyntax, std::int32_t temporary,
                                                const CoreTypePtr& temporaryType, syntax::BinaryOperator op,
                                                std::vector<CoreStatementPtr>& out) {
  std::int32_t placeLocal = temporary;
  CoreTypePtr placeType = temporaryType;
  if (placeLocal < 0) {
    const LocalVariable* local = receiverSyntax->is<syntax::Expression::Name>()
                                     ? findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text)
                                     : nullptr;
    // The place is both read and written, so it has to be a local slot. The result of a call, as
    // in make()[0] += 1, has none and is refused.
    if (!local) {
      error(receiverSyntax->span, "a compound store by index needs a variable or a field to store into");
      return;
    }
    if (local->captured) {
      error(receiverSyntax->span, "captured local " + local->name + " cannot be assigned: the lambda holds a copy");
      return;
    }
    placeLocal = local->index;
    placeType = local->type;
  }
  // Builds a new read with its own node index on each call, as the place occurs twice: as the
  // target of the store and as the source of the old value.
  auto place = [&](Span span) -> CoreExpressionPtr {
    return std::make_shared<const CoreExpression::LocalRead>(node(span), placeLocal, locals_[placeLocal].type());
  };
  // Only the type matters for this check, so the value carries no node.
  CoreTypePtr type = memberReceiverType(Value{nullptr, placeType}, false, receiverSyntax->span);
  const auto* capability = type ? indexOf(type, receiverSyntax->span) : nullptr;
  if (!capability) {
    lowerExpression(assignment.value.get(), nullptr);
    return;
  }
  CoreTypePtr keyType = builtinMemberType(capability->keyType(), type);
  CoreTypePtr elementType = builtinMemberType(capability->resultType(), type);
  if (!capability->writeIntrinsic()) {
    error(target.span, "a value of type " + typeName(type) + " cannot be stored into by index");
    return;
  }
  std::int32_t declarationIndex = node(spanOf(target.index));
  Value key = lowerExpression(target.index.get(), keyType);
  bool ok = expect(keyType, key, spanOf(target.index));
  std::int32_t keyLocal = addLocal("$index", keyType, ir::CoreLocal::Kind::VARIABLE);
  // The declaration goes out before the store, which reads the key from this local.
  if (key.node)
    out.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, keyLocal, key.node));
  auto keyRead = [&](Span span) -> CoreExpressionPtr {
    return std::make_shared<const CoreExpression::LocalRead>(node(span), keyLocal, keyType);
  };
  // The nodes are made in separate statements because C++ does not fix the order in which function
  // arguments are evaluated; written this way, the calls to node() run in a set order.
  std::int32_t index = node(assignment.span);
  CoreExpressionPtr receiverNode = place(receiverSyntax->span);
  CoreExpressionPtr keyNode = keyRead(spanOf(target.index));
  std::int32_t binaryIndex = node(assignment.span);
  std::int32_t readIndex = node(target.span);
  CoreExpressionPtr readPlace = place(receiverSyntax->span);
  CoreExpressionPtr readKey = keyRead(spanOf(target.index));
  Value current{elementType ? std::make_shared<const CoreExpression::Index>(readIndex, readPlace, readKey,
                                                                            capability->readIntrinsic(),
                                                                            capability->writeIntrinsic(), elementType)
                            : nullptr,
                elementType};
  // Lowered without a hint, since the operand need not have the element type; only the result of
  // the operator must fit it, which is checked below.
  Value right = lowerExpression(assignment.value.get(), nullptr);
  Value value = binary(binaryIndex, op, current, right, assignment.operatorSpan, assignment.span);
  // expect stands first so that it runs even if the key has failed; with ok in front, the short
  // circuit would skip it.
  ok = expect(elementType, value, assignment.span) && ok;
  if (!ok || !key.node || !value.node) return;
  out.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(index, *capability->writeIntrinsic(),
                                                                           receiverNode, keyNode, value.node));
}

// Stores a value with no read of the old one, so the key can go straight into the statement
// without a local. Unlike the compound form, it takes a receiver that is no variable or field and
// lowers it as an expression.
void BodyLowering::lowerPlainIndexAssignment(const syntax::Statement::Assignment& assignment,
                                             const syntax::Expression::Index& target,
                                             const syntax::Expression* receiverSyntax, std::int32_t temporary,
                                             const CoreTypePtr& temporaryType, std::vector<CoreStatementPtr>& out) {
  if (temporary < 0 && receiverSyntax->is<syntax::Expression::Name>()) {
    // A store into a captured list would change the lambda's copy only.
    const LocalVariable* local = findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text);
    if (local && local->captured) {
      error(receiverSyntax->span, "captured local " + local->name + " cannot be assigned: the lambda holds a copy");
      return;
    }
  }
  std::int32_t index = node(assignment.span);
  // With a temporary, the field has already been read into it; lowering the receiver again would
  // evaluate its path twice and miss the local that is written back.
  Value place = temporary >= 0 ? Value{std::make_shared<const CoreExpression::LocalRead>(node(receiverSyntax->span),
                                                                                         temporary, temporaryType),
                                       temporaryType}
                               : lowerExpression(*receiverSyntax, nullptr);
  CoreTypePtr type = memberReceiverType(place, false, receiverSyntax->span);
  const auto* capability = type ? indexOf(type, receiverSyntax->span) : nullptr;
  CoreTypePtr keyType = capability ? builtinMemberType(capability->keyType(), type) : nullptr;
  Value key = lowerExpression(target.index.get(), keyType);
  CoreTypePtr elementType = capability ? builtinMemberType(capability->resultType(), type) : nullptr;
  Value value = lowerExpression(assignment.value.get(), elementType);
  // Checked only after the key and value have been lowered, so that errors in both are found for a
  // receiver that cannot be indexed.
  if (!capability) return;
  if (!capability->writeIntrinsic()) {
    error(target.span, "a value of type " + typeName(type) + " cannot be stored into by index");
    return;
  }
  bool ok = expect(keyType, key, spanOf(target.index));
  ok = expect(elementType, value, spanOf(assignment.value)) && ok;
  if (!ok || !place.node || !key.node || !value.node) return;
  out.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(index, *capability->writeIntrinsic(),
                                                                           place.node, key.node, value.node));
}

// A range is a call of the Range constructor intrinsic with two integers. Whether the end is
// included is up to that intrinsic; nothing is decided here. The contract is used without a null
// test, so Range must be among the builtin types.
Value BodyLowering::lowerRange(const syntax::Expression::Binary& range) {
  std::int32_t index = node(range.span);
  Value from = lowerExpression(range.left.get(), integerType());
  Value to = lowerExpression(range.right.get(), integerType());
  const auto* contract = core::abi::BuiltinContracts::type("Range");
  CoreTypePtr type = builtinType(*contract, {});
  bool ok = expect(integerType(), from, spanOf(range.left));
  ok = expect(integerType(), to, spanOf(range.right)) && ok;
  // The type does not depend on the operands, so it is returned even when one of them fails.
  if (!ok || !from.node || !to.node) return {nullptr, type};
  std::vector<ir::CoreArgument> arguments;
  // The start goes in at position 0 and the end at position 1; swapping the numbers would swap the
  // bounds.
  arguments.emplace_back(from.node, 0);
  arguments.emplace_back(to.node, 1);
  return {std::make_shared<const CoreExpression::Intrinsic>(index, contract->constructor()->intrinsic(), nullptr,
                                                            std::move(arguments), runtimeType(type),
                                                            std::vector<CoreTypePtr>{}, false, type),
          type};
}

}  // namespace vesk::compiler::semantic
