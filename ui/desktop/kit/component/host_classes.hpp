#pragma once
// The kit's host classes as the host-call runtime knows them: each host
// control, link and helper of package dev.vesklanguage.ui.component, with
// its toolkit superclass (ui/toolkit/host_classes.hpp) and its interfaces,
// so that a stub's class test and its dispatch on the receiver's class work
// on kit objects. A nested host class is named with "$" before its own name
// (ComponentConfig$Density).
//
// The table is made once, after the toolkit's, and never changes. A facade's
// javaClass() answers its row.

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::ui::desktop::kit {

class KitHostClasses {
 public:
  using Ptr = core::execution::HostClassPtr;

  // The one table, made on first use.
  static const KitHostClasses& get();

  // The class of that binary name, or null.
  Ptr find(std::string_view binaryName) const;
  // Every class, each after its supertypes.
  std::span<const Ptr> all() const noexcept { return all_; }

  // The frame: helpers, the component environment and content ownership.
  Ptr util, kitEnvironment, kitEnvironmentPreferences, contentOwnership, handle;
  // Configuration.
  Ptr componentConfig, componentConfigDensity;
  // Links.
  Ptr selectionLink, valueLink;

  // The application frame and its notices.
  Ptr configProvider, app, overlayHost, overlayHostLayer, message, notification, noticeHost, duration;

  // The controls: button and icon, tabs, splitter and divider with their
  // adapter and index link, typography, avatar and tag, and the display
  // adapter of the last two.
  Ptr button, icon, tabs, splitter, divider, navigationLayoutAdapter, indexLink, typography, avatar, tag,
      displayAdapter;

  // The status controls and the feedback adapter.
  Ptr alert, result, progress, skeleton, spin, feedbackAdapter, borderBeam, watermark, affix, affixHost;
  // The overlays: the popups and the adapter that keeps one of them.
  Ptr popover, popconfirm, modal, drawer, kitTooltip, tour, tourStep, overlayAdapter;
  // The toolkit's side, which only the kit's declarations name.
  Ptr side;

  // The text and check inputs and their adapter.
  Ptr input, checkbox, autoComplete, inputAdapter;

  // The navigation controls: pagination, steps, the float button with its
  // group, the dropdown, the anchor with its item, the breadcrumb with its
  // item, the menu, and the adapter's hosts.
  Ptr pagination, steps, floatButton, floatButtonGroup, floatButtonHost, dropdown, dropdownHost, anchor, anchorItem,
      anchorHost, breadcrumb, breadcrumbItem, menu;

  // The number, date, cascading and colour inputs: the number input with its
  // value factory, the cascader with its option record.
  Ptr inputNumber, decimalValueFactory, cascader, cascaderItem;
  // The toggles, sliders, pickers and display controls: rating, segmented
  // control, QR code, radio, sliders, switch, statistic and
  // timeline.
  Ptr rate, rateRatingProperty, segmented, qrCode, radio, slider, sliderRange, switchControl, statistic, timeline;

  // The display controls.
  Ptr badge, card, collapse, descriptions, empty, carousel, image, calendar;
  // The lists: the plain list and the virtualised one with its row cell.
  Ptr list, listy, listyRowCell;

  // The trees, the tree select, the transfer and the upload list, with the
  // input adapter's progress reporter.
  Ptr tree, treeSelectionLink, treeCheckLink, treeSelect, transfer, upload, uploadItem, uploadStatus,
      inputAdapterProgress;

  KitHostClasses(const KitHostClasses&) = delete;
  KitHostClasses& operator=(const KitHostClasses&) = delete;

 private:
  KitHostClasses();
  Ptr keep(Ptr made);

  std::vector<Ptr> all_;
  std::unordered_map<std::string_view, Ptr> byName_;
};

}  // namespace vesk::ui::desktop::kit
