/*
 * Shows a tree of options as a row of drop-down lists and keeps the path of chosen values in step
 * with it. A choice in a list runs chosen, which trims the row to the right, publishes the path
 * and then either shows the children or starts a load. generation_ ties this together: resets,
 * choices and leaving the scene raise it, and work that began under an older number stops when it
 * sees the difference. prefixes_ remembers for each list the values chosen to its left, and
 * loaded_ keeps the children that a provider delivered.
 */
#include "ui/desktop/kit/component/cascader.hpp"

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

namespace {

using core::execution::HostValue;

std::vector<Cascader::ItemPtr> itemsOf(const core::execution::HostList& list) {
  std::vector<Cascader::ItemPtr> items;
  items.reserve(static_cast<std::size_t>(list.size()));
  for (std::int32_t i = 0; i < list.size(); ++i) {
    auto item = binding::objectArgument<CascaderItem>(list.get(i), *CascaderItem::javaClass());
    // A null entry fails the whole conversion, so later code can use the items without checking
    // them.
    if (!item) throw core::NullPointerFailure();
    items.push_back(std::move(item));
  }
  return items;
}

Cascader::Path pathOf(const std::vector<HostValue>& values) {
  std::vector<HostValue> kept;
  kept.reserve(values.size());
  // An immutable list holds no null: an option valued null adds nothing.
  for (const auto& value : values) {
    if (!value.isNull()) kept.push_back(value);
  }
  return std::make_shared<core::execution::HostImmutableList>(std::move(kept));
}

// Runs `action` on the UI thread's next turn of its event loop; any thread.
void laterOnUi(std::function<void()> action) {
  // Without a Qt application there is no event loop to queue on, so the action is dropped unrun,
  // along with what it captured.
  if (QCoreApplication::instance() == nullptr) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

// Nodes that left the row, kept until the event loop next runs: one of them
// may be the list whose signal is running.
void letGoLater(std::vector<std::shared_ptr<toolkit::Node>> nodes) {
  if (nodes.empty()) return;
  laterOnUi([held = std::move(nodes)]() mutable { held.clear(); });
}

}  // namespace

const core::execution::HostClassPtr& Cascader::javaClass() { return KitHostClasses::get().cascader; }

std::shared_ptr<Cascader> Cascader::create(std::vector<ItemPtr> items) {
  for (const auto& item : items) {
    if (!item) throw core::NullPointerFailure();
  }
  std::shared_ptr<Cascader> cascader(new Cascader(), toolkit::UiDeleter());
  // The change listener must be in place before the items are set, because its reset is what shows
  // the first list.
  cascader->wire();
  cascader->items_.setAll(std::move(items));
  return cascader;
}

std::shared_ptr<Cascader> Cascader::create(const core::execution::HostList* items) {
  if (items == nullptr) throw core::NullPointerFailure();
  return create(itemsOf(*items));
}

Cascader::Cascader() : value_(pathOf({})) {
  setSpacing(8.0);
  getStyleClass().add("vesk-cascader");
}

void Cascader::wire() {
  std::weak_ptr<Cascader> weak = std::static_pointer_cast<Cascader>(shared_from_this());
  items_.addChangeListener([weak](const auto&) {
    if (auto self = weak.lock()) {
      // Loaded children belong to the options of the old items, so they go before reset builds the
      // new row.
      self->loaded_.clear();
      self->reset();
    }
  });
  sceneProperty()->addListener(toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](auto&, const std::shared_ptr<toolkit::Scene>& old, const std::shared_ptr<toolkit::Scene>& now) {
        auto self = weak.lock();
        if (!self) return;
        if (old && !now) {
          // Raising the generation makes the answer of a load still under way count for nothing,
          // so its indicator must go now. Coming back into a scene asks again through
          // resumePendingSelection. A direct move from one scene to another does neither.
          ++self->generation_;
          self->removeIndicators();
        } else if (!old && now) {
          self->resumePendingSelection();
        }
      }));
}

std::vector<std::shared_ptr<Cascader::Level>> Cascader::levels() const {
  std::vector<std::shared_ptr<Level>> shown;
  // A progress indicator is also a child of the row; the cast passes over it.
  for (const auto& child : const_cast<Cascader*>(this)->getChildren().items()) {
    if (auto level = std::dynamic_pointer_cast<Level>(child)) shown.push_back(std::move(level));
  }
  return shown;
}

