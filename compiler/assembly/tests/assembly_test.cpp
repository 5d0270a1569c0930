// Assembles small hand-lowered programs and checks the artifact: groups as
// strongly connected components in bottom-up order, references bound to
// RecursiveMember or External ids, identical definitions merged with ordered
// occurrences, side tables in ids, byte-for-byte determinism, the round trip
// through the artifact encoding, and one program run by the interpreter.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/runner/artifact_runner.hpp"

namespace vesk::compiler::assembly {
namespace {

using namespace vesk::interpreter::testing;
using core::encoding::ProgramArtifact;
using core::identity::CoreRuntimeIdentity;
using core::identity::DeclarationKeys;
using core::identity::DeclarationKind;
using core::identity::MemberKind;
using Op = ir::CoreBinaryOperator;
using Role = ir::CoreDefinitionRole;

constexpr const char* kUri = "bootstrap:/app/main.vesk";
// Forty filler characters and a newline. The text built by Authoring and the offsets computed by
// line() both depend on this value.
constexpr std::int32_t kLineLength = 41;

CoreTypePtr booleanType() { return builtin("std.core.Boolean"); }

// The type of a user class named by any link, a pending one included.
CoreTypePtr classType(core::ids::CoreDefinitionLinkPtr link) {
  // The empty type arguments, IDENTITY and NON_NULL must agree with what userType builds, since
  // the Counter test compares a receiver type made here with one made there.
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(std::move(link)), std::vector<CoreTypePtr>{},
      ir::CoreValueCategory::IDENTITY, ir::CoreNullability::NON_NULL);
}

CoreExpressionPtr call(const std::string& symbol, std::vector<CoreExpressionPtr> values) {
  // Nodes are built with number 0 and get their real numbers when add runs numberDefinition. The
  // tests' reference tables use those later numbers. The call has no receiver and its result is
  // typed Integer, whatever the callee.
  return std::make_shared<const CoreExpression::Call>(0, authoredReference(symbol), nullptr,
                                                      arguments(std::move(values)), std::vector<ir::CoreRuntimeType>{},
                                                      std::vector<ir::CoreRuntimeType>{}, false, false, integerType());
}

// Hand-lowered definitions of one source file, one line of the file per
// definition. Symbols are the declaration keys.
class Authoring {
 public:
  // Fills 200 lines of 41 characters, 8200 in all, so line() yields spans inside the text for
  // numbers 1 to 200. The characters carry no meaning; only the positions do.
  Authoring() {
    std::string text;
    for (int line = 0; line < 200; ++line) text += std::string(kLineLength - 1, 'x') + "\n";
    file_ = std::make_shared<const core::source::SourceFile>(core::source::DocumentId(core::source::Uri(kUri)),
                                                             std::nullopt, std::move(text));
    program.documents.push_back(file_);
  }

  core::source::SourceSpan line(std::int32_t number) const {
    const std::int32_t start = (number - 1) * kLineLength;
    return core::source::SourceSpan(file_, start, start + kLineLength - 1, 0);
  }

  // Static, like the key helpers below, so that tests can compute a key before any Authoring
  // exists. The module, number and path are the ones the annotation test repeats in its source
  // coordinate.
  static std::string document() { return DeclarationKeys::document("app", 1, "main.vesk"); }
  // The signature part is the name followed by empty parentheses even for functions with a
  // parameter, so a name can be used once per package.
  static std::string functionKey(const std::string& name, const std::string& package = "app") {
    return DeclarationKeys::topLevel(document(), package, DeclarationKind::FUNCTION, name, name + "()");
  }
  static std::string typeKey(const std::string& name) {
    return DeclarationKeys::type(document(), "app", DeclarationKind::AGGREGATE, name);
  }

  // Numbers the definition, records it in the program and returns its symbol for use in later
  // calls. The references map node numbers of this definition to symbols. The key becomes the
  // declaration identity that occurrenceOf searches for; left out, it equals the symbol.
  std::string add(std::string symbol, Role role, const std::string& name, std::int32_t atLine,
                  ir::CoreDefinitionPtr definition, std::map<std::int32_t, std::string> references = {},
                  std::optional<std::string> key = std::nullopt) {
    // Only node 0 gets a span, and it is the same span as the whole definition's.
    std::map<std::int32_t, core::source::SourceSpan> nodes{{0, line(atLine)}};
    // The symbol is copied here, not moved, because it is read again for the key and for the
    // return value.
    program.definitions.push_back(AuthoredDefinition{
        symbol, "app", ir::numberDefinition(definition), role,
        ir::CoreDefinitionOrigin(name, line(atLine), std::move(nodes), key ? key : symbol, {}), std::move(references)});
    return symbol;
  }

