// The rewriter over every definition kind and every body node: each record is
// built twice by one function, once with recursive links and once with the
// external links the mapper is to produce, so equality of the rewrite with the
// second copy shows that every link was mapped and everything else kept.

#include "runtime/core/identity/rewriter.hpp"

#include <gtest/gtest.h>

#include "runtime/core/identity/tests/identity_fixtures.hpp"

namespace vesk::core::identity::testing {
namespace {

using abi::IntrinsicId;
using ir::CoreDefinition;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;

// Its group is the part that gets used; the member number comes from each link.
const DefinitionId kGroup = idOf(0x5a);

// Makes link number n: RecursiveMember(n) in the source, External(group, n) in
// the expected result.
using Links = std::function<DefinitionReferencePtr(std::int32_t)>;

// Number n survives in both factories, so a link mapped to the wrong member makes the two copies
// differ. For n = 3 the source holds RecursiveMember(3) and the expected copy holds External(group
// 0x5a, 3).
const Links kRecursive = [](std::int32_t n) { return recursive(n); };
const Links kExternal = [](std::int32_t n) { return external(DefinitionId(kGroup.group(), n)); };

// The mapper under test: recursive member n becomes External(group, n).
const LinkMapper kToExternal = [](const ids::CoreDefinitionLinkPtr& link) -> ids::CoreDefinitionLinkPtr {
  // The cast is unchecked, so this mapper may be used only on records whose links are all
  // recursive, such as those built from kRecursive.
  const auto& member = static_cast<const DefinitionReference::RecursiveMember&>(*link);
  return external(DefinitionId(kGroup.group(), member.memberIndex()));
};

// Hands back the very pointer it was given, so any new object in the result was made by the
// rewriter.
const LinkMapper kIdentity = [](const ids::CoreDefinitionLinkPtr& link) { return link; };

// A world of types and nodes whose links all come from one factory.
struct Shapes {
  // The methods below get their links through this one function. Different roles mostly use
  // different numbers, such as 0 for the holder, 1 for the boxed type, 9 for the option and 10 for
  // the interceptor, so that swapped links would show up as a difference.
  Links link;

  CoreTypePtr self() const { return user(link(0)); }
  CoreTypePtr boxed() const { return user(link(1)); }
  CoreTypePtr option() const { return user(link(9), {}, CoreValueCategory::VALUE); }
  // Reaches a link through a runtime type, one level deeper than a plain type, and carries a
  // capture that has to survive the rewrite unchanged.
  ir::CoreRuntimeType runtimeBox() const { return ir::CoreRuntimeType(boxed(), {ir::CoreTypeCapture(0, 1)}); }
  ir::CoreFieldReference field0() const { return ir::CoreFieldReference(link(0), 0); }

  // The value is 1 unless given, so the literals in the body differ by node index alone.
  CoreExpressionPtr literal(std::int32_t node, std::int32_t value = 1) const {
    return std::make_shared<const CoreExpression::Literal>(node, ir::CoreLiteralValue::ofInteger(value), integer());
  }
  CoreExpressionPtr truth(std::int32_t node) const {
    return std::make_shared<const CoreExpression::Literal>(node, ir::CoreLiteralValue::ofBoolean(true),
                                                           builtin("std.core.Boolean"));
  }
  CoreExpressionPtr readLocal(std::int32_t node, std::int32_t local, CoreTypePtr type) const {
    return std::make_shared<const CoreExpression::LocalRead>(node, local, std::move(type));
  }
  ir::CoreStatementPtr evaluate(std::int32_t node, CoreExpressionPtr expression) const {
    return std::make_shared<const CoreStatement::ExpressionStatement>(node, std::move(expression));
  }

