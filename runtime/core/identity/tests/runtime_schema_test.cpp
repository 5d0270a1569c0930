// Type contracts derived from a program, fingerprints across revisions, and
// the two migration predicates.

#include "runtime/core/identity/runtime_schema.hpp"

#include <gtest/gtest.h>

#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/identity/tests/identity_fixtures.hpp"

namespace vesk::core::identity::testing {
namespace {

using ir::CoreAggregateKind;
using ir::CoreDefinition;
using ir::CoreDefinitionRole;
using ir::CoreVisibility;
using Schema = CoreRuntimeSchema;

// The package and module strings repeat the ones Tree passes to nominal(), so a declaration key
// and its definition describe the same type. The document key is built first and the type key is
// nested in it.
std::string typeKey(const std::string& name, DeclarationKind kind) {
  return DeclarationKeys::type(DeclarationKeys::document("app", 1, "app/tree.vesk"), "app.tree", kind, name);
}

// Named<T: String> with method name<U: Integer>(U): String; Option<T> with
// None and Some(value: T); Node with next: Node? and tag: Option<String>,
// conforming to Named<String>; Leaf extends Node.
struct Tree {
  // Kept next to the schema because the helpers below need it to translate between program ids and
  // runtime ids, in both directions.
  std::shared_ptr<const CoreRuntimeIdentity> identity;
  std::shared_ptr<const Schema> schema;
  // Placeholder values until the constructor stores the ids that result from builder.group(). They
  // stay program ids, so they must pass through identity->id() before being looked up in the
  // schema.
  DefinitionId named = idOf(0), option = idOf(0), node = idOf(0), leaf = idOf(0);

  // Groups are added in dependency order: a group's id exists only after group() returns, and Node
  // refers to Named and Option by that id, as Leaf does to Node.
  Tree() {
    ArtifactBuilder builder;
    // Interface and method refer to each other, so they share a group and use recursive(1) and
    // recursive(0), their positions in this list; the group's own id is not yet known here. The
    // method's U has index 1 because index 0 is already the interface's T, which the receiver type
    // uses as its argument.
    const DefinitionGroupId namedGroup = builder.group({
        std::make_shared<const CoreDefinition::Interface>(
            nominal("app", "app.tree", "Named"),
            std::vector<ir::CoreTypeParameter>{ir::CoreTypeParameter(0, text(), std::nullopt)},
            std::vector<CoreTypePtr>{}, std::vector<DefinitionReferencePtr>{recursive(1)}),
        std::make_shared<const CoreDefinition::MethodSignature>(
            "name", user(recursive(0), {param(0)}, CoreValueCategory::POLYMORPHIC),
            std::vector<ir::CoreTypeParameter>{ir::CoreTypeParameter(1, integer(), std::nullopt)},
            std::vector<CoreTypePtr>{param(1)}, text()),
    });
    // Index 0 selects the interface; the method signature is index 1 of the same group and gets
    // its own occurrence below.
    named = DefinitionId(namedGroup, 0);
    option = DefinitionId(
        builder.group({std::make_shared<const CoreDefinition::Enum>(
            nominal("app", "app.tree", "Option"), typeParameters(0, 1),
            std::vector<ir::CoreEnumVariant>{ir::CoreEnumVariant("None", {}),
                                             ir::CoreEnumVariant("Some", {field("value", 0, param(0))})})}),
        0);
    // This form holds Option's program id and is meant for definitions only. The tests build the
    // matching runtime form with type().
    const CoreTypePtr optionOfText = user(external(option), {text()}, CoreValueCategory::VALUE);
    // Node covers three ways to reach a type: itself through a nullable recursive(0) field, Option
    // through a private field, and Named through a conformance.
    node = DefinitionId(
        builder.group({aggregate(
            nominal("app", "app.tree", "Node"), CoreAggregateKind::CLASS,
            {field("next", 0, nullable(user(recursive(0)))), field("tag", 1, optionOfText, CoreVisibility::PRIVATE)},
            CoreValueCategory::IDENTITY, {ir::CoreConformance(interfaceType(named, {text()}), {})})}),
        0);
    // Leaf has no fields or conformances of its own, so whatever it reaches beyond itself comes
    // through its parent Node.
    leaf = DefinitionId(builder.group({std::make_shared<const CoreDefinition::Aggregate>(
                            nominal("app", "app.tree", "Leaf"), CoreAggregateKind::VALUE, CoreValueCategory::VALUE,
                            std::vector<ir::CoreTypeParameter>{}, user(external(node)), 2, std::vector<ir::CoreField>{},
                            std::vector<ir::CoreMethodDispatch>{}, std::vector<DefinitionReferencePtr>{},
                            std::vector<ir::CoreConformance>{})}),
                        0);
    // The method signature needs an occurrence too, although it gets no contract of its own. Its
    // key is a plain string, while the four types use typeKey().
    builder.occurrence(named, CoreDefinitionRole::INTERFACE, "Named", typeKey("Named", DeclarationKind::INTERFACE));
    builder.occurrence(DefinitionId(namedGroup, 1), CoreDefinitionRole::METHOD_SIGNATURE, "name", "authored/name");
    builder.occurrence(option, CoreDefinitionRole::ENUM, "Option", typeKey("Option", DeclarationKind::ENUM));
    builder.occurrence(node, CoreDefinitionRole::AGGREGATE, "Node", typeKey("Node", DeclarationKind::AGGREGATE));
    builder.occurrence(leaf, CoreDefinitionRole::AGGREGATE, "Leaf", typeKey("Leaf", DeclarationKind::AGGREGATE));
    // The artifact is built after the last group and occurrence are in, and the schema is derived
    // from the finished identity, so this order cannot be swapped.
    identity = CoreRuntimeIdentity::derive(builder.build());
    schema = Schema::derive(*identity);
  }