  std::string function(const std::string& name, std::int32_t atLine, ir::CoreDefinitionPtr definition,
                       std::map<std::int32_t, std::string> references = {}, const std::string& package = "app") {
    // The package enters the key alone; add still records the definition under "app".
    return add(functionKey(name, package), Role::FUNCTION, name, atLine, std::move(definition), std::move(references));
  }

  // Public, because tests copy it, reorder it, damage it and fill its side tables directly.
  AuthoredProgram program;

 private:
  core::source::SourceFilePtr file_;
};

// A function of one Integer parameter n with the given body.
ir::CoreDefinitionPtr unary(std::vector<CoreStatementPtr> body) {
  // The parameter is local 0, which is how the bodies passed in read it.
  return callable(std::nullopt, {{"n", integerType()}}, integerType(), block(std::move(body)));
}
// Two calls with the same value build equal definitions, which the merging test depends on.
ir::CoreDefinitionPtr constant(std::int32_t value) {
  return callable(std::nullopt, {}, integerType(), block({ret(integer(value))}));
}

// even(n) and odd(n), calling each other: if n == 0 then 1 (even) or 0 (odd),
// else the other of n - 1. Node 6 of each is the call.
void addParity(Authoring& authoring, std::int32_t firstLine) {
  // The calls name the other function by symbol and no reference table is given. For example
  // even(2) goes to odd(1) and then even(0), which returns 1, while even(1) goes to odd(0), which
  // returns 0.
  auto body = [](std::int32_t base, const std::string& other) {
    return unary({std::make_shared<const CoreStatement::IfStatement>(
        0, binary(local(0), Op::EQUAL, integer(0), booleanType()), block({ret(integer(base))}),
        block({ret(call(other, {binary(local(0), Op::SUBTRACT, integer(1))}))}))});
  };
  // Both keys are needed before either function is added, because each body names the other
  // function.
  const std::string even = Authoring::functionKey("even");
  const std::string odd = Authoring::functionKey("odd");
  authoring.function("even", firstLine, body(1, odd));
  authoring.function("odd", firstLine + 1, body(0, even));
}

// Encodes and decodes with group id verification switched on. Tests that ignore the result still
// use it as a check, since a failed load throws and ends the test.
std::shared_ptr<const ProgramArtifact> reload(const ProgramArtifact& artifact) {
  const std::vector<std::uint8_t> bytes = artifact.encode();
  return ProgramArtifact::load(bytes, core::encoding::ArtifactLoadOptions{.verifyGroupIds = true});
}

// Searches by declaration key, not by symbol; the two differ in the cycle test. The reference
// points into the artifact, so the artifact must stay alive while it is used. An absent key
// throws, which keeps callers free of null tests.
const ir::CoreDefinitionOccurrence& occurrenceOf(const ProgramArtifact& artifact, const std::string& key) {
  for (const auto& occurrence : artifact.authoringMap().occurrences()) {
    if (occurrence->origin().declarationIdentity() == key) return *occurrence;
  }
  throw core::NoSuchElementFailure("no occurrence " + key);
}

// Gives the id of the shared definition, so two keys whose definitions were merged return equal
// ids. Tests that need to tell them apart use occurrenceOf.
core::ids::DefinitionId idOf(const ProgramArtifact& artifact, const std::string& key) {
  return occurrenceOf(artifact, key).id().representative();
}

// The position is what expectBottomUp compares; an unknown group throws instead of passing as some
// index.
std::size_t groupPosition(const ProgramArtifact& artifact, const core::ids::DefinitionGroupId& id) {
  const auto& groups = artifact.program().groups();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i]->id() == id) return i;
  }
  throw core::NoSuchElementFailure("no group " + id.toString());
}

// Every group comes after the groups its definitions refer to.
void expectBottomUp(const ProgramArtifact& artifact) {
  const auto& groups = artifact.program().groups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const auto& definition : groups[g]->definitions()) {
      // The encoder is used here as a visitor: it hands links to the callback, and the encoded
      // result is dropped. The callback must return the link unchanged so that encoding can go on.
      core::encoding::CoreCodec::encodeDefinition(definition, [&](const core::ids::CoreDefinitionLinkPtr& link) {
        // Recursive members stay inside their own group and say nothing about the order of groups.
        if (link->kind() == core::ids::CoreDefinitionLink::Kind::EXTERNAL) {
          const auto& id = static_cast<const DefinitionReference::External&>(*link).definition();
          // Strictly less, so an external link back into the definition's own group fails too.
          EXPECT_LT(groupPosition(artifact, id.group()), g) << "group " << g << " refers to a later group";
        }
        return link;
      });
    }
  }
}

