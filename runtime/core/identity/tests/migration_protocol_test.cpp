// Finding the state-migration annotation and state class among the
// definition records.

#include "runtime/core/identity/migration_protocol.hpp"

#include <gtest/gtest.h>

#include "runtime/core/identity/tests/identity_fixtures.hpp"

namespace vesk::core::identity::testing {
namespace {

using ir::CoreAggregateKind;
using ir::CoreDefinitionRecord;

// Two different fills, so the annotation and the state class lie in different groups and a mix-up
// of the two ids would show.
const DefinitionId kAnnotation = idOf(0xa1);
const DefinitionId kState = idOf(0xa2);

// The defaults give the one parameter type that resolve accepts for the converter; the failure
// cases vary the id or the nullability.
CoreTypePtr stateType(const DefinitionId& id = kState, CoreNullability nullability = CoreNullability::NON_NULL) {
  return user(external(id), {}, CoreValueCategory::IDENTITY, nullability);
}

// The accepted shape: one non-null state parameter, void result, and the function type itself
// non-null.
CoreTypePtr converter() { return function(voidType(), {stateType()}); }

// With its defaults this is the record that resolve looks for. Module, version, kind and the
// second field's name are parameters so that a case can spoil one of them and leave the rest
// right. The converter sits at ordinal 1, behind an ordinary name field.
CoreDefinitionRecord annotation(const DefinitionId& id, CoreTypePtr convert, const std::string& module = "std",
                                std::int32_t version = 1, CoreAggregateKind kind = CoreAggregateKind::ANNOTATION,
                                const std::string& fieldName = "convert") {
  return CoreDefinitionRecord(id, aggregate(nominal(module, "std.runtime", "StateMigration", version), kind,
                                            {field("name", 0, text()), field(fieldName, 1, std::move(convert))}));
}

CoreDefinitionRecord state(const DefinitionId& id, CoreAggregateKind kind = CoreAggregateKind::CLASS) {
  return CoreDefinitionRecord(id, aggregate(nominal("std", "std.runtime", "MigrationState"), kind));
}

// Shares module, version, package and kind with the real annotation, so its simple name is what
// sets it apart.
CoreDefinitionRecord unrelated(const DefinitionId& id) {
  return CoreDefinitionRecord(id, aggregate(nominal("std", "std.runtime", "Other"), CoreAggregateKind::ANNOTATION));
}

TEST(MigrationProtocolTest, ResolvesTheTwoDeclarations) {
  // The unrelated annotation comes first in the list, so taking the first annotation found would
  // give the wrong answer.
  const auto protocol =
      CoreStateMigrationProtocol::resolve({unrelated(idOf(0xa0)), annotation(kAnnotation, converter()), state(kState)});
  ASSERT_TRUE(protocol.has_value());
  EXPECT_EQ(*protocol,
            CoreStateMigrationProtocol(kAnnotation, CoreValueCategory::IDENTITY, kState, CoreValueCategory::IDENTITY));
  // The protocol builds these types from the stored ids and categories; both come out non-null and
  // without arguments.
  EXPECT_EQ(*protocol->annotationType(), *user(external(kAnnotation)));
  EXPECT_EQ(*protocol->stateType(), *stateType());
  EXPECT_EQ(protocol->toString(), "CoreStateMigrationProtocol[annotationId=" + kAnnotation.toString() +
                                      ", annotationCategory=IDENTITY, stateTypeId=" + kState.toString() +
                                      ", stateCategory=IDENTITY]");
}

TEST(MigrationProtocolTest, OnlyTheLibraryDeclarationsCount) {
  struct Case {
    const char* what;
    std::vector<CoreDefinitionRecord> records;
  };
  // Without a matching annotation the answer is an empty optional and not a failure, whether or
  // not a state class is present. The middle three cases each change one property: module, version
  // or kind.
  const std::vector<Case> cases = {
      {"no annotation, even with a state class", {state(kState)}},
      {"another module", {annotation(kAnnotation, converter(), "app"), state(kState)}},
      {"another version of std", {annotation(kAnnotation, converter(), "std", 2), state(kState)}},
      {"a class of that name",
       {annotation(kAnnotation, converter(), "std", 1, CoreAggregateKind::CLASS), state(kState)}},
      {"nothing at all", {}},
  };
  for (const Case& c : cases) EXPECT_FALSE(CoreStateMigrationProtocol::resolve(c.records).has_value()) << c.what;

  // A value type named MigrationState is not the state class.
  expectFailure<InvalidArgumentFailure>(
      [] {
        // The annotation matches here, so a missing state class is now a failure. The aggregate
        // helper keeps the IDENTITY category even for this record, which leaves the VALUE kind as
        // the reason it does not count.
        CoreStateMigrationProtocol::resolve(
            {annotation(kAnnotation, converter()), state(kState, CoreAggregateKind::VALUE)});
      },
      "State migration context is absent");
}

TEST(MigrationProtocolTest, Failures) {
  struct Case {
    const char* what;
    std::vector<CoreDefinitionRecord> records;
    const char* message;
  };
  // Shared by the last five cases, since each departure from the expected function type gives this
  // one message.
  const char* kConverter = "State migration converter must be Function<Void(MigrationState)>";
  // The first case breaks two rules, as its second annotation also lacks a convert field; the
  // ambiguity message shows which check runs first. The other cases break one rule each. The
  // second state class is listed ahead of the annotation, so the state classes are found wherever
  // they stand in the list.
  const std::vector<Case> cases = {
      {"a second annotation, checked before its fields",
       {annotation(kAnnotation, converter()),
        annotation(idOf(0xa3), converter(), "std", 1, CoreAggregateKind::ANNOTATION, "other"), state(kState)},
       "Ambiguous state migration annotation"},
      {"no converter field",
       {annotation(kAnnotation, converter(), "std", 1, CoreAggregateKind::ANNOTATION, "change"), state(kState)},
       "State migration annotation has no converter"},
      {"a second state class",
       {state(kState), state(idOf(0xa4)), annotation(kAnnotation, converter())},
       "Ambiguous managed migration state"},
      {"no state class", {annotation(kAnnotation, converter())}, "State migration context is absent"},
      {"a nullable converter", {annotation(kAnnotation, nullable(converter())), state(kState)}, kConverter},
      {"a converter with a result",
       {annotation(kAnnotation, function(integer(), {stateType()})), state(kState)},
       kConverter},
      {"a nullable state parameter",
       {annotation(kAnnotation, function(voidType(), {stateType(kState, CoreNullability::NULLABLE)})), state(kState)},
       kConverter},
      {"a state named by another id",
       {annotation(kAnnotation, function(voidType(), {stateType(idOf(0xa5))})), state(kState)},
       kConverter},
      {"a second parameter",
       {annotation(kAnnotation, function(voidType(), {stateType(), text()})), state(kState)},
       kConverter},
  };
  for (const Case& c : cases) {
    // The description goes in as the last argument, so a failing row can be told from the others
    // in the output.
    expectFailure<InvalidArgumentFailure>([&] { CoreStateMigrationProtocol::resolve(c.records); }, c.message, c.what);
  }
}

}  // namespace
}  // namespace vesk::core::identity::testing