  // Annotation values can hold links in two places, the declared type and the content. These five
  // cover class, list, callable, field and enum contents; the list also nests a literal and a
  // null, so the rewrite has to go down into elements.
  std::vector<ir::CoreInterceptor> interceptors() const {
    using Value = ir::CoreAnnotationValue;
    std::vector<Value> values{
        Value(boxed(), std::make_shared<const ir::CoreAnnotationReference::ClassReference>(boxed())),
        Value(builtin("std.core.List", {boxed()}),
              std::make_shared<const Value::ListValue>(
                  std::vector<Value>{Value(text(), std::make_shared<const Value::Literal>(std::string("x"))),
                                     Value(nullable(boxed()), Value::Null::instance())})),
        Value(function(integer(), {}),
              std::make_shared<const ir::CoreAnnotationReference::CallableReference>(
                  link(3), std::vector<ir::CoreRuntimeType>{runtimeBox()}, std::vector<ir::CoreRuntimeType>{}, true)),
        Value(integer(), std::make_shared<const ir::CoreAnnotationReference::FieldReference>(0, boxed(), integer())),
        Value(option(), std::make_shared<const ir::CoreAnnotationReference::EnumReference>(option(), "Some")),
    };
    // The interceptor has a link of its own, number 10, beside those inside its values.
    return {ir::CoreInterceptor(link(10), std::move(values))};
  }