// The expression returned by the first statement of a callable's body.
const CoreExpression& returned(const ir::CoreDefinitionPtr& definition) {
  // The casts are unchecked: the definition must be a callable whose first statement is a return,
  // as in constant and the main functions built here.
  const auto& body = definition->as<ir::CoreDefinition::Callable>()->body();
  return *static_cast<const CoreStatement::ReturnStatement&>(*body->statements().at(0)).value();
}

TEST(Assembly, FunctionCallingAnotherGivesTwoGroupsDependencyFirstAndRoundTrips) {
  Authoring authoring;
  const std::string helper = authoring.function("helper", 10, constant(3));
  // main: block 1, return 2, call 3
  const std::string main = authoring.function(
      "main", 5, callable(std::nullopt, {}, integerType(), block({ret(call(helper, {}))})), {{3, helper}});
  auto artifact = assemble(authoring.program);

  const auto& groups = artifact->program().groups();
  ASSERT_EQ(groups.size(), 2u);
  const auto helperId = idOf(*artifact, helper);
  const auto mainId = idOf(*artifact, main);
  EXPECT_LT(groupPosition(*artifact, helperId.group()), groupPosition(*artifact, mainId.group()));
  const auto& target =
      static_cast<const CoreExpression::Call&>(returned(artifact->program().definition(mainId))).target();
  // The call was written with a symbol; after assembly it holds the helper's content id as an
  // external reference.
  EXPECT_EQ(*target, *external(helperId));
  // Node 3 is the call. Ordinal 0 is the helper's first and only occurrence.
  EXPECT_EQ(occurrenceOf(*artifact, main).references(),
            (std::map<std::int32_t, DefinitionOccurrenceId>{{3, DefinitionOccurrenceId(helperId, 0)}}));

  auto loaded = reload(*artifact);
  // Sizes are asserted before the loops index into both artifacts; a mismatch stops the test
  // there.
  ASSERT_EQ(loaded->program().groups().size(), groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& decoded = *loaded->program().groups()[g];
    EXPECT_EQ(decoded, *groups[g]);
    ASSERT_EQ(decoded.definitions().size(), groups[g]->definitions().size());
    for (std::size_t d = 0; d < decoded.definitions().size(); ++d) {
      EXPECT_EQ(*decoded.definitions()[d], *groups[g]->definitions()[d]);
    }
  }
  ASSERT_EQ(loaded->authoringMap().occurrences().size(), artifact->authoringMap().occurrences().size());
  for (std::size_t i = 0; i < loaded->authoringMap().occurrences().size(); ++i) {
    EXPECT_EQ(*loaded->authoringMap().occurrences()[i], *artifact->authoringMap().occurrences()[i]);
  }
  // Encoding the decoded artifact again has to give the same bytes, so loading neither loses nor
  // reorders anything that is written.
  EXPECT_EQ(loaded->encode(), artifact->encode());
  expectBottomUp(*loaded);
}

TEST(Assembly, GroupsComeAfterTheGroupsTheyReferTo) {
  // f0 calls f1 calls ... f7, which calls nothing; g calls f0 and f7.
  Authoring authoring;
  // Adds f7 first and f0 last. Each of f0 to f6 calls the next one up. For i = 7 the key of f8 is
  // computed but goes unused, since f7 is a constant.
  for (std::int32_t i = 7; i >= 0; --i) {
    const std::string next = Authoring::functionKey("f" + std::to_string(i + 1));
    authoring.function("f" + std::to_string(i), 10 + i, i == 7 ? constant(70) : unary({ret(call(next, {integer(i)}))}),
                       {});
  }
  authoring.function("g", 5,
                     callable(std::nullopt, {}, integerType(),
                              block({ret(binary(call(Authoring::functionKey("f0"), {integer(1)}), Op::ADD,
                                                call(Authoring::functionKey("f7"), {integer(2)})))})));
  auto artifact = assemble(authoring.program);
  // Eight functions f0 to f7 plus g. None of them is in a cycle and no two are equal, so each
  // forms a group of its own.
  EXPECT_EQ(artifact->program().groups().size(), 9u);
  expectBottomUp(*artifact);
}

