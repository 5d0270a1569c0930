/*
 * Translates core expressions, patterns, collection elements and run-time types into executable
 * interpreter nodes. expression() is the centre: it switches on the node's kind, builds the child
 * nodes through recursive calls and hands larger kinds to helpers such as call(), closure() and
 * switchExpression(). The Body passed along supplies the place of a node, the bindings of its
 * locals and the definition that references are resolved against. Nothing is evaluated here;
 * constructs that cannot be run are rejected while the tree is built.
 */
#include "runtime/interpreter/program/program_builder_work.hpp"

namespace vesk::interpreter {

// Pairs a type template with the locals that hold its actual type arguments: indices[i] is the
// type parameter replaced by the type read from bindings[i]. Captures of parameter 0 from local 3
// and parameter 1 from local 4 give the indices {0, 1} and bindings to locals 3 and 4. Without
// captures both lists are empty and the template stands as it is.
TypeExpressionPtr ProgramBuilder::Work::typeExpression(const ir::CoreRuntimeType& type, const DefinitionId& owner) {
  std::vector<std::int32_t> indices;
  std::vector<FrameBinding> bindings;
  for (const auto& capture : type.captures()) {
    indices.push_back(capture.typeParameterIndex());
    // The local holds a type as a value, so it is read from an object slot.
    bindings.emplace_back(capture.localIndex(), SlotKind::Object);
  }
  return std::make_unique<TypeDescriptor>(runtimeForm(type.templateType(), owner), std::move(indices),
                                          std::move(bindings));
}

TypeExpressions ProgramBuilder::Work::typeExpressions(const std::vector<ir::CoreRuntimeType>& types,
                                                      const DefinitionId& owner) {
  TypeExpressions out;
  for (const auto& type : types) out.push_back(typeExpression(type, owner));
  return out;
}

namespace {
// Collects the indices of the type parameters that occur at any depth of a type. A function type
// from parameter 1 to a list of parameter 0 gives {0, 1}: the set drops repeats and iterates in
// ascending order. A null type, or a kind not listed here, adds nothing.
void typeParametersIn(const CoreTypePtr& type, std::set<std::int32_t>& into) {
  if (!type) return;
  if (const auto* parameter = type->as<ir::CoreType::Parameter>()) {
    into.insert(parameter->index());
  } else if (const auto* declared = type->as<ir::CoreType::Declared>()) {
    for (const auto& argument : declared->arguments()) typeParametersIn(argument, into);
  } else if (const auto* function = type->as<ir::CoreType::Function>()) {
    typeParametersIn(function->returnType(), into);
    for (const auto& parameterType : function->parameterTypes()) typeParametersIn(parameterType, into);
  } else if (const auto* reference = type->as<ir::CoreType::Reference>()) {
    typeParametersIn(reference->target(), into);
  }
}
}  // namespace

TypeExpressionPtr ProgramBuilder::Work::staticType(const Body& body, const CoreTypePtr& type) {
  // A static type written with the callable's type parameters: at run time
  // they are replaced by the reified types held in its reified type locals.
  // A parameter without such a local (one the callable does not reify) stays
  // as written, and so does the whole type then.
  std::set<std::int32_t> parameters;
  typeParametersIn(type, parameters);
  const auto& locals = body.callable.reifiedTypeLocals();
  std::vector<std::int32_t> indices;
  std::vector<FrameBinding> bindings;
  // The list of locals is indexed by type parameter. With the locals {5, 6} and a type that
  // mentions parameters 0 and 1, parameter 0 is read from local 5 and parameter 1 from local 6.
  for (std::int32_t parameter : parameters) {
    // With a single local and the parameters {0, 2}, parameter 0 is bound first and parameter 2
    // then fails this test. Both lists are cleared together, which drops the binding already made
    // and keeps them equally long.
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= locals.size()) {
      indices.clear();
      bindings.clear();
      break;
    }
    indices.push_back(parameter);
    bindings.emplace_back(locals[static_cast<std::size_t>(parameter)], SlotKind::Object);
  }
  return std::make_unique<TypeDescriptor>(runtimeForm(type, body.definition), std::move(indices), std::move(bindings));
}

// Patterns and bodies are parallel lists in the order of the arms, so the body at a position
// belongs to the pattern at the same position.
ExpressionPtr ProgramBuilder::Work::switchExpression(const Body& body, const CoreExpression::Switch& node) {
  ExpressionPtr value = expression(body, node.value());
  std::vector<PatternPtr> patterns;
  Statements bodies;
  for (const auto& arm : node.cases()) {
    patterns.push_back(pattern(body, arm.pattern()));
    // An arm without a body gets an empty block, placed at the switch itself. Skipping it would
    // shift the later bodies against their patterns.
    bodies.push_back(arm.body() ? block(body, arm.body()) : std::make_unique<S::Block>(body.place(node), Statements{}));
  }
  return std::make_unique<E::Switch>(body.place(node), std::move(value), std::move(patterns), std::move(bodies));
}