  // A body that uses every statement and expression kind and both collection
  // elements.
  ir::CoreBlockPtr body() const {
    // Node indexes run from 1 to 87, each used once. Local numbers refer to the table in method():
    // 0 is the receiver, 1 the parameter, 2 an integer variable, 3 the iterator, 4 a boxed value
    // and 5 a list. A change to either side has to be matched in the other.
    const CoreTypePtr list = builtin("std.core.List", {integer()});
    std::vector<ir::CoreStatementPtr> statements;
    statements.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(2, 2, literal(3)));
    // Adds local 1 to local 2. No link sits directly in this statement, but the rewriter still has
    // to go through its operands.
    statements.push_back(std::make_shared<const CoreStatement::LocalAssignment>(
        4, 2,
        std::make_shared<const CoreExpression::Binary>(5, readLocal(6, 2, integer()), ir::CoreBinaryOperator::ADD,
                                                       readLocal(7, 1, integer()), integer())));
    // Field 0 of the receiver carries link 0 twice, once in the type of the receiver read and once
    // in the field reference.
    statements.push_back(std::make_shared<const CoreStatement::FieldAssignment>(
        8, readLocal(9, 0, self()), field0(),
        std::make_shared<const CoreExpression::Unary>(10, ir::CoreUnaryOperator::NEGATE, readLocal(11, 2, integer()),
                                                      integer())));
    // Built ahead of its statement because the vector is moved into node 13, which is why nodes 14
    // to 21 appear before 12. A plain expression serves as an element too, next to the conditional
    // and repeated forms.
    std::vector<ir::CoreCollectionElementPtr> elements{
        literal(14),
        std::make_shared<const ir::CoreCollectionElement::Conditional>(15, truth(16), literal(17), literal(18)),
        std::make_shared<const ir::CoreCollectionElement::Repeated>(
            19, 3, 4, std::nullopt, readLocal(20, 5, list),
            std::make_shared<const ir::CoreIteration::Interface>(link(5), link(6), link(7)),
            readLocal(21, 4, integer()))};
    // The list type passed as the literal's type holds no link, while its runtime type names List
    // of the boxed type. A rewriter that skipped the runtime type would leave link 1 unmapped
    // here.
    statements.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(
        12, IntrinsicId::LIST_INDEX_WRITE,
        std::make_shared<const CoreExpression::CollectionLiteral>(
            13, std::move(elements), IntrinsicId::LIST_CONSTRUCT,
            ir::CoreRuntimeType(builtin("std.core.List", {boxed()}), {}), list),
        literal(22), literal(23)));
    // Takes the address of local 2 as the target and reads through the address of a field as the
    // value, so the field reference lies three expressions deep.
    statements.push_back(std::make_shared<const CoreStatement::ReferenceAssignment>(
        24, std::make_shared<const CoreExpression::AddressLocal>(25, 2, reference(integer())),
        std::make_shared<const CoreExpression::Dereference>(
            26,
            std::make_shared<const CoreExpression::AddressField>(27, readLocal(28, 0, self()), field0(),
                                                                 reference(integer())),
            integer())));
    // The call has two lists of runtime types, and this one fills the first. The closure further
    // down fills its second list, so between them the positions cannot be confused unnoticed.
    statements.push_back(evaluate(
        29, std::make_shared<const CoreExpression::Call>(
                30, link(2), readLocal(31, 0, self()), std::vector<ir::CoreArgument>{ir::CoreArgument(literal(32), 0)},
                std::vector<ir::CoreRuntimeType>{runtimeBox()}, std::vector<ir::CoreRuntimeType>{}, true, false,
                integer())));
    // The then block holds a break and the last block is empty, which covers a statement without
    // children and a block without statements.
    statements.push_back(std::make_shared<const CoreStatement::IfStatement>(
        33, truth(34), block(35, {std::make_shared<const CoreStatement::BreakStatement>(36)}), block(37)));
    // The invoked closure has a null pointer in place of an optional expression. Both copies are
    // built that way, so the rewrite has to keep the absence instead of failing on it.
    statements.push_back(std::make_shared<const CoreStatement::ConditionalForStatement>(
        38, truth(39),
        block(40,
              {evaluate(41, std::make_shared<const CoreExpression::Invoke>(
                                42,
                                std::make_shared<const CoreExpression::Closure>(
                                    43, link(3), nullptr, std::vector<CoreExpressionPtr>{readLocal(44, 2, integer())},
                                    std::vector<ir::CoreRuntimeType>{}, std::vector<ir::CoreRuntimeType>{runtimeBox()},
                                    false, function(integer(), {boxed()})),
                                std::vector<ir::CoreArgument>{ir::CoreArgument(literal(45), 0)}, integer()))})));
    // Uses the builtin iteration, which has no links, where the repeated element above uses the
    // interface form with links 5, 6 and 7.
    statements.push_back(std::make_shared<const CoreStatement::ForStatement>(
        46, 3, 4, 2, readLocal(47, 5, list),
        block(48, {evaluate(49, std::make_shared<const CoreExpression::InterfaceCall>(
                                    50, link(4), readLocal(51, 4, boxed()), std::vector<ir::CoreArgument>{},
                                    std::vector<ir::CoreRuntimeType>{runtimeBox()}, true, integer()))}),
        std::make_shared<const ir::CoreIteration::Builtin>(IntrinsicId::LIST_ITERATOR)));
    // Construct carries two separate links, 1 and 8, besides the boxed type, and the catch clause
    // adds a type of its own to map.
    statements.push_back(std::make_shared<const CoreStatement::TryStatement>(
        52,
        block(53, {std::make_shared<const CoreStatement::ThrowStatement>(
                      54, std::make_shared<const CoreExpression::Construct>(
                              55, link(1), link(8), runtimeBox(), std::vector<ir::CoreArgument>{}, boxed()))}),
        std::vector<ir::CoreCatchClause>{ir::CoreCatchClause(boxed(), 2, block(56))}, block(57)));
    // Gathered first and then moved into the switch at node 62. The patterns cover a variant with
    // a nested binding, the wildcard and a literal. The literal pattern pairs a boolean with the
    // boxed type because boolean itself has no link to map.
    std::vector<ir::CoreSwitchCase> cases{
        ir::CoreSwitchCase(std::make_shared<const ir::CorePattern::Variant>(
                               "Some", std::vector<ir::CorePatternPtr>{std::make_shared<const ir::CorePattern::Binding>(
                                           4, ir::CoreRuntimeType(boxed(), {}))}),
                           block(64, {std::make_shared<const CoreStatement::YieldStatement>(65, literal(66))})),
        ir::CoreSwitchCase(ir::CorePattern::Wildcard::instance(),
                           block(67, {std::make_shared<const CoreStatement::YieldStatement>(68, literal(69))})),
        ir::CoreSwitchCase(
            std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(true), boxed()),
            block(70, {std::make_shared<const CoreStatement::YieldStatement>(
                          71, std::make_shared<const CoreExpression::Index>(
                                  72, readLocal(73, 5, list), literal(74), IntrinsicId::LIST_INDEX_READ,
                                  IntrinsicId::LIST_INDEX_WRITE, integer()))})),
    };
    // Option link 9 appears here in the enum construction, in its runtime type, in its result type
    // and in the read that the switch tests.
    statements.push_back(
        evaluate(58, std::make_shared<const CoreExpression::Let>(
                         59, 2,
                         std::make_shared<const CoreExpression::EnumConstruct>(
                             60, link(9), "Some", ir::CoreRuntimeType(option(), {}),
                             std::vector<ir::CoreArgument>{ir::CoreArgument(literal(61), 0)}, option()),
                         std::make_shared<const CoreExpression::Switch>(62, readLocal(63, 2, option()),
                                                                        std::move(cases), integer()))));
    // Both the runtime type and the plain type list hold link 1, although the result type text()
    // has none.
    statements.push_back(evaluate(
        75,
        std::make_shared<const CoreExpression::Intrinsic>(
            76, IntrinsicId::TO_STRING,
            std::make_shared<const CoreExpression::FieldRead>(77, readLocal(78, 0, self()), field0(), true, integer()),
            std::vector<ir::CoreArgument>{}, runtimeBox(), std::vector<CoreTypePtr>{boxed()}, false, text())));
    statements.push_back(
        evaluate(79, std::make_shared<const CoreExpression::CopyObject>(80, readLocal(81, 0, self()), false, self())));
    // Nothing but the type holds a link here, and it lies under a nullable mark that must be kept.
    statements.push_back(evaluate(82, std::make_shared<const CoreExpression::NullLiteral>(83, nullable(boxed()))));
    // Has no link at all. The rewriter returns such an expression as the same object, as a later
    // test checks.
    statements.push_back(evaluate(84, std::make_shared<const CoreExpression::ParameterProvided>(85, 0)));
    statements.push_back(std::make_shared<const CoreStatement::ReturnStatement>(86, readLocal(87, 2, integer())));
    return block(1, std::move(statements));
  }

  ir::CoreDefinitionPtr method() const {
    // Listed in index order, 0 to 6, with one or more locals of each kind the body relies on. Two
    // of them have the dynamic type, which holds no link.
    std::vector<ir::CoreLocal> locals{
        ir::CoreLocal(0, self(), ir::CoreLocal::Kind::RECEIVER),
        ir::CoreLocal(1, integer(), ir::CoreLocal::Kind::PARAMETER),
        ir::CoreLocal(2, integer(), ir::CoreLocal::Kind::VARIABLE),
        ir::CoreLocal(3, ir::WellKnownTypes::dynamicType(), ir::CoreLocal::Kind::ITERATOR),
        ir::CoreLocal(4, boxed(), ir::CoreLocal::Kind::VARIABLE),
        ir::CoreLocal(5, builtin("std.core.List", {integer()}), ir::CoreLocal::Kind::VARIABLE),
        ir::CoreLocal(6, ir::WellKnownTypes::dynamicType(), ir::CoreLocal::Kind::REIFIED_TYPE)};
    std::vector<ir::CoreCallableParameter> parameters{ir::CoreCallableParameter("count", integer(), 1, interceptors())};
    // Both optional types of the parameter are set here. Elsewhere aggregate() sets just the first
    // and interface() just the second, so each can be absent on its own.
    std::vector<ir::CoreTypeParameter> own{ir::CoreTypeParameter(0, boxed(), option())};
    // The list holding 6 names the reified type local declared above, so the two have to change
    // together. The return type is nullable to check that the mark survives.
    return std::make_shared<const CoreDefinition::Callable>(
        self(), std::move(own), std::vector<CoreTypePtr>{}, std::vector<std::int32_t>{}, std::move(parameters),
        std::vector<std::int32_t>{6}, interceptors(), nullable(boxed()), std::move(locals), body());
  }

  // A callable without a receiver. Its one captured type, boxed, belongs to local 0, which the
  // index list names and the locals table marks as a capture.
  ir::CoreDefinitionPtr lambda() const {
    std::vector<ir::CoreLocal> locals{ir::CoreLocal(0, boxed(), ir::CoreLocal::Kind::CAPTURE)};
    return std::make_shared<const CoreDefinition::Callable>(
        std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<CoreTypePtr>{boxed()},
        std::vector<std::int32_t>{0}, std::vector<ir::CoreCallableParameter>{}, std::vector<std::int32_t>{},
        std::vector<ir::CoreInterceptor>{}, boxed(), std::move(locals), block(1));
  }

  ir::CoreDefinitionPtr aggregate() const {
    // The initializer is a link with a number beside it; link 11 must be mapped and the 4 must
    // stay.
    ir::CoreField own(ir::CoreVisibility::PRIVATE, "box", 1, boxed(), interceptors(),
                      std::make_shared<const ir::CoreFieldInitializer>(4, link(11)));
    // One witness target is a link and the other an intrinsic without one, but the requirement is
    // a link in both.
    std::vector<ir::CoreWitness> witnesses{
        ir::CoreWitness(link(4), std::make_shared<const ir::CoreWitnessTarget::Callable>(link(2))),
        ir::CoreWitness(link(5), std::make_shared<const ir::CoreWitnessTarget::Intrinsic>(IntrinsicId::TO_STRING))};
    // Links occur here as a parent type, a method dispatch pair with its receiver type, a bare
    // reference in a list and a conformance type with an argument. The numbers 8, 11, 12 and 13
    // each have a single place in this record, so a lost one can be traced.
    return std::make_shared<const CoreDefinition::Aggregate>(
        nominal("app", "app.model", "Holder"), ir::CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY,
        std::vector<ir::CoreTypeParameter>{ir::CoreTypeParameter(0, boxed(), std::nullopt)}, user(link(12)), 2,
        std::vector<ir::CoreField>{std::move(own)},
        std::vector<ir::CoreMethodDispatch>{ir::CoreMethodDispatch(link(2), link(3), self())},
        std::vector<DefinitionReferencePtr>{link(8)},
        std::vector<ir::CoreConformance>{ir::CoreConformance(user(link(13), {param(0)}), std::move(witnesses))});
  }

  ir::CoreDefinitionPtr enumeration() const {
    // The field is typed with link 1. The None variant beside it has no fields, which covers the
    // empty list.
    std::vector<ir::CoreField> fields{field("value", 0, boxed())};
    return std::make_shared<const CoreDefinition::Enum>(
        nominal("app", "app.model", "Option"), typeParameters(0, 1),
        std::vector<ir::CoreEnumVariant>{ir::CoreEnumVariant("None", {}),
                                         ir::CoreEnumVariant("Some", std::move(fields))});
  }

  // The required methods are bare links 4 and 5, the same numbers that the witnesses in
  // aggregate() answer.
  ir::CoreDefinitionPtr interface() const {
    return std::make_shared<const CoreDefinition::Interface>(
        nominal("app", "app.model", "Shape"),
        std::vector<ir::CoreTypeParameter>{ir::CoreTypeParameter(0, std::nullopt, boxed())},
        std::vector<CoreTypePtr>{user(link(13), {}, CoreValueCategory::POLYMORPHIC)},
        std::vector<DefinitionReferencePtr>{link(4), link(5)});
  }

  // The second parameter is a function type, so links 1 and 9 lie inside a nested return type and
  // parameter list. This record is also used below because its links other than the types are
  // none.
  ir::CoreDefinitionPtr signature() const {
    return std::make_shared<const CoreDefinition::MethodSignature>(
        "area", user(link(0), {}, CoreValueCategory::POLYMORPHIC), typeParameters(0, 1),
        std::vector<CoreTypePtr>{boxed(), function(boxed(), {option()})}, nullable(boxed()));
  }

  // The conforming type is a builtin and has no link of its own; links sit in the interface type
  // and in the witness requirement.
  ir::CoreDefinitionPtr builtinConformance() const {
    return std::make_shared<const CoreDefinition::BuiltinConformance>(
        typeParameters(0, 1), builtin("std.core.List", {param(0)}),
        user(link(13), {param(0)}, CoreValueCategory::POLYMORPHIC),
        std::vector<ir::CoreWitness>{ir::CoreWitness(
            link(4), std::make_shared<const ir::CoreWitnessTarget::Intrinsic>(IntrinsicId::LIST_ITERATOR))});
  }
};