void Cascader::reset() {
  // Raised first, so that loads and choices begun before the reset find themselves outdated.
  // loaded_ is left alone, which lets selectPath reset and still walk through children loaded
  // earlier.
  ++generation_;
  removeFrom(0);
  value_.set(pathOf({}));
  showLevel(items_.items(), {});
}

void Cascader::showLevel(const std::vector<ItemPtr>& options, std::vector<HostValue> prefix) {
  // An option without children ends the path here: no empty list is added.
  if (options.empty()) return;
  auto level = Level::create(options, [](const ItemPtr& option) { return option ? option->label() : std::string(); });
  // The prefix holds the values chosen in the lists to the left. For a second list under "a" it is
  // {a}, so choosing "b" there gives the path {a, b}. It is keyed by address, and removeFrom
  // erases it when the list leaves the row.
  prefixes_[level.get()] = std::move(prefix);
  std::weak_ptr<Cascader> weak = std::static_pointer_cast<Cascader>(shared_from_this());
  std::weak_ptr<Level> weakLevel = level;
  // Both captures are weak: the list holds this listener, and a strong pointer to the list would
  // keep it alive through itself.
  level->valueProperty().addListener(toolkit::InvalidationListener::of([weak, weakLevel](toolkit::Observable&) {
    auto self = weak.lock();
    auto list = weakLevel.lock();
    if (!self || !list) return;
    const auto& chosen = list->getValue();
    // Clearing a selection also arrives here, but with nothing chosen, and changes neither the
    // path nor the row.
    if (chosen && *chosen) self->chosen(*list, *chosen);
  }));
  getChildren().add(std::move(level));
}

void Cascader::chosen(Level& level, const ItemPtr& option) {
  ++generation_;
  const auto& children = getChildren().items();
  std::size_t at = 0;
  while (at < children.size() && children[at].get() != &level) ++at;
  // A list that has already left the row may still report a choice; it is ignored.
  if (at == children.size()) return;
  // Everything to the right goes, a progress indicator included, since it belongs to the previous
  // choice.
  removeFrom(at + 1);
  std::vector<HostValue> path = prefixes_[&level];
  path.push_back(option->value());
  // Taken after this choice's own increment, so a difference after setPath can only come from a
  // reset, another choice or a scene change made by the listeners.
  const std::uint64_t generation = generation_;
  setPath(path);
  // The path's listeners may have replaced the items, and this list with them.
  if (generation != generation_) return;
  // A lazy option whose children are already in loaded_ skips the provider and shows them
  // directly.
  if (option->lazy() && provider_ && !loaded_.contains(option.get())) {
    startLoad(option);
    return;
  }
  showLevel(childrenOf(option), std::move(path));
}

void Cascader::setPath(const std::vector<HostValue>& path) { value_.set(pathOf(path)); }

const std::vector<Cascader::ItemPtr>& Cascader::childrenOf(const ItemPtr& option) const {
  // The result refers into loaded_ or into the option itself, so it is valid only until that entry
  // or option changes or goes.
  const auto found = loaded_.find(option.get());
  return found != loaded_.end() ? found->second.second : option->items();
}

void Cascader::removeFrom(std::size_t index) {
  auto& children = getChildren();
  if (index >= children.items().size()) return;
  std::vector<std::shared_ptr<toolkit::Node>> removed(children.items().begin() + static_cast<std::ptrdiff_t>(index),
                                                      children.items().end());
  // For an indicator the cast gives null, which is never a key, so the erase does nothing.
  for (const auto& node : removed) prefixes_.erase(static_cast<const Level*>(dynamic_cast<Level*>(node.get())));
  std::vector<std::shared_ptr<toolkit::Node>> kept(children.items().begin(),
                                                   children.items().begin() + static_cast<std::ptrdiff_t>(index));
  // Replaces the children in one step with those to the left of index.
  children.setAll(std::move(kept));
  letGoLater(std::move(removed));
}

void Cascader::removeIndicators() {
  std::vector<std::shared_ptr<toolkit::Node>> kept;
  std::vector<std::shared_ptr<toolkit::Node>> removed;
  for (const auto& child : getChildren().items()) {
    (std::dynamic_pointer_cast<toolkit::ProgressIndicator>(child) ? removed : kept).push_back(child);
  }
  if (removed.empty()) return;
  getChildren().setAll(std::move(kept));
  letGoLater(std::move(removed));
}

