/*
 * Fills navigation and layout controls from the guest's lists and callbacks, and links their
 * current index back to the guest. The filling operations check the UI thread and their arguments,
 * convert the lists into nodes, texts or items, and then swap the result into the control, so most
 * bad input is refused before the control changes. Selections travel as 32-bit integers: IndexLink
 * wraps a pair of typed read and select functions for a SelectionLink, and IndexReport hands
 * changes to the guest's callback. AnchorHost keeps an index property of its own, derived from the
 * anchor's active item, so that it can be linked the same way.
 */
#include "ui/desktop/kit/component/navigation_layout_adapter.hpp"

#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The index a link reports, as the guest's callback takes it.
class IndexReport final : public binding::HostConsumer {
 public:
  explicit IndexReport(std::shared_ptr<binding::HostConsumer> onChange) : onChange_(std::move(onChange)) {}
  void accept(const core::execution::HostValue& value) override {
    // A value that holds no 32-bit integer reaches the callback as an empty host value instead of
    // failing.
    const auto* number = value.getIf<std::int32_t>();
    onChange_->accept(number != nullptr ? core::execution::HostValue(*number) : core::execution::HostValue());
  }

 private:
  std::shared_ptr<binding::HostConsumer> onChange_;
};

// Runs the guest's callback with one position, as a link or menu item does.
class IndexAction final : public binding::HostRunnable {
 public:
  // The position is fixed when the action is made, so a changed list needs new actions. The action
  // for the third text reports 2.
  IndexAction(std::shared_ptr<binding::HostConsumer> selected, std::int32_t index)
      : selected_(std::move(selected)), index_(index) {}
  void run() override { selected_->accept(core::execution::HostValue(index_)); }

 private:
  std::shared_ptr<binding::HostConsumer> selected_;
  std::int32_t index_;
};

}  // namespace

const core::execution::HostClassPtr& NavigationLayoutAdapter::IndexLink::javaClass() {
  return KitHostClasses::get().indexLink;
}

// Adapts the integer functions to the host values SelectionLink works with. Reading wraps the
// integer; writing unwraps it and refuses anything that is not a 32-bit integer before select is
// called.
NavigationLayoutAdapter::IndexLink::IndexLink(std::shared_ptr<toolkit::Node> node,
                                              std::shared_ptr<toolkit::Observable> observable,
                                              std::function<std::int32_t()> read,
                                              std::function<void(std::int32_t)> select)
    : link_(SelectionLink::create(
          std::move(node), std::move(observable),
          [read = std::move(read)] { return core::execution::HostValue(read()); },
          [select = std::move(select)](const core::execution::HostValue& value) {
            const auto* number = value.getIf<std::int32_t>();
            if (number == nullptr) throw core::NullPointerFailure();
            select(*number);
          })) {}

void NavigationLayoutAdapter::IndexLink::update(std::int32_t index, std::shared_ptr<binding::HostConsumer> onChange) {
  // A null callback reaches the link, which refuses it after its own checks.
  link_->update(core::execution::HostValue(index),
                onChange ? std::make_shared<IndexReport>(std::move(onChange)) : nullptr);
}

const core::execution::HostClassPtr& NavigationLayoutAdapter::javaClass() {
  return KitHostClasses::get().navigationLayoutAdapter;
}

void NavigationLayoutAdapter::buttonAction(const std::shared_ptr<toolkit::ButtonBase>& button,
                                           std::shared_ptr<binding::HostRunnable> action) {
  // The thread check comes before the null checks, so off the UI thread a null button still fails
  // for the thread.
  Util::requireFxThread();
  if (!button) throw core::NullPointerFailure();
  // A null action removes the handler, which leaves the button without an effect of its own.
  if (!action) {
    button->setOnAction(nullptr);
    return;
  }
  button->setOnAction([action = std::move(action)](toolkit::ActionEvent&) { action->run(); });
}

std::shared_ptr<Splitter> NavigationLayoutAdapter::splitter() { return Splitter::create(); }

