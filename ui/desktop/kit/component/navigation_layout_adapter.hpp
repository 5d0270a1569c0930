#pragma once
// dev.vesklanguage.ui.component.NavigationLayoutAdapter: the static
// operations through which the guest's navigation and layout facades make
// and fill their controls where one constructor or setter is not enough.
// They cover the button's action, the splitter, the tab pane's pages, the
// pagination and the steps, each with the index link over its selection,
// the float button over its content, the dropdown of a content, the
// anchor over its sections and the breadcrumb's links.
//
// NavigationLayoutAdapter.IndexLink: a selection link (links.hpp) over a
// control's current index, whose values cross as 32-bit integers. UI thread
// only: the operations that touch nodes check it.

#include <cstdint>
#include <memory>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/anchor.hpp"
#include "ui/desktop/kit/component/breadcrumb.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/dropdown.hpp"
#include "ui/desktop/kit/component/float_button.hpp"
#include "ui/desktop/kit/component/layout_controls.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/menu.hpp"
#include "ui/desktop/kit/component/pagination.hpp"
#include "ui/desktop/kit/component/steps.hpp"
#include "ui/desktop/kit/component/tabs.hpp"

namespace vesk::ui::desktop::kit {

class NavigationLayoutAdapter final : public core::execution::HostObject {
 public:
  class IndexLink;
  class AnchorHost;
  class DropdownHost;
  class FloatButtonHost;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Makes the button's action run `action`, replacing its handler.
  static void buttonAction(const std::shared_ptr<ui::toolkit::ButtonBase>& button,
                           std::shared_ptr<binding::HostRunnable> action);

  // A splitter without items; no thread check.
  static std::shared_ptr<Splitter> splitter();
  // Replaces the items with `nodes` and, with two or more, puts the first
  // divider at `position`. Null arguments fail with a NullPointerFailure.
  static void splitter(const std::shared_ptr<Splitter>& splitter,
                       const std::shared_ptr<core::execution::HostList>& nodes, double position);

  // Fills the tab pane with one tab per title and page, keeping the tab
  // whose content is the same page node, and replaces the tab list only
  // when it changed. Lists of different lengths fail "Tab titles and pages
  // must be paired" and change nothing.
  static void tabs(const std::shared_ptr<Tabs>& tabs, const std::shared_ptr<core::execution::HostList>& titles,
                   const std::shared_ptr<core::execution::HostList>& pages);
  // The index link over the selected tab.
  static std::shared_ptr<IndexLink> tabsSelection(const std::shared_ptr<Tabs>& tabs);

  // The link over the current page; a page it writes is clamped.
  static std::shared_ptr<IndexLink> paginationSelection(const std::shared_ptr<Pagination>& pagination);

  // A new anchor host: its link column beside the scroll pane of its
  // sections; no thread check.
  static std::shared_ptr<AnchorHost> anchorHost();
  // Replaces the sections and the anchor's items, keeping the active item
  // when its section stays. Lists of different lengths fail "Anchor titles
  // and sections must be paired" and change nothing; a null title or
  // section fails with a NullPointerFailure.
  static void anchor(const std::shared_ptr<AnchorHost>& host, const std::shared_ptr<core::execution::HostList>& titles,
                     const std::shared_ptr<core::execution::HostList>& sections);
  // The link over the host's active index.
  static std::shared_ptr<IndexLink> anchorSelection(const std::shared_ptr<AnchorHost>& host);
  // Replaces the breadcrumb's items: one link per text, whose click calls
  // `selected` with its position. A null text fails with a
  // NullPointerFailure and changes nothing.
  static void breadcrumb(const std::shared_ptr<Breadcrumb>& breadcrumb,
                         const std::shared_ptr<core::execution::HostList>& texts,
                         std::shared_ptr<binding::HostConsumer> selected);
  // Removes every menu of the bar.
  static void clearMenu(const std::shared_ptr<Menu>& menu);
  // Appends a menu titled `title` with one item per text, whose choice
  // calls `selected` with its position in the menu; a group without texts
  // gets its empty menu.
  static void menuGroup(const std::shared_ptr<Menu>& menu, const std::string* title,
                        const std::shared_ptr<core::execution::HostList>& texts,
                        std::shared_ptr<binding::HostConsumer> selected);
  // A dropdown titled `title` whose popover shows the host's content
  // holder; no thread check.
  static std::shared_ptr<DropdownHost> dropdown(const std::string* title);
  // Makes `content` the holder's only child.
  static void dropdownContent(const std::shared_ptr<DropdownHost>& host,
                              const std::shared_ptr<ui::toolkit::Node>& content);
  // A float button titled `title` over a stack of its own; no thread check.
  static std::shared_ptr<FloatButtonHost> floatButton(const std::string* title);
  // Puts `content` beneath the button, in place of any earlier content.
  static void floatButtonContent(const std::shared_ptr<FloatButtonHost>& host,
                                 const std::shared_ptr<ui::toolkit::Node>& content);

