#include "ui/toolkit/tab_pane.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <limits>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/label.hpp"

namespace vesk::ui::toolkit {
namespace {

// Selects its tab when the user presses the tab's node.
class TabPress final : public QObject {
 public:
  TabPress(QWidget& widget, std::weak_ptr<Tab> tab) : QObject(&widget), tab_(std::move(tab)) {
    widget.installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
      return false;
    }
    const std::shared_ptr<Tab> tab = tab_.lock();
    const std::shared_ptr<TabPane> pane = tab ? tab->getTabPane() : nullptr;
    if (pane) pane->getSelectionModel().select(tab);
    return false;
  }

 private:
  std::weak_ptr<Tab> tab_;
};

constexpr double kLargest = std::numeric_limits<double>::max();

double bounded(double min, double pref, double max) { return std::max(min, std::min(pref, max)); }

}  // namespace

// ---- Tab.

std::shared_ptr<Tab> Tab::create(const std::string& text, std::shared_ptr<Node> content) {
  return std::make_shared<Tab>(text, std::move(content));
}

Tab::Tab(const std::string& text, std::shared_ptr<Node> content) : text_(text), content_(std::move(content)) {}

void Tab::setContent(std::shared_ptr<Node> content) {
  if (content == content_) return;
  content_ = std::move(content);
  if (std::shared_ptr<TabPane> pane = getTabPane()) {
    pane->rebuild();
    pane->showSelection();
  }
}

// ---- The selection model.

std::shared_ptr<Tab> SingleSelectionModel::getSelectedItem() const {
  const std::int32_t index = getSelectedIndex();
  const auto& tabs = pane_.tabs_.items();
  return index >= 0 && static_cast<std::size_t>(index) < tabs.size() ? tabs[static_cast<std::size_t>(index)] : nullptr;
}

void SingleSelectionModel::select(std::int32_t index) {
  requireUiThread();
  if (index < 0 || index >= pane_.tabs_.size()) return;
  selectedIndex_.set(index);
}

void SingleSelectionModel::select(const std::shared_ptr<Tab>& tab) {
  const std::size_t index = pane_.tabs_.indexOf(tab);
  if (index != ObservableList<std::shared_ptr<Tab>>::npos) select(static_cast<std::int32_t>(index));
}

// ---- The pane.

std::shared_ptr<TabPane> TabPane::create() { return std::shared_ptr<TabPane>(new TabPane(), UiDeleter()); }

TabPane::TabPane()
    : Control("TabPane", makeWidget<QWidget>(), {"tab-pane"}),
      header_(HBox::create()),
      content_(StackPane::create()),
      parts_{header_, content_},
      tabs_(rules()) {
  header_->getStyleClass().add("tab-header-area");
  content_->getStyleClass().add("tab-content-area");
  adoptPart(*header_);
  adoptPart(*content_);
  tabs_.addChangeListener([this](const ObservableList<std::shared_ptr<Tab>>::Change&) {
    const std::int32_t before = selection_.getSelectedIndex();
    rebuild();
    reselect(selected_, before);
  });
  selection_.selectedIndexProperty().addListener(InvalidationListener::of([this](Observable&) { showSelection(); }));
}

TabPane::~TabPane() {
  for (const std::shared_ptr<Tab>& tab : tabs_) {
    tab->pane_.reset();
    if (const auto found = headers_.find(tab.get()); found != headers_.end()) {
      tab->textProperty().removeListener(found->second.text);
    }
  }
  // Parts that outlive the pane keep their widgets.
  for (const std::shared_ptr<Node>& part : parts_) releasePart(*part);
}

std::shared_ptr<SingleSelectionModel> TabPane::selectionModelHandle() {
  return std::shared_ptr<SingleSelectionModel>(shared_from_this(), &selection_);
}

std::shared_ptr<StackPane> TabPane::tabNode(const std::shared_ptr<Tab>& tab) const {
  const auto found = headers_.find(tab.get());
  return found == headers_.end() ? nullptr : found->second.node;
}

ObservableList<std::shared_ptr<Tab>>::Rules TabPane::rules() {
  ObservableList<std::shared_ptr<Tab>>::Rules rules;
  rules.check = [this](std::span<const std::shared_ptr<Tab>> incoming, std::size_t replacing,
                       const ObservableListBase<std::shared_ptr<Tab>>& list) {
    requireUiThread();
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      const std::shared_ptr<Tab>& tab = incoming[i];
      if (!tab) throw core::NullPointerFailure("tab");
      if (list.addsTwice(incoming, i, replacing)) {
        throw core::InvalidArgumentFailure("Tabs: duplicate tabs added");
      }
      const std::shared_ptr<TabPane> other = tab->getTabPane();
      if (other && other.get() != this) throw core::InvalidArgumentFailure("Tabs: the tab belongs to another pane");
    }
  };
  rules.added = [this](const std::shared_ptr<Tab>& tab) {
    tab->pane_ = std::static_pointer_cast<TabPane>(shared_from_this());
  };
  rules.removed = [this](const std::shared_ptr<Tab>& tab) {
    if (tab->getTabPane().get() != this) return;
    tab->pane_.reset();
    tab->selected_ = false;
  };
  return rules;
}

