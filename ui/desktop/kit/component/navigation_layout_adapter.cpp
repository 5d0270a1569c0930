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

// The nodes of a host list, in order; a null element or another kind of
// object fails as a stub's cast does.
std::vector<std::shared_ptr<toolkit::Node>> nodesOf(const core::execution::HostList& list) {
  std::vector<std::shared_ptr<toolkit::Node>> nodes;
  nodes.reserve(static_cast<std::size_t>(list.size()));
  for (std::int32_t i = 0; i < list.size(); ++i) {
    auto node = binding::objectArgument<toolkit::Node>(list.get(i), *toolkit::Node::javaClass());
    if (!node) throw core::NullPointerFailure();
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// The index a link reports, as the guest's callback takes it.
class IndexReport final : public binding::HostConsumer {
 public:
  explicit IndexReport(std::shared_ptr<binding::HostConsumer> onChange) : onChange_(std::move(onChange)) {}
  void accept(const core::execution::HostValue& value) override {
    const auto* number = value.getIf<std::int32_t>();
    onChange_->accept(number != nullptr ? core::execution::HostValue(*number) : core::execution::HostValue());
  }

 private:
  std::shared_ptr<binding::HostConsumer> onChange_;
};

}  // namespace

const core::execution::HostClassPtr& NavigationLayoutAdapter::IndexLink::javaClass() {
  return KitHostClasses::get().indexLink;
}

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
  Util::requireFxThread();
  if (!button) throw core::NullPointerFailure();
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
  std::vector<std::shared_ptr<toolkit::Node>> items = nodesOf(*nodes);
  auto& current = splitter->getItems();
  if (current.items() != items) {
    current.clear();
    current.addAll(items);
  }
  if (items.size() >= 2) splitter->setDividerPosition(0, position);
}

void NavigationLayoutAdapter::tabs(const std::shared_ptr<Tabs>& tabs,
                                   const std::shared_ptr<core::execution::HostList>& titles,
                                   const std::shared_ptr<core::execution::HostList>& pages) {
  Util::requireFxThread();
  if (!tabs || !titles || !pages) throw core::NullPointerFailure();
  if (titles->size() != pages->size()) throw core::InvalidArgumentFailure("Tab titles and pages must be paired");
  const std::vector<std::shared_ptr<toolkit::Node>> nodes = nodesOf(*pages);
  std::vector<std::string> texts;
  texts.reserve(nodes.size());
  for (std::int32_t i = 0; i < titles->size(); ++i) {
    const core::execution::HostValue title = titles->get(i);
    const std::string* text = title.getIf<std::string>();
    if (text == nullptr) throw core::NullPointerFailure();
    texts.push_back(*text);
  }
  auto& current = tabs->getTabs();
  std::vector<std::shared_ptr<toolkit::Tab>> next;
  next.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::shared_ptr<toolkit::Tab> tab;
    for (const auto& existing : current) {
      if (existing->getContent() == nodes[i]) {
        tab = existing;
        break;
      }
    }
    if (!tab) tab = toolkit::Tab::create();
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
  return std::make_shared<IndexLink>(
      tabs, std::shared_ptr<toolkit::Observable>(selection, &model->selectedIndexProperty()),
      [model] { return model->getSelectedIndex(); }, [model](std::int32_t index) { model->select(index); });
}

std::shared_ptr<NavigationLayoutAdapter::IndexLink> NavigationLayoutAdapter::paginationSelection(
    const std::shared_ptr<Pagination>& pagination) {
  Util::requireFxThread();
  if (!pagination) throw core::NullPointerFailure();
  Pagination* control = pagination.get();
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
  std::vector<std::shared_ptr<toolkit::Node>> kept{content};
  for (const auto& child : children) {
    if (child == host->button()) kept.push_back(child);
  }
  children.setAll(std::move(kept));
}

}  // namespace vesk::ui::desktop::kit