// Runs the same checks on a cycle of two and a cycle of three, where every function depends on
// itself through the others and no order of separate groups could work.
TEST(Assembly, CyclesFormOneGroupBoundByRecursiveMembers) {
  struct Case {
    const char* name;
    std::vector<std::string> names;  // each calls the next, the last the first
  };
  for (const Case& c : {Case{"two", {"ping", "pong"}}, Case{"three", {"a", "b", "c"}}}) {
    SCOPED_TRACE(c.name);
    // Synthetic symbols that sort the other way round from the keys: the
    // member order must follow the keys.
    auto symbol = [&](std::size_t i) { return std::to_string(9 - i) + c.names[i]; };
    Authoring authoring;
    // In the case of three the symbols are "9a", "8b" and "7c", which sort as c, b, a, while the
    // keys sort as a, b, c. An assembler that ordered members by symbol would fail the member
    // check below.
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      // The modulo closes the ring: with three names, index 2 calls index 0.
      const std::string next = symbol((i + 1) % c.names.size());
      // The body is block 1, return 2, call 3, hence the reference at node 3. The key is passed
      // separately because the symbol is not a declaration key here.
      authoring.add(symbol(i), Role::FUNCTION, c.names[i], 20 + static_cast<std::int32_t>(i),
                    unary({ret(call(next, {integer(static_cast<std::int32_t>(i))}))}), {{3, next}},
                    Authoring::functionKey(c.names[i]));
    }
    auto artifact = assemble(authoring.program);
    ASSERT_EQ(artifact->program().groups().size(), 1u);
    const auto& group = *artifact->program().groups()[0];
    ASSERT_EQ(group.definitions().size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const auto id = idOf(*artifact, Authoring::functionKey(c.names[i]));
      const auto nextId = idOf(*artifact, Authoring::functionKey(c.names[(i + 1) % c.names.size()]));
      EXPECT_EQ(id.group(), group.id());
      // Members follow the order of the keys, so "a", "b" and "c" get 0, 1 and 2.
      EXPECT_EQ(id.member(), static_cast<std::int32_t>(i));
      const auto& target =
          static_cast<const CoreExpression::Call&>(returned(group.definitions()[id.member()])).target();
      // Calls within the cycle hold only a member index. For three functions the targets are 1, 2
      // and 0.
      EXPECT_EQ(*target, *member(nextId.member()));
    }
    // Loads the cyclic group with id verification on; the result itself is not needed.
    reload(*artifact);
  }
}

TEST(Assembly, AClassWithAConstructorAndAMethodIsOneGroupWithItsTypeIdentity) {
  Authoring authoring;
  const std::string counter = Authoring::typeKey("Counter");
  const std::string constructor = DeclarationKeys::member(counter, MemberKind::CONSTRUCTOR, "Counter", "Counter()");
  const std::string get = DeclarationKeys::member(counter, MemberKind::METHOD, "get", "get()");
  // The methods name their class through a pending link, the class its
  // members through stand-in references.
  const CoreTypePtr self = classType(core::ids::PendingDefinitionReference::of(counter, "app"));
  // The method and constructor are added before the class they name, so links must be bound
  // without regard to the order of the definitions.
  authoring.add(get, Role::METHOD, "get", 32, callable(self, {}, integerType(), block({ret(integer(7))})));
  authoring.add(constructor, Role::CONSTRUCTOR, "Counter", 31, callable(self, {}, voidType(), block({})));
  // The dispatch entry uses the same method as slot and target, because Counter introduces get
  // itself and overrides nothing.
  authoring.add(
      counter, Role::AGGREGATE, "Counter", 30,
      aggregate("app", "Counter", {}, {ir::CoreMethodDispatch(authoredReference(get), authoredReference(get), self)},
                {authoredReference(constructor)}));
  auto artifact = assemble(authoring.program);

  // The class refers to its members and they refer back to it through their receiver type, which
  // makes a cycle and so a single group of three.
  ASSERT_EQ(artifact->program().groups().size(), 1u);
  const auto& group = *artifact->program().groups()[0];
  ASSERT_EQ(group.definitions().size(), 3u);
  const auto classId = idOf(*artifact, counter);
  const auto getId = idOf(*artifact, get);
  const auto* type = group.definitions()[classId.member()]->as<ir::CoreDefinition::Aggregate>();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(*type->dispatch().at(0).slot(), *member(getId.member()));
  EXPECT_EQ(*type->constructors().at(0), *member(idOf(*artifact, constructor).member()));
  const auto* method = group.definitions()[getId.member()]->as<ir::CoreDefinition::Callable>();
  EXPECT_EQ(**method->receiverType(), *userType(member(classId.member())));

  // Only the class gets a type identity; the method and the constructor do not.
  ASSERT_EQ(artifact->typeIdentities().size(), 1u);
  EXPECT_EQ(artifact->typeIdentities()[0].definition(), classId);
  // The identity is computed from the declaration key alone, whereas classId comes from the group
  // the assembler built.
  EXPECT_EQ(artifact->typeIdentities()[0].identity(), CoreRuntimeIdentity::typeIdentity(counter));
  EXPECT_EQ(reload(*artifact)->typeIdentities(), artifact->typeIdentities());
}