void TabPane::rebuild() {
  std::vector<std::shared_ptr<Node>> tabNodes;
  std::vector<std::shared_ptr<Node>> pages;
  std::map<const Tab*, Header> kept;
  for (const std::shared_ptr<Tab>& tab : tabs_) {
    auto found = headers_.find(tab.get());
    Header header;
    if (found != headers_.end()) {
      header = std::move(found->second);
    } else {
      header.tab = tab;
      header.node = StackPane::create();
      header.node->getStyleClass().add("tab");
      header.label = Label::create(tab->getText());
      header.label->getStyleClass().add("tab-label");
      header.node->getChildren().add(header.label);
      header.text = InvalidationListener::of(
          [label = std::weak_ptr<Label>(header.label), weak = std::weak_ptr<Tab>(tab)](Observable&) {
            const std::shared_ptr<Label> shown = label.lock();
            const std::shared_ptr<Tab> source = weak.lock();
            if (shown && source) shown->setText(source->getText());
          });
      tab->textProperty().addListener(header.text);
      if (QWidget* shown = header.node->widget()) new TabPress(*shown, tab);
    }
    tabNodes.push_back(header.node);
    const std::shared_ptr<Node>& page = tab->getContent();
    if (page && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    kept.emplace(tab.get(), std::move(header));
  }
  // Tabs that left the pane stop feeding their header.
  for (auto& [tab, header] : headers_) {
    if (kept.contains(tab)) continue;
    if (const std::shared_ptr<Tab> gone = header.tab.lock()) gone->textProperty().removeListener(header.text);
  }
  headers_ = std::move(kept);
  // Nodes that stay are not taken out and put back: a page keeps its place
  // in the scene.
  header_->getChildren().setAll(std::move(tabNodes));
  content_->getChildren().setAll(std::move(pages));
}

void TabPane::reselect(const std::shared_ptr<Tab>& selectedBefore, std::int32_t indexBefore) {
  const std::int32_t count = tabs_.size();
  std::int32_t index = -1;
  if (count > 0) {
    const std::size_t kept = selectedBefore ? tabs_.indexOf(selectedBefore) : tabs_.npos;
    if (kept != tabs_.npos) {
      index = static_cast<std::int32_t>(kept);
    } else if (indexBefore < 0) {
      index = 0;
    } else {
      index = std::min(indexBefore, count - 1);
    }
  }
  selection_.selectedIndex_.set(index);
  showSelection();
}

void TabPane::showSelection() {
  const std::shared_ptr<Tab> selected = selection_.getSelectedItem();
  selected_ = selected;
  for (const std::shared_ptr<Tab>& tab : tabs_) {
    tab->selected_ = tab == selected;
    if (const std::shared_ptr<StackPane> node = tabNode(tab))
      node->pseudoClassStateChanged("selected", tab == selected);
  }
  const std::shared_ptr<Node> page = selected ? selected->getContent() : nullptr;
  for (const std::shared_ptr<Node>& each : content_->getChildren()) {
    showChildWidget(*each, each == page);
  }
  requestLayout();
}

void TabPane::applyStyle(const css::ComputedStyle& style) { Region::applyStyle(style); }

double TabPane::headerHeight(double width) const {
  return bounded(header_->minHeight(width), header_->prefHeight(width), header_->maxHeight(width));
}

double TabPane::computeMinWidth(double height) const {
  return std::max(header_->minWidth(-1), content_->minWidth(-1)) + horizontalInsets();
}

double TabPane::computeMinHeight(double width) const {
  return bounded(header_->minHeight(-1), header_->minHeight(-1), header_->maxHeight(-1)) + content_->minHeight(-1) +
         verticalInsets();
}

double TabPane::computePrefWidth(double height) const {
  return std::max(header_->prefWidth(-1), content_->prefWidth(-1)) + horizontalInsets();
}

double TabPane::computePrefHeight(double width) const {
  const double inner = width >= 0 ? std::max(0.0, width - horizontalInsets()) : -1;
  return headerHeight(inner) + content_->prefHeight(inner) + verticalInsets();
}

double TabPane::computeMaxWidth(double) const { return kLargest; }
double TabPane::computeMaxHeight(double) const { return kLargest; }

void TabPane::layoutChildren() {
  const double x = snappedLeftInset();
  const double y = snappedTopInset();
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  const double header = std::min(height, headerHeight(width));
  header_->resizeRelocate(x, y, width, header);
  content_->resizeRelocate(x, y + header, width, height - header);
}

}  // namespace vesk::ui::toolkit