void NavigationLayoutAdapter::splitter(const std::shared_ptr<Splitter>& splitter,
                                       const std::shared_ptr<core::execution::HostList>& nodes, double position) {
  Util::requireFxThread();
  if (!splitter || !nodes) throw core::NullPointerFailure();
  std::vector<std::shared_ptr<toolkit::Node>> items = Util::nodesOf(*nodes);
  auto& current = splitter->getItems();
  // The same nodes in the same order leave the item list alone, so a repeated call does not take
  // the nodes out and put them back; it only moves the divider.
  if (current.items() != items) {
    current.clear();
    current.addAll(items);
  }
  // Divider 0 lies between the first two items, so with fewer than two there is none to place.
  if (items.size() >= 2) splitter->setDividerPosition(0, position);
}

void NavigationLayoutAdapter::tabs(const std::shared_ptr<Tabs>& tabs,
                                   const std::shared_ptr<core::execution::HostList>& titles,
                                   const std::shared_ptr<core::execution::HostList>& pages) {
  Util::requireFxThread();
  if (!tabs || !titles || !pages) throw core::NullPointerFailure();
  // Checked up front because the loop below pairs titles and pages by index.
  if (titles->size() != pages->size()) throw core::InvalidArgumentFailure("Tab titles and pages must be paired");
  const std::vector<std::shared_ptr<toolkit::Node>> nodes = Util::nodesOf(*pages);
  std::vector<std::string> texts;
  texts.reserve(nodes.size());
  for (std::int32_t i = 0; i < titles->size(); ++i) {
    const core::execution::HostValue title = titles->get(i);
    const std::string* text = title.getIf<std::string>();
    // A title that is null or no string fails here, while the tab pane is still untouched.
    if (text == nullptr) throw core::NullPointerFailure();
    texts.push_back(*text);
  }
  auto& current = tabs->getTabs();
  std::vector<std::shared_ptr<toolkit::Tab>> next;
  next.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::shared_ptr<toolkit::Tab> tab;
    // Finds the tab to keep by the identity of its page, not by title or position. Going from
    // pages A, B to B, C, the tab of B moves to index 0, C gets a new tab and the tab of A is
    // dropped.
    for (const auto& existing : current) {
      if (existing->getContent() == nodes[i]) {
        tab = existing;
        break;
      }
    }
    if (!tab) tab = toolkit::Tab::create();
    // Set on kept tabs too, so that a page whose title changed shows the new one.
    tab->setText(texts[i]);
    tab->setContent(nodes[i]);
    next.push_back(std::move(tab));
  }
  current.setAll(std::move(next));
}

std::shared_ptr<NavigationLayoutAdapter::IndexLink> NavigationLayoutAdapter::tabsSelection(
    const std::shared_ptr<Tabs>& tabs) {
  Util::requireFxThread();
  if (!tabs) throw core::NullPointerFailure();
  std::shared_ptr<toolkit::SingleSelectionModel> selection = tabs->selectionModelHandle();
  toolkit::SingleSelectionModel* model = selection.get();
  // The observable is an aliasing pointer: it points at the index property but shares ownership of
  // the selection model, so holding it keeps the model alive. The two functions capture a plain
  // pointer that owns nothing and are valid only while the model lives.
  return std::make_shared<IndexLink>(
      tabs, std::shared_ptr<toolkit::Observable>(selection, &model->selectedIndexProperty()),
      [model] { return model->getSelectedIndex(); }, [model](std::int32_t index) { model->select(index); });
}

std::shared_ptr<NavigationLayoutAdapter::IndexLink> NavigationLayoutAdapter::paginationSelection(
    const std::shared_ptr<Pagination>& pagination) {
  Util::requireFxThread();
  if (!pagination) throw core::NullPointerFailure();
  Pagination* control = pagination.get();
  // As with the tabs, the observable shares ownership of its owner, here the control itself, while
  // the functions capture a plain pointer to it.
  return std::make_shared<IndexLink>(
      pagination, std::shared_ptr<toolkit::Observable>(pagination, &control->currentPageProperty()),
      [control] { return control->getCurrentPage(); }, [control](std::int32_t page) { control->setCurrentPage(page); });
}

