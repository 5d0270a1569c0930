/*
 * Checks that numberDefinition gives the nodes inside a definition their indexes and leaves the
 * rest of it alone. The tests build a definition, number it and read the result back. Aggregates
 * are numbered through their field initializers and callables through their body, while a method
 * signature, which holds no nodes, comes back as the same object. The helpers at the top build the
 * unnumbered parts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/numbering.hpp"
#include "runtime/core/ir/statement.hpp"
#include "runtime/core/ir/tests/definitions_fixtures.hpp"

namespace vesk::core::ir {
namespace {

using namespace fixtures;

// Index 0 is the placeholder that numbering replaces; in the numbered results the indexes begin at
// 1.
CoreExpressionPtr literal(std::int32_t value) {
  return std::make_shared<const CoreExpression::Literal>(0, CoreLiteralValue::ofInteger(value), integer());
}

CoreStatementPtr returning(std::int32_t value) {
  return std::make_shared<const CoreStatement::ReturnStatement>(0, literal(value));
}

// `target` counts only when `withInitializer` is true. Otherwise the optional stays empty, and the
// field holds no initializer node at all.
CoreField field(const char* name, std::int32_t ordinal, bool withInitializer, std::int32_t target) {
  std::optional<CoreFieldInitializerPtr> initializer;
  if (withInitializer) initializer = std::make_shared<const CoreFieldInitializer>(0, member(target));
  return CoreField(CoreVisibility::PUBLIC, name, ordinal, integer(), {}, initializer);
}

TEST(DefinitionNumberingTest, FieldInitializersAreNumberedInFieldOrder) {
  // Declared fields take the last slots, so with a count of 4 and three fields the ordinals have
  // to start at 4 - 3 = 1.
  const auto unnumbered = std::make_shared<const CoreDefinition::Aggregate>(
      nominal("Counter"), CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY, std::vector<CoreTypeParameter>{},
      std::nullopt, 4, std::vector<CoreField>{field("a", 1, true, 5), field("b", 2, false, 0), field("c", 3, true, 6)},
      std::vector<CoreMethodDispatch>{}, std::vector<DefinitionReferencePtr>{member(1)},
      std::vector<CoreConformance>{});

  const CoreDefinitionPtr numbered = numberDefinition(unnumbered);
  const auto* aggregate = numbered->as<CoreDefinition::Aggregate>();
  // A fatal assertion, because a definition of another kind gives a null pointer here and the next
  // line dereferences it.
  ASSERT_NE(aggregate, nullptr);
  const auto& fields = aggregate->fields();
  ASSERT_EQ(fields.size(), 3u);
  ASSERT_TRUE(fields[0].initializer());
  // The index counts initializers, not fields: a gets 1, b has none and uses up no number, so c
  // gets 2. The first dereference opens the optional, the second the pointer in it.
  EXPECT_EQ((*fields[0].initializer())->nodeIndex(), 1);
  EXPECT_EQ(*(*fields[0].initializer())->target(), *member(5));
  EXPECT_FALSE(fields[1].initializer());
  ASSERT_TRUE(fields[2].initializer());
  EXPECT_EQ((*fields[2].initializer())->nodeIndex(), 2);
  EXPECT_EQ(*(*fields[2].initializer())->target(), *member(6));

  // Only the indexes changed, and numbering again changes nothing.
  EXPECT_NE(*numbered, *unnumbered);
  EXPECT_EQ(aggregate->fieldCount(), 4);
  EXPECT_EQ(fields[2].name(), "c");
  // Compared by value, so a second pass may return a new object as long as its content is equal.
  EXPECT_EQ(*numberDefinition(numbered), *numbered);
}

TEST(DefinitionNumberingTest, CallableBodyIsNumberedFromOne) {
  // Both branches hold a return with a literal, so the index of the last return is right only if
  // the walk covers each of them in full.
  const auto body = std::make_shared<const CoreBlock>(
      0, std::vector<CoreStatementPtr>{
             std::make_shared<const CoreStatement::IfStatement>(
                 0,
                 std::make_shared<const CoreExpression::Literal>(0, CoreLiteralValue::ofBoolean(true),
                                                                 builtin("std.core.Boolean")),
                 std::make_shared<const CoreBlock>(0, std::vector<CoreStatementPtr>{returning(1)}),
                 std::make_shared<const CoreBlock>(0, std::vector<CoreStatementPtr>{returning(2)})),
             returning(3)});
  const auto unnumbered = std::make_shared<const CoreDefinition::Callable>(
      std::nullopt, std::vector<CoreTypeParameter>{}, std::vector<CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<CoreCallableParameter>{CoreCallableParameter("n", integer(), 0, {})}, std::vector<std::int32_t>{},
      std::vector<CoreInterceptor>{}, integer(),
      std::vector<CoreLocal>{CoreLocal(0, integer(), CoreLocal::Kind::PARAMETER)}, body);

  const CoreDefinitionPtr numbered = numberDefinition(unnumbered);
  const auto* callable = numbered->as<CoreDefinition::Callable>();
  ASSERT_NE(callable, nullptr);
  EXPECT_EQ(callable->body()->nodeIndex(), 1);
  EXPECT_TRUE(isNumbered(*callable->body()));
  // body 1, if 2, condition 3, then 4 (return 5, literal 6), else 7 (return 8, literal 9), return 10.
  const auto* tail = callable->body()->statements()[1]->as<CoreStatement::ReturnStatement>();
  ASSERT_NE(tail, nullptr);
  // A parent is numbered before its children and depth comes first: the if and all below it take 2
  // to 9, which leaves 10 for the second statement.
  EXPECT_EQ(tail->nodeIndex(), 10);
  EXPECT_EQ(callable->parameters(), unnumbered->parameters());
  EXPECT_EQ(callable->locals(), unnumbered->locals());
  EXPECT_EQ(*callable->returnType(), *integer());
}

TEST(DefinitionNumberingTest, KindsWithoutNodesComeBackAsTheyAre) {
  const CoreDefinitionPtr signature = std::make_shared<const CoreDefinition::MethodSignature>(
      "size", user(0), std::vector<CoreTypeParameter>{}, std::vector<CoreTypePtr>{}, integer());
  // This compares pointers, not contents: no copy may be made.
  EXPECT_EQ(numberDefinition(signature), signature);
  expectFailure<NullPointerFailure>([] { numberDefinition(nullptr); }, "definition");
}

}  // namespace
}  // namespace vesk::core::ir