TEST(Assembly, IdenticalDefinitionsShareAnIdWithOccurrencesInSourceOrder) {
  Authoring authoring;
  // Written later in the file, but its symbol sorts first.
  const std::string a = authoring.function("a", 50, constant(5));
  // The same body as a, on an earlier line. Source order puts b first although a has the smaller
  // symbol and was added first.
  const std::string b = authoring.function("b", 20, constant(5));
  // main: block 1, return 2, add 3, call a 4, call b 5
  const std::string main = authoring.function(
      "main", 5, callable(std::nullopt, {}, integerType(), block({ret(binary(call(a, {}), Op::ADD, call(b, {})))})),
      {{4, a}, {5, b}});
  auto artifact = assemble(authoring.program);

  // One group for the shared constant and one for main.
  EXPECT_EQ(artifact->program().groups().size(), 2u);
  const auto& first = occurrenceOf(*artifact, b);
  const auto& second = occurrenceOf(*artifact, a);
  EXPECT_EQ(first.id().representative(), second.id().representative());
  EXPECT_EQ(first.id().ordinal(), 0);
  EXPECT_EQ(second.id().ordinal(), 1);
  EXPECT_EQ(first.representedDefinitions(), std::set<core::ids::DefinitionId>{first.id().representative()});
  // Merging reduces the definitions to two but keeps an occurrence for each of the three functions
  // written.
  EXPECT_EQ(artifact->authoringMap().occurrences().size(), 3u);
  // Both calls in main now have the same target id. This table still tells which function each
  // call meant: node 4 the second occurrence, node 5 the first.
  EXPECT_EQ(occurrenceOf(*artifact, main).references(),
            (std::map<std::int32_t, DefinitionOccurrenceId>{{4, second.id()}, {5, first.id()}}));
  reload(*artifact);
}

TEST(Assembly, TheSameProgramInAnyOrderGivesTheSameBytesAndIdsDoNotDependOnOtherGroups) {
  Authoring authoring;
  // A cycle is included because its members need an order of their own, besides the order of the
  // groups.
  addParity(authoring, 40);
  const std::string even = Authoring::functionKey("even");
  const std::string helper = authoring.function("helper", 10, constant(3));
  authoring.function("main", 5,
                     callable(std::nullopt, {}, integerType(),
                              block({ret(binary(call(even, {integer(4)}), Op::ADD, call(helper, {})))})),
                     {{4, even}, {5, helper}});
  const std::vector<std::uint8_t> bytes = assemble(authoring.program)->encode();
  // Assembling the same input twice would expose output that depends on addresses or on the
  // iteration order of a hash table.
  EXPECT_EQ(assemble(authoring.program)->encode(), bytes);

  // Works on a copy so that the later parts start from the original order. Reversed, main comes
  // before everything it calls.
  AuthoredProgram reversed = authoring.program;
  std::reverse(reversed.definitions.begin(), reversed.definitions.end());
  EXPECT_EQ(assemble(reversed)->encode(), bytes);
  AuthoredProgram rotated = authoring.program;
  // Turns even, odd, helper, main into odd, helper, main, even, so the two members of the cycle
  // are no longer neighbours.
  std::rotate(rotated.definitions.begin(), rotated.definitions.begin() + 1, rotated.definitions.end());
  EXPECT_EQ(assemble(rotated)->encode(), bytes);

  // An unrelated definition leaves every other id as it was.
  auto before = assemble(authoring.program);
  // Added after the first assembly, so before lacks the new function and after has it.
  authoring.function("unrelated", 60, constant(11));
  auto after = assemble(authoring.program);
  for (const std::string& key : {even, Authoring::functionKey("odd"), helper, Authoring::functionKey("main")}) {
    // Compares ids and not bytes, since the second artifact has one more definition and must
    // differ as a whole.
    EXPECT_EQ(idOf(*after, key), idOf(*before, key)) << key;
  }
}

