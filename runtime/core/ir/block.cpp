/*
 * Builds, compares and prints a node that holds a list of statements, with its hash set once in
 * the constructor from the kind, the node index and the statements.
 */
#include "runtime/core/ir/block.hpp"

#include <utility>

#include "runtime/core/ir/node_support.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::ir {

CoreBlock::CoreBlock(std::int32_t nodeIndex, std::vector<CoreStatementPtr> statements)
    : CoreNode(Family::BLOCK, requireNodeIndex(nodeIndex)), statements_(detail::copied(std::move(statements))) {
  setHash(hashAll(detail::kindSeed(static_cast<std::uint8_t>(Family::BLOCK), 0), nodeIndex, statements_));
}

bool CoreBlock::sameNode(const CoreNode& other) const {
  // The cast is unchecked, so `other` must already be known to be a CoreBlock.
  return sameValue(statements_, static_cast<const CoreBlock&>(other).statements_);
}

std::string CoreBlock::toString() const {
  return RecordText("CoreBlock").field("nodeIndex", nodeIndex()).field("statements", statements_).str();
}

}  // namespace vesk::core::ir