  // A type in runtime form.
  CoreTypePtr type(const DefinitionId& definition, std::vector<CoreTypePtr> arguments = {},
                   CoreValueCategory category = CoreValueCategory::IDENTITY) const {
    // The category is not looked up from the definition. Callers give it themselves where IDENTITY
    // does not fit: VALUE for Option, POLYMORPHIC for Named.
    return user(external(identity->id(definition)), std::move(arguments), category);
  }
  const Schema::TypeContract& contract(const DefinitionId& definition) const {
    return *schema->contracts().at(identity->id(definition));
  }
  std::set<DefinitionId> reached(const CoreTypePtr& type) const {
    std::set<DefinitionId> out;
    // Held in a local because the loop below walks its contracts; calling contracts() on a
    // temporary in the loop header could leave the range without its owner.
    const Schema::TypeFingerprint fingerprint = schema->typeFingerprint(type);
    // Runtime ids are turned back into program ids so that expectations can be written with
    // tree.node and its siblings. The set makes the comparison independent of order.
    for (const auto& [id, contract] : fingerprint.contracts()) out.insert(identity->source(id));
    return out;
  }
};

// Four contracts come from five definitions: the method signature is folded into Named's contract.
TEST(RuntimeSchemaTest, ContractsOfEveryTypeKind) {
  const Tree tree;
  EXPECT_EQ(tree.schema->contracts().size(), 4u);
  const CoreTypePtr optionOfText = tree.type(tree.option, {text()}, CoreValueCategory::VALUE);

  // The constructor takes kind, category, type parameters, parents, fields, variants, conformances
  // and methods, in that order. Node's recursive(0) must come out as its external runtime id, and
  // the position numbers given to field() have no counterpart here.
  EXPECT_EQ(
      tree.contract(tree.node),
      Schema::TypeContract(Schema::TypeKind::CLASS, CoreValueCategory::IDENTITY, {}, {},
                           {{"next", Schema::FieldContract(CoreVisibility::PUBLIC, nullable(tree.type(tree.node)))},
                            {"tag", Schema::FieldContract(CoreVisibility::PRIVATE, optionOfText)}},
                           {}, Schema::TypeSet({tree.type(tree.named, {text()}, CoreValueCategory::POLYMORPHIC)}), {}));
  // Inheritance is not flattened: the contract names Node as parent but repeats neither its fields
  // nor its conformance.
  EXPECT_EQ(tree.contract(tree.leaf), Schema::TypeContract(Schema::TypeKind::VALUE, CoreValueCategory::VALUE, {},
                                                           {tree.type(tree.node)}, {}, {}, {}, {}));
  // The contract describes the declaration, so the type of Some's value stays param(0) even though
  // Node uses Option<String>.
  EXPECT_EQ(tree.contract(tree.option),
            Schema::TypeContract(Schema::TypeKind::ENUM, CoreValueCategory::VALUE, typeParameters(0, 1), {}, {},
                                 {{"None", {}}, {"Some", {Schema::Parameter("value", param(0))}}}, {}, {}));
  // The receiver type is left out of the method contract, while U keeps index 1 and so stays
  // distinct from the interface's T.
  EXPECT_EQ(tree.contract(tree.named),
            Schema::TypeContract(Schema::TypeKind::INTERFACE, CoreValueCategory::POLYMORPHIC,
                                 {ir::CoreTypeParameter(0, text(), std::nullopt)}, {}, {}, {}, {},
                                 {Schema::MethodContract("name", {ir::CoreTypeParameter(1, integer(), std::nullopt)},
                                                         {param(1)}, text())}));
}

TEST(RuntimeSchemaTest, FingerprintsReachEveryContractOnce) {
  const Tree tree;
  // Leaf leads to Node as its parent; Node leads to Option through its private field and to Named
  // through its conformance. Visibility does not stop the walk.
  EXPECT_EQ(tree.reached(tree.type(tree.leaf)),
            (std::set<DefinitionId>{tree.leaf, tree.node, tree.option, tree.named}));
  // Node reaches itself through a field: once.
  EXPECT_EQ(tree.schema->typeFingerprint(tree.type(tree.node)).contracts().size(), 3u);
  // A list of nodes holds what Node reaches, and nothing for the list.
  EXPECT_EQ(tree.reached(builtin("std.core.List", {tree.type(tree.node)})),
            (std::set<DefinitionId>{tree.node, tree.option, tree.named}));
  // Function parameters are walked. The void result and the String argument add nothing, which
  // leaves Option.
  EXPECT_EQ(tree.reached(function(voidType(), {tree.type(tree.option, {text()}, CoreValueCategory::VALUE)})),
            std::set<DefinitionId>{tree.option});
  // The walk goes through a reference to its target. Named's own contract mentions String and
  // Integer, which have no contracts.
  EXPECT_EQ(tree.reached(reference(tree.type(tree.named, {text()}, CoreValueCategory::POLYMORPHIC))),
            std::set<DefinitionId>{tree.named});
  // Nothing to reach: builtins without arguments, parameters, special types,
  // recursive members and program ids.
  for (const CoreTypePtr& type : {text(), param(0), voidType(), user(recursive(0)), user(external(tree.node))}) {
    // An id without a contract gives an empty fingerprint and no failure. That is why the program
    // id of Node, unlike its runtime id, finds nothing.
    EXPECT_TRUE(tree.schema->typeFingerprint(type).contracts().empty()) << type->toString();
  }
  // A null type is the exception: it throws and is not treated as having nothing to reach.
  EXPECT_THROW(tree.schema->typeFingerprint(nullptr), NullPointerFailure);
}

// Fingerprints of T, whose field reaches U, across two revisions of U; V, I
// and J are interfaces U may reach.
const DefinitionId t = idOf(0xb1);
const DefinitionId u = idOf(0xb2);
const DefinitionId v = idOf(0xb3);
const DefinitionId i = idOf(0xb4);
const DefinitionId j = idOf(0xb5);

// Contracts are built by hand here, without a program, so that one part of U can change at a time
// while the comparison is made on T.
TEST(RuntimeSchemaTest, FingerprintsDifferExactlyWhenAReachedShapeChanges) {
  const CoreTypePtr uType = user(external(u));

  struct Shape {
    Schema::TypeKind kind = Schema::TypeKind::CLASS;
    CoreValueCategory category = CoreValueCategory::IDENTITY;
    std::vector<ir::CoreTypeParameter> parameters;
    std::vector<CoreTypePtr> parents;
    std::map<std::string, Schema::FieldContract> fields{
        {"size", Schema::FieldContract(CoreVisibility::PUBLIC, integer())}};
    std::map<std::string, std::vector<Schema::Parameter>> variants;
    std::vector<CoreTypePtr> conformances{interfaceType(i), interfaceType(j)};
    std::vector<Schema::MethodContract> methods;
    // Null means that T's field keeps the type U; one change sets it in order to alter T itself.
    CoreTypePtr tField;
  };
  const auto fingerprint = [&](const Shape& shape) {
    Schema::Contracts contracts;
    contracts[t] = std::make_shared<const Schema::TypeContract>(
        Schema::TypeKind::CLASS, CoreValueCategory::IDENTITY, std::vector<ir::CoreTypeParameter>{},
        std::vector<CoreTypePtr>{},
        std::map<std::string, Schema::FieldContract>{
            {"u", Schema::FieldContract(CoreVisibility::PUBLIC, shape.tField ? shape.tField : uType)}},
        std::map<std::string, std::vector<Schema::Parameter>>{}, Schema::TypeSet{},
        std::vector<Schema::MethodContract>{});
    contracts[u] = std::make_shared<const Schema::TypeContract>(shape.kind, shape.category, shape.parameters,
                                                                shape.parents, shape.fields, shape.variants,
                                                                Schema::TypeSet(shape.conformances), shape.methods);
    // V has a contract in each revision, the baseline included, where U does not reach it. The
    // change that adds a field of type V therefore tests reachability, not the contents of the
    // table.
    for (const DefinitionId& other : {v, i, j}) {
      contracts[other] = std::make_shared<const Schema::TypeContract>(
          Schema::TypeKind::INTERFACE, CoreValueCategory::POLYMORPHIC, std::vector<ir::CoreTypeParameter>{},
          std::vector<CoreTypePtr>{}, std::map<std::string, Schema::FieldContract>{},
          std::map<std::string, std::vector<Schema::Parameter>>{}, Schema::TypeSet{},
          std::vector<Schema::MethodContract>{});
    }
    // The Schema is a temporary, so the returned fingerprint is used after its schema is gone.
    return Schema(std::move(contracts)).typeFingerprint(user(external(t)));
  };
  const Schema::TypeFingerprint base = fingerprint(Shape{});

  Shape reordered;
  reordered.conformances = {interfaceType(j), interfaceType(i), interfaceType(i)};
  EXPECT_EQ(fingerprint(reordered), base) << "conformances are a set";

  struct Change {
    const char* what;
    std::function<void(Shape&)> apply;
  };
  const std::vector<Change> changes = {
      {"field type", [](Shape& s) { s.fields.at("size") = Schema::FieldContract(CoreVisibility::PUBLIC, text()); }},
      {"field visibility",
       [](Shape& s) { s.fields.at("size") = Schema::FieldContract(CoreVisibility::PRIVATE, integer()); }},
      {"parent", [&](Shape& s) { s.parents = {interfaceType(i)}; }},
      {"conformance", [&](Shape& s) { s.conformances = {interfaceType(i)}; }},
      {"variant",
       [](Shape& s) {
         // The kind stays CLASS, so the variants are the one difference from the baseline.
         s.variants = {{"None", {}}};
       }},
      {"type parameter bound", [](Shape& s) { s.parameters = {ir::CoreTypeParameter(0, text(), std::nullopt)}; }},
      {"type parameter default", [](Shape& s) { s.parameters = {ir::CoreTypeParameter(0, std::nullopt, text())}; }},
      {"method", [](Shape& s) { s.methods = {Schema::MethodContract("size", {}, {}, integer())}; }},
      {"kind", [](Shape& s) { s.kind = Schema::TypeKind::VALUE; }},
      {"category", [](Shape& s) { s.category = CoreValueCategory::VALUE; }},
      {"a newly reached type",
       [&](Shape& s) { s.fields.emplace("v", Schema::FieldContract(CoreVisibility::PUBLIC, interfaceType(v))); }},
      {"a type no longer reached", [](Shape& s) { s.conformances.clear(); }},
      {"the outer type's field", [&](Shape& s) { s.tField = nullable(uType); }},
  };
  for (const Change& change : changes) {
    // A fresh Shape for each change keeps the changes from adding up and hiding one that has no
    // effect.
    Shape shape;
    change.apply(shape);
    EXPECT_FALSE(fingerprint(shape) == base) << change.what;
  }
}

TEST(RuntimeSchemaTest, MigratableFieldTypes) {
  const CoreTypePtr a = user(external(idOf(0xc1)));
  const CoreTypePtr b = user(external(idOf(0xc2)));
  const auto list = [](CoreTypePtr element) { return builtin("std.core.List", {std::move(element)}); };
  struct Case {
    const char* what;
    CoreTypePtr from;
    CoreTypePtr to;
    bool expected;
  };
  // User types are compared by definition id with their arguments ignored, and known containers
  // element by element under the same name, arity and category. List<X<String>> to
  // List<X<Integer>> is thus true: the lists are unequal, but both elements name X. Other types
  // need equality, and even widening to nullable is refused.
  const std::vector<Case> cases = {
      {"equal types", text(), text(), true},
      {"a user type whatever its arguments", user(external(idOf(0xc1)), {text()}),
       user(external(idOf(0xc1)), {integer()}), true},
      {"two user types", a, b, false},
      {"non-null to nullable", a, nullable(a), false},
      {"lists of two user types", list(a), list(b), false},
      {"lists of one user type with other arguments", list(user(external(idOf(0xc1)), {text()})),
       list(user(external(idOf(0xc1)), {integer()})), true},
      {"lists whose elements differ in nullability", list(a), list(nullable(a)), false},
      {"maps key by key", builtin("std.core.Map", {text(), user(external(idOf(0xc1)), {text()})}),
       builtin("std.core.Map", {text(), user(external(idOf(0xc1)), {integer()})}), true},
      {"pairs of other arity", builtin("std.core.Pair", {a, a}), builtin("std.core.Pair", {a}), false},
      {"Class is not a container", builtin("std.core.Class", {a}), builtin("std.core.Class", {b}), false},
      {"another category", builtin("std.core.List", {a}, CoreValueCategory::IDENTITY), list(a), false},
      {"function types by equality only", function(a, {}), function(nullable(a), {}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Schema::migratableFieldType(c.from, c.to), c.expected) << c.what;
  // The two sides treat null differently: a missing target type answers false, a missing source
  // type throws.
  EXPECT_FALSE(Schema::migratableFieldType(a, nullptr));
  EXPECT_THROW(Schema::migratableFieldType(nullptr, a), NullPointerFailure);
}

TEST(RuntimeSchemaTest, TypeParameterMigration) {
  // Builds a list of one parameter with index 0; passing nullopt first leaves it unbounded, so a
  // default can be tested alone.
  const auto bound = [](std::optional<CoreTypePtr> upper, std::optional<CoreTypePtr> fallback = std::nullopt) {
    return std::vector<ir::CoreTypeParameter>{ir::CoreTypeParameter(0, std::move(upper), std::move(fallback))};
  };
  struct Case {
    const char* what;
    std::vector<ir::CoreTypeParameter> from;
    std::vector<ir::CoreTypeParameter> to;
    bool expected;
  };
  // Migration is required when the number of parameters differs or when the new list has a bound
  // that the old one lacks or states differently. String to Integer is true; String to no bound is
  // false, since old arguments still fit. A changed default never counts here.
  const std::vector<Case> cases = {
      {"two empty lists", {}, {}, false},
      {"another number", {}, typeParameters(0, 1), true},
      {"a bound added", bound(std::nullopt), bound(text()), true},
      {"a bound removed", bound(text()), bound(std::nullopt), false},
      {"the same bound", bound(text()), bound(text()), false},
      {"another bound", bound(text()), bound(integer()), true},
      {"another default", bound(std::nullopt, text()), bound(std::nullopt, integer()), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Schema::requiresTypeParameterMigration(c.from, c.to), c.expected) << c.what;
}

}  // namespace
}  // namespace vesk::core::identity::testing