TEST(Assembly, AnnotationTablesAndConstructorLayoutsAreWrittenInIds) {
  Authoring authoring;
  const std::string marker = Authoring::typeKey("Marker");
  const std::string widget = Authoring::typeKey("Widget");
  const std::string widgetConstructor = DeclarationKeys::member(widget, MemberKind::CONSTRUCTOR, "Widget", "Widget()");
  // Names the class through a symbol reference; the annotation value further down uses a pending
  // link for the same class, so the test covers both forms.
  const CoreTypePtr widgetType = classType(authoredReference(widget));
  authoring.add(marker, Role::AGGREGATE, "Marker", 70, aggregate("app", "Marker", {}, {}, {}));
  authoring.add(widget, Role::AGGREGATE, "Widget", 71,
                aggregate("app", "Widget", {}, {}, {authoredReference(widgetConstructor)}));
  authoring.add(widgetConstructor, Role::CONSTRUCTOR, "Widget", 72, callable(widgetType, {}, voidType(), block({})));
  const std::string annotated = authoring.function("annotated", 73, constant(1));

  // Identifies the annotation application by its source place. The module and path repeat those in
  // Authoring::document.
  const ir::CoreAnnotationApplicationId application(
      core::source::ModuleSourceCoordinate(core::source::ModuleCoordinate("app", 1), "main.vesk"), 0);
  // The first two sites share the application as owner and differ only in path; the third is owned
  // by the function's symbol.
  const AuthoredSite root{application, ir::CoreAnnotationPath()};
  const AuthoredSite argument{application, ir::CoreAnnotationPath().child(ir::CoreAnnotationPath::Kind::VALUE, 0)};
  const AuthoredSite onFunction{annotated, ir::CoreAnnotationPath().child(ir::CoreAnnotationPath::Kind::PARAMETER, 0)};
  auto& program = authoring.program;
  program.annotationReferences = {{root, marker}, {argument, widget}, {onFunction, widget}};
  // A class used as an annotation argument. Its type holds a pending link that has to be bound
  // like the links inside definitions.
  const ir::CoreAnnotationValue value(builtin("std.core.Class"),
                                      std::make_shared<const ir::CoreAnnotationReference::ClassReference>(
                                          classType(core::ids::PendingDefinitionReference::of(widget, "app"))));
  // One application with an argument on a function and one without arguments on a type, because
  // the two sorts of declaration are named differently in the artifact.
  program.applications.push_back(AuthoredApplication{
      marker, ir::AnnotationTarget::FUNCTION, AuthoredDeclaration::callable(annotated), {value}, root});
  program.applications.push_back(
      AuthoredApplication{marker, ir::AnnotationTarget::TYPE, AuthoredDeclaration::type(widget), {}, root});
  const ir::CoreAnnotationPolicy policy({ir::AnnotationTarget::FUNCTION, ir::AnnotationTarget::TYPE},
                                        ir::AnnotationRetention::RUNTIME, true, false);
  program.policies.push_back(AuthoredPolicy{marker, policy});
  program.constructorLayouts.push_back(
      AuthoredConstructorLayout{widgetConstructor, ir::CoreConstructorParameters(0, {})});

  // Everything below is checked on the decoded artifact, so the tables must survive encoding as
  // well as assembly.
  auto artifact = reload(*assemble(program));
  const auto markerIdentity = CoreRuntimeIdentity::typeIdentity(marker);
  const auto widgetIdentity = CoreRuntimeIdentity::typeIdentity(widget);

  const auto& references = artifact->authoringMap().references();
  // The entries are then checked by position: the application's root, its argument, and the
  // function's parameter.
  ASSERT_EQ(references.size(), 3u);
  EXPECT_EQ(references[0].second, occurrenceOf(*artifact, marker).id());
  EXPECT_EQ(references[1].second, occurrenceOf(*artifact, widget).id());
  const auto* owner = references[2].first.owner()->as<ir::CoreAnnotationReferenceSite::Owner::Definition>();
  ASSERT_NE(owner, nullptr);
  // The site was authored with a symbol as its owner; the artifact holds the function's occurrence
  // id instead.
  EXPECT_EQ(owner->occurrence(), occurrenceOf(*artifact, annotated).id());

  ASSERT_EQ(artifact->applications().size(), 2u);
  const auto& onCallable = artifact->applications()[0];
  EXPECT_EQ(onCallable.annotation(), markerIdentity);
  // A callable is named by its declaration key, while the type in the second application is named
  // by its run-time identity.
  EXPECT_EQ(onCallable.declaration(), core::encoding::AnnotatedDeclaration::callable(annotated));
  const auto* reflected = onCallable.values().at(0).value()->as<ir::CoreAnnotationReference::ClassReference>();
  ASSERT_NE(reflected, nullptr);
  // The reflected class is bound to the type identity and not to the content id that links inside
  // definitions receive.
  EXPECT_EQ(*reflected->reflectedType(), *classType(external(widgetIdentity)));
  EXPECT_EQ(artifact->applications()[1].declaration(), core::encoding::AnnotatedDeclaration::type(widgetIdentity));

  ASSERT_EQ(artifact->policies().size(), 1u);
  EXPECT_EQ(artifact->policies()[0], core::encoding::AnnotationPolicyEntry(markerIdentity, policy));
  ASSERT_EQ(artifact->constructorLayouts().size(), 1u);
  // The layout is tied to an occurrence of the constructor, not to its symbol.
  EXPECT_EQ(artifact->constructorLayouts()[0].constructor(), occurrenceOf(*artifact, widgetConstructor).id());
}

