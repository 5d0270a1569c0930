// The node-numbering walk: pre-order over components in declaration order,
// the body block being node 1, with every other component kept.

#include <gtest/gtest.h>

#include <limits>

#include "runtime/core/ir/numbering.hpp"
#include "runtime/core/ir/tests/node_fixtures.hpp"

namespace vesk::core::ir::testing {
namespace {

using Conditional = CoreCollectionElement::Conditional;
using Repeated = CoreCollectionElement::Repeated;

// A braced list cannot be deduced through forwarded arguments, so callers spell out
// std::vector<...>{...} and std::optional<...>(...) where the constructor would otherwise accept
// bare braces.
template <class T, class... Args>
std::shared_ptr<const T> node(Args&&... args) {
  return std::make_shared<const T>(std::forward<Args>(args)...);
}

// A body that holds every kind with child nodes. With `numbered` the indexes
// are the ones the rule gives; without, every index is the placeholder 0.
CoreBlockPtr sampleBody(bool numbered) {
  // Indexes are written out rather than counted, so the order in which C++ evaluates the arguments
  // does not matter. The switch with index 33 can thus be built before the loop with index 20 that
  // contains it.
  auto n = [numbered](std::int32_t index) { return numbered ? index : 0; };
  const std::vector<CoreRuntimeType> none;
  const CoreFieldReference field(member(4), 2);
  // Both helpers put the node index first, so the indexes can be read down the left side of the
  // tree: read(4, 1) is node 4 reading local 1.
  auto lit = [&](std::int32_t index, std::int32_t value) { return intLiteral(value, n(index)); };
  auto read = [&](std::int32_t index, std::int32_t localIndex) { return local(localIndex, n(index)); };

  // Covers nodes 2 to 19. Node 11 is the first argument in the list although it fills parameter 1,
  // and node 12 fills parameter 0, so a walk in parameter order would swap them. The else block
  // gets 18, after the whole then block with 7 to 17.
  auto ifStatement = node<S::IfStatement>(
      n(2),
      node<E::Binary>(n(3), read(4, 1), CoreBinaryOperator::AND,
                      node<E::Unary>(n(5), CoreUnaryOperator::NOT, read(6, 2), intType()), intType()),
      block({node<S::LocalDeclaration>(
                n(8), 3,
                node<E::Call>(
                    n(9), member(7), read(10, 0),
                    std::vector<CoreArgument>{
                        CoreArgument(lit(11, 1), 1),
                        CoreArgument(
                            node<E::Let>(
                                n(12), 4, node<E::FieldRead>(n(13), read(14, 0), field, false, intType()),
                                node<E::Invoke>(n(15), read(16, 4),
                                                std::vector<CoreArgument>{CoreArgument(lit(17, 2), 0)}, intType())),
                            0)},
                    none, none, true, false, intType()))},
            n(7)),
      block({node<S::ReturnStatement>(n(19), nullptr)}, n(18)));

  // Covers nodes 33 to 41. Patterns and cases take no index: after the scrutinee at 34, the first
  // case body is 35. The closure's captured expressions do count, as 38 and 39.
  auto switchExpression = node<E::Switch>(
      n(33), read(34, 5),
      std::vector<CoreSwitchCase>{
          CoreSwitchCase(node<CorePattern::Variant>(
                             "Some", std::vector<CorePatternPtr>{node<CorePattern::Binding>(6, runtimeOf(intType()))}),
                         block({node<S::YieldStatement>(
                                   n(36), node<E::Closure>(n(37), member(9), nullptr,
                                                           std::vector<CoreExpressionPtr>{read(38, 6), read(39, 1)},
                                                           none, none, false, intType()))},
                               n(35))),
          CoreSwitchCase(CorePattern::Wildcard::instance(), block({node<S::BreakStatement>(n(41))}, n(40)))},
      intType());

  // Covers nodes 20 to 32, and the switch below it runs on to 41. The iterable is numbered before
  // the body. The first conditional has no else, so the next element follows its literal 24 with
  // 25. In the repeated element, the iterable is 26 and the nested element 27.
  auto forStatement = node<S::ForStatement>(
      n(20), 7, 8, std::optional<std::int32_t>(9),
      node<E::CollectionLiteral>(
          n(21),
          std::vector<CoreCollectionElementPtr>{
              node<Conditional>(n(22), read(23, 1), lit(24, 3), nullptr),
              node<Repeated>(n(25), 10, 11, std::nullopt, read(26, 2), listIteration(),
                             node<Conditional>(n(27), node<E::ParameterProvided>(n(28), 0), lit(29, 4), lit(30, 5)))},
          IntrinsicId::LIST_CONSTRUCT, runtimeOf(intType()), intType()),
      block({node<S::ExpressionStatement>(n(32), switchExpression)}, n(31)), listIteration());

  // Covers nodes 42 to 63 in the order body, catches, finally. A catch clause has no index, but
  // its block does, even an empty one such as 53. Each assignment numbers its target parts before
  // the value: in the intrinsic assignment 45 and 46 come first, then 47.
  auto tryStatement = node<S::TryStatement>(
      n(42),
      block({node<S::IntrinsicAssignment>(
                n(44), IntrinsicId::ARRAY_INDEX_WRITE, read(45, 1), lit(46, 0),
                node<E::Construct>(
                    n(47), member(2), member(3), runtimeOf(intType()),
                    std::vector<CoreArgument>{CoreArgument(
                        node<E::EnumConstruct>(n(48), member(5), "Pair", runtimeOf(intType()),
                                               std::vector<CoreArgument>{CoreArgument(lit(49, 6), 0)}, intType()),
                        2)},
                    intType()))},
            n(43)),
      std::vector<CoreCatchClause>{
          CoreCatchClause(intType(), 12, block({node<S::ThrowStatement>(n(51), read(52, 12))}, n(50))),
          CoreCatchClause(voidType(), 13, block({}, n(53)))},
      block({node<S::FieldAssignment>(
                n(55), read(56, 0), field,
                node<E::InterfaceCall>(
                    n(57), member(8), read(58, 1),
                    std::vector<CoreArgument>{CoreArgument(
                        node<E::Intrinsic>(
                            n(59), IntrinsicId::TO_STRING,
                            node<E::Index>(n(60), read(61, 2), read(62, 3), IntrinsicId::LIST_INDEX_READ,
                                           IntrinsicId::LIST_INDEX_WRITE, intType()),
                            std::vector<CoreArgument>{CoreArgument(node<E::NullLiteral>(n(63), voidType()), 0)},
                            std::nullopt, std::vector<CoreTypePtr>{intType()}, false, intType()),
                        0)},
                    none, true, intType()))},
            n(54)));

  // Covers nodes 64 to 76: the condition is numbered before the body block at 71. The address
  // nodes are expressions like the others and take indexes of their own.
  auto loop = node<S::ConditionalForStatement>(
      n(64),
      node<E::Binary>(
          n(65), node<E::Dereference>(n(66), node<E::AddressLocal>(n(67), 1, intType()), intType()),
          CoreBinaryOperator::COALESCE,
          node<E::CopyObject>(n(68), node<E::AddressField>(n(69), read(70, 0), field, intType()), true, intType()),
          intType()),
      block({node<S::LocalAssignment>(n(72), 1, lit(73, 7)),
             node<S::ReferenceAssignment>(n(74), node<E::AddressLocal>(n(75), 2, intType()), lit(76, 8))},
            n(71)));

  // The null is an absent receiver and there are no arguments, so the intrinsic at 78 is the last
  // node.
  auto last = node<S::ExpressionStatement>(
      n(77), node<E::Intrinsic>(n(78), IntrinsicId::PRINT_LINE, nullptr, std::vector<CoreArgument>{}, std::nullopt,
                                std::vector<CoreTypePtr>{}, false, voidType()));

  // The block is the root and has index 1, although it is built last.
  return block({ifStatement, forStatement, tryStatement, loop, last}, n(1));
}

// The input carries index 0 throughout. The results 1 to 5 run from the block through the
// statement and the call to its two arguments.
TEST(Numbering, CallOfTwoLiteralsInABody) {
  auto body = numberBody(
      block({exprStatement(functionCall({CoreArgument(intLiteral(1), 0), CoreArgument(intLiteral(2), 1)}))}));
  EXPECT_EQ(body->nodeIndex(), 1);
  const auto& statement = *body->statements().at(0)->as<S::ExpressionStatement>();
  EXPECT_EQ(statement.nodeIndex(), 2);
  const auto& call = *statement.expression()->as<E::Call>();
  EXPECT_EQ(call.nodeIndex(), 3);
  EXPECT_EQ(call.arguments().at(0).value()->nodeIndex(), 4);
  EXPECT_EQ(call.arguments().at(1).value()->nodeIndex(), 5);
  EXPECT_EQ(call.arguments().at(1).parameterIndex(), 1);
}

// Comparing against the hand-numbered twin checks two things at once, since equality covers the
// node index as well as every other component: the order of the walk, and that rebuilding a node
// loses nothing.
TEST(Numbering, EveryKindInPreOrderKeepingAllOtherComponents) {
  const auto expected = sampleBody(true);
  const auto numbered = numberBody(sampleBody(false));
  EXPECT_EQ(*numbered, *expected) << numbered->toString() << "\n" << expected->toString();
  EXPECT_EQ(numbered->hash(), expected->hash());

  // Then before else; arguments in list order, not parameter order.
  const auto& ifStatement = *numbered->statements().at(0)->as<S::IfStatement>();
  EXPECT_EQ(ifStatement.thenBlock()->nodeIndex(), 7);
  EXPECT_EQ(ifStatement.elseBlock()->nodeIndex(), 18);
  EXPECT_TRUE(isNumbered(*numbered));
}

// Old indexes do not influence the result. Trees that start with zeros and trees that are already
// numbered end up equal, and the input is not changed, because nodes are const and the walk makes
// new ones.
TEST(Numbering, RenumberingIsIdempotent) {
  const auto once = numberBody(sampleBody(false));
  const auto twice = numberBody(once);
  EXPECT_NE(once.get(), twice.get()) << "the walk rebuilds";
  EXPECT_EQ(*once, *twice);
  EXPECT_EQ(*numberBody(sampleBody(true)), *sampleBody(true));
}

TEST(Numbering, AbsentPartsAreSkipped) {
  // A case without body, an if without blocks, a conditional element without
  // else and a return without value take no index.
  auto switchExpression = node<E::Switch>(
      0, local(0), std::vector<CoreSwitchCase>{CoreSwitchCase(CorePattern::Wildcard::instance(), nullptr)}, intType());
  // Counting through: block 1, if 2 with its condition 3, switch statement 4 with 5 and 6,
  // collection statement 7 with 8 to 11, return 12, break 13. If an absent part took an index, the
  // statements after it would shift.
  auto body =
      numberBody(block({node<S::IfStatement>(0, local(1), nullptr, nullptr), exprStatement(switchExpression),
                        exprStatement(node<E::CollectionLiteral>(
                            0, std::vector<CoreCollectionElementPtr>{node<Conditional>(0, local(2), local(3), nullptr)},
                            IntrinsicId::LIST_CONSTRUCT, runtimeOf(intType()), intType())),
                        node<S::ReturnStatement>(0, nullptr), node<S::BreakStatement>(0)}));
  std::vector<std::int32_t> statementIndexes;
  for (const auto& statement : body->statements()) statementIndexes.push_back(statement->nodeIndex());
  EXPECT_EQ(statementIndexes, (std::vector<std::int32_t>{2, 4, 7, 12, 13}));
  // An absent body must stay absent after the rebuild and not turn into an empty block, which
  // would take an index.
  EXPECT_EQ(body->statements()[1]->as<S::ExpressionStatement>()->expression()->as<E::Switch>()->cases()[0].body(),
            nullptr);
  EXPECT_TRUE(isNumbered(*body));
}

TEST(Numbering, FaultsReportTheFirstMisplacedIndex) {
  auto placeholder = sampleBody(false);
  // The search stops at the first mismatch, which is the root here: it has 0 where 1 is expected.
  // The fault's node is a plain pointer into the tree, so the tree has to outlive it.
  auto fault = findNumberingFault(*placeholder);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->expected, 1);
  EXPECT_EQ(fault->actual, 0);
  EXPECT_EQ(fault->node, placeholder.get());

