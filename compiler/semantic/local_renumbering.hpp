#pragma once
// Renumbering the locals of a lowered body: what a lambda needs once its
// captures are known, since their locals come first in its table but are
// found while the body is lowered. Internal to compiler/semantic.

#include <cstdint>
#include <vector>

#include "runtime/core/ir/block.hpp"

namespace vesk::compiler::semantic {

// `body` rebuilt through the constructors with every local k it names (read,
// written, bound, declared, iterated or captured into a run-time type) named
// `newIndex[k]`; node indexes and every other component stay. The walk
// recurses over the tree, so `body` must keep within the core IR's depth
// (core::ir::findNodeTooDeep finds nothing).
core::ir::CoreBlockPtr renumberLocals(const core::ir::CoreBlockPtr& body, const std::vector<std::int32_t>& newIndex);

}  // namespace vesk::compiler::semantic
