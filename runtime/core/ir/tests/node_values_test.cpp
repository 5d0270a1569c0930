// Equality, hash and text forms of the node records, and the names of the
// enumerations that canonical encodings write.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/core/ir/tests/node_fixtures.hpp"

namespace vesk::core::ir::testing {
namespace {

// The call is node 3 and its receiver node 4, so callers number their arguments from 5 to get a
// consistent tree. The receiver is allocated anew on each call, so two results share no receiver
// pointer.
CoreExpressionPtr call(std::vector<CoreArgument> arguments, bool isVirtual, bool nullSafe) {
  return std::make_shared<const E::Call>(3, member(1), local(0, 4), std::move(arguments),
                                         std::vector<CoreRuntimeType>{}, std::vector<CoreRuntimeType>{}, isVirtual,
                                         nullSafe, intType());
}

// The node keeps the integer type even for a double, a boolean or text. Two results can therefore
// differ in nothing but the value.
CoreExpressionPtr literal(CoreLiteralValue value) { return std::make_shared<const E::Literal>(1, value, intType()); }

// The arguments are node index 2, iterator local 1 and variable local 2. The optional index local
// is the one part a caller can vary.
CoreStatementPtr forEach(std::optional<std::int32_t> indexLocal) {
  return std::make_shared<const S::ForStatement>(2, 1, 2, indexLocal, local(0), block({}), listIteration());
}

// Both calls hold the same argument pointers but separate receivers, so equality has to look into
// child nodes and not just compare addresses.
TEST(NodeValues, EqualComponentsMakeEqualRecordsWithEqualHashes) {
  const std::vector<CoreArgument> arguments{CoreArgument(intLiteral(1, 5), 0), CoreArgument(intLiteral(2, 6), 1)};
  auto a = call(arguments, true, false);
  auto b = call(arguments, true, false);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->hash(), b->hash());

  // One level up, the two blocks hold different statement objects that in turn hold a and b, so
  // equality and hash must carry through the whole tree.
  auto blockA = block({exprStatement(a, 2)}, 1);
  auto blockB = block({exprStatement(b, 2)}, 1);
  EXPECT_EQ(*blockA, *blockB);
  EXPECT_EQ(blockA->hash(), blockB->hash());
  // The node index is part of a record's value, which is why the numbering tests can compare whole
  // trees to check indexes.
  EXPECT_NE(*blockA, *block({exprStatement(b, 2)}, 7)) << "blocks that differ only in node index differ";
}

// Each pair is alike except for the component in its name. Hashes are not compared, since unequal
// records may share a hash.
TEST(NodeValues, RecordsThatDifferInOneComponentAreDifferent) {
  const CoreArgument first(intLiteral(1, 5), 0);
  const CoreArgument second(intLiteral(2, 6), 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The fields are base pointers, so the comparison has to work out the concrete kind itself. The
  // last pair depends on this: LocalRead and AddressLocal are both built from 0, 1 and the integer
  // type, and just their kind tells them apart.
  const struct {
    const char* name;
    CoreNodePtr a;
    CoreNodePtr b;
  } pairs[] = {
      {"virtual", call({first}, true, false), call({first}, false, false)},
      {"nullSafe", call({first}, true, true), call({first}, true, false)},
      {"argument order", call({first, second}, false, false), call({second, first}, false, false)},
      {"32-bit against 64-bit integer 1", literal(CoreLiteralValue::ofInteger(1)),
       literal(CoreLiteralValue::ofLong(1))},
      {"0.0 against -0.0", literal(CoreLiteralValue::ofDouble(0.0)), literal(CoreLiteralValue::ofDouble(-0.0))},
      {"binary operator", std::make_shared<const E::Binary>(0, local(1), CoreBinaryOperator::LESS, local(2), intType()),
       std::make_shared<const E::Binary>(0, local(1), CoreBinaryOperator::LESS_EQUAL, local(2), intType())},
      {"empty index local against index local 0", forEach(std::nullopt), forEach(0)},
      {"same components, other kind", std::make_shared<const E::LocalRead>(0, 1, intType()),
       std::make_shared<const E::AddressLocal>(0, 1, intType())},
  };
  // Both directions are checked because equality must be symmetric, also between different kinds.
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.name);
    EXPECT_FALSE(*pair.a == *pair.b);
    EXPECT_FALSE(*pair.b == *pair.a);
  }
  // Doubles compare by bit pattern, so a NaN literal equals itself.
  auto nanA = literal(CoreLiteralValue::ofDouble(nan));
  // With the ordinary == on doubles, NaN is unequal to itself and 0.0 equals -0.0. Both results
  // are reversed here, so a literal equals its own copy and the sign of zero is kept.
  auto nanB = literal(CoreLiteralValue::ofDouble(nan));
  EXPECT_EQ(*nanA, *nanB);
  EXPECT_EQ(nanA->hash(), nanB->hash());
}