void NavigationLayoutAdapter::steps(const std::shared_ptr<Steps>& steps,
                                    const std::shared_ptr<core::execution::HostList>& titles) {
  Util::requireFxThread();
  if (!steps || !titles) throw core::NullPointerFailure();
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(titles->size()));
  for (std::int32_t i = 0; i < titles->size(); ++i) {
    const core::execution::HostValue title = titles->get(i);
    const std::string* text = title.getIf<std::string>();
    // Unlike a tab title, a step title that is no string does not fail. The list "Cart", null
    // becomes the steps "Cart" and "null".
    texts.emplace_back(text != nullptr ? *text : "null");
  }
  steps->getSteps().setAll(std::move(texts));
}

std::shared_ptr<NavigationLayoutAdapter::IndexLink> NavigationLayoutAdapter::stepsSelection(
    const std::shared_ptr<Steps>& steps) {
  Util::requireFxThread();
  if (!steps) throw core::NullPointerFailure();
  Steps* control = steps.get();
  return std::make_shared<IndexLink>(
      steps, std::shared_ptr<toolkit::Observable>(steps, &control->currentStepProperty()),
      [control] { return control->getCurrentStep(); },
      [control](std::int32_t index) { control->setCurrentStep(index); });
}

const core::execution::HostClassPtr& NavigationLayoutAdapter::DropdownHost::javaClass() {
  return KitHostClasses::get().dropdownHost;
}

NavigationLayoutAdapter::DropdownHost::DropdownHost(const std::string& title)
    : holder_(toolkit::StackPane::create()), dropdown_(Dropdown::create(title, holder_)) {}

const core::execution::HostClassPtr& NavigationLayoutAdapter::FloatButtonHost::javaClass() {
  return KitHostClasses::get().floatButtonHost;
}

NavigationLayoutAdapter::FloatButtonHost::FloatButtonHost(const std::string& title)
    : stack_(toolkit::StackPane::create()), button_(FloatButton::create(title)) {
  // The button joins the stack before there is any content. floatButtonContent relies on finding
  // it among the stack's children.
  button_->attachTo(stack_);
}

void NavigationLayoutAdapter::FloatButtonHost::action(std::shared_ptr<binding::HostRunnable> action) {
  if (!action) {
    button_->setOnAction(nullptr);
    return;
  }
  button_->setOnAction([action = std::move(action)](toolkit::ActionEvent&) { action->run(); });
}

std::shared_ptr<NavigationLayoutAdapter::DropdownHost> NavigationLayoutAdapter::dropdown(const std::string* title) {
  return std::make_shared<DropdownHost>(title == nullptr ? std::string() : *title);
}

void NavigationLayoutAdapter::dropdownContent(const std::shared_ptr<DropdownHost>& host,
                                              const std::shared_ptr<toolkit::Node>& content) {
  Util::requireFxThread();
  // Null content is refused rather than taken as a request to empty the holder.
  if (!host || !content) throw core::NullPointerFailure();
  host->contentHolder()->getChildren().setAll({content});
}

std::shared_ptr<NavigationLayoutAdapter::FloatButtonHost> NavigationLayoutAdapter::floatButton(
    const std::string* title) {
  return std::make_shared<FloatButtonHost>(title == nullptr ? std::string() : *title);
}

void NavigationLayoutAdapter::floatButtonContent(const std::shared_ptr<FloatButtonHost>& host,
                                                 const std::shared_ptr<toolkit::Node>& content) {
  Util::requireFxThread();
  if (!host || !content) throw core::NullPointerFailure();
  auto& children = host->node()->getChildren();
  // Content comes first because a stack pane draws later children on top. The children old, button
  // become content, button; anything that is not the button is dropped.
  std::vector<std::shared_ptr<toolkit::Node>> kept{content};
  for (const auto& child : children) {
    if (child == host->button()) kept.push_back(child);
  }
  children.setAll(std::move(kept));
}

const core::execution::HostClassPtr& NavigationLayoutAdapter::AnchorHost::javaClass() {
  return KitHostClasses::get().anchorHost;
}