// Builds the matcher for one pattern; a variant pattern recurses into its arguments, so nested
// patterns become nested nodes. An absent pattern or an unsupported literal throws here, before
// the program runs.
PatternPtr ProgramBuilder::Work::pattern(const Body& body, const ir::CorePatternPtr& pointer) {
  if (!pointer) throw core::IllegalStateFailure("pattern is absent");
  using Kind = ir::CorePattern::Kind;
  switch (pointer->kind()) {
    case Kind::VARIANT: {
      const auto& node = *pointer->as<ir::CorePattern::Variant>();
      std::vector<PatternPtr> arguments;
      for (const auto& argument : node.arguments()) arguments.push_back(pattern(body, argument));
      return std::make_unique<PatternNodes::Variant>(node.variantKey(), std::move(arguments));
    }
    case Kind::BINDING: {
      const auto& node = *pointer->as<ir::CorePattern::Binding>();
      // The node tests against the run-time type and binds the value to a local. It borrows the
      // relations through a raw pointer, so annotations_->relations_ has to live as long as the
      // pattern does.
      return std::make_unique<PatternNodes::Binding>(body.binding(node.localIndex()),
                                                     typeExpression(node.runtimeType(), body.definition),
                                                     annotations_->relations_.get());
    }
    case Kind::WILDCARD: return std::make_unique<PatternNodes::Wildcard>();
    case Kind::LITERAL: {
      const auto& literal = pointer->as<ir::CorePattern::Literal>()->value();
      // Boolean and string literals are the ones that can be matched. Numeric literals are listed
      // by name so that they give their own message rather than the one for an unknown kind.
      switch (literal.kind()) {
        case ir::CoreLiteralValue::Kind::BOOLEAN:
          return std::make_unique<PatternNodes::Literal>(Value::boolean(literal.booleanValue()));
        case ir::CoreLiteralValue::Kind::STRING:
          return std::make_unique<PatternNodes::Literal>(Value::string(literal.textValue()));
        case ir::CoreLiteralValue::Kind::INTEGER:
        case ir::CoreLiteralValue::Kind::LONG:
        case ir::CoreLiteralValue::Kind::DOUBLE: throw core::IllegalStateFailure("unsupported core pattern literal");
      }
      throw core::NoMatchingCaseFailure("unknown literal kind");
    }
  }
  throw core::NoMatchingCaseFailure("unknown pattern kind");
}

ExpressionPtr ProgramBuilder::Work::collectionLiteral(const Body& body, const CoreExpression::CollectionLiteral& node) {
  std::vector<CollectionElementPtr> elements;
  elements.reserve(node.elements().size());
  for (const auto& element : node.elements()) elements.push_back(this->element(body, element));
  // A repeated element over a guest iterable calls guest code: the literal is
  // its call site.
  return std::make_unique<TracedCallSite>(std::make_unique<E::CollectionLiteral>(
      body.place(node), node.materializer(), std::move(elements), typeExpression(node.runtimeType(), body.definition)));
}

// Builds one element of a collection literal. Conditional and repeated elements contain further
// elements, so the method recurses and the two can be nested in either order.
CollectionElementPtr ProgramBuilder::Work::element(const Body& body, const ir::CoreCollectionElementPtr& pointer) {
  if (!pointer) throw core::IllegalStateFailure("collection element is absent");
  using Kind = ir::CoreCollectionElement::Kind;
  switch (pointer->elementKind()) {
    case Kind::EXPRESSION:
      // A plain element is itself a core expression; its element kind is what makes this unchecked
      // cast valid.
      return std::make_unique<CollectionElementNode::Value>(
          expression(body, std::static_pointer_cast<const CoreExpression>(pointer)));
    case Kind::CONDITIONAL: {
      const auto& node = *pointer->as<ir::CoreCollectionElement::Conditional>();
      ExpressionPtr condition = expression(body, node.condition());
      CollectionElementPtr thenElement = element(body, node.thenElement());
      // A missing else element stays null, which tells the node that a false condition has no
      // element to add.
      CollectionElementPtr elseElement = node.elseElement() ? element(body, node.elseElement()) : nullptr;
      return std::make_unique<CollectionElementNode::Conditional>(std::move(condition), std::move(thenElement),
                                                                  std::move(elseElement));
    }
    case Kind::REPEATED: {
      const auto& node = *pointer->as<ir::CoreCollectionElement::Repeated>();
      // The loop reports its failures at the repeated element's own place.
      auto place = std::make_unique<const PlacedNode>(body.place(node));
      // The raw pointer is taken before the owner is moved away. Moving a unique_ptr leaves the
      // object at its address, so location stays valid for as long as prepared_ keeps the place,
      // which must cover the life of the loop node.
      const RuntimeLocation* location = place.get();
      prepared_->places_.push_back(std::move(place));
      // The loop's body is an element rather than a statement, so it is built by recursion and
      // wrapped in ElementBody for the loop builder.
      return std::make_unique<CollectionElementNode::Repeated>(iterationLoop(
          body, location, node.iteratorLocal(), node.variableLocal(), node.indexLocal(), node.iterable(),
          node.iteration(), std::make_unique<const IterationLoopNode::ElementBody>(element(body, node.element()))));
    }
  }
  throw core::NoMatchingCaseFailure("unknown collection element kind");
}

