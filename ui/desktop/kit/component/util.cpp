/*
 * Implements the static helpers that the kit's host side uses to check the thread, close nodes,
 * set styles and convert lists. closeTree recurses over the children and passes each node to
 * closeNode, which closes host resources and wraps what goes wrong in a RuntimeFailure. tryStep
 * gathers such failures so that one of them does not keep the siblings from being closed, and
 * closeTree raises the gathered failure at the end.
 */
#include "ui/desktop/kit/component/util.hpp"

#include <utility>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// Runs `step`; keeps its run-time failure as `first`, or suppressed in it.
template <class Step>
void tryStep(core::FailurePtr& first, Step&& step) {
  try {
    step();
  } catch (const core::RuntimeFailure&) {
    core::FailurePtr failure = core::currentFailure();
    if (!first) {
      first = std::move(failure);
    } else {
      // The kept failure is held as const, so the const is cast away to attach the later one to
      // it.
      std::const_pointer_cast<core::Failure>(first)->addSuppressed(std::move(failure));
    }
  }
}

}  // namespace

const core::execution::HostClassPtr& Util::javaClass() { return KitHostClasses::get().util; }

void Util::requireFxThread() {
  if (!ui::toolkit::onUiThread()) throw core::IllegalStateFailure("JavaFX application thread required");
}

void Util::closeNode(const std::shared_ptr<ui::toolkit::Node>& node) {
  requireFxThread();
  // A cast of a null pointer gives null, so a null node leaves by the same return as one that is
  // no host resource.
  auto* closeable = dynamic_cast<interpreter::HostResource*>(node.get());
  if (closeable == nullptr) return;
  try {
    closeable->close();
  } catch (...) {
    core::FailurePtr failure = core::currentFailure();
    if (dynamic_cast<const core::ErrorFailure*>(failure.get()) != nullptr) failure->raise();
    throw core::RuntimeFailure("Component cleanup failed", std::move(failure));
  }
}

void Util::closeTree(const std::shared_ptr<ui::toolkit::Node>& node) {
  requireFxThread();
  if (!node) return;
  core::FailurePtr first;
  if (dynamic_cast<const ConfigurationSource*>(node.get()) == nullptr) {
    // The copy shares ownership of the children, so a close that changes the parent's child list
    // neither disturbs the loop nor frees a child still waiting.
    std::vector<std::shared_ptr<ui::toolkit::Node>> children;
    for (const auto& child : node->childNodes()) children.push_back(child);
    for (const auto& child : children) tryStep(first, [&] { closeTree(child); });
  }
  // If two children fail and the node closes, first is the first child's failure and carries the
  // second's.
  tryStep(first, [&] { closeNode(node); });
  if (first) first->raise();
}

const std::shared_ptr<ui::toolkit::Node>& Util::requireNode(const std::shared_ptr<ui::toolkit::Node>& node) {
  if (!node) throw core::NullPointerFailure();
  return node;
}

void Util::style(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* css) {
  requireNode(node)->setStyle(css == nullptr ? std::string() : *css);
}

std::shared_ptr<core::execution::HostList> Util::emptyItems() {
  return std::make_shared<core::execution::HostArrayList>();
}

std::vector<std::shared_ptr<ui::toolkit::Node>> Util::nodesOf(const core::execution::HostList& list) {
  std::vector<std::shared_ptr<ui::toolkit::Node>> nodes;
  nodes.reserve(static_cast<std::size_t>(list.size()));
  for (std::int32_t i = 0; i < list.size(); ++i) {
    auto node = binding::objectArgument<ui::toolkit::Node>(list.get(i), *ui::toolkit::Node::javaClass());
    if (!node) throw core::NullPointerFailure();
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace vesk::ui::desktop::kit
