/*
 * Copies the tree of a core definition while passing the definition references and types in it
 * through a caller's LinkMapper. CoreRewriter::map picks a helper by definition kind, and a
 * callable's body then goes down through blocks, statements and expressions, with the public
 * resolve overloads and the local helpers calling each other. Rebuilt nodes keep their node
 * indices, local indices and ordinals, and the source tree is left as it was. Nodes with nothing
 * to map here come back as the same pointer and are shared by both trees. Nothing is remembered
 * between calls; the mapper is handed down at each step.
 */
#include "runtime/core/identity/rewriter.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::identity {

namespace {

using ids::DefinitionReferencePtr;
using ir::CoreDefinition;
using ir::CoreDefinitionPtr;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;
using ir::CoreTypePtr;

// Turns a shared pointer into a reference and throws when the pointer is empty. The reference is
// borrowed: it is valid while the caller's pointer keeps the node alive, which holds here because
// each caller has that pointer as a parameter for the whole call.
template <class T>
const T& present(const std::shared_ptr<const T>& value) {
  if (!value) throw NullPointerFailure();
  return *value;
}

// A reference field of the model holds a DefinitionReference, so what the
// mapper answers for it must be one. An absent answer is left to the
// record's own check, which names the component.
DefinitionReferencePtr mapReference(const DefinitionReferencePtr& reference, const LinkMapper& links) {
  // The reference is tested before the mapper, so when both are absent the failure names
  // "reference".
  if (!reference) throw NullPointerFailure("reference");
  if (!links) throw NullPointerFailure("mapper");
  // Asked once for each occurrence, with no cache: a definition named ten times in a body is asked
  // for ten times. The mapper has to give the same answer each time, or one definition ends up
  // under two links in the result.
  ids::CoreDefinitionLinkPtr mapped = links(reference);
  // This test is what makes the static cast below valid. The cast checks nothing by itself, so a
  // pending link let through here would be read as a DefinitionReference that it is not.
  if (mapped && !mapped->isReference()) {
    throw ClassCastFailure("definition link mapper answered a pending reference: " + mapped->toString());
  }
  return std::static_pointer_cast<const ids::DefinitionReference>(std::move(mapped));
}

// Keeps length and order: three references in give three out. A null answer from the mapper keeps
// its slot as a null entry and is not dropped, while a null entry in the source throws.
std::vector<DefinitionReferencePtr> mapReferences(const std::vector<DefinitionReferencePtr>& references,
                                                  const LinkMapper& links) {
  std::vector<DefinitionReferencePtr> out;
  out.reserve(references.size());
  for (const auto& reference : references) out.push_back(mapReference(reference, links));
  return out;
}

// Types are not taken apart here; CoreTypes::mapLinks gets the whole type and the same mapper. The
// test for pending references in mapReference is therefore not made on this path by the code here.
CoreTypePtr mapType(const CoreTypePtr& type, const LinkMapper& links) { return CoreTypes::mapLinks(type, links); }

// An empty optional comes back empty without a mapper call and a set one comes back set, so a
// rewrite cannot give a callable a receiver type, or an aggregate a parent, that the source did
// not have.
std::optional<CoreTypePtr> mapOptionalType(const std::optional<CoreTypePtr>& type, const LinkMapper& links) {
  if (!type) return std::nullopt;
  return mapType(*type, links);
}

// The type at a given position of the result is the mapped form of the type at the same position
// of the source, which keeps parameter and capture lists aligned with whatever is indexed by
// position.
std::vector<CoreTypePtr> mapTypes(const std::vector<CoreTypePtr>& types, const LinkMapper& links) {
  std::vector<CoreTypePtr> out;
  out.reserve(types.size());
  for (const auto& type : types) out.push_back(mapType(type, links));
  return out;
}

// An optional expression component: absent stays absent.
CoreExpressionPtr resolveOptional(const CoreExpressionPtr& expression, const LinkMapper& links) {
  // The test has to be made here because CoreRewriter::resolve throws on a null expression.
  // Without it a return with no value, or a call with no receiver, would fail.
  return expression ? CoreRewriter::resolve(expression, links) : nullptr;
}

// Serves the reified and receiver type arguments of calls, closures and callable references in
// annotations. An empty list gives an empty list.
std::vector<ir::CoreRuntimeType> resolveRuntimeTypes(const std::vector<ir::CoreRuntimeType>& types,
                                                     const LinkMapper& links) {
  std::vector<ir::CoreRuntimeType> out;
  out.reserve(types.size());
  for (const auto& type : types) out.push_back(CoreRewriter::resolve(type, links));
  return out;
}

// ---------------------------------------------------------------------------
// Parts of definitions

std::vector<ir::CoreInterceptor> resolveInterceptors(const std::vector<ir::CoreInterceptor>& interceptors,
                                                     const LinkMapper& links) {
  std::vector<ir::CoreInterceptor> out;
  out.reserve(interceptors.size());
  for (const ir::CoreInterceptor& interceptor : interceptors) {
    // The annotation reference is mapped before the values, and the values keep their order. An
    // interceptor without values still comes out as an interceptor, with an empty list.
    DefinitionReferencePtr annotation = mapReference(interceptor.annotation(), links);
    std::vector<ir::CoreAnnotationValue> values;
    values.reserve(interceptor.values().size());
    for (const auto& value : interceptor.values()) values.push_back(CoreRewriter::resolveAnnotationValue(value, links));
    out.emplace_back(std::move(annotation), std::move(values));
  }
  return out;
}

// Serves aggregate fields and the fields of enum variants alike. The ordinal is copied, and so is
// the ordinal in a CoreFieldReference, so a reference to ordinal 2 of an owner still finds the
// field with ordinal 2 after both have been rewritten.
std::vector<ir::CoreField> resolveFields(const std::vector<ir::CoreField>& fields, const LinkMapper& links) {
  std::vector<ir::CoreField> out;
  out.reserve(fields.size());
  for (const ir::CoreField& field : fields) {
    CoreTypePtr type = mapType(field.type(), links);
    std::vector<ir::CoreInterceptor> interceptors = resolveInterceptors(field.interceptors(), links);
    // Stays an empty optional for a field without an initializer, which keeps "no initializer"
    // apart from an initializer whose target was mapped.
    std::optional<ir::CoreFieldInitializerPtr> initializer;
    if (field.initializer()) {
      // Two dereferences: the first opens the optional, the second follows the shared pointer
      // inside it.
      const ir::CoreFieldInitializer& source = **field.initializer();
      initializer =
          std::make_shared<const ir::CoreFieldInitializer>(source.nodeIndex(), mapReference(source.target(), links));
    }
    out.emplace_back(field.visibility(), field.name(), field.ordinal(), std::move(type), std::move(interceptors),
                     std::move(initializer));
  }
  return out;
}

// Pairs each mapped requirement with its implementation, in source order. Both the conformances of
// aggregates and the builtin conformance definitions come through here, so a change to witness
// handling reaches both.
std::vector<ir::CoreWitness> resolveWitnesses(const std::vector<ir::CoreWitness>& witnesses, const LinkMapper& links) {
  std::vector<ir::CoreWitness> out;
  out.reserve(witnesses.size());
  for (const ir::CoreWitness& witness : witnesses) {
    DefinitionReferencePtr requirement = mapReference(witness.requirement(), links);
    // Starts as a second owner of the source's target and is replaced for a callable target alone.
    // An intrinsic target names no definition reference to map and is shared with the source.
    ir::CoreWitnessTargetPtr implementation = witness.implementation();
    switch (implementation->kind()) {
      case ir::CoreWitnessTarget::Kind::CALLABLE: {
        const auto& callable = static_cast<const ir::CoreWitnessTarget::Callable&>(*implementation);
        // The new target is complete before the assignment drops this pointer's hold on the old
        // one. `callable` refers into the old target and must not be read after this statement.
        implementation =
            std::make_shared<const ir::CoreWitnessTarget::Callable>(mapReference(callable.definition(), links));
        break;
      }
      case ir::CoreWitnessTarget::Kind::INTRINSIC: break;
      // Without this a new kind of target would fall out of the switch and reach the result
      // unmapped, still pointing at the old definition.
      default: throw NoMatchingCaseFailure("unknown CoreWitnessTarget case");
    }
    out.emplace_back(std::move(requirement), std::move(implementation));
  }
  return out;
}

// Goes through the CoreConformance overload, which maps the interface type and then hands the
// witnesses to resolveWitnesses.
std::vector<ir::CoreConformance> resolveConformances(const std::vector<ir::CoreConformance>& conformances,
                                                     const LinkMapper& links) {
  std::vector<ir::CoreConformance> out;
  out.reserve(conformances.size());
  for (const auto& conformance : conformances) out.push_back(CoreRewriter::resolve(conformance, links));
  return out;
}

// ---------------------------------------------------------------------------
// Definitions

// `body` absent: the callable's own body, rewritten.
CoreDefinitionPtr mapCallable(const CoreDefinition::Callable& callable, const LinkMapper& links,
                              ir::CoreBlockPtr body = nullptr) {
  // The parts are mapped into named locals one after another: receiver, type parameters, captures,
  // parameters, interceptors, return type, locals and then the body. C++ leaves the order in which
  // call arguments are evaluated unspecified, so mapping them inside the final constructor call
  // would let the mapper see these parts in no fixed order.
  std::optional<CoreTypePtr> receiverType = mapOptionalType(callable.receiverType(), links);
  std::vector<ir::CoreTypeParameter> typeParameters =
      CoreRewriter::resolveTypeParameters(callable.typeParameters(), links);
  std::vector<CoreTypePtr> captureTypes = mapTypes(callable.captureTypes(), links);
  std::vector<ir::CoreCallableParameter> parameters;
  parameters.reserve(callable.parameters().size());
  // The local index of a parameter is copied, and LocalRead and the assignments copy theirs too,
  // so the rewritten body still reads the parameter from the same local.
  for (const auto& parameter : callable.parameters()) {
    CoreTypePtr type = mapType(parameter.type(), links);
    parameters.emplace_back(parameter.name(), std::move(type), parameter.localIndex(),
                            resolveInterceptors(parameter.interceptors(), links));
  }
  std::vector<ir::CoreInterceptor> interceptors = resolveInterceptors(callable.interceptors(), links);
  CoreTypePtr returnType = mapType(callable.returnType(), links);
  // Index and kind are kept and the type alone is mapped. A local with index 3 stays index 3,
  // which is what the statements and expressions of the body go on using.
  std::vector<ir::CoreLocal> locals;
  locals.reserve(callable.locals().size());
  for (const auto& local : callable.locals())
    locals.emplace_back(local.index(), mapType(local.type(), links), local.kind());
  // Null means that no replacement was given, and the callable's own body is rewritten. A
  // replacement is installed as it stands and is not passed through the mapper, so its links have
  // to be in their final form already.
  if (!body) body = CoreRewriter::resolve(callable.body(), links);
  // captureLocals and reifiedTypeLocals are passed on as they are. The capture types beside them
  // keep their count and order, so a pairing by position is not disturbed.
  return std::make_shared<const CoreDefinition::Callable>(
      std::move(receiverType), std::move(typeParameters), std::move(captureTypes), callable.captureLocals(),
      std::move(parameters), callable.reifiedTypeLocals(), std::move(interceptors), std::move(returnType),
      std::move(locals), std::move(body));
}

// The receiver type of a signature is required and goes straight to mapType, unlike the optional
// one of a callable. There is no body or local to rewrite, and the name is copied, so a lookup by
// name gives the same result before and after.
CoreDefinitionPtr mapSignature(const CoreDefinition::MethodSignature& signature, const LinkMapper& links) {
  CoreTypePtr receiverType = mapType(signature.receiverType(), links);
  std::vector<ir::CoreTypeParameter> typeParameters =
      CoreRewriter::resolveTypeParameters(signature.typeParameters(), links);
  std::vector<CoreTypePtr> parameterTypes = mapTypes(signature.parameterTypes(), links);
  CoreTypePtr returnType = mapType(signature.returnType(), links);
  return std::make_shared<const CoreDefinition::MethodSignature>(signature.name(), std::move(receiverType),
                                                                 std::move(typeParameters), std::move(parameterTypes),
                                                                 std::move(returnType));
}

// The nominal type key, aggregate kind, value category and field count are copied and not offered
// to the mapper. A rewrite therefore changes what an aggregate points to but not its own name. The
// field count is taken from the source and not worked out from the new field list.
CoreDefinitionPtr mapAggregate(const CoreDefinition::Aggregate& aggregate, const LinkMapper& links) {
  std::vector<ir::CoreTypeParameter> typeParameters =
      CoreRewriter::resolveTypeParameters(aggregate.typeParameters(), links);
  std::optional<CoreTypePtr> parentType = mapOptionalType(aggregate.parentType(), links);
  std::vector<ir::CoreField> fields = resolveFields(aggregate.fields(), links);
  std::vector<ir::CoreMethodDispatch> dispatch;
  dispatch.reserve(aggregate.dispatch().size());
  // All three parts of an entry are mapped, the slot before the target. When slot and target name
  // the same definition the mapper is asked twice, and both answers have to agree for the entry to
  // keep that meaning.
  for (const auto& entry : aggregate.dispatch()) {
    DefinitionReferencePtr slot = mapReference(entry.slot(), links);
    DefinitionReferencePtr target = mapReference(entry.target(), links);
    dispatch.emplace_back(std::move(slot), std::move(target), mapType(entry.receiverType(), links));
  }
  std::vector<DefinitionReferencePtr> constructors = mapReferences(aggregate.constructors(), links);
  std::vector<ir::CoreConformance> conformances = resolveConformances(aggregate.conformances(), links);
  return std::make_shared<const CoreDefinition::Aggregate>(
      aggregate.nominalType(), aggregate.aggregateKind(), aggregate.valueCategory(), std::move(typeParameters),
      std::move(parentType), aggregate.fieldCount(), std::move(fields), std::move(dispatch), std::move(constructors),
      std::move(conformances));
}

// The variant key is copied here, and also in enum constructions, variant patterns and enum
// references of annotations, so these go on naming the same variant. A variant without fields gets
// an empty field list.
CoreDefinitionPtr mapEnum(const CoreDefinition::Enum& definition, const LinkMapper& links) {
  std::vector<ir::CoreTypeParameter> typeParameters =
      CoreRewriter::resolveTypeParameters(definition.typeParameters(), links);
  std::vector<ir::CoreEnumVariant> variants;
  variants.reserve(definition.variants().size());
  for (const auto& variant : definition.variants())
    variants.emplace_back(variant.key(), resolveFields(variant.fields(), links));
  return std::make_shared<const CoreDefinition::Enum>(definition.nominalType(), std::move(typeParameters),
                                                      std::move(variants));
}

// The parents are types and the declared methods are references, so the two lists take different
// paths: a pending answer for a method is refused by mapReference, while the parents are left to
// CoreTypes::mapLinks.
CoreDefinitionPtr mapInterface(const CoreDefinition::Interface& definition, const LinkMapper& links) {
  std::vector<ir::CoreTypeParameter> typeParameters =
      CoreRewriter::resolveTypeParameters(definition.typeParameters(), links);
  std::vector<CoreTypePtr> directParents = mapTypes(definition.directParents(), links);
  std::vector<DefinitionReferencePtr> declaredMethods = mapReferences(definition.declaredMethods(), links);
  return std::make_shared<const CoreDefinition::Interface>(definition.nominalType(), std::move(typeParameters),
                                                           std::move(directParents), std::move(declaredMethods));
}

// Both types are required. They are mapped before the witnesses, the builtin type first, and all
// of them can use the type parameters of this definition, whose indices are kept.
CoreDefinitionPtr mapBuiltinConformance(const CoreDefinition::BuiltinConformance& definition, const LinkMapper& links) {
  std::vector<ir::CoreTypeParameter> typeParameters =
      CoreRewriter::resolveTypeParameters(definition.typeParameters(), links);
  CoreTypePtr concreteBuiltinType = mapType(definition.concreteBuiltinType(), links);
  CoreTypePtr interfaceType = mapType(definition.interfaceType(), links);
  return std::make_shared<const CoreDefinition::BuiltinConformance>(
      std::move(typeParameters), std::move(concreteBuiltinType), std::move(interfaceType),
      resolveWitnesses(definition.witnesses(), links));
}

// ---------------------------------------------------------------------------
// Statements

std::vector<ir::CoreCatchClause> resolveCatches(const std::vector<ir::CoreCatchClause>& catches,
                                                const LinkMapper& links) {
  // Clauses keep their order, and the local of the caught value keeps its index, so the clause
  // body still reads it from the same place. A try without catches gives an empty list.
  std::vector<ir::CoreCatchClause> out;
  out.reserve(catches.size());
  for (const auto& clause : catches) {
    CoreTypePtr type = mapType(clause.type(), links);
    out.emplace_back(std::move(type), clause.localIndex(), CoreRewriter::resolve(clause.body(), links));
  }
  return out;
}

// The casts below check nothing and rely on kind() matching the class of the node, so a new case
// has to cast to the class that reports that kind. The pointer is not tested here, because
// CoreRewriter::resolve, the one caller, does so first. Child nodes go back through the public
// overloads, which test each of them in turn.
ir::CoreStatementPtr resolveStatement(const ir::CoreStatementPtr& statement, const LinkMapper& links) {
  const std::int32_t node = statement->nodeIndex();
  switch (statement->kind()) {
    case CoreStatement::Kind::LOCAL_DECLARATION: {
      const auto& s = static_cast<const CoreStatement::LocalDeclaration&>(*statement);
      return std::make_shared<const CoreStatement::LocalDeclaration>(node, s.localIndex(),
                                                                     CoreRewriter::resolve(s.initializer(), links));
    }
    case CoreStatement::Kind::LOCAL_ASSIGNMENT: {
      const auto& s = static_cast<const CoreStatement::LocalAssignment&>(*statement);
      return std::make_shared<const CoreStatement::LocalAssignment>(node, s.localIndex(),
                                                                    CoreRewriter::resolve(s.value(), links));
    }
    case CoreStatement::Kind::FIELD_ASSIGNMENT: {
      const auto& s = static_cast<const CoreStatement::FieldAssignment&>(*statement);
      // The receiver, the field's owner and the value are mapped in this order, each into its own
      // local.
      CoreExpressionPtr receiver = CoreRewriter::resolve(s.receiver(), links);
      ir::CoreFieldReference field = CoreRewriter::resolve(s.field(), links);
      CoreExpressionPtr value = CoreRewriter::resolve(s.value(), links);
      return std::make_shared<const CoreStatement::FieldAssignment>(node, std::move(receiver), std::move(field),
                                                                    std::move(value));
    }
    case CoreStatement::Kind::INTRINSIC_ASSIGNMENT: {
      const auto& s = static_cast<const CoreStatement::IntrinsicAssignment&>(*statement);
      CoreExpressionPtr receiver = CoreRewriter::resolve(s.receiver(), links);
      // The index is the one part that may be absent and then stays null; a null receiver or value
      // throws.
      CoreExpressionPtr index = resolveOptional(s.index(), links);
      CoreExpressionPtr value = CoreRewriter::resolve(s.value(), links);
      return std::make_shared<const CoreStatement::IntrinsicAssignment>(node, s.intrinsic(), std::move(receiver),
                                                                        std::move(index), std::move(value));
    }
    case CoreStatement::Kind::REFERENCE_ASSIGNMENT: {
      const auto& s = static_cast<const CoreStatement::ReferenceAssignment&>(*statement);
      CoreExpressionPtr reference = CoreRewriter::resolve(s.reference(), links);
      return std::make_shared<const CoreStatement::ReferenceAssignment>(node, std::move(reference),
                                                                        CoreRewriter::resolve(s.value(), links));
    }
    case CoreStatement::Kind::EXPRESSION_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::ExpressionStatement&>(*statement);
      return std::make_shared<const CoreStatement::ExpressionStatement>(node,
                                                                        CoreRewriter::resolve(s.expression(), links));
    }
    case CoreStatement::Kind::IF_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::IfStatement&>(*statement);
      CoreExpressionPtr condition = CoreRewriter::resolve(s.condition(), links);
      ir::CoreBlockPtr thenBlock = CoreRewriter::resolve(s.thenBlock(), links);
      // The else block is required, in contrast to the finally block of a try: a null one throws.
      // An if without an else therefore has to carry an empty block.
      return std::make_shared<const CoreStatement::IfStatement>(node, std::move(condition), std::move(thenBlock),
                                                                CoreRewriter::resolve(s.elseBlock(), links));
    }
    case CoreStatement::Kind::CONDITIONAL_FOR_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::ConditionalForStatement&>(*statement);
      CoreExpressionPtr condition = CoreRewriter::resolve(s.condition(), links);
      return std::make_shared<const CoreStatement::ConditionalForStatement>(node, std::move(condition),
                                                                            CoreRewriter::resolve(s.body(), links));
    }
    case CoreStatement::Kind::FOR_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::ForStatement&>(*statement);
      CoreExpressionPtr iterable = CoreRewriter::resolve(s.iterable(), links);
      ir::CoreBlockPtr body = CoreRewriter::resolve(s.body(), links);
      // The three locals of the loop are copied. The iteration is mapped along with the body,
      // since an interface iteration holds references to the three methods that drive the loop.
      return std::make_shared<const CoreStatement::ForStatement>(node, s.iteratorLocal(), s.variableLocal(),
                                                                 s.indexLocal(), std::move(iterable), std::move(body),
                                                                 CoreRewriter::resolve(s.iteration(), links));
    }
    case CoreStatement::Kind::TRY_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::TryStatement&>(*statement);
      ir::CoreBlockPtr body = CoreRewriter::resolve(s.body(), links);
      std::vector<ir::CoreCatchClause> catches = resolveCatches(s.catches(), links);
      // A try may have no finally block, and the block overload throws on null, so the test is
      // needed here.
      ir::CoreBlockPtr finallyBlock = s.finallyBlock() ? CoreRewriter::resolve(s.finallyBlock(), links) : nullptr;
      return std::make_shared<const CoreStatement::TryStatement>(node, std::move(body), std::move(catches),
                                                                 std::move(finallyBlock));
    }
    case CoreStatement::Kind::THROW_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::ThrowStatement&>(*statement);
      return std::make_shared<const CoreStatement::ThrowStatement>(node, CoreRewriter::resolve(s.exception(), links));
    }
    case CoreStatement::Kind::RETURN_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::ReturnStatement&>(*statement);
      return std::make_shared<const CoreStatement::ReturnStatement>(node, resolveOptional(s.value(), links));
    }
    case CoreStatement::Kind::YIELD_STATEMENT: {
      const auto& s = static_cast<const CoreStatement::YieldStatement&>(*statement);
      return std::make_shared<const CoreStatement::YieldStatement>(node, CoreRewriter::resolve(s.value(), links));
    }
    // There is nothing in it to map, so the source node itself goes into the new block. Sharing it
    // does no harm because nodes are held through pointers to const.
    case CoreStatement::Kind::BREAK_STATEMENT: return statement;
  }
  // The switch has no default, which lets a compiler warn when a new statement kind has no case. A
  // kind that matches none of them ends here instead of running off the end of a function that has
  // to return a value.
  throw NoMatchingCaseFailure("unknown CoreStatement case");
}