TEST(CoreRewriterTest, MapsEveryLinkOfEveryDefinitionKind) {
  const Shapes source{kRecursive};
  const Shapes expected{kExternal};
  // A pointer to a Shapes method lets a single row build both the source and the expected record,
  // so the two cannot drift apart.
  struct Case {
    const char* what;
    ir::CoreDefinitionPtr (Shapes::*make)() const;
  };
  const std::vector<Case> cases = {
      {"method with every body node", &Shapes::method},
      {"lambda with a capture", &Shapes::lambda},
      {"aggregate", &Shapes::aggregate},
      {"enum", &Shapes::enumeration},
      {"interface", &Shapes::interface},
      {"method signature", &Shapes::signature},
      {"builtin conformance", &Shapes::builtinConformance},
  };
  for (const Case& c : cases) {
    const ir::CoreDefinitionPtr definition = (source.*c.make)();
    const ir::CoreDefinitionPtr rewritten = CoreRewriter::map(definition, kToExternal);
    EXPECT_EQ(rewritten->kind(), definition->kind()) << c.what;
    // Compares whole records by value, so a dropped node, an unmapped link and a changed index all
    // fail here.
    EXPECT_EQ(*rewritten, *(expected.*c.make)()) << c.what;
    // Guards the check above: if equality ignored links, a rewriter that did nothing could pass.
    EXPECT_FALSE(*rewritten == *definition) << c.what;

    // The identity mapper gives an equal copy, not the same object.
    const ir::CoreDefinitionPtr copy = CoreRewriter::map(definition, kIdentity);
    EXPECT_EQ(*copy, *definition) << c.what;
    // Compares the shared pointers, so it asks for a different object, while the line above asks
    // for equal contents.
    EXPECT_NE(copy, definition) << c.what;
  }
}