std::shared_ptr<NavigationLayoutAdapter::AnchorHost> NavigationLayoutAdapter::AnchorHost::create() {
  // Creation takes two steps because wire calls shared_from_this, which works only once a shared
  // pointer owns the host. The pointer is built by hand since make_shared takes no custom deleter
  // and cannot reach the private constructor.
  std::shared_ptr<AnchorHost> host(new AnchorHost(), toolkit::UiDeleter());
  host->wire();
  return host;
}

NavigationLayoutAdapter::AnchorHost::AnchorHost()
    : sections_(toolkit::VBox::create()), scrollPane_(toolkit::ScrollPane::create()) {
  getStyleClass().add("vesk-anchor-host");
  sections_->setSpacing(16.0);
  scrollPane_->setContent(sections_);
  scrollPane_->setFitToWidth(true);
}

void NavigationLayoutAdapter::AnchorHost::wire() {
  anchor_ = Anchor::create(scrollPane_);
  getChildren().addAll(std::vector<std::shared_ptr<toolkit::Node>>{anchor_, scrollPane_});
  setHgrow(scrollPane_, toolkit::Priority::ALWAYS);
  // The host owns the listener, so a strong capture would form a cycle and the host would never be
  // released.
  std::weak_ptr<AnchorHost> weak = std::static_pointer_cast<AnchorHost>(shared_from_this());
  activeListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto host = weak.lock()) host->activeChanged();
  });
  anchor_->activeItemProperty().addListener(activeListener_);
}

// Derives the index from the anchor's active item by searching the item list with equals, so of
// several equal items the first one counts. With items a, b, c and c active the index is 2; with
// no active item, or one that is not in the list, it is -1.
void NavigationLayoutAdapter::AnchorHost::activeChanged() {
  const auto& active = anchor_->getActiveItem();
  std::int32_t index = -1;
  if (active) {
    const auto& items = anchor_->getItems().items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] && items[i]->equals(*active)) {
        index = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  activeIndex_.set(index);
}

// Corrects only the index and leaves the anchor's active item alone. Index 4 with 3 items becomes
// 2, while -1 stays -1 because it is below any count.
void NavigationLayoutAdapter::AnchorHost::clampActiveIndex() {
  const std::int32_t count = anchor_->getItems().size();
  if (count == 0) {
    activeIndex_.set(-1);
  } else if (activeIndex_.get() >= count) {
    activeIndex_.set(count - 1);
  }
}

void NavigationLayoutAdapter::AnchorHost::select(std::int32_t index) {
  const auto& items = anchor_->getItems();
  if (index < 0 || index >= items.size()) return;
  const std::shared_ptr<Anchor::Item> item = items.at(static_cast<std::size_t>(index));
  // Neither branch writes the index here. It follows from the anchor's active item, through the
  // listener added in wire.
  if (item->target()->getScene()) {
    anchor_->scrollTo(item);
  } else {
    anchor_->setActiveItem(item);
  }
}

void NavigationLayoutAdapter::AnchorHost::close() {
  // Removed before the anchor closes, so that nothing the closing does to the active item changes
  // the index any more.
  anchor_->activeItemProperty().removeListener(activeListener_);
  anchor_->close();
}

std::shared_ptr<NavigationLayoutAdapter::AnchorHost> NavigationLayoutAdapter::anchorHost() {
  return AnchorHost::create();
}

void NavigationLayoutAdapter::anchor(const std::shared_ptr<AnchorHost>& host,
                                     const std::shared_ptr<core::execution::HostList>& titles,
                                     const std::shared_ptr<core::execution::HostList>& sections) {
  Util::requireFxThread();
  if (!host || !titles || !sections) throw core::NullPointerFailure();
  if (titles->size() != sections->size()) {
    throw core::InvalidArgumentFailure("Anchor titles and sections must be paired");
  }
  // Every item is made before anything changes, so a bad title or section
  // leaves the host as it was.
  const std::vector<std::shared_ptr<toolkit::Node>> nodes = Util::nodesOf(*sections);
  std::vector<std::shared_ptr<Anchor::Item>> items;
  items.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const core::execution::HostValue title = titles->get(static_cast<std::int32_t>(i));
    items.push_back(std::make_shared<Anchor::Item>(binding::textArgument(title), nodes[i]));
  }
  const std::shared_ptr<Anchor>& anchor = host->anchor();
  // Taken before the lists are replaced, since the old item is needed afterwards to find its
  // section again.
  const std::shared_ptr<Anchor::Item> active = anchor->getActiveItem();
  host->sectionColumn()->getChildren().setAll(nodes);
  anchor->getItems().setAll(items);
  if (active && !items.empty()) {
    for (const auto& item : items) {
      // The items are new objects, so the active one is recognised by its section node, which also
      // keeps a retitled section active. With sections A, B, C and C active, a change to C, A
      // makes the new item 0 active.
      if (item->target() == active->target()) {
        anchor->setActiveItem(item);
        break;
      }
    }
  }
  // Comes last, once the items and the active item are settled. If the index still stands at 4
  // after a cut from 5 sections to 2, it becomes 1.
  host->clampActiveIndex();
}