  // Steps without titles; no thread check.
  static std::shared_ptr<Steps> createSteps() { return Steps::create(); }
  // Replaces the step titles (a null title reads "null").
  static void steps(const std::shared_ptr<Steps>& steps, const std::shared_ptr<core::execution::HostList>& titles);
  // The link over the current step; an index it writes outside the titles
  // fails "Index out of range: " and the index.
  static std::shared_ptr<IndexLink> stepsSelection(const std::shared_ptr<Steps>& steps);
};

class NavigationLayoutAdapter::IndexLink final : public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The link over `observable`, an integer-valued observable of `node`
  // read by `read`; `select` sets the control's index. On the UI thread
  // ("JavaFX application thread required" elsewhere); let go anywhere, the
  // link ends on the UI thread.
  IndexLink(std::shared_ptr<ui::toolkit::Node> node, std::shared_ptr<ui::toolkit::Observable> observable,
            std::function<std::int32_t()> read, std::function<void(std::int32_t)> select);

  // Writes `index` unless the control shows it (unreported) and makes
  // `onChange` the receiver of the control's later changes, as integers.
  // Fails as the selection link's update does (closed, no callback).
  void update(std::int32_t index, std::shared_ptr<binding::HostConsumer> onChange);
  void unbind() { link_->unbind(); }
  void close() override { link_->close(); }

 private:
  std::shared_ptr<SelectionLink> link_;
};

// NavigationLayoutAdapter.AnchorHost: the anchor's links (left) beside the
// scroll pane of the section column (spacing 16), which takes the row's
// spare width and fits its content to its width; style class
// "vesk-anchor-host". Its "activeIndex" (from 0, -1 for none) follows the
// anchor's active item. Closing it closes the anchor, not the index link.
class NavigationLayoutAdapter::AnchorHost final : public ui::toolkit::HBox, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<AnchorHost> create();

  const std::shared_ptr<Anchor>& anchor() const noexcept { return anchor_; }
  const std::shared_ptr<ui::toolkit::ScrollPane>& scrollPane() const noexcept { return scrollPane_; }
  const std::shared_ptr<ui::toolkit::VBox>& sectionColumn() const noexcept { return sections_; }
  std::int32_t getActiveIndex() const noexcept { return activeIndex_.get(); }
  ui::toolkit::Property<std::int32_t>& activeIndexProperty() noexcept { return activeIndex_; }
  // Clamps the active index to the items (-1 without any).
  void clampActiveIndex();
  // Scrolls to the item at `index` when its section is in a scene, else
  // only makes it active; an index outside the items does nothing.
  void select(std::int32_t index);
  void close() override;

 private:
  AnchorHost();
  void wire();
  void activeChanged();

  std::shared_ptr<ui::toolkit::VBox> sections_;
  std::shared_ptr<ui::toolkit::ScrollPane> scrollPane_;
  std::shared_ptr<Anchor> anchor_;
  ui::toolkit::Property<std::int32_t> activeIndex_{-1};
  std::shared_ptr<ui::toolkit::InvalidationListener> activeListener_;
};

// NavigationLayoutAdapter.DropdownHost: a dropdown whose popover shows an
// empty stack pane, the holder that dropdownContent fills.
class NavigationLayoutAdapter::DropdownHost final : public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit DropdownHost(const std::string& title);

  // The node the guest places: the dropdown.
  const std::shared_ptr<Dropdown>& node() const noexcept { return dropdown_; }
  const std::shared_ptr<ui::toolkit::StackPane>& contentHolder() const noexcept { return holder_; }
  void title(const std::string* text) { dropdown_->setText(text == nullptr ? std::string() : *text); }
  // Closes the dropdown, its popover and the content in it.
  void close() override { dropdown_->close(); }

 private:
  std::shared_ptr<ui::toolkit::StackPane> holder_;
  std::shared_ptr<Dropdown> dropdown_;
};

// NavigationLayoutAdapter.FloatButtonHost: a stack pane (the node the guest
// places) with a float button over its bottom-right corner.
class NavigationLayoutAdapter::FloatButtonHost final : public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit FloatButtonHost(const std::string& title);

  const std::shared_ptr<ui::toolkit::StackPane>& node() const noexcept { return stack_; }
  const std::shared_ptr<FloatButton>& button() const noexcept { return button_; }
  void title(const std::string* text) { button_->setText(text == nullptr ? std::string() : *text); }
  // The button runs `action` (none: nothing).
  void action(std::shared_ptr<binding::HostRunnable> action);
  // Closes the button (its motion).
  void close() override { button_->close(); }

 private:
  std::shared_ptr<ui::toolkit::StackPane> stack_;
  std::shared_ptr<FloatButton> button_;
};

}  // namespace vesk::ui::desktop::kit