// These comparisons are between pointers, so an equal copy would fail. Records that cannot contain
// a link are handed through without being rebuilt.
TEST(CoreRewriterTest, LinkFreeRecordsComeBackAsTheSameObjects) {
  const ir::CoreExpressionPtr provided = std::make_shared<const CoreExpression::ParameterProvided>(3, 1);
  const ir::CoreStatementPtr stop = std::make_shared<const CoreStatement::BreakStatement>(4);
  const ir::CorePatternPtr wildcard = ir::CorePattern::Wildcard::instance();
  const ir::CoreIterationPtr iteration = std::make_shared<const ir::CoreIteration::Builtin>(IntrinsicId::LIST_ITERATOR);
  const ir::CoreAnnotationValue::ContentPtr literal =
      std::make_shared<const ir::CoreAnnotationValue::Literal>(std::int32_t{4});
  const ir::CoreAnnotationValue::ContentPtr null = ir::CoreAnnotationValue::Null::instance();
  EXPECT_EQ(CoreRewriter::resolve(provided, kToExternal), provided);
  EXPECT_EQ(CoreRewriter::resolve(stop, kToExternal), stop);
  EXPECT_EQ(CoreRewriter::resolve(wildcard, kToExternal), wildcard);
  EXPECT_EQ(CoreRewriter::resolve(iteration, kToExternal), iteration);
  EXPECT_EQ(CoreRewriter::resolveAnnotationContent(literal, kToExternal), literal);
  EXPECT_EQ(CoreRewriter::resolveAnnotationContent(null, kToExternal), null);

  // An empty block is rebuilt with its node index.
  const ir::CoreBlockPtr empty = block(7);
  const ir::CoreBlockPtr rebuilt = CoreRewriter::resolve(empty, kToExternal);
  // Blocks are rebuilt even when they have no statements, unlike the link-free records above, so
  // callers must not rely on getting the same pointer back.
  EXPECT_NE(rebuilt, empty);
  EXPECT_EQ(*rebuilt, *empty);
}

