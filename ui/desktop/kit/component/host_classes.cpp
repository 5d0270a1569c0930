#include "ui/desktop/kit/component/host_classes.hpp"

#include <string>
#include <utility>

#include "runtime/core/execution/host_platform_types.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostClass;
using Kind = core::execution::HostClass::Kind;

const std::string package = "dev.vesklanguage.ui.component.";

}  // namespace

const KitHostClasses& KitHostClasses::get() {
  static const KitHostClasses table;
  return table;
}

KitHostClasses::Ptr KitHostClasses::find(std::string_view binaryName) const {
  auto found = byName_.find(binaryName);
  return found == byName_.end() ? nullptr : found->second;
}

KitHostClasses::Ptr KitHostClasses::keep(Ptr made) {
  all_.push_back(made);
  byName_.emplace(made->binaryName(), made);
  return made;
}

KitHostClasses::KitHostClasses() {
  const auto& autoCloseable = core::execution::host_classes::autoCloseable();

  util = keep(HostClass::declare(package + "Util", Kind::Class));
  kitEnvironment = keep(HostClass::declare(package + "KitEnvironment", Kind::Class));
  kitEnvironmentPreferences = keep(HostClass::declare(package + "KitEnvironment$Preferences", Kind::Class,
                                                      core::execution::HostRecord::javaClass()));
  contentOwnership = keep(HostClass::enumeration(package + "ContentOwnership", {"OWNED", "EXTERNAL"}));
  handle = keep(HostClass::declare(package + "Handle", Kind::Interface, nullptr, {autoCloseable}));

  componentConfig =
      keep(HostClass::declare(package + "ComponentConfig", Kind::Class, core::execution::HostRecord::javaClass()));
  componentConfigDensity =
      keep(HostClass::enumeration(package + "ComponentConfig$Density", {"COMPACT", "STANDARD", "SPACIOUS"}));

  selectionLink = keep(HostClass::declare(package + "SelectionLink", Kind::Class, nullptr, {autoCloseable}));
  valueLink = keep(HostClass::declare(package + "ValueLink", Kind::Class, nullptr, {autoCloseable}));

  const auto& toolkit = toolkit::HostClasses::get();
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

  configProvider =
      keep(HostClass::declare(package + "ConfigProvider", Kind::Class, toolkit.stackPane, {autoCloseable}));
  overlayHost = keep(HostClass::declare(package + "OverlayHost", Kind::Interface));
  app = keep(HostClass::declare(package + "App", Kind::Class, configProvider, {overlayHost}));
  overlayHostLayer =
      keep(HostClass::declare(package + "OverlayHost$Layer", Kind::Class, toolkit.stackPane, {overlayHost}));
  message = keep(HostClass::declare(package + "Message", Kind::Class));
  notification = keep(HostClass::declare(package + "Notification", Kind::Class));
  noticeHost = keep(HostClass::declare(package + "NoticeHost", Kind::Class, toolkit.region, {autoCloseable}));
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
  affixHost =
      keep(HostClass::declare(package + "FeedbackAdapter$AffixHost", Kind::Class, toolkit.scrollPane, {autoCloseable}));
}

}  // namespace vesk::ui::desktop::kit
