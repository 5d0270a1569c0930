#pragma once
// The block: the body of every callable, switch case, loop, branch and catch
// clause. Its statements run in list order; an empty block does nothing.
//
// An empty block of index 0 is the placeholder body of a definition that is
// rebuilt only to compute its identity.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/ir/node.hpp"

namespace vesk::core::ir {

class CoreBlock final : public CoreNode {
 public:
  // Checks: the node index ("node index must not be negative"), then the
  // statements are copied (an absent element fails with a message-less
  // null-pointer failure).
  CoreBlock(std::int32_t nodeIndex, std::vector<CoreStatementPtr> statements);

  // In execution order.
  const std::vector<CoreStatementPtr>& statements() const noexcept { return statements_; }

  bool operator==(const CoreBlock& other) const { return CoreNode::operator==(other); }
  // "CoreBlock[nodeIndex=1, statements=[...]]"
  std::string toString() const override;

 protected:
  bool sameNode(const CoreNode& other) const override;

 private:
  std::vector<CoreStatementPtr> statements_;
};

}  // namespace vesk::core::ir