TEST(CoreRewriterTest, MapperFailuresAndPendingAnswers) {
  const Shapes source{kRecursive};
  // The mapper's own failure must pass through the rewriter with its kind and message unchanged.
  const LinkMapper failing = [](const ids::CoreDefinitionLinkPtr&) -> ids::CoreDefinitionLinkPtr {
    throw IllegalStateFailure("mapper refused");
  };
  expectFailure<IllegalStateFailure>([&] { CoreRewriter::map(source.method(), failing); }, "mapper refused");

  // A reference field cannot take a pending link.
  const LinkMapper pending = [](const ids::CoreDefinitionLinkPtr&) -> ids::CoreDefinitionLinkPtr {
    return ids::PendingDefinitionReference::of("Box", "app");
  };
  // A field reference accepts a DefinitionReference and no other kind of link, so the cast of the
  // mapped answer fails. No canonical encoding is involved.
  EXPECT_THROW(CoreRewriter::resolve(ir::CoreFieldReference(recursive(0), 0), pending), ClassCastFailure);
  // A type can: only its canonical encoding refuses it.
  EXPECT_EQ(CoreRewriter::map(source.signature(), pending)->kind(), CoreDefinition::Kind::METHOD_SIGNATURE);

  // A mapper that answers nothing leaves the record's own check to report it.
  const LinkMapper nothing = [](const ids::CoreDefinitionLinkPtr&) { return ids::CoreDefinitionLinkPtr{}; };
  // The mapper answers null for all three links, and the failure names the first of them,
  // iteratorRequirement.
  const ir::CoreIterationPtr iteration =
      std::make_shared<const ir::CoreIteration::Interface>(recursive(1), recursive(2), recursive(3));
  expectFailure<NullPointerFailure>([&] { CoreRewriter::resolve(iteration, nothing); }, "iteratorRequirement");
}