TEST(NodeValues, CasesAnswerTheirKindAndOnlyTheirOwnDowncast) {
  // An expression converts directly to a collection element, with no wrapper node between them.
  // asExpression leads back to it, and gives null for the other kinds, such as the conditional
  // below.
  CoreCollectionElementPtr element = intLiteral(1);
  ASSERT_NE(element->asExpression(), nullptr);
  EXPECT_EQ(element->asExpression()->as<E::Literal>()->value().integerValue(), 1);
  // A downcast to the wrong kind yields null rather than a failure, so callers can probe one kind
  // after another.
  EXPECT_EQ(element->asExpression()->as<E::LocalRead>(), nullptr);
  EXPECT_EQ(element->as<CoreCollectionElement::Conditional>(), nullptr);

  // The null last argument means that the conditional has no else element.
  auto conditional = std::make_shared<const CoreCollectionElement::Conditional>(0, local(0), intLiteral(1), nullptr);
  EXPECT_EQ(conditional->asExpression(), nullptr);
  EXPECT_EQ(conditional->elementKind(), CoreCollectionElement::Kind::CONDITIONAL);
  EXPECT_EQ(conditional->family(), CoreNode::Family::COLLECTION_ELEMENT);
  EXPECT_FALSE(*conditional == *element);

  // Unlike a node downcast, reading a literal value as the wrong kind throws. Check kind() before
  // calling a typed accessor.
  const CoreLiteralValue text = CoreLiteralValue::ofText("x");
  EXPECT_EQ(text.kind(), CoreLiteralValue::Kind::STRING);
  EXPECT_THROW((void)text.integerValue(), IllegalStateFailure);
}

// The wildcard has no components, so a single shared instance stands for it, and its text is the
// bare word INSTANCE.
TEST(NodeValues, WildcardIsOneValue) {
  const auto& wildcard = CorePattern::Wildcard::instance();
  EXPECT_EQ(wildcard.get(), CorePattern::Wildcard::instance().get());
  EXPECT_EQ(wildcard->toString(), "INSTANCE");
  EXPECT_EQ(*wildcard, *CorePattern::Wildcard::instance());
  auto binding = std::make_shared<const CorePattern::Binding>(0, runtimeOf(intType()));
  EXPECT_FALSE(*wildcard == *binding);
}

