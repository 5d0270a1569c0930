#pragma once
// Finding nodes by a style selector, as a sheet's rule would match them:
// lookup answers the first node of a subtree (the node itself, then its
// children depth first, parts included, in child order) that the selector
// matches, with the node's ancestors above the subtree taking part in
// descendant and child combinators. A selector the sheets' grammar refuses
// (or a list of several) fails with an invalid argument. UI thread only.

#include <memory>
#include <string_view>

#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

// The first match, or null.
std::shared_ptr<Node> lookup(const std::shared_ptr<Node>& root, std::string_view selector);

}  // namespace vesk::ui::toolkit
