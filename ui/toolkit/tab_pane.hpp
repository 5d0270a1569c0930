#pragma once
// A tab pane: pages, one shown at a time, under a header with one tab per
// page. Type selector "TabPane", style class "tab-pane". Its parts are nodes
// of their own, which the style reaches by their style classes:
// - "tab-header-area", a row across the top holding one "tab" per tab (the
//   selected one with the ":selected" pseudo class), each holding a
//   "tab-label" with the tab's text; clicking a tab selects it;
// - "tab-content-area", which holds every tab's content: all pages stay in
//   the scene (their state with them), and only the selected one is shown.
// The header takes its preferred height within its minimum and maximum, so
// a style that sets them to 0 hides it, while selection works as before;
// the content area takes the rest.
//
// The selection model holds the selected index (-1 for none). Adding tabs
// to an empty pane selects the first; when the selected tab leaves, the tab
// that took its place is selected (the last one when it was last), and a
// replaced list keeps the selected tab where it stays. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class Label;
class TabPane;

// One page of a tab pane: a text for its tab and a content node.
class Tab final : public core::execution::HostObject, public std::enable_shared_from_this<Tab> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tab; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Tab> create(const std::string& text = {}, std::shared_ptr<Node> content = nullptr);
  Tab(const std::string& text, std::shared_ptr<Node> content);

  const std::string& getText() const noexcept { return text_.get(); }
  void setText(const std::string& text) { text_.set(text); }
  StringProperty& textProperty() noexcept { return text_; }
  const std::shared_ptr<Node>& getContent() const noexcept { return content_; }
  void setContent(std::shared_ptr<Node> content);
  // The pane the tab is in, if any.
  std::shared_ptr<TabPane> getTabPane() const { return pane_.lock(); }
  bool isSelected() const noexcept { return selected_; }

 private:
  friend class TabPane;
  StringProperty text_;
  std::shared_ptr<Node> content_;
  std::weak_ptr<TabPane> pane_;
  bool selected_ = false;
};

// Which tab of a pane is selected.
class SingleSelectionModel final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().singleSelectionModel; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  std::int32_t getSelectedIndex() const noexcept { return selectedIndex_.get(); }
  // Tells of every change of the selected index; follow it only.
  Property<std::int32_t>& selectedIndexProperty() noexcept { return selectedIndex_; }
  std::shared_ptr<Tab> getSelectedItem() const;
  // An index past the tabs (or below 0) selects nothing new.
  void select(std::int32_t index);
  // A tab of another pane selects nothing new.
  void select(const std::shared_ptr<Tab>& tab);
  void selectFirst() { select(0); }
  void clearSelection() { selectedIndex_.set(-1); }
  bool isSelected(std::int32_t index) const noexcept { return index >= 0 && index == getSelectedIndex(); }
  bool isEmpty() const noexcept { return getSelectedIndex() < 0; }

 private:
  friend class TabPane;
  explicit SingleSelectionModel(TabPane& pane) : pane_(pane) {}
  TabPane& pane_;
  Property<std::int32_t> selectedIndex_{-1};
};

class TabPane : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tabPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<TabPane> create();
  ~TabPane() override;

  // The tabs in header order. Null tabs, a tab twice, and a tab of another
  // pane are refused.
  ObservableList<std::shared_ptr<Tab>>& getTabs() noexcept { return tabs_; }
  SingleSelectionModel& getSelectionModel() noexcept { return selection_; }
  // The model as host code holds it, sharing the pane's ownership.
  std::shared_ptr<SingleSelectionModel> selectionModelHandle();

  // The parts, for tests and for code that looks into the pane.
  const std::shared_ptr<HBox>& headerArea() const noexcept { return header_; }
  const std::shared_ptr<StackPane>& contentArea() const noexcept { return content_; }
  // The "tab" node of a tab of this pane; null for another.
  std::shared_ptr<StackPane> tabNode(const std::shared_ptr<Tab>& tab) const;

  std::span<const std::shared_ptr<Node>> childNodes() const override { return parts_; }
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  TabPane();
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;
  void layoutChildren() override;

 private:
  friend class Tab;
  friend class SingleSelectionModel;
  // What the pane keeps per tab: its header node and label, and what
  // follows the tab's text.
  struct Header {
    std::weak_ptr<Tab> tab;
    std::shared_ptr<StackPane> node;
    std::shared_ptr<Label> label;
    std::shared_ptr<InvalidationListener> text;
  };

  ObservableList<std::shared_ptr<Tab>>::Rules rules();
  // The header and content areas follow the tab list (and a tab's content).
  void rebuild();
  // The selection follows a change of the tab list.
  void reselect(const std::shared_ptr<Tab>& selectedBefore, std::int32_t indexBefore);
  // Tabs, headers and pages show the selected index.
  void showSelection();
  double headerHeight(double width) const;

  std::shared_ptr<HBox> header_;
  std::shared_ptr<StackPane> content_;
  std::vector<std::shared_ptr<Node>> parts_;
  ObservableList<std::shared_ptr<Tab>> tabs_;
  std::map<const Tab*, Header> headers_;
  SingleSelectionModel selection_{*this};
  std::shared_ptr<Tab> selected_;  // the tab selected as of the last change
};

}  // namespace vesk::ui::toolkit