TEST(NodeValues, TextForms) {
  // These parts are taken from the objects themselves, so the test fixes the text of the nodes
  // without depending on how types and references print.
  const std::string type = intType()->toString();
  const std::string runtime = runtimeOf(intType()).toString();
  const std::string recursive1 = member(1)->toString();

  // Components print in constructor order, with names. A present receiver is wrapped in
  // Optional[...], while the arguments print as a plain list.
  EXPECT_EQ(
      call({CoreArgument(intLiteral(7, 5), 0)}, true, false)->toString(),
      "Call[nodeIndex=3, target=" + recursive1 + ", receiver=Optional[LocalRead[nodeIndex=4, localIndex=0, type=" +
          type + "]], arguments=[CoreArgument[value=Literal[nodeIndex=5, value=7, type=" + type +
          "], parameterIndex=0]], reifiedArguments=[], receiverTypeArguments=[], virtual=true, nullSafe=false, type=" +
          type + "]");
  // Empty lists still print as [], and the absent receiver prints as Optional.empty.
  EXPECT_EQ(functionCall({})->toString(), "Call[nodeIndex=0, target=" + recursive1 +
                                              ", receiver=Optional.empty, arguments=[], reifiedArguments=[], "
                                              "receiverTypeArguments=[], virtual=false, nullSafe=false, type=" +
                                              type + "]");

  // Doubles keep a fraction digit, so 1.0 does not read as an integer, and 1e7 prints in exponent
  // form as 1.0E7. The 64-bit value has no suffix and text has no quotes, so the text form alone
  // does not tell the literal kinds apart.
  const struct {
    CoreLiteralValue value;
    const char* text;
  } literals[] = {
      {CoreLiteralValue::ofDouble(1.0), "1.0"}, {CoreLiteralValue::ofDouble(1e7), "1.0E7"},
      {CoreLiteralValue::ofLong(-9), "-9"},     {CoreLiteralValue::ofBoolean(true), "true"},
      {CoreLiteralValue::ofText("a b"), "a b"}, {CoreLiteralValue::ofInteger(32), "32"},
  };
  for (const auto& l : literals) {
    EXPECT_EQ(literal(l.value)->toString(),
              std::string("Literal[nodeIndex=1, value=") + l.text + ", type=" + type + "]");
  }

  EXPECT_EQ(block({std::make_shared<const S::BreakStatement>(2)}, 1)->toString(),
            "CoreBlock[nodeIndex=1, statements=[BreakStatement[nodeIndex=2]]]");
  EXPECT_EQ(forEach(std::nullopt)->toString(),
            "ForStatement[nodeIndex=2, iteratorLocal=1, variableLocal=2, indexLocal=Optional.empty, "
            "iterable=LocalRead[nodeIndex=0, localIndex=0, type=" +
                type + "], body=CoreBlock[nodeIndex=0, statements=[]], iteration=Builtin[intrinsic=LIST_ITERATOR]]");
  // The accessor returns an optional, which compares directly with 3. An index local of 0 would
  // still be present, as the inequality test above relies on.
  EXPECT_EQ(forEach(3)->as<S::ForStatement>()->indexLocal(), 3);
  EXPECT_NE(forEach(3)->toString().find("indexLocal=Optional[3]"), std::string::npos);
  EXPECT_EQ(std::make_shared<const S::ReturnStatement>(4, nullptr)->toString(),
            "ReturnStatement[nodeIndex=4, value=Optional.empty]");
  // A catch clause prints no node index of its own, but its body block does. The null last
  // argument is the absent finally block.
  EXPECT_EQ(std::make_shared<const S::TryStatement>(
                5, block({}), std::vector<CoreCatchClause>{CoreCatchClause(intType(), 3, block({}))}, nullptr)
                ->toString(),
            "TryStatement[nodeIndex=5, body=CoreBlock[nodeIndex=0, statements=[]], catches=[CoreCatchClause[type=" +
                type + ", localIndex=3, body=CoreBlock[nodeIndex=0, statements=[]]]], finallyBlock=Optional.empty]");
  EXPECT_EQ(std::make_shared<const CoreCollectionElement::Conditional>(6, local(0), intLiteral(1), nullptr)->toString(),
            "Conditional[nodeIndex=6, condition=LocalRead[nodeIndex=0, localIndex=0, type=" + type +
                "], thenElement=Literal[nodeIndex=0, value=1, type=" + type + "], elseElement=Optional.empty]");
  // The write intrinsic is optional and prints wrapped, whereas the read intrinsic prints bare.
  EXPECT_EQ(std::make_shared<const E::Index>(7, local(0), local(1), IntrinsicId::MAP_INDEX_READ,
                                             IntrinsicId::MAP_INDEX_WRITE, intType())
                ->toString(),
            "Index[nodeIndex=7, receiver=LocalRead[nodeIndex=0, localIndex=0, type=" + type +
                "], index=LocalRead[nodeIndex=0, localIndex=1, type=" + type +
                "], readIntrinsic=MAP_INDEX_READ, writeIntrinsic=Optional[MAP_INDEX_WRITE], type=" + type + "]");
  // An absent case body prints as null, not as Optional.empty like the absent parts above. Neither
  // the case nor its patterns show a node index.
  EXPECT_EQ(CoreSwitchCase(std::make_shared<const CorePattern::Variant>(
                               "Native", std::vector<CorePatternPtr>{CorePattern::Wildcard::instance()}),
                           nullptr)
                .toString(),
            "CoreSwitchCase[pattern=Variant[variantKey=Native, arguments=[INSTANCE]], body=null]");
  EXPECT_EQ(CorePattern::Binding(2, runtimeOf(intType())).toString(),
            "Binding[localIndex=2, runtimeType=" + runtime + "]");
  EXPECT_EQ(std::make_shared<const E::Unary>(0, CoreUnaryOperator::NON_NULL, local(0), intType())->toString(),
            "Unary[nodeIndex=0, operator=NON_NULL, operand=LocalRead[nodeIndex=0, localIndex=0, type=" + type +
                "], type=" + type + "]");
}

// The expected arrays fix both spelling and position: LESS must be the name at ordinal 6 and parse
// back to the same operator. Inserting or reordering an operator breaks this test.
TEST(NodeValues, OperatorNamesInOrdinalOrder) {
  const char* binary[] = {"ADD",       "STRING_CONCAT", "SUBTRACT",   "MULTIPLY", "DIVIDE",
                          "REMAINDER", "LESS",          "LESS_EQUAL", "GREATER",  "GREATER_EQUAL",
                          "EQUAL",     "NOT_EQUAL",     "AND",        "OR",       "COALESCE"};
  // This must be an ASSERT, because the loop indexes both arrays with the same i and would run
  // past the shorter one if the sizes differed.
  ASSERT_EQ(kCoreBinaryOperators.size(), std::size(binary));
  for (std::size_t i = 0; i < std::size(binary); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kCoreBinaryOperators[i]), i);
    EXPECT_EQ(enumName(kCoreBinaryOperators[i]), binary[i]);
    EXPECT_EQ(parseCoreBinaryOperator(binary[i]), kCoreBinaryOperators[i]);
  }
  const char* unary[] = {"NEGATE", "NOT", "NON_NULL", "THROW"};
  ASSERT_EQ(kCoreUnaryOperators.size(), std::size(unary));
  for (std::size_t i = 0; i < std::size(unary); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kCoreUnaryOperators[i]), i);
    EXPECT_EQ(enumName(kCoreUnaryOperators[i]), unary[i]);
    EXPECT_EQ(parseCoreUnaryOperator(unary[i]), kCoreUnaryOperators[i]);
  }
  // Parsing needs the exact name: lower case is rejected, and so is a valid name with an extra
  // letter. The answer is an empty optional, not a failure.
  EXPECT_EQ(parseCoreBinaryOperator("add"), std::nullopt);
  EXPECT_EQ(parseCoreUnaryOperator("NOTT"), std::nullopt);
}

}  // namespace
}  // namespace vesk::core::ir::testing
