#pragma once
// The one node-numbering walk. Node indexes are not part of the canonical
// encoding, so producers (the guest compiler, the program loader) build
// bodies with placeholder indexes and number them here.
//
// The rule: one depth-first pre-order walk that visits the components of each
// node in their declaration order. The body block of a callable is node 1; a
// node's first child node is the node's own index plus one, and each further
// child follows the whole subtree of the one before it (so a then block is
// numbered before its else block). Only nodes are numbered: types, run-time
// types, references, patterns, switch cases, catch clauses and arguments are
// passed over, but the nodes they hold (a case's body, an argument's value, a
// catch clause's body) are visited in their place. Absent optional parts are
// skipped.
//
// The walk keeps its own stack, so it uses no C++ stack in proportion to the
// depth of a tree. It refuses trees nested deeper than kMaxNodeDepth levels
// with an invalid-argument failure, because the other operations on a tree
// (equality, text form, release, preparation for the interpreter) recurse over
// it: a bound here keeps every later pass within a small stack.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/node.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::ir {

// The deepest nesting of nodes a body may have (the body block is level 1).
inline constexpr std::size_t kMaxNodeDepth = 1024;

// `body` rebuilt through the constructors with its nodes numbered from 1,
// keeping every other component. An absent body fails with a null-pointer
// failure "body"; a tree nested deeper than kMaxNodeDepth fails with an
// invalid-argument failure "node tree is nested deeper than 1024 levels".
CoreBlockPtr numberBody(const CoreBlockPtr& body);

struct NumberedExpression {
  CoreExpressionPtr expression;
  // The first index after the expression's subtree.
  std::int32_t next;
};

// `expression` rebuilt with its nodes numbered from `first` (for trees that
// stand outside any body). An absent expression fails with a null-pointer
// failure "expression", a negative `first` with "node index must not be
// negative", and numbering beyond the largest 32-bit index with an
// invalid-argument failure "node index exceeds the supported range"; deep trees
// as numberBody.
NumberedExpression numberExpression(const CoreExpressionPtr& expression, std::int32_t first);

// The first node, in walk order, whose index is not the one the rule gives it.
struct NumberingFault {
  std::int32_t expected;
  std::int32_t actual;
  // Points into the tree that was checked.
  const CoreNode* node;
};

// Empty when `body` is numbered by the rule from 1, without gaps or repeats.
std::optional<NumberingFault> findNumberingFault(const CoreBlock& body);
bool isNumbered(const CoreBlock& body);

// The first node, in walk order, nested deeper than kMaxNodeDepth levels (the
// body block being level 1), which numberBody would refuse; null when there is
// none. Points into the tree that was checked. Walks on a stack of its own.
const CoreNode* findNodeTooDeep(const CoreBlock& body);

}  // namespace vesk::core::ir