TEST(CoreRewriterTest, AbsentInputsFail) {
  EXPECT_THROW(CoreRewriter::map(nullptr, kIdentity), NullPointerFailure);
  // resolve has several overloads, so each null needs a typed pointer to choose one; a bare
  // nullptr would not say which is meant.
  EXPECT_THROW(CoreRewriter::resolve(ir::CoreBlockPtr{}, kIdentity), NullPointerFailure);
  EXPECT_THROW(CoreRewriter::resolve(ir::CoreStatementPtr{}, kIdentity), NullPointerFailure);
  EXPECT_THROW(CoreRewriter::resolve(ir::CoreExpressionPtr{}, kIdentity), NullPointerFailure);
  EXPECT_THROW(CoreRewriter::resolve(ir::CorePatternPtr{}, kIdentity), NullPointerFailure);
  // A switch case without a body cannot be rewritten.
  const auto noBody = std::make_shared<const CoreExpression::Switch>(
      1, std::make_shared<const CoreExpression::LocalRead>(2, 0, integer()),
      std::vector<ir::CoreSwitchCase>{ir::CoreSwitchCase(ir::CorePattern::Wildcard::instance(), nullptr)}, integer());
  // The switch is built outside this check, so constructing it with a null body must succeed and
  // the failure has to come from the rewrite.
  EXPECT_THROW(CoreRewriter::resolve(ir::CoreExpressionPtr(noBody), kIdentity), NullPointerFailure);
}

}  // namespace
}  // namespace vesk::core::identity::testing