void Cascader::resumePendingSelection() {
  const auto& children = getChildren().items();
  if (children.empty()) return;
  // When the row ends in a list whose chosen option is lazy and not loaded, its load was cut off
  // or failed, and it is tried again.
  auto last = std::dynamic_pointer_cast<Level>(children.back());
  if (!last || !last->getValue() || !*last->getValue()) return;
  // Copied rather than referenced, because clearSelection below changes the value it is read from.
  const ItemPtr option = *last->getValue();
  if (!option->lazy() || loaded_.contains(option.get())) return;
  // Cleared first so that setting the same option again counts as a change and runs chosen, which
  // starts the load.
  last->clearSelection();
  last->setValue(option);
}

void Cascader::startLoad(const ItemPtr& option) {
  getChildren().add(toolkit::ProgressIndicator::create());
  // The generation of the choice that led here; the answer is applied only while it is still
  // current.
  const std::uint64_t generation = generation_;
  std::weak_ptr<Cascader> weak = std::static_pointer_cast<Cascader>(shared_from_this());
  const auto failed = [weak, generation](const core::FailurePtr& failure) {
    log::DependencyLogProvider::instance()
        .getLogger("vesk.ui.component")
        ->logEvent(log::DependencyLogLevel::ERROR, "Cascader children failed to load", failure);
    // The failure is logged either way, but the indicator is removed only if the row still belongs
    // to this load.
    if (auto self = weak.lock(); self && self->generation_ == generation) self->removeIndicators();
  };
  std::shared_ptr<core::execution::HostCompletionFuture> future;
  // A provider may throw at once instead of returning a failed future; both ways end in the same
  // handler.
  try {
    future = core::execution::HostCompletionFuture::stageOf(provider_->apply(HostValue(option)));
    if (!future) throw core::IllegalStateFailure("Children provider returned no future");
  } catch (...) {
    failed(core::currentFailure());
    return;
  }
  future->whenComplete([weak, generation, option, failed](const core::Outcome<HostValue>& outcome) {
    // The future may complete on any thread, so the answer moves to the UI thread, and the
    // generation is checked there, where it is changed. An answer that comes too late is dropped
    // without a log entry, even a failed one.
    laterOnUi([weak, generation, option, failed, outcome] {
      auto self = weak.lock();
      if (!self || self->generation_ != generation) return;
      if (!outcome.succeeded()) {
        failed(outcome.failure());
        return;
      }
      std::vector<ItemPtr> children;
      try {
        const auto list = binding::objectArgument<core::execution::HostList>(outcome.value(),
                                                                             *core::execution::HostList::javaClass());
        // An answer that yields no list leaves children empty. It still counts as loaded, so the
        // provider is not asked again until the items change.
        if (list) children = itemsOf(*list);
      } catch (...) {
        failed(core::currentFailure());
        return;
      }
      self->removeIndicators();
      // The entry holds the option as well as its children, so the address used as key can't pass
      // to another item while the entry exists.
      self->loaded_[option.get()] = {option, children};
      // The new list stands to the right of the choice, so its prefix is the current path.
      std::vector<HostValue> prefix;
      for (std::int32_t i = 0; i < self->value_.get()->size(); ++i) prefix.push_back(self->value_.get()->get(i));
      self->showLevel(children, std::move(prefix));
    });
  });
}

void Cascader::selectPath(const core::execution::HostList* path) {
  if (path == nullptr) throw core::NullPointerFailure();
  std::vector<HostValue> values;
  for (std::int32_t i = 0; i < path->size(); ++i) values.push_back(path->get(i));
  selectPath(values);
}

void Cascader::selectPath(const std::vector<HostValue>& path) {
  // The whole path is checked before anything changes.
  std::vector<ItemPtr> found;
  // Points at the options of the current level and moves down with each match. Children that have
  // yet to be loaded are not asked for here; such an option is searched by its own items.
  const std::vector<ItemPtr>* level = &items_.items();
  for (const auto& value : path) {
    ItemPtr match;
    for (const auto& option : *level) {
      if (option->value() == value) {
        match = option;
        break;
      }
    }
    if (!match) throw core::InvalidArgumentFailure("Unknown path value: " + value.toString());
    found.push_back(match);
    level = &childrenOf(match);
  }
  // An empty path stops here, with the first list shown and nothing chosen.
  reset();
  for (const auto& option : found) {
    const auto shown = levels();
    if (shown.empty()) break;
    // Setting the value runs chosen, which adds the next list, and the next round finds it as the
    // last one. For {a, b} the first list gets a, then the list this opens gets b.
    shown.back()->setValue(option);
  }
}

}  // namespace vesk::ui::desktop::kit