// ---------------------------------------------------------------------------
// Expressions

std::vector<ir::CoreSwitchCase> resolveCases(const std::vector<ir::CoreSwitchCase>& cases, const LinkMapper& links) {
  std::vector<ir::CoreSwitchCase> out;
  out.reserve(cases.size());
  for (const auto& switchCase : cases) {
    // The pattern is mapped before the body it guards. Cases keep their order, and none are merged
    // or dropped, even if two patterns become equal after mapping.
    ir::CorePatternPtr pattern = CoreRewriter::resolve(switchCase.pattern(), links);
    out.emplace_back(std::move(pattern), CoreRewriter::resolve(switchCase.body(), links));
  }
  return out;
}

// Works like resolveStatement, and also maps the type that an expression carries. Let is rebuilt
// without a type argument, and a parameter-provided node is returned as it is. Both callers, the
// expression overload and the collection element overload, have tested the pointer before.
CoreExpressionPtr resolveExpression(const CoreExpressionPtr& expression, const LinkMapper& links) {
  const std::int32_t node = expression->nodeIndex();
  switch (expression->kind()) {
    case CoreExpression::Kind::LITERAL: {
      const auto& e = static_cast<const CoreExpression::Literal&>(*expression);
      return std::make_shared<const CoreExpression::Literal>(node, e.value(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::NULL_LITERAL: {
      const auto& e = static_cast<const CoreExpression::NullLiteral&>(*expression);
      return std::make_shared<const CoreExpression::NullLiteral>(node, mapType(e.type(), links));
    }
    case CoreExpression::Kind::COLLECTION_LITERAL: {
      const auto& e = static_cast<const CoreExpression::CollectionLiteral&>(*expression);
      std::vector<ir::CoreCollectionElementPtr> elements;
      elements.reserve(e.elements().size());
      // Elements can be plain expressions, conditionals or repetitions, so they take the
      // collection element overload. A conditional is one element whatever it yields at run time:
      // a literal with one plain and one conditional element has two entries before and after.
      for (const auto& element : e.elements()) elements.push_back(CoreRewriter::resolve(element, links));
      // The node holds a runtime type as well as its type, and both have to be mapped; with one
      // left out the two would name different definitions once the mapper changes a link.
      ir::CoreRuntimeType runtimeType = CoreRewriter::resolve(e.runtimeType(), links);
      return std::make_shared<const CoreExpression::CollectionLiteral>(
          node, std::move(elements), e.materializer(), std::move(runtimeType), mapType(e.type(), links));
    }
    case CoreExpression::Kind::LOCAL_READ: {
      const auto& e = static_cast<const CoreExpression::LocalRead&>(*expression);
      return std::make_shared<const CoreExpression::LocalRead>(node, e.localIndex(), mapType(e.type(), links));
    }
    // Handed back as the same node, so the mapper is not asked for anything in it.
    case CoreExpression::Kind::PARAMETER_PROVIDED: return expression;
    case CoreExpression::Kind::LET: {
      const auto& e = static_cast<const CoreExpression::Let&>(*expression);
      // The initializer is mapped before the body. The local index that joins them is copied, so
      // reads of that local in the body still mean this initializer.
      CoreExpressionPtr initializer = CoreRewriter::resolve(e.initializer(), links);
      return std::make_shared<const CoreExpression::Let>(node, e.localIndex(), std::move(initializer),
                                                         CoreRewriter::resolve(e.body(), links));
    }
    case CoreExpression::Kind::FIELD_READ: {
      const auto& e = static_cast<const CoreExpression::FieldRead&>(*expression);
      CoreExpressionPtr receiver = CoreRewriter::resolve(e.receiver(), links);
      // Just the owner inside the field reference changes. The ordinal stays, so the mapped owner
      // must lay out its fields under the same ordinals.
      ir::CoreFieldReference field = CoreRewriter::resolve(e.field(), links);
      return std::make_shared<const CoreExpression::FieldRead>(node, std::move(receiver), std::move(field),
                                                               e.nullSafe(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::ADDRESS_LOCAL: {
      const auto& e = static_cast<const CoreExpression::AddressLocal&>(*expression);
      return std::make_shared<const CoreExpression::AddressLocal>(node, e.localIndex(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::ADDRESS_FIELD: {
      const auto& e = static_cast<const CoreExpression::AddressField&>(*expression);
      CoreExpressionPtr receiver = CoreRewriter::resolve(e.receiver(), links);
      ir::CoreFieldReference field = CoreRewriter::resolve(e.field(), links);
      return std::make_shared<const CoreExpression::AddressField>(node, std::move(receiver), std::move(field),
                                                                  mapType(e.type(), links));
    }
    case CoreExpression::Kind::DEREFERENCE: {
      const auto& e = static_cast<const CoreExpression::Dereference&>(*expression);
      CoreExpressionPtr reference = CoreRewriter::resolve(e.reference(), links);
      return std::make_shared<const CoreExpression::Dereference>(node, std::move(reference), mapType(e.type(), links));
    }
    case CoreExpression::Kind::ENUM_CONSTRUCT: {
      const auto& e = static_cast<const CoreExpression::EnumConstruct&>(*expression);
      // The enum is named three times over, by the target reference, the runtime type and the type
      // of the expression. Each is mapped by its own call, so the mapper has to treat references
      // and types alike for the node to stay consistent.
      DefinitionReferencePtr target = mapReference(e.target(), links);
      ir::CoreRuntimeType runtimeType = CoreRewriter::resolve(e.runtimeType(), links);
      std::vector<ir::CoreArgument> arguments = CoreRewriter::resolveArguments(e.arguments(), links);
      return std::make_shared<const CoreExpression::EnumConstruct>(node, std::move(target), e.variantKey(),
                                                                   std::move(runtimeType), std::move(arguments),
                                                                   mapType(e.type(), links));
    }
    case CoreExpression::Kind::UNARY: {
      const auto& e = static_cast<const CoreExpression::Unary&>(*expression);
      CoreExpressionPtr operand = CoreRewriter::resolve(e.operand(), links);
      return std::make_shared<const CoreExpression::Unary>(node, e.unaryOperator(), std::move(operand),
                                                           mapType(e.type(), links));
    }
    case CoreExpression::Kind::BINARY: {
      const auto& e = static_cast<const CoreExpression::Binary&>(*expression);
      // Left is mapped before right, each into its own local, because as two arguments of one call
      // they could be evaluated in either order.
      CoreExpressionPtr left = CoreRewriter::resolve(e.left(), links);
      CoreExpressionPtr right = CoreRewriter::resolve(e.right(), links);
      return std::make_shared<const CoreExpression::Binary>(node, std::move(left), e.binaryOperator(), std::move(right),
                                                            mapType(e.type(), links));
    }
    case CoreExpression::Kind::SWITCH: {
      const auto& e = static_cast<const CoreExpression::Switch&>(*expression);
      CoreExpressionPtr value = CoreRewriter::resolve(e.value(), links);
      std::vector<ir::CoreSwitchCase> cases = resolveCases(e.cases(), links);
      return std::make_shared<const CoreExpression::Switch>(node, std::move(value), std::move(cases),
                                                            mapType(e.type(), links));
    }
    case CoreExpression::Kind::INDEX: {
      const auto& e = static_cast<const CoreExpression::Index&>(*expression);
      CoreExpressionPtr receiver = CoreRewriter::resolve(e.receiver(), links);
      CoreExpressionPtr index = CoreRewriter::resolve(e.index(), links);
      // The read and write intrinsics are not definition references and are copied. They stand
      // side by side in the constructor call, read before write.
      return std::make_shared<const CoreExpression::Index>(
          node, std::move(receiver), std::move(index), e.readIntrinsic(), e.writeIntrinsic(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::COPY_OBJECT: {
      const auto& e = static_cast<const CoreExpression::CopyObject&>(*expression);
      CoreExpressionPtr receiver = CoreRewriter::resolve(e.receiver(), links);
      return std::make_shared<const CoreExpression::CopyObject>(node, std::move(receiver), e.nullSafe(),
                                                                mapType(e.type(), links));
    }
    case CoreExpression::Kind::CLOSURE: {
      const auto& e = static_cast<const CoreExpression::Closure&>(*expression);
      DefinitionReferencePtr target = mapReference(e.target(), links);
      // A closure may have no receiver, and null is kept. Captures have no such allowance: each
      // one is resolved through the overload that throws on null.
      CoreExpressionPtr receiver = resolveOptional(e.receiver(), links);
      std::vector<CoreExpressionPtr> captures;
      captures.reserve(e.captures().size());
      for (const auto& capture : e.captures()) captures.push_back(CoreRewriter::resolve(capture, links));
      // The reified list and the receiver list have the same C++ type, so exchanging them in the
      // constructor call below would still compile. The constructor takes the reified arguments
      // first.
      std::vector<ir::CoreRuntimeType> reified = resolveRuntimeTypes(e.reifiedArguments(), links);
      std::vector<ir::CoreRuntimeType> receiverArguments = resolveRuntimeTypes(e.receiverTypeArguments(), links);
      return std::make_shared<const CoreExpression::Closure>(
          node, std::move(target), std::move(receiver), std::move(captures), std::move(reified),
          std::move(receiverArguments), e.isVirtual(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::INVOKE: {
      const auto& e = static_cast<const CoreExpression::Invoke&>(*expression);
      CoreExpressionPtr callee = CoreRewriter::resolve(e.callee(), links);
      // Arguments follow the callee, which is an expression here and not a definition reference.
      // The link of an invoked closure is thus mapped when the callee itself is rewritten.
      std::vector<ir::CoreArgument> arguments = CoreRewriter::resolveArguments(e.arguments(), links);
      return std::make_shared<const CoreExpression::Invoke>(node, std::move(callee), std::move(arguments),
                                                            mapType(e.type(), links));
    }
    case CoreExpression::Kind::CALL: {
      const auto& e = static_cast<const CoreExpression::Call&>(*expression);
      DefinitionReferencePtr target = mapReference(e.target(), links);
      // Null is kept for a call without a receiver. The virtual and null-safe flags are copied
      // further down, so a rewrite changes which definition is named but not how the call is made.
      CoreExpressionPtr receiver = resolveOptional(e.receiver(), links);
      std::vector<ir::CoreArgument> arguments = CoreRewriter::resolveArguments(e.arguments(), links);
      std::vector<ir::CoreRuntimeType> reified = resolveRuntimeTypes(e.reifiedArguments(), links);
      std::vector<ir::CoreRuntimeType> receiverArguments = resolveRuntimeTypes(e.receiverTypeArguments(), links);
      return std::make_shared<const CoreExpression::Call>(
          node, std::move(target), std::move(receiver), std::move(arguments), std::move(reified),
          std::move(receiverArguments), e.isVirtual(), e.nullSafe(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::INTERFACE_CALL: {
      const auto& e = static_cast<const CoreExpression::InterfaceCall&>(*expression);
      // Names the interface requirement and not an implementation; the implementation is tied to
      // it by the witnesses, whose requirement side goes through the same mapper. The receiver is
      // required here, where Call accepts none.
      DefinitionReferencePtr requirement = mapReference(e.requirement(), links);
      CoreExpressionPtr receiver = CoreRewriter::resolve(e.receiver(), links);
      std::vector<ir::CoreArgument> arguments = CoreRewriter::resolveArguments(e.arguments(), links);
      std::vector<ir::CoreRuntimeType> reified = resolveRuntimeTypes(e.reifiedArguments(), links);
      return std::make_shared<const CoreExpression::InterfaceCall>(node, std::move(requirement), std::move(receiver),
                                                                   std::move(arguments), std::move(reified),
                                                                   e.nullSafe(), mapType(e.type(), links));
    }
    case CoreExpression::Kind::CONSTRUCT: {
      const auto& e = static_cast<const CoreExpression::Construct&>(*expression);
      DefinitionReferencePtr target = mapReference(e.target(), links);
      // Target and initializer are separate references of the same type, both required:
      // mapReference throws when either is null. Their order in the constructor call is all that
      // tells them apart.
      DefinitionReferencePtr initializer = mapReference(e.initializer(), links);
      ir::CoreRuntimeType runtimeType = CoreRewriter::resolve(e.runtimeType(), links);
      std::vector<ir::CoreArgument> arguments = CoreRewriter::resolveArguments(e.arguments(), links);
      return std::make_shared<const CoreExpression::Construct>(node, std::move(target), std::move(initializer),
                                                               std::move(runtimeType), std::move(arguments),
                                                               mapType(e.type(), links));
    }
    case CoreExpression::Kind::INTRINSIC: {
      const auto& e = static_cast<const CoreExpression::Intrinsic&>(*expression);
      CoreExpressionPtr receiver = resolveOptional(e.receiver(), links);
      std::vector<ir::CoreArgument> arguments = CoreRewriter::resolveArguments(e.arguments(), links);
      // The runtime type is optional here, unlike in a collection literal or a construction, so it
      // is resolved when set and otherwise stays empty. The dependencies are plain types and go
      // through mapTypes.
      std::optional<ir::CoreRuntimeType> runtimeType;
      if (e.runtimeType()) runtimeType = CoreRewriter::resolve(*e.runtimeType(), links);
      std::vector<CoreTypePtr> dependencies = mapTypes(e.runtimeDependencies(), links);
      return std::make_shared<const CoreExpression::Intrinsic>(
          node, e.intrinsic(), std::move(receiver), std::move(arguments), std::move(runtimeType),
          std::move(dependencies), e.nullSafe(), mapType(e.type(), links));
    }
  }
  throw NoMatchingCaseFailure("unknown CoreExpression case");
}

}  // namespace

// ---------------------------------------------------------------------------

ir::CoreDefinitionPtr CoreRewriter::map(const ir::CoreDefinitionPtr& definition, const LinkMapper& links) {
  // Borrowed from `definition`, which the caller holds for the whole call, so the helpers can take
  // the definition by reference.
  const CoreDefinition& source = present(definition);
  // Each case ends in a helper that builds a new object, so even a mapper that answers every
  // reference with itself gives a distinct pointer. Callers that want to know whether something
  // changed cannot tell by comparing pointers.
  switch (source.kind()) {
    case CoreDefinition::Kind::CALLABLE:
      return mapCallable(static_cast<const CoreDefinition::Callable&>(source), links);
    case CoreDefinition::Kind::METHOD_SIGNATURE:
      return mapSignature(static_cast<const CoreDefinition::MethodSignature&>(source), links);
    case CoreDefinition::Kind::AGGREGATE:
      return mapAggregate(static_cast<const CoreDefinition::Aggregate&>(source), links);
    case CoreDefinition::Kind::ENUM: return mapEnum(static_cast<const CoreDefinition::Enum&>(source), links);
    case CoreDefinition::Kind::INTERFACE:
      return mapInterface(static_cast<const CoreDefinition::Interface&>(source), links);
    case CoreDefinition::Kind::BUILTIN_CONFORMANCE:
      return mapBuiltinConformance(static_cast<const CoreDefinition::BuiltinConformance&>(source), links);
  }
  throw NoMatchingCaseFailure("unknown CoreDefinition case");
}

// Maps the signature, parameters and locals as map does for a callable, but installs the given
// body in place of the callable's own. The replacement may use just the locals the callable
// declares, since the list of locals is taken from the callable.
ir::CoreDefinitionPtr CoreRewriter::mapWithBody(const CoreDefinition::Callable& callable, ir::CoreBlockPtr body,
                                                const LinkMapper& links) {
  // mapCallable reads a null body as "rewrite the callable's own". Without this test a missing
  // replacement would quietly produce the old body.
  if (!body) throw NullPointerFailure("body");
  return mapCallable(callable, links, std::move(body));
}

// Gives one statement for each in the source, in the same order, and keeps the block's node index.
// Statements that hold blocks come back to this overload, so nesting is handled by recursion. An
// empty block gives a new empty block.
ir::CoreBlockPtr CoreRewriter::resolve(const ir::CoreBlockPtr& block, const LinkMapper& links) {
  const ir::CoreBlock& source = present(block);
  std::vector<ir::CoreStatementPtr> statements;
  statements.reserve(source.statements().size());
  for (const auto& statement : source.statements()) statements.push_back(resolve(statement, links));
  return std::make_shared<const ir::CoreBlock>(source.nodeIndex(), std::move(statements));
}

ir::CoreStatementPtr CoreRewriter::resolve(const ir::CoreStatementPtr& statement, const LinkMapper& links) {
  // Called for its null test alone. It has to come first, because resolveStatement reads the node
  // index and kind through the pointer straight away.
  present(statement);
  return resolveStatement(statement, links);
}

ir::CoreExpressionPtr CoreRewriter::resolve(const ir::CoreExpressionPtr& expression, const LinkMapper& links) {
  // The same null test for expressions. Parts that may be absent go through resolveOptional, which
  // does not get here with a null pointer.
  present(expression);
  return resolveExpression(expression, links);
}

ir::CoreCollectionElementPtr CoreRewriter::resolve(const ir::CoreCollectionElementPtr& element,
                                                   const LinkMapper& links) {
  const ir::CoreCollectionElement& source = present(element);
  if (const auto* conditional = source.as<ir::CoreCollectionElement::Conditional>()) {
    CoreExpressionPtr condition = resolve(conditional->condition(), links);
    ir::CoreCollectionElementPtr thenElement = resolve(conditional->thenElement(), links);
    // A conditional element without an else part keeps null. The condition and the then part are
    // required, and a null there throws.
    ir::CoreCollectionElementPtr elseElement =
        conditional->elseElement() ? resolve(conditional->elseElement(), links) : nullptr;
    return std::make_shared<const ir::CoreCollectionElement::Conditional>(
        source.nodeIndex(), std::move(condition), std::move(thenElement), std::move(elseElement));
  }
  // The three locals are copied and the iteration is mapped the same way as in a for statement.
  // The repeated element can itself be conditional or repeated, which the recursion covers.
  if (const auto* repeated = source.as<ir::CoreCollectionElement::Repeated>()) {
    CoreExpressionPtr iterable = resolve(repeated->iterable(), links);
    ir::CoreIterationPtr iteration = resolve(repeated->iteration(), links);
    return std::make_shared<const ir::CoreCollectionElement::Repeated>(
        source.nodeIndex(), repeated->iteratorLocal(), repeated->variableLocal(), repeated->indexLocal(),
        std::move(iterable), std::move(iteration), resolve(repeated->element(), links));
  }
  // An expression is itself a collection element, and this test makes the downcast valid. In a
  // literal with a plain 1 and a conditional 2, the 1 comes straight here, while the 2 first
  // passes the conditional branch and gets here by recursion. The null test is already done, so
  // resolveExpression can be called directly.
  if (source.asExpression() != nullptr) {
    return resolveExpression(std::static_pointer_cast<const CoreExpression>(element), links);
  }
  throw NoMatchingCaseFailure("unknown CoreCollectionElement case");
}

// Patterns nest, and a variant calls back here for each argument. For a variant that holds a
// binding and a wildcard the result is a new variant with a new binding, whose runtime type is
// mapped, and the very same wildcard pointer. Argument order is kept, as arguments carry no index
// of their own.
ir::CorePatternPtr CoreRewriter::resolve(const ir::CorePatternPtr& pattern, const LinkMapper& links) {
  const ir::CorePattern& source = present(pattern);
  switch (source.kind()) {
    case ir::CorePattern::Kind::VARIANT: {
      const auto& variant = static_cast<const ir::CorePattern::Variant&>(source);
      std::vector<ir::CorePatternPtr> arguments;
      arguments.reserve(variant.arguments().size());
      for (const auto& argument : variant.arguments()) arguments.push_back(resolve(argument, links));
      return std::make_shared<const ir::CorePattern::Variant>(variant.variantKey(), std::move(arguments));
    }
    // The binding keeps its local index, so the case body still finds the bound value there.
    case ir::CorePattern::Kind::BINDING: {
      const auto& binding = static_cast<const ir::CorePattern::Binding&>(source);
      return std::make_shared<const ir::CorePattern::Binding>(binding.localIndex(),
                                                              resolve(binding.runtimeType(), links));
    }
    case ir::CorePattern::Kind::WILDCARD: return pattern;
    case ir::CorePattern::Kind::LITERAL: {
      const auto& literal = static_cast<const ir::CorePattern::Literal&>(source);
      return std::make_shared<const ir::CorePattern::Literal>(literal.value(), mapType(literal.type(), links));
    }
  }
  throw NoMatchingCaseFailure("unknown CorePattern case");
}

// Maps the template type and passes the captures on as they are.
ir::CoreRuntimeType CoreRewriter::resolve(const ir::CoreRuntimeType& runtimeType, const LinkMapper& links) {
  return ir::CoreRuntimeType(mapType(runtimeType.templateType(), links), runtimeType.captures());
}

// Field 1 of one owner becomes field 1 of whatever that owner maps to; the ordinal is not looked
// up again in the new owner.
ir::CoreFieldReference CoreRewriter::resolve(const ir::CoreFieldReference& fieldReference, const LinkMapper& links) {
  return ir::CoreFieldReference(mapReference(fieldReference.owner(), links), fieldReference.ordinal());
}

ir::CoreIterationPtr CoreRewriter::resolve(const ir::CoreIterationPtr& iteration, const LinkMapper& links) {
  const ir::CoreIteration& source = present(iteration);
  switch (source.kind()) {
    // A builtin iteration has no requirement references to map and is shared with the source.
    case ir::CoreIteration::Kind::BUILTIN: return iteration;
    case ir::CoreIteration::Kind::INTERFACE: {
      const auto& protocol = static_cast<const ir::CoreIteration::Interface&>(source);
      // All three references have the same type, so their order in the constructor call, iterator,
      // hasNext and then next, is what tells them apart. Each is required and throws when null.
      DefinitionReferencePtr iterator = mapReference(protocol.iteratorRequirement(), links);
      DefinitionReferencePtr hasNext = mapReference(protocol.hasNextRequirement(), links);
      DefinitionReferencePtr next = mapReference(protocol.nextRequirement(), links);
      return std::make_shared<const ir::CoreIteration::Interface>(std::move(iterator), std::move(hasNext),
                                                                  std::move(next));
    }
  }
  throw NoMatchingCaseFailure("unknown CoreIteration case");
}

// The interface type is mapped before the witnesses, so a failure in the type is raised before the
// mapper is asked for a requirement.
ir::CoreConformance CoreRewriter::resolve(const ir::CoreConformance& conformance, const LinkMapper& links) {
  CoreTypePtr interfaceType = mapType(conformance.interfaceType(), links);
  return ir::CoreConformance(std::move(interfaceType), resolveWitnesses(conformance.witnesses(), links));
}

std::vector<ir::CoreArgument> CoreRewriter::resolveArguments(const std::vector<ir::CoreArgument>& arguments,
                                                             const LinkMapper& links) {
  std::vector<ir::CoreArgument> out;
  out.reserve(arguments.size());
  // Each value keeps the parameter index it came with. Arguments listed for parameters 1 and 0, in
  // that order, stay listed as 1 and 0, so neither the list order nor the assignment to parameters
  // changes.
  for (const auto& argument : arguments) out.emplace_back(resolve(argument.value(), links), argument.parameterIndex());
  return out;
}

std::vector<ir::CoreTypeParameter> CoreRewriter::resolveTypeParameters(
    const std::vector<ir::CoreTypeParameter>& typeParameters, const LinkMapper& links) {
  std::vector<ir::CoreTypeParameter> out;
  out.reserve(typeParameters.size());
  for (const auto& parameter : typeParameters) {
    // Bound and default are optional independently of each other. A parameter with index 0, a
    // bound and no default comes out with index 0, the mapped bound and an empty default. The
    // index is kept because it is the parameter's own number.
    out.emplace_back(parameter.index(), mapOptionalType(parameter.upperBound(), links),
                     mapOptionalType(parameter.defaultType(), links));
  }
  return out;
}

// Maps the type and then the content. Together with resolveAnnotationContent it forms a recursion,
// since a list holds further annotation values, each with its own type.
ir::CoreAnnotationValue CoreRewriter::resolveAnnotationValue(const ir::CoreAnnotationValue& value,
                                                             const LinkMapper& links) {
  CoreTypePtr type = mapType(value.type(), links);
  return ir::CoreAnnotationValue(std::move(type), resolveAnnotationContent(value.value(), links));
}

ir::CoreAnnotationValue::ContentPtr CoreRewriter::resolveAnnotationContent(
    const ir::CoreAnnotationValue::ContentPtr& content, const LinkMapper& links) {
  using Content = ir::CoreAnnotationValue::Content;
  const Content& source = present(content);
  switch (source.kind()) {
    case Content::Kind::LITERAL:
    // The type of a literal or null sits in the enclosing CoreAnnotationValue and is mapped there,
    // so the content can be shared with the source.
    case Content::Kind::NULL_VALUE: return content;
    case Content::Kind::LIST_VALUE: {
      const auto& list = static_cast<const ir::CoreAnnotationValue::ListValue&>(source);
      std::vector<ir::CoreAnnotationValue> values;
      values.reserve(list.values().size());
      // The list is built anew even when it is empty or its items need no change. For a list of a
      // literal and a class reference, the literal's content is shared and the class reference is
      // rebuilt.
      for (const auto& item : list.values()) values.push_back(resolveAnnotationValue(item, links));
      return std::make_shared<const ir::CoreAnnotationValue::ListValue>(std::move(values));
    }
    case Content::Kind::CLASS_REFERENCE: {
      const auto& reference = static_cast<const ir::CoreAnnotationReference::ClassReference&>(source);
      return std::make_shared<const ir::CoreAnnotationReference::ClassReference>(
          mapType(reference.reflectedType(), links));
    }
    case Content::Kind::CALLABLE_REFERENCE: {
      const auto& reference = static_cast<const ir::CoreAnnotationReference::CallableReference&>(source);
      // Of the annotation references, this one alone holds a definition reference, so a pending
      // answer is refused here. The class, field and enum references hold types and go through
      // mapType.
      DefinitionReferencePtr callable = mapReference(reference.callable(), links);
      std::vector<ir::CoreRuntimeType> receiverArguments =
          resolveRuntimeTypes(reference.receiverTypeArguments(), links);
      std::vector<ir::CoreRuntimeType> reified = resolveRuntimeTypes(reference.reifiedArguments(), links);
      // The receiver arguments come before the reified ones, the reverse of Call and Closure. Both
      // lists have the same type, so copying the order from there would compile and swap them.
      return std::make_shared<const ir::CoreAnnotationReference::CallableReference>(
          std::move(callable), std::move(receiverArguments), std::move(reified), reference.isVirtual());
    }
    case Content::Kind::FIELD_REFERENCE: {
      const auto& reference = static_cast<const ir::CoreAnnotationReference::FieldReference&>(source);
      CoreTypePtr ownerType = mapType(reference.ownerType(), links);
      // The owner type and the value type share one pointer type and are told apart by position,
      // the owner first. The ordinal is kept, as in a CoreFieldReference.
      return std::make_shared<const ir::CoreAnnotationReference::FieldReference>(
          reference.ordinal(), std::move(ownerType), mapType(reference.valueType(), links));
    }
    case Content::Kind::ENUM_REFERENCE: {
      const auto& reference = static_cast<const ir::CoreAnnotationReference::EnumReference&>(source);
      return std::make_shared<const ir::CoreAnnotationReference::EnumReference>(mapType(reference.enumType(), links),
                                                                                reference.variantKey());
    }
  }
  throw NoMatchingCaseFailure("unknown annotation content case");
}

}  // namespace vesk::core::identity