  // A repeat deep inside: the then block's statement carries its block's index.
  auto repeat =
      block({node<S::IfStatement>(2, local(0, 3), block({exprStatement(local(1, 5), 4)}, 4), block({}, 6))}, 1);
  // Nodes 1 to 4 are in place. The statement inside the then block should be 5 but repeats 4, and
  // it is reported before the walk reaches its expression, which is off as well.
  EXPECT_FALSE(isNumbered(*repeat));
  fault = findNumberingFault(*repeat);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->expected, 5);
  EXPECT_EQ(fault->actual, 4);
  EXPECT_EQ(fault->node->family(), CoreNode::Family::STATEMENT);

  // A gap: the else block skips an index.
  auto gap = block({node<S::IfStatement>(2, local(0, 3), block({}, 4), block({}, 6))}, 1);
  // The then block is 4 and empty, so the else block should follow with 5 but has 6. Indexes have
  // to be consecutive, not merely increasing.
  fault = findNumberingFault(*gap);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->expected, 5);
  EXPECT_EQ(fault->actual, 6);
}

// A body whose nesting is `levels` deep: block, statement, then a chain of
// unary expressions down to a local read.
CoreBlockPtr nestedBody(std::size_t levels) {
  // Built from the inside out, starting with the local read that ends up at the deepest level.
  CoreExpressionPtr expression = local(0);
  // Block, statement and local read account for three levels, so the loop adds levels - 3 unary
  // nodes. For 5 levels it runs with level 3 and 4 and adds two. Fewer than 3 levels cannot be
  // built; the result is then 3 deep.
  for (std::size_t level = 3; level < levels; ++level) {
    expression = node<E::Unary>(0, CoreUnaryOperator::NOT, expression, intType());
  }
  return block({exprStatement(expression)});
}