// Builds the node for one expression and, through recursion, for the tree below it. The cases
// return directly, so the throw at the end is reached for a kind that the switch does not list.
ExpressionPtr ProgramBuilder::Work::expression(const Body& body, const ir::CoreExpressionPtr& pointer) {
  if (!pointer) throw core::IllegalStateFailure("expression is absent");
  // From here on the local name hides the method of the same name, which is why the recursive
  // calls in this body are written this->expression.
  const CoreExpression& expression = *pointer;
  using Kind = CoreExpression::Kind;
  const NodePlace place = body.place(expression);
  switch (expression.kind()) {
    case Kind::LITERAL: {
      const auto& node = *expression.as<CoreExpression::Literal>();
      const auto& literal = node.value();
      Value value;
      switch (literal.kind()) {
        case ir::CoreLiteralValue::Kind::INTEGER:
          // Code points arrive as integer literals, and the static type tells the two apart: 65
          // typed std.core.CodePoint becomes the code point 65, and with another type the integer
          // 65.
          value = builtinName(node.type()) == "std.core.CodePoint" ? Value::codePoint(literal.integerValue())
                                                                   : Value::integer(literal.integerValue());
          break;
        case ir::CoreLiteralValue::Kind::LONG: value = Value::longValue(literal.longValue()); break;
        case ir::CoreLiteralValue::Kind::DOUBLE: value = Value::doubleValue(literal.doubleValue()); break;
        case ir::CoreLiteralValue::Kind::BOOLEAN: value = Value::boolean(literal.booleanValue()); break;
        case ir::CoreLiteralValue::Kind::STRING: value = Value::string(literal.textValue()); break;
      }
      return std::make_unique<E::Literal>(place, std::move(value));
    }
    case Kind::NULL_LITERAL: return std::make_unique<E::NullLiteral>(place);
    case Kind::LOCAL_READ: {
      const auto& node = *expression.as<CoreExpression::LocalRead>();
      // The binding comes from the body, which knows how the local is stored; the core node
      // carries just its index.
      return std::make_unique<E::ReadLocal>(place, body.binding(node.localIndex()));
    }
    case Kind::PARAMETER_PROVIDED: {
      const auto& node = *expression.as<CoreExpression::ParameterProvided>();
      return std::make_unique<E::ParameterProvided>(place, node.parameterIndex());
    }
    case Kind::LET: {
      const auto& node = *expression.as<CoreExpression::Let>();
      return std::make_unique<E::Let>(place, body.binding(node.localIndex()),
                                      this->expression(body, node.initializer()), this->expression(body, node.body()));
    }
    case Kind::FIELD_READ: {
      const auto& node = *expression.as<CoreExpression::FieldRead>();
      // The core program names the field by owner and ordinal; fieldKey() turns that into the
      // declaring aggregate and the field's name, by which the node reads it.
      return std::make_unique<E::ReadField>(place, node.nullSafe(), this->expression(body, node.receiver()),
                                            fieldKey(node.field(), body.definition));
    }
    case Kind::UNARY: {
      const auto& node = *expression.as<CoreExpression::Unary>();
      ExpressionPtr operand = this->expression(body, node.operand());
      switch (node.unaryOperator()) {
        case ir::CoreUnaryOperator::NOT: return std::make_unique<E::Not>(place, std::move(operand));
        case ir::CoreUnaryOperator::NON_NULL: return std::make_unique<E::NonNull>(place, std::move(operand));
        case ir::CoreUnaryOperator::NEGATE: {
          // x * -1 negates every kind exactly: wrapping for MIN, -0.0 for 0.0.
          const std::string kind = builtinName(node.type());
          // The factor has the operand's own kind, so negating the Long 5 multiplies by the Long
          // -1 and stays a Long. Subtracting from zero would not do for floating point: 0.0 - 0.0
          // is 0.0, whereas 0.0 * -1.0 is -0.0. A type not named here gets the Integer factor.
          Value minusOne = kind == "std.core.Long"     ? Value::longValue(-1)
                           : kind == "std.core.Double" ? Value::doubleValue(-1.0)
                           : kind == "std.core.Float"  ? Value::floatValue(-1.0f)
                                                       : Value::integer(-1);
          // The factor has no place of its own in the source, so it takes the place of the
          // negation.
          return std::make_unique<E::Multiply>(place, std::move(operand),
                                               std::make_unique<E::Literal>(place, std::move(minusOne)));
        }
        case ir::CoreUnaryOperator::THROW: return std::make_unique<E::ThrowValue>(place, std::move(operand));
      }
      throw core::NoMatchingCaseFailure("unknown unary operator");
    }
    case Kind::BINARY: {
      const auto& node = *expression.as<CoreExpression::Binary>();
      // Both operands are built up front for every operator, AND, OR and COALESCE included.
      // Building a node does not run it, so whether the right side is evaluated remains the node's
      // decision.
      ExpressionPtr left = this->expression(body, node.left());
      ExpressionPtr right = this->expression(body, node.right());
      using Op = ir::CoreBinaryOperator;
      switch (node.binaryOperator()) {
        case Op::ADD: return std::make_unique<E::Add>(place, std::move(left), std::move(right));
        case Op::STRING_CONCAT: return std::make_unique<E::StringConcat>(place, std::move(left), std::move(right));
        case Op::SUBTRACT: return std::make_unique<E::Subtract>(place, std::move(left), std::move(right));
        case Op::MULTIPLY: return std::make_unique<E::Multiply>(place, std::move(left), std::move(right));
        case Op::DIVIDE: return std::make_unique<E::Divide>(place, std::move(left), std::move(right));
        case Op::REMAINDER: return std::make_unique<E::Remainder>(place, std::move(left), std::move(right));
        case Op::LESS: return std::make_unique<E::Less>(place, std::move(left), std::move(right));
        case Op::LESS_EQUAL: return std::make_unique<E::LessEqual>(place, std::move(left), std::move(right));
        case Op::GREATER: return std::make_unique<E::Greater>(place, std::move(left), std::move(right));
        case Op::GREATER_EQUAL: return std::make_unique<E::GreaterEqual>(place, std::move(left), std::move(right));
        case Op::EQUAL: return std::make_unique<E::Equal>(place, std::move(left), std::move(right));
        case Op::NOT_EQUAL: return std::make_unique<E::NotEqual>(place, std::move(left), std::move(right));
        case Op::AND: return std::make_unique<E::And>(place, std::move(left), std::move(right));
        case Op::OR: return std::make_unique<E::Or>(place, std::move(left), std::move(right));
        case Op::COALESCE: return std::make_unique<E::Coalesce>(place, std::move(left), std::move(right));
      }
      throw core::NoMatchingCaseFailure("unknown binary operator");
    }
    case Kind::CALL: return call(body, *expression.as<CoreExpression::Call>());
    case Kind::INVOKE: {
      const auto& node = *expression.as<CoreExpression::Invoke>();
      // The callee here is a value computed at run time, such as a closure, so it is built as an
      // expression and no definition is resolved.
      ExpressionPtr callee = this->expression(body, node.callee());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      return std::make_unique<E::Invoke>(place, std::move(callee), std::move(values), std::move(indices));
    }
    case Kind::CONSTRUCT: {
      const auto& node = *expression.as<CoreExpression::Construct>();
      // Target and initializer are separate references: the target says which aggregate the object
      // belongs to, the initializer which callable fills it.
      const DefinitionId aggregate = resolve(node.target(), body.definition);
      const TracedRoot& initializer = callee(body, node.nodeIndex(), resolve(node.initializer(), body.definition));
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      // A constructor states its own count, which can differ from the number of arguments written
      // at this site. An initializer without constructor data falls back to that number, so two
      // arguments give a count of 2.
      const std::int32_t count = initializer.root().constructor() ? initializer.root().constructor()->count()
                                                                  : static_cast<std::int32_t>(values.size());
      std::unique_ptr<const StoringConstructor> stores = StoringConstructor::of(initializer.root());
      // The storing form is used when the initializer can be described as a StoringConstructor and
      // this site's count and argument indices fit it. stores may be null, so it is tested before
      // it is dereferenced; if either test fails, the general Construct below handles the site.
      if (stores && E::StoringConstruct::fits(*stores, count, indices)) {
        // info() builds the aggregate's info on first use, so a construction site can trigger the
        // preparation of the aggregate and its parents.
        return std::make_unique<TracedCallSite>(std::make_unique<E::StoringConstruct>(
            place, count, info(aggregate), &initializer, typeExpression(node.runtimeType(), body.definition),
            std::move(values), std::move(indices), std::move(stores)));
      }
      return std::make_unique<TracedCallSite>(std::make_unique<E::Construct>(
          place, count, info(aggregate), &initializer, typeExpression(node.runtimeType(), body.definition),
          std::move(values), std::move(indices)));
    }
    case Kind::INTRINSIC: {
      const auto& node = *expression.as<CoreExpression::Intrinsic>();
      // The receiver and the run-time type are both optional for an intrinsic. A missing type is
      // passed on as null.
      ExpressionPtr receiver = expressionOrNull(body, node.receiver());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      TypeExpressionPtr type = node.runtimeType() ? typeExpression(*node.runtimeType(), body.definition) : nullptr;
      return E::Intrinsic::make(place, node.nullSafe(), intrinsic(node.intrinsic()), std::move(indices),
                                std::move(receiver), std::move(values), std::move(type));
    }
    case Kind::COLLECTION_LITERAL: return collectionLiteral(body, *expression.as<CoreExpression::CollectionLiteral>());
    case Kind::ENUM_CONSTRUCT: {
      const auto& node = *expression.as<CoreExpression::EnumConstruct>();
      const DefinitionId enumeration = resolve(node.target(), body.definition);
      const auto& definition = program().definition(enumeration);
      const auto* declared = definition ? definition->as<CoreDefinition::Enum>() : nullptr;
      // The check guards the use of declared below, which supplies the enum's name; a target that
      // is absent or of another kind is reported by its id.
      if (!declared) throw core::IllegalStateFailure("enum construction names no enum: " + enumeration.toString());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      // The variant is picked by its key, while the enum is identified by its mapped id and its
      // name.
      return std::make_unique<E::EnumConstruct>(place, identity_->id(enumeration), declared->nominalType().name(),
                                                node.variantKey(), typeExpression(node.runtimeType(), body.definition),
                                                std::move(values), std::move(indices));
    }
    case Kind::SWITCH: return switchExpression(body, *expression.as<CoreExpression::Switch>());
    case Kind::INDEX: {
      // The read operation with the collection as receiver and the position
      // (or key) as its one argument.
      const auto& node = *expression.as<CoreExpression::Index>();
      ExpressionPtr receiver = this->expression(body, node.receiver());
      Expressions values;
      values.push_back(this->expression(body, node.index()));
      // For list[2] the receiver is the list, values holds the expression 2, and the indices {0}
      // assign it to the operation's first parameter. An index read is built as not null-safe and
      // has no type argument.
      return E::Intrinsic::make(place, false, intrinsic(node.readIntrinsic()), std::vector<std::int32_t>{0},
                                std::move(receiver), std::move(values), nullptr);
    }
    case Kind::CLOSURE: return closure(body, *expression.as<CoreExpression::Closure>());
    case Kind::INTERFACE_CALL: {
      const auto& node = *expression.as<CoreExpression::InterfaceCall>();
      const DefinitionId requirement = resolve(node.requirement(), body.definition);
      ExpressionPtr receiver = this->expression(body, node.receiver());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      // This is the same node that virtual calls use. The slot is that of the interface's
      // requirement, which interfaceTargets() enters into an aggregate's table and
      // buildBuiltinDispatch() into those of the builtin collections.
      return std::make_unique<E::DispatchedCall>(
          place, node.nullSafe(), std::move(indices), dispatchNode(slotIdentity(requirement)), std::move(receiver),
          std::move(values), typeExpressions(node.reifiedArguments(), body.definition));
    }
    // References and object copies have no run-time meaning in this system:
    // nothing fixes what a reference is, so a program holding one is refused
    // while it is prepared rather than failing in the middle of a run.
    case Kind::ADDRESS_LOCAL:
    case Kind::ADDRESS_FIELD:
    case Kind::DEREFERENCE:
    case Kind::COPY_OBJECT: refuse(body, enumName(expression.kind()));
  }
  throw core::NoMatchingCaseFailure("unknown expression kind");
}

}  // namespace vesk::interpreter
