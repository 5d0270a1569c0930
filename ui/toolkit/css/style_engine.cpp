#include "ui/toolkit/css/style_engine.hpp"

#include <algorithm>
#include <utility>

namespace vesk::ui::toolkit::css {
namespace {

// The inline style texts remembered at most, before they are forgotten at once.
constexpr std::size_t kInlineStylesKept = 256;

bool sameNode(const std::weak_ptr<const StyleNode>& a, const std::shared_ptr<const StyleNode>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void StyleEngine::setUserAgentStylesheet(std::shared_ptr<const Stylesheet> sheet) {
  userAgent_ = std::move(sheet);
  ++generation_;
}

void StyleEngine::setSceneStylesheets(std::vector<std::shared_ptr<const Stylesheet>> sheets) {
  scene_ = std::move(sheets);
  ++generation_;
}

void StyleEngine::nodeChanged(const std::shared_ptr<const StyleNode>& node) {
  const auto found = entries_.find(node);
  if (found != entries_.end()) found->second.dirty = true;
}

std::shared_ptr<const ComputedStyle> StyleEngine::computedStyle(const std::shared_ptr<const StyleNode>& node) {
  if (!node) return nullptr;
  if (entries_.size() >= sweepAt_) dropDeadEntries();

  // The node and its ancestors, the node first; they stay alive through the query.
  std::vector<std::shared_ptr<const StyleNode>> owned;
  for (auto current = node; current; current = current->parent()) owned.push_back(current);
  std::vector<const StyleNode*> chain;
  chain.reserve(owned.size());
  for (const auto& current : owned) chain.push_back(current.get());

  // From the root down, so that a node's ancestors are current before it.
  std::vector<const Entry*> ancestors(owned.size(), nullptr);
  Entry* entry = nullptr;
  for (std::size_t i = owned.size(); i-- > 0;) {
    const Entry* parentEntry = i + 1 < owned.size() ? ancestors[i + 1] : nullptr;
    std::shared_ptr<const StyleNode> parent = i + 1 < owned.size() ? owned[i + 1] : nullptr;
    entry = &entries_[owned[i]];
    const bool current = entry->computed && !entry->dirty && entry->generation == generation_ &&
                         sameNode(entry->parent, parent) &&
                         entry->parentStamp == (parentEntry ? parentEntry->stamp : 0);
    if (!current) {
      compute(*entry, std::span(chain).subspan(i), std::span(ancestors).subspan(i + 1));
      entry->parent = parent;
      entry->parentStamp = parentEntry ? parentEntry->stamp : 0;
    }
    ancestors[i] = entry;
  }
  return entry->computed;
}

void StyleEngine::compute(Entry& entry, std::span<const StyleNode* const> chain,
                          std::span<const Entry* const> ancestors) {
  const StyleNode& node = *chain.front();
  entry.sheets.clear();
  if (userAgent_) entry.sheets.push_back(userAgent_);
  for (const auto& sheet : scene_) {
    if (sheet) entry.sheets.push_back(sheet);
  }
  std::vector<const Stylesheet*> attached;
  for (std::size_t i = chain.size(); i-- > 0;) {
    for (const auto& sheet : chain[i]->stylesheets()) {
      if (!sheet) continue;
      entry.sheets.push_back(sheet);
      attached.push_back(sheet.get());
    }
  }
  entry.inlineStyle = inlineDeclarations(node.inlineStyle());

  CascadeSources sources;
  sources.userAgent = userAgent_.get();
  sources.scene = scene_;
  sources.attached = attached;
  sources.inlineStyle = *entry.inlineStyle;
  entry.cascaded = cascade(chain, sources);

  std::vector<const CascadedStyle*> cascaded;
  cascaded.reserve(ancestors.size() + 1);
  cascaded.push_back(&entry.cascaded);
  for (const Entry* ancestor : ancestors) cascaded.push_back(&ancestor->cascaded);

  LookupResolver resolver(cascaded);
  ComputedStyle::Properties properties;
  for (const auto& [property, declaration] : entry.cascaded) {
    properties.emplace(property, resolver.resolve(declaration->value));
  }
  entry.computed = std::make_shared<const ComputedStyle>(std::move(properties));
  entry.generation = generation_;
  entry.stamp = nextStamp_++;
  entry.dirty = false;
  ++computations_;
}

std::shared_ptr<const std::vector<Declaration>> StyleEngine::inlineDeclarations(std::string_view text) {
  const auto found = inlineStyles_.find(text);
  if (found != inlineStyles_.end()) return found->second;
  // Texts that no node carries any longer are let go now and then; an entry
  // keeps the declarations it points into.
  if (inlineStyles_.size() >= kInlineStylesKept) inlineStyles_.clear();
  auto parsed = std::make_shared<const std::vector<Declaration>>(parseInlineStyle(text));
  inlineStyles_.emplace(std::string(text), parsed);
  return parsed;
}

void StyleEngine::dropDeadEntries() {
  std::erase_if(entries_, [](const auto& item) { return item.first.expired(); });
  sweepAt_ = std::max<std::size_t>(64, entries_.size() * 2);
}

}  // namespace vesk::ui::toolkit::css