// The bound is inclusive: a tree of exactly kMaxNodeDepth levels is numbered, and one level more
// is refused.
TEST(Numbering, DepthIsBounded) {
  auto deepest = numberBody(nestedBody(kMaxNodeDepth));
  EXPECT_TRUE(isNumbered(*deepest));
  // The raw pointer walks down nodes that deepest owns, so deepest must stay alive until the last
  // check.
  const CoreExpression* innermost = deepest->statements()[0]->as<S::ExpressionStatement>()->expression().get();
  while (const auto* unary = innermost->as<E::Unary>()) innermost = unary->operand().get();
  // Each level holds a single node, so the index of the innermost one equals the depth of the
  // tree.
  EXPECT_EQ(innermost->nodeIndex(), static_cast<std::int32_t>(kMaxNodeDepth));

  FailurePtr failure = failureOf([] { numberBody(nestedBody(kMaxNodeDepth + 1)); });
  ASSERT_NE(dynamic_cast<const InvalidArgumentFailure*>(failure.get()), nullptr);
  // The bound is spelled out in this text, so a change to kMaxNodeDepth has to be made here too.
  EXPECT_EQ(failure->messageText(), "node tree is nested deeper than 1024 levels");

  // The node a producer can report instead: the first one past the bound.
  EXPECT_EQ(findNodeTooDeep(*nestedBody(kMaxNodeDepth)), nullptr);
  // The tree is kept in a variable because the search result is compared by address with a node
  // inside it. With one level too many, the first node past the bound is the local read at the
  // bottom of the chain.
  auto tooDeep = nestedBody(kMaxNodeDepth + 1);
  const CoreExpression* beyond = tooDeep->statements()[0]->as<S::ExpressionStatement>()->expression().get();
  while (const auto* unary = beyond->as<E::Unary>()) beyond = unary->operand().get();
  EXPECT_EQ(findNodeTooDeep(*tooDeep), beyond);
}

