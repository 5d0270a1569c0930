/*
 * Holds the host classes of the kit, built in one go on the first get() and looked up afterwards
 * by field or by binary name. The constructor declares a class, hands it to keep, which records it
 * in all_ and byName_, and stores the returned pointer in a field. Superclasses and interfaces
 * come from the runtime, from the toolkit's own table, or from fields set earlier in the same
 * constructor. That last source makes the order of the statements matter: a parent read before its
 * assignment would still be null.
 */
#include "ui/desktop/kit/component/host_classes.hpp"

#include <string>
#include <utility>

#include "runtime/core/execution/host_platform_types.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostClass;
using Kind = core::execution::HostClass::Kind;

// Ends in a dot, so package + "Button" gives "dev.vesklanguage.ui.component.Button". The table's
// constructor reads this string, so get() must not be called first from a static initialiser in
// another source file, which could run before the string is built.
const std::string package = "dev.vesklanguage.ui.component.";

}  // namespace

const KitHostClasses& KitHostClasses::get() {
  // The language builds a local static once, even when threads race to the first call, so callers
  // share one table and its pointers can be compared for identity. The constructor must not reach
  // get() again: re-entering the initialisation of a local static is undefined behaviour.
  static const KitHostClasses table;
  return table;
}

// Matches the full binary name: "dev.vesklanguage.ui.component.Button" is found, plain "Button" is
// not. A nested class is looked up with its dollar sign, as in "Anchor$Item" after the package. An
// unknown name gives null, which the caller has to check.
KitHostClasses::Ptr KitHostClasses::find(std::string_view binaryName) const {
  auto found = byName_.find(binaryName);
  return found == byName_.end() ? nullptr : found->second;
}

// Expects a non-null class, since its name is read here. Binary names must be unique across the
// constructor: emplacing into a map does not replace an entry, so with a repeated name find would
// keep answering the first class while the second sat in its field and in all_.
KitHostClasses::Ptr KitHostClasses::keep(Ptr made) {
  all_.push_back(made);
  byName_.emplace(made->binaryName(), made);
  return made;
}