// Each case damages one thing in a program that otherwise assembles, then compares the complete
// message, including the symbol it names.
TEST(Assembly, BrokenInputIsRefusedAsAnInternalError) {
  struct Case {
    const char* name;
    std::function<void(AuthoredProgram&)> breakIt;
    std::string message;
  };
  const std::string helper = Authoring::functionKey("helper");
  const std::string main = Authoring::functionKey("main");
  // Builds main around any given target. The definition does not go through add, so it has to be
  // numbered here.
  auto mainCalling = [](core::ids::DefinitionReferencePtr target) {
    return ir::numberDefinition(
        callable(std::nullopt, {}, integerType(),
                 block({ret(std::make_shared<const CoreExpression::Call>(
                     0, std::move(target), nullptr, std::vector<ir::CoreArgument>{}, std::vector<ir::CoreRuntimeType>{},
                     std::vector<ir::CoreRuntimeType>{}, false, false, integerType()))})));
  };
  // An id that was not made from a symbol, so there is no definition to bind it to.
  const auto stray = core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash({})), 0);
  // In every case definitions[0] is helper and definitions[1] is main, the order in which the loop
  // below adds them.
  const std::vector<Case> cases{
      {"duplicate symbol", [](AuthoredProgram& p) { p.definitions.push_back(p.definitions[0]); },
       "duplicate definition symbol: " + helper},
      {"unknown referenced occurrence", [](AuthoredProgram& p) { p.definitions[1].references[3] = "ghost"; },
       "unknown definition symbol: ghost"},
      {"unknown pending name",
       [](AuthoredProgram& p) {
         // The unknown name sits in the receiver type, which shows that links inside types are
         // bound and checked, not only call targets.
         p.definitions[0].definition = callable(classType(core::ids::PendingDefinitionReference::of("ghost", "app")),
                                                {}, integerType(), block({}));
       },
       "unknown definition symbol: ghost"},
      {"external to no stand-in",
       [&](AuthoredProgram& p) { p.definitions[1].definition = mainCalling(external(stray)); },
       "unexpected definition reference: " + external(stray)->toString()},
      {"recursive member", [&](AuthoredProgram& p) { p.definitions[1].definition = mainCalling(member(0)); },
       "unexpected definition reference: RecursiveMember[memberIndex=0]"},
      {"role of another kind", [](AuthoredProgram& p) { p.definitions[0].role = Role::AGGREGATE; },
       "definition role AGGREGATE does not fit a CALLABLE definition: " + helper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new program for each case, so the damage from one does not reach the next.
    Authoring authoring;
    authoring.function("helper", 10, constant(3));
    authoring.function("main", 5, callable(std::nullopt, {}, integerType(), block({ret(call(helper, {}))})),
                       {{3, helper}});
    c.breakIt(authoring.program);
    try {
      assemble(authoring.program);
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "assembled";
    } catch (const core::Failure& failure) {
      // The message is optional, so the expected text is wrapped; a failure without a message does
      // not match.
      EXPECT_EQ(failure.message(), std::optional<std::string>(c.message));
    }
  }
}

