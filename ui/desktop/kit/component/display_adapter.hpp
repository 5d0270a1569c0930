#pragma once
// dev.vesklanguage.ui.component.DisplayAdapter: the static operations the
// guest display facades call where a setter is not enough. This share: the
// avatar's picture source and the tag's close action; and the lists' items
// and selection (display_adapter_lists.cpp); the tree's children and
// selection (display_adapter_trees.cpp). UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/avatar.hpp"
#include "ui/desktop/kit/component/calendar.hpp"
#include "ui/desktop/kit/component/carousel.hpp"
#include "ui/desktop/kit/component/choices.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/small_display.hpp"
#include "ui/desktop/kit/component/statistic.hpp"
#include "ui/desktop/kit/component/tag.hpp"
#include "ui/desktop/kit/component/tree.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/toolkit/list_view.hpp"

namespace vesk::ui::desktop::kit {

class DisplayAdapter final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Shows the picture at `source` once it has loaded (null or blank: none).
  // The source last applied stays in the avatar's property map under
  // "vesk-avatar-source", so the same source again loads nothing. The
  // loader takes only http, https and data addresses (picture.hpp); any
  // other keeps the initials. The picture is handed over through the
  // process's toolkit, or through `post`.
  static void avatarSource(const std::shared_ptr<Avatar>& avatar, const std::string* source);
  static void avatarSource(const std::shared_ptr<Avatar>& avatar, const std::string* source, Picture::Post post);
  // The action the tag's close click runs after its event; null removes it.
  static void tagOnClose(const std::shared_ptr<Tag>& tag, std::shared_ptr<binding::HostRunnable> action);

  // ---- The segmented control, statistic and timeline (toggle_adapters.cpp).
  // Replaces the items when they differ from `items`.
  static void segmentedItems(const std::shared_ptr<Segmented>& segmented,
                             const std::shared_ptr<core::execution::HostList>& items);
  static std::shared_ptr<ValueLink> segmentedValue(const std::shared_ptr<Segmented>& segmented);
  static std::shared_ptr<Statistic> statistic(const std::string* title, std::int32_t value);
  static void statisticValue(const std::shared_ptr<Statistic>& statistic, std::int32_t value);
  // Rebuilds the rows, one per time and node; lists of different lengths
  // fail "times and values differ".
  static void timeline(const std::shared_ptr<Timeline>& timeline,
                       const std::shared_ptr<core::execution::HostList>& times,
                       const std::shared_ptr<core::execution::HostList>& nodes);
  // The small display controls (display_adapter_small.cpp). The factories
  // make each control over an empty stack as its content, which arrange
  // replaces.
  static std::shared_ptr<Badge> badge();
  static void badgeContent(const std::shared_ptr<Badge>& badge, const std::shared_ptr<ui::toolkit::Node>& content);
  static std::shared_ptr<Card> card(const std::string* title);
  // The body and the footer (null removes it).
  static void cardSlots(const std::shared_ptr<Card>& card, const std::shared_ptr<ui::toolkit::Node>& content,
                        const std::shared_ptr<ui::toolkit::Node>& footer);
  // The body alone.
  static void cardContent(const std::shared_ptr<Card>& card, const std::shared_ptr<ui::toolkit::Node>& content);
  static std::shared_ptr<Collapse> collapse(const std::string* title);
  static void collapseContent(const std::shared_ptr<Collapse>& collapse,
                              const std::shared_ptr<ui::toolkit::Node>& content);
  // The link of the expanded state (a null written collapses it).
  static std::shared_ptr<ValueLink> collapseExpanded(const std::shared_ptr<Collapse>& collapse);
  // Rebuilds the rows from paired labels and nodes; lists of different
  // sizes fail "labels and values differ" before anything is removed.
  static void descriptions(const std::shared_ptr<Descriptions>& control,
                           const std::shared_ptr<core::execution::HostList>& labels,
                           const std::shared_ptr<core::execution::HostList>& nodes);
  // Replaces the carousel's slides by `nodes` unless they are the same
  // nodes in the same order.
  // The links of the calendar's selected date and displayed month.
  static std::shared_ptr<ValueLink> calendarValue(const std::shared_ptr<Calendar>& calendar);
  static std::shared_ptr<ValueLink> calendarMonth(const std::shared_ptr<Calendar>& calendar);
  static void carouselSlides(const std::shared_ptr<Carousel>& carousel,
                             const std::shared_ptr<core::execution::HostList>& nodes);
  // ---- The lists.
  // Replaces the list's items with `items` in one step unless they are
  // equal already, and selects again the item selected before when the new
  // items hold it.
  static void items(const std::shared_ptr<ui::toolkit::ListView>& list,
                    const std::shared_ptr<core::execution::HostList>& items);
  // A link over the list's selected item; writing one selects it, none
  // clears the selection.
  static std::shared_ptr<SelectionLink> selected(const std::shared_ptr<ui::toolkit::ListView>& list);

  // ---- The tree (display_adapter_trees.cpp).
  // Builds the whole tree under the tree's root value from `children` (a
  // host function from a value to the host list of its child values) and
  // installs it unless it is the same tree as the one shown; a value found
  // again among its own descendants fails "tree contains a cycle", leaving
  // the tree as it was.
  static void treeChildren(const std::shared_ptr<Tree>& tree, std::shared_ptr<binding::HostFunction> children);
  // The check-box item over `value` with the items of its children, in
  // order; `path` holds the values on the way down.
  static std::shared_ptr<Tree::CheckItem> treeItem(const core::execution::HostValue& value,
                                                   binding::HostFunction& children,
                                                   std::vector<core::execution::HostValue>& path);
  // Equal values (by host equality) in the same shape all the way down.
  static bool sameTree(const Tree::ItemPtr& a, const Tree::ItemPtr& b);
  static std::shared_ptr<TreeSelectionLink> treeSelected(const std::shared_ptr<Tree>& tree);
};

}  // namespace vesk::ui::desktop::kit