TEST(Numbering, ExpressionsOutsideABody) {
  auto sum = node<E::Binary>(0, local(1), CoreBinaryOperator::ADD, local(2), intType());
  auto numbered = numberExpression(sum, 10);
  // The result carries the next free index along with the rebuilt expression. Three nodes starting
  // at 10 use 10, 11 and 12, which leaves 13, so a caller can go on numbering from there.
  EXPECT_EQ(numbered.next, 13);
  const auto& binary = *numbered.expression->as<E::Binary>();
  EXPECT_EQ(binary.nodeIndex(), 10);
  EXPECT_EQ(binary.left()->nodeIndex(), 11);
  EXPECT_EQ(binary.right()->nodeIndex(), 12);
  EXPECT_EQ(binary.binaryOperator(), CoreBinaryOperator::ADD);

  const auto largest = std::numeric_limits<std::int32_t>::max();
  // The sum needs three indexes, and the next free one must fit in 32 bits too. Starting at
  // largest - 2, the nodes end exactly at largest, but no next index is left, so this is refused.
  // Starting at largest - 3, they end at largest - 1 and next is largest, which is accepted.
  runCheckCases({
      {"absent expression", [] { numberExpression(nullptr, 1); }, Outcome::NULL_POINTER, "expression"},
      {"absent body", [] { numberBody(nullptr); }, Outcome::NULL_POINTER, "body"},
      {"negative first index", [=] { numberExpression(sum, -1); }, Outcome::INVALID_ARGUMENT,
       "node index must not be negative"},
      {"beyond the largest index", [=] { numberExpression(sum, largest - 1); }, Outcome::INVALID_ARGUMENT,
       "node index exceeds the supported range"},
      {"no index left after the largest", [=] { numberExpression(sum, largest - 2); }, Outcome::INVALID_ARGUMENT,
       "node index exceeds the supported range"},
      {"up to the largest index", [=] { numberExpression(sum, largest - 3); }, Outcome::ACCEPTED},
  });
}

}  // namespace
}  // namespace vesk::core::ir::testing