// Goes the whole way from authored definitions through assembly, encoding and loading to a result,
// so wrongly bound references would show as a wrong number or a failed run.
TEST(Assembly, AssembledMainRunsInTheInterpreter) {
  Authoring authoring;
  addParity(authoring, 40);
  const std::string even = Authoring::functionKey("even");
  const std::string counter = Authoring::typeKey("Counter");
  const std::string constructor = DeclarationKeys::member(counter, MemberKind::CONSTRUCTOR, "Counter", "Counter()");
  const std::string get = DeclarationKeys::member(counter, MemberKind::METHOD, "get", "get()");
  const CoreTypePtr self = classType(authoredReference(counter));
  // The class is added before its members here and after them in the Counter test above.
  authoring.add(
      counter, Role::AGGREGATE, "Counter", 30,
      aggregate("app", "Counter", {}, {ir::CoreMethodDispatch(authoredReference(get), authoredReference(get), self)},
                {authoredReference(constructor)}));
  authoring.add(constructor, Role::CONSTRUCTOR, "Counter", 31, callable(self, {}, voidType(), block({})));
  authoring.add(get, Role::METHOD, "get", 32, callable(self, {}, integerType(), block({ret(integer(7))})));
  auto make = std::make_shared<const CoreExpression::Construct>(
      0, authoredReference(counter), authoredReference(constructor), ir::CoreRuntimeType(self, {}),
      std::vector<ir::CoreArgument>{}, self);
  // Unlike call(), this has a receiver, the newly constructed Counter, and sets the first of the
  // two flags, so get is reached through the object.
  auto virtualGet = std::make_shared<const CoreExpression::Call>(
      0, authoredReference(get), make, std::vector<ir::CoreArgument>{}, std::vector<ir::CoreRuntimeType>{},
      std::vector<ir::CoreRuntimeType>{}, true, false, integerType());

  struct Case {
    std::int32_t n;
    std::int32_t expected;  // even(n) + 7
  };
  // even(10) is 1 and even(7) is 0, while get returns 7, so the sums are 8 and 7. The two inputs
  // take the recursion to its end in different functions.
  for (const Case& c : {Case{10, 8}, Case{7, 7}}) {
    // Copies the shared definitions so that each case adds its own main; a second main in the same
    // program would repeat its symbol.
    Authoring program = authoring;
    program.function("main", 5,
                     callable(std::nullopt, {}, integerType(),
                              block({ret(binary(call(even, {integer(c.n)}), Op::ADD, virtualGet))})),
                     {}, "qorvex.cli");
    auto artifact = reload(*assemble(program.program));
    interpreter::ExecutableProgram::Setup setup;
    setup.values = std::make_shared<const runner::HostlessValues>();
    interpreter::ExecutableProgram executable(
        interpreter::ProgramBuilder::build(artifact->artifact(), interpreter::artifactBuilderOptions(*artifact)),
        setup);
    interpreter::Value result = executable.execute(core::execution::ExecutionContext::Builder().build());
    // Fatal on purpose, so asInteger is not called on a result of another kind.
    ASSERT_TRUE(result.isInteger()) << c.n;
    EXPECT_EQ(result.asInteger(), c.expected) << c.n;
  }
}

// Covers replacing an existing file, leaving nothing else in the directory, and failing when the
// directory is absent.
TEST(Assembly, ArtifactFileIsWrittenWholeOrNotAtAll) {
  Authoring authoring;
  authoring.function("helper", 10, constant(3));
  auto artifact = assemble(authoring.program);
  // The seed and the address of a local go into the name, which makes it unlikely that two runs
  // share a directory.
  const auto directory = std::filesystem::temp_directory_path() /
                         ("veskc-assembly-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                          std::to_string(reinterpret_cast<std::uintptr_t>(&authoring)));
  std::filesystem::create_directories(directory);
  const auto path = directory / "program.vart";
  {
    // The inner scope closes the stream, so the old content is on disk before the artifact is
    // written over it.
    std::ofstream old(path);
    old << "an older artifact";
  }
  writeArtifactFile(*artifact, path);
  // Binary mode matters, as text mode may translate line ends on some platforms and the comparison
  // is byte for byte.
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, artifact->encode());
  // Exactly one entry remains: the artifact itself, with no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()), 1);

  // The parent directory does not exist, so the write has to end in IoFailure.
  EXPECT_THROW(writeArtifactFile(*artifact, directory / "missing" / "program.vart"), core::IoFailure);
  // The checks above are all EXPECT forms, so a failed one still lets the directory be removed.
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace vesk::compiler::assembly