KitHostClasses::KitHostClasses() {
  const auto& autoCloseable = core::execution::host_classes::autoCloseable();

  util = keep(HostClass::declare(package + "Util", Kind::Class));
  kitEnvironment = keep(HostClass::declare(package + "KitEnvironment", Kind::Class));
  // The dollar sign joins a nested class to its outer one, as in Java binary names. HostRecord as
  // the superclass presents the type to host code as a record; the Item and Step classes that are
  // records do the same.
  kitEnvironmentPreferences = keep(HostClass::declare(package + "KitEnvironment$Preferences", Kind::Class,
                                                      core::execution::HostRecord::javaClass()));
  contentOwnership = keep(HostClass::enumeration(package + "ContentOwnership", {"OWNED", "EXTERNAL"}));
  handle = keep(HostClass::declare(package + "Handle", Kind::Interface, nullptr, {autoCloseable}));

  componentConfig =
      keep(HostClass::declare(package + "ComponentConfig", Kind::Class, core::execution::HostRecord::javaClass()));
  componentConfigDensity =
      keep(HostClass::enumeration(package + "ComponentConfig$Density", {"COMPACT", "STANDARD", "SPACIOUS"}));

  // The nullptr fills the superclass position so that the interface list can follow it; these
  // links have no superclass of their own to name.
  selectionLink = keep(HostClass::declare(package + "SelectionLink", Kind::Class, nullptr, {autoCloseable}));
  valueLink = keep(HostClass::declare(package + "ValueLink", Kind::Class, nullptr, {autoCloseable}));

  // From here on `toolkit` is this local reference, so toolkit.button is a field of the toolkit's
  // table. The initialiser still reaches the namespace, because a name in front of :: is looked up
  // among namespaces and types, not variables.
  const auto& toolkit = toolkit::HostClasses::get();
  // AutoCloseable is given here once for the kit's buttons; FloatButton and Dropdown name this
  // class as their superclass and so do not list it again.
  button = keep(HostClass::declare(package + "Button", Kind::Class, toolkit.button, {autoCloseable}));
  icon = keep(HostClass::declare(package + "Icon", Kind::Class, toolkit.fontIcon));
  tabs = keep(HostClass::declare(package + "Tabs", Kind::Class, toolkit.tabPane));
  splitter = keep(HostClass::declare(package + "Splitter", Kind::Class, toolkit.splitPane));
  divider = keep(HostClass::declare(package + "Divider", Kind::Class, toolkit.separator));
  navigationLayoutAdapter = keep(HostClass::declare(package + "NavigationLayoutAdapter", Kind::Class));
  indexLink =
      keep(HostClass::declare(package + "NavigationLayoutAdapter$IndexLink", Kind::Class, nullptr, {autoCloseable}));
  typography = keep(HostClass::declare(package + "Typography", Kind::Class, toolkit.label));
  avatar = keep(HostClass::declare(package + "Avatar", Kind::Class, toolkit.stackPane));
  tag = keep(HostClass::declare(package + "Tag", Kind::Class, toolkit.hBox));
  displayAdapter = keep(HostClass::declare(package + "DisplayAdapter", Kind::Class));

  input = keep(HostClass::declare(package + "Input", Kind::Class, toolkit.textField));
  checkbox = keep(HostClass::declare(package + "Checkbox", Kind::Class, toolkit.checkBox));
  autoComplete = keep(HostClass::declare(package + "AutoComplete", Kind::Class, toolkit.comboBox));
  inputAdapter = keep(HostClass::declare(package + "InputAdapter", Kind::Class));
  pagination = keep(HostClass::declare(package + "Pagination", Kind::Class, toolkit.hBox, {autoCloseable}));
  steps = keep(HostClass::declare(package + "Steps", Kind::Class, toolkit.hBox));
  // `button` is the kit's field assigned above, not toolkit.button, which mirrors the C++ class
  // deriving from the kit's Button. The field is used because a javaClass() that goes through
  // get(), as FloatButton's does, would re-enter the table while it is being built.
  floatButton = keep(HostClass::declare(package + "FloatButton", Kind::Class, button));
  floatButtonGroup = keep(HostClass::declare(package + "FloatButton$Group", Kind::Class, toolkit.vBox));
  floatButtonHost = keep(
      HostClass::declare(package + "NavigationLayoutAdapter$FloatButtonHost", Kind::Class, nullptr, {autoCloseable}));
  dropdown = keep(HostClass::declare(package + "Dropdown", Kind::Class, button));
  dropdownHost =
      keep(HostClass::declare(package + "NavigationLayoutAdapter$DropdownHost", Kind::Class, nullptr, {autoCloseable}));
  anchor = keep(HostClass::declare(package + "Anchor", Kind::Class, toolkit.vBox, {autoCloseable}));
  anchorItem = keep(HostClass::declare(package + "Anchor$Item", Kind::Class, core::execution::HostRecord::javaClass()));
  anchorHost = keep(
      HostClass::declare(package + "NavigationLayoutAdapter$AnchorHost", Kind::Class, toolkit.hBox, {autoCloseable}));
  breadcrumb = keep(HostClass::declare(package + "Breadcrumb", Kind::Class, toolkit.hBox));
  breadcrumbItem =
      keep(HostClass::declare(package + "Breadcrumb$Item", Kind::Class, core::execution::HostRecord::javaClass()));
  menu = keep(HostClass::declare(package + "Menu", Kind::Class, toolkit.menuBar));
  list = keep(HostClass::declare(package + "List", Kind::Class, toolkit.listView));
  // Extends the kit's own `list`, so it has to stay below it. List is not closeable, which is why
  // AutoCloseable is added at this level.
  listy = keep(HostClass::declare(package + "Listy", Kind::Class, list, {autoCloseable}));
  listyRowCell = keep(HostClass::declare(package + "Listy$RowCell", Kind::Class, toolkit.listCell));

  configProvider =
      keep(HostClass::declare(package + "ConfigProvider", Kind::Class, toolkit.stackPane, {autoCloseable}));
  overlayHost = keep(HostClass::declare(package + "OverlayHost", Kind::Interface));
  // Needs both configProvider and overlayHost to be set already. AutoCloseable comes through
  // configProvider, so only the overlay interface is listed; OverlayHost$Layer, built on a plain
  // stack pane, gets no such inheritance and is not closeable.
  app = keep(HostClass::declare(package + "App", Kind::Class, configProvider, {overlayHost}));
  overlayHostLayer =
      keep(HostClass::declare(package + "OverlayHost$Layer", Kind::Class, toolkit.stackPane, {overlayHost}));
  message = keep(HostClass::declare(package + "Message", Kind::Class));
  notification = keep(HostClass::declare(package + "Notification", Kind::Class));
  noticeHost = keep(HostClass::declare(package + "NoticeHost", Kind::Class, toolkit.region, {autoCloseable}));
  // Declared without a toolkit superclass, unlike the controls above: to host code a popover is a
  // closeable object, not a kind of pane. The same holds for the entries down to the tour.
  popover = keep(HostClass::declare(package + "Popover", Kind::Class, nullptr, {autoCloseable}));
  popconfirm = keep(HostClass::declare(package + "Popconfirm", Kind::Class, nullptr, {autoCloseable}));
  modal = keep(HostClass::declare(package + "Modal", Kind::Class, nullptr, {autoCloseable}));
  drawer = keep(HostClass::declare(package + "Drawer", Kind::Class, nullptr, {autoCloseable}));
  kitTooltip = keep(HostClass::declare(package + "Tooltip", Kind::Class, nullptr, {autoCloseable}));
  tour = keep(HostClass::declare(package + "Tour", Kind::Class, nullptr, {autoCloseable}));
  tourStep = keep(HostClass::declare(package + "Tour$Step", Kind::Class, core::execution::HostRecord::javaClass()));
  overlayAdapter =
      keep(HostClass::declare(package + "OverlayAdapter", Kind::Class, toolkit.stackPane, {autoCloseable}));
  // The full name is written out because the type lies outside the kit's package, so find expects
  // "javafx.geometry.Side".
  side = keep(HostClass::enumeration("javafx.geometry.Side", {"TOP", "BOTTOM", "LEFT", "RIGHT"}));

  // A toolkit value class that only the kit's declarations name.
  duration = keep(HostClass::declare("javafx.util.Duration", Kind::Class));

  // The status controls and the feedback adapter that makes most of them.
  alert = keep(HostClass::declare(package + "Alert", Kind::Class, toolkit.hBox));
  result = keep(HostClass::declare(package + "Result", Kind::Class, toolkit.vBox));
  progress = keep(HostClass::declare(package + "Progress", Kind::Class, toolkit.progressBar));
  skeleton = keep(HostClass::declare(package + "Skeleton", Kind::Class, toolkit.vBox));
  spin = keep(HostClass::declare(package + "Spin", Kind::Class, toolkit.stackPane));
  feedbackAdapter = keep(HostClass::declare(package + "FeedbackAdapter", Kind::Class));
  watermark = keep(HostClass::declare(package + "Watermark", Kind::Class, toolkit.stackPane));
  borderBeam = keep(HostClass::declare(package + "BorderBeam", Kind::Class, toolkit.stackPane, {autoCloseable}));
  affix = keep(HostClass::declare(package + "Affix", Kind::Class, toolkit.stackPane, {autoCloseable}));
  // The binary name nests this class in FeedbackAdapter, although in C++ AffixHost stands on its
  // own in the namespace and the adapter only aliases it.
  affixHost =
      keep(HostClass::declare(package + "FeedbackAdapter$AffixHost", Kind::Class, toolkit.scrollPane, {autoCloseable}));

  // The toggles, sliders, pickers and display controls.
  rate = keep(HostClass::declare(package + "Rate", Kind::Class, toolkit.hBox));
  // Implements the toolkit's observable interface, so its contract comes from the toolkit's table
  // and not from the runtime.
  rateRatingProperty =
      keep(HostClass::declare(package + "Rate$RatingProperty", Kind::Class, nullptr, {toolkit.observable}));
  segmented = keep(HostClass::declare(package + "Segmented", Kind::Class, toolkit.hBox));
  qrCode = keep(HostClass::declare(package + "QRCode", Kind::Class, toolkit.imageView));
  radio = keep(HostClass::declare(package + "Radio", Kind::Class, toolkit.radioButton));
  slider = keep(HostClass::declare(package + "Slider", Kind::Class, toolkit.slider));
  // Nesting in the name is not inheritance: Slider$Range is a row built on hBox and is no Slider
  // to host code.
  sliderRange = keep(HostClass::declare(package + "Slider$Range", Kind::Class, toolkit.hBox));
  // `switch` is a C++ keyword, so the field is named differently; lookups still use the binary
  // name ending in "Switch".
  switchControl = keep(HostClass::declare(package + "Switch", Kind::Class, toolkit.toggleButton, {autoCloseable}));
  statistic = keep(HostClass::declare(package + "Statistic", Kind::Class, toolkit.vBox, {autoCloseable}));
  timeline = keep(HostClass::declare(package + "Timeline", Kind::Class, toolkit.vBox));

  // The display controls.
  badge = keep(HostClass::declare(package + "Badge", Kind::Class, toolkit.stackPane));
  card = keep(HostClass::declare(package + "Card", Kind::Class, toolkit.borderPane));
  collapse = keep(HostClass::declare(package + "Collapse", Kind::Class, toolkit.titledPane, {autoCloseable}));
  descriptions = keep(HostClass::declare(package + "Descriptions", Kind::Class, toolkit.gridPane));
  empty = keep(HostClass::declare(package + "Empty", Kind::Class, toolkit.stackPane));
  carousel = keep(HostClass::declare(package + "Carousel", Kind::Class, toolkit.stackPane, {autoCloseable}));
  image = keep(HostClass::declare(package + "Image", Kind::Class, toolkit.stackPane));
  calendar = keep(HostClass::declare(package + "Calendar", Kind::Class, toolkit.borderPane, {autoCloseable}));
  // The number, date, cascading and colour inputs.
  inputNumber = keep(HostClass::declare(package + "InputNumber", Kind::Class, toolkit.spinner));
  decimalValueFactory =
      keep(HostClass::declare(package + "InputNumber$DecimalValueFactory", Kind::Class, toolkit.spinnerValueFactory));
  cascader = keep(HostClass::declare(package + "Cascader", Kind::Class, toolkit.hBox));
  cascaderItem =
      keep(HostClass::declare(package + "Cascader$Item", Kind::Class, core::execution::HostRecord::javaClass()));
  // The trees, the tree select, the transfer and the upload list.
  tree = keep(HostClass::declare(package + "Tree", Kind::Class, toolkit.treeView));
  treeSelectionLink = keep(HostClass::declare(package + "TreeSelectionLink", Kind::Class, nullptr, {autoCloseable}));
  treeCheckLink = keep(HostClass::declare(package + "TreeCheckLink", Kind::Class, nullptr, {autoCloseable}));
  treeSelect = keep(HostClass::declare(package + "TreeSelect", Kind::Class, toolkit.hBox));
  transfer = keep(HostClass::declare(package + "Transfer", Kind::Class, toolkit.hBox));
  upload = keep(HostClass::declare(package + "Upload", Kind::Class, toolkit.vBox, {autoCloseable}));
  // A plain class, unlike Cascader$Item or Breadcrumb$Item, which are records.
  uploadItem = keep(HostClass::declare(package + "Upload$Item", Kind::Class));
  uploadStatus = keep(
      HostClass::enumeration(package + "Upload$Status", {"READY", "UPLOADING", "COMPLETE", "FAILED", "CANCELLED"}));
  inputAdapterProgress = keep(HostClass::declare(package + "InputAdapter$Progress", Kind::Class));
}

}  // namespace vesk::ui::desktop::kit