std::shared_ptr<NavigationLayoutAdapter::IndexLink> NavigationLayoutAdapter::anchorSelection(
    const std::shared_ptr<AnchorHost>& host) {
  Util::requireFxThread();
  if (!host) throw core::NullPointerFailure();
  AnchorHost* control = host.get();
  // The link watches the host's index property rather than the anchor's active item, so it is told
  // after activeChanged has worked out the new position. Writes go through select, which ignores
  // an index outside the items.
  return std::make_shared<IndexLink>(
      host, std::shared_ptr<toolkit::Observable>(host, &control->activeIndexProperty()),
      [control] { return control->getActiveIndex(); }, [control](std::int32_t index) { control->select(index); });
}

void NavigationLayoutAdapter::breadcrumb(const std::shared_ptr<Breadcrumb>& breadcrumb,
                                         const std::shared_ptr<core::execution::HostList>& texts,
                                         std::shared_ptr<binding::HostConsumer> selected) {
  Util::requireFxThread();
  if (!breadcrumb || !texts || !selected) throw core::NullPointerFailure();
  std::vector<std::shared_ptr<Breadcrumb::Item>> items;
  items.reserve(static_cast<std::size_t>(texts->size()));
  for (std::int32_t i = 0; i < texts->size(); ++i) {
    const core::execution::HostValue text = texts->get(i);
    // The items share one callback and differ in their position, so clicking the third link
    // reports 2. The breadcrumb changes only after the whole list has been built.
    items.push_back(
        std::make_shared<Breadcrumb::Item>(binding::textArgument(text), std::make_shared<IndexAction>(selected, i)));
  }
  breadcrumb->getItems().setAll(std::move(items));
}

void NavigationLayoutAdapter::clearMenu(const std::shared_ptr<Menu>& menu) {
  Util::requireFxThread();
  if (!menu) throw core::NullPointerFailure();
  // menuGroup only appends, so refilling the bar starts with this call.
  menu->getMenus().clear();
}

void NavigationLayoutAdapter::menuGroup(const std::shared_ptr<Menu>& menu, const std::string* title,
                                        const std::shared_ptr<core::execution::HostList>& texts,
                                        std::shared_ptr<binding::HostConsumer> selected) {
  Util::requireFxThread();
  if (!menu || !title || !texts || !selected) throw core::NullPointerFailure();
  std::vector<std::shared_ptr<toolkit::MenuItem>> items;
  items.reserve(static_cast<std::size_t>(texts->size()));
  // Positions start at 0 again in each group. If two groups get the same callback, the first item
  // of either one reports 0, so a caller that must tell them apart passes a callback per group.
  for (std::int32_t i = 0; i < texts->size(); ++i) {
    const core::execution::HostValue text = texts->get(i);
    const std::string* shown = binding::textArgument(text);
    // Fails before the menu is added, so a null text leaves the bar without a half-filled group.
    if (!shown) throw core::NullPointerFailure();
    auto item = toolkit::MenuItem::create(*shown);
    // The handler holds the action, and the action holds the guest's callback, so the callback
    // lives at least as long as the handler.
    item->setOnAction([action = std::make_shared<IndexAction>(selected, i)](toolkit::ActionEvent&) { action->run(); });
    items.push_back(std::move(item));
  }
  menu->add(*title, items);
}

}  // namespace vesk::ui::desktop::kit
