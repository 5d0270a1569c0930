// The kit's view of its host controls as vesk-bindgen makes it from its
// declaration files: every key under the view's one module hash, the owners
// and descriptors of the host members, and the guest declarations the kit
// calls.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/bindgen/guest_module.hpp"
#include "compiler/bindgen/testing/declaration_folders.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using compiler::bindgen::GuestModule;

// The kit's files with those whose classes they import (the desktop view's
// and the platform's), made into one module.
const GuestModule& kitModule() {
  static const GuestModule all = compiler::bindgen::testing::guestModuleOf(
      "ui.desktop.kit.internal", {VESK_KIT_BINDINGS, VESK_DESKTOP_NATIVE_BINDINGS, VESK_PLATFORM_BINDINGS});
  return all;
}

// "kind owner.member descriptor" of every call of `owner`.
std::set<std::string> callsOf(const std::string& owner) {
  std::set<std::string> found;
  for (const auto& call : kitModule().calls) {
    if (call.owner == owner) found.insert(call.kind + " " + call.member + call.descriptor);
  }
  return found;
}

void expectDeclared(const std::vector<std::string>& declarations) {
  const std::string& source = kitModule().source;
  for (const auto& declaration : declarations) {
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration;
  }
}

TEST(KitKeys, EveryKeyCarriesTheViewsOneModuleHash) {
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.desktop.kit.internal", 1) + ":";
  ASSERT_FALSE(kitModule().calls.empty());
  for (const auto& call : kitModule().calls) EXPECT_EQ(call.key.rfind(prefix, 0), 0U) << call.key;
}

TEST(KitKeys, TheFramesHelpersAreStaticCallsOfUtil) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Util"),
            (std::set<std::string>{"static_method closeNode(Ljavafx/scene/Node;)V",
                                   "static_method closeTree(Ljavafx/scene/Node;)V",
                                   "static_method emptyItems()Ljava/util/List;",
                                   "static_method style(Ljavafx/scene/Node;Ljava/lang/String;)V"}));
  expectDeclared({
      "public fun utilCloseNode(arg0: Node?): Void {",
      "public fun utilEmptyItems<T>(): JavaList<T>? {",
      "public fun utilStyle(arg0: Node?, arg1: String?): Void {",
      "public enum ContentOwnership { EXTERNAL, OWNED }",
      "public interface Handle : AutoCloseable {",
      "private class HandleBindingValue(token: HandleBindingToken) : Handle",
  });
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Handle"), std::set<std::string>{"instance_method close()V"});
}

TEST(KitKeys, TheEnvironmentAndTheConfigurationAreTheKitsOwnClasses) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.KitEnvironment"),
            (std::set<std::string>{"static_method apply(Ljavafx/scene/Node;Ljava/lang/String;DZ)V",
                                   "static_method clear(Ljavafx/scene/Node;)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.ComponentConfig"),
            (std::set<std::string>{
                "constructor <init>(Ljava/lang/String;DLdev/vesklanguage/ui/component/ComponentConfig$Density;DZ"
                "Ljava/util/Locale;)V",
                "static_method defaults()Ldev/vesklanguage/ui/component/ComponentConfig;",
                "instance_method density()Ldev/vesklanguage/ui/component/ComponentConfig$Density;",
                "instance_method fontFamily()Ljava/lang/String;", "instance_method fontSize()D",
                "instance_method locale()Ljava/util/Locale;", "instance_method motionEnabled()Z",
                "instance_method radius()D"}));
  expectDeclared({
      "public fun kitEnvironmentApply(arg0: Node?, arg1: String?, arg2: Double, arg3: Boolean): Void {",
      "public fun kitEnvironmentClear(arg0: Node?): Void {",
      "public enum Density { COMPACT, SPACIOUS, STANDARD }",
      "public class ComponentConfig(token: __JarBindingToken) : Record(token) {",
      "  fun locale(): Locale? {",
      "public fun componentConfigNew(arg0: String?, arg1: Double, arg2: Density?, arg3: Double, arg4: Boolean, "
      "arg5: Locale?): ComponentConfig {",
      "public fun componentConfigDefaults(): ComponentConfig? {",
  });
}

TEST(KitKeys, LinksAreClosedUpdatedAndUnboundThroughTheirOwnClasses) {
  for (const char* owner : {"dev.vesklanguage.ui.component.SelectionLink", "dev.vesklanguage.ui.component.ValueLink"}) {
    std::set<std::string> expected{"instance_method close()V", "instance_method node()Ljavafx/scene/Node;",
                                   "instance_method unbind()V",
                                   "instance_method update(Ljava/lang/Object;Ljava/util/function/Consumer;)V"};
    if (std::string(owner).ends_with("ValueLink")) {
      expected.insert(
          "static_method checked(Ljavafx/scene/control/CheckBox;)Ldev/vesklanguage/ui/component/ValueLink;");
      expected.insert(
          "static_method text(Ljavafx/scene/control/TextInputControl;)Ldev/vesklanguage/ui/component/ValueLink;");
    }
    EXPECT_EQ(callsOf(owner), expected) << owner;
  }
  expectDeclared({
      "public class SelectionLink<T>(token: __JarBindingToken) : AutoCloseable {",
      "  fun update(arg0: T?, arg1: ((T?) -> Void)?): Void {",
      "public fun valueLinkText(arg0: TextInputControl?): ValueLink<String>? {",
      "public fun valueLinkChecked(arg0: CheckBox?): ValueLink<Boolean>? {",
  });
}

TEST(KitKeys, TheApplicationFrameKeepsItsInheritedMembersOnItsProvider) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.App"),
            (std::set<std::string>{
                "constructor <init>()V", "constructor <init>(Ljavafx/scene/Node;)V",
                "constructor <init>(Ljavafx/scene/Node;Ldev/vesklanguage/ui/component/ContentOwnership;)V",
                "instance_method close()V", "instance_method getMessages()Ldev/vesklanguage/ui/component/Message;",
                "instance_method getNotifications()Ldev/vesklanguage/ui/component/Notification;",
                "instance_method onClose(Ljava/lang/Runnable;)V"}));
  // Members the frame inherits are keyed with the provider as their owner.
  const std::set<std::string> ofProvider = callsOf("dev.vesklanguage.ui.component.ConfigProvider");
  for (const char* inherited :
       {"instance_method getContent()Ljavafx/scene/Node;", "instance_method isClosed()Z",
        "instance_method publishTheme(Ljava/lang/String;)V", "instance_method setContent(Ljavafx/scene/Node;)V"}) {
    EXPECT_TRUE(ofProvider.count(inherited)) << inherited;
  }
  expectDeclared({
      "public fun configProviderNew(arg0: ContentOwnership?): ConfigProvider {",
      "public fun appNew(arg0: Node?, arg1: ContentOwnership?): App {",
      "public fun overlayHostNearest(arg0: Node?): OverlayHost? {",
      "public fun overlayHostWrap(arg0: Node?): OverlayHost_Layer? {",
      "public class OverlayHost_Layer(token: __JarBindingToken) : StackPane(token)\n",
  });
}

TEST(KitKeys, NoticesAreTheLayersShowsAndTheHostsFactories) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NoticeHost"),
            (std::set<std::string>{"instance_method close()V", "instance_method content(Ljavafx/scene/Node;)V",
                                   "instance_method dismiss()V",
                                   "instance_method update(Ljava/lang/String;DZLjava/lang/Runnable;)V",
                                   "static_method message()Ldev/vesklanguage/ui/component/NoticeHost;",
                                   "static_method notification()Ldev/vesklanguage/ui/component/NoticeHost;"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Message").size(), 4U);
  expectDeclared({
      "public fun noticeHostMessage(): NoticeHost? {",
      "fun update(arg0: String?, arg1: Double, arg2: Boolean, arg3: (() -> Void)?): Void {",
  });
}

TEST(KitKeys, TheControlsAreMadeAndFedThroughTheirOwnClasses) {
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Button"),
      (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                             "instance_method close()V", "instance_method fire()V", "instance_method isLoading()Z",
                             "instance_method setIconLiteral(Ljava/lang/String;)V", "instance_method setIconOnly(Z)V",
                             "instance_method setIconSize(I)V", "instance_method setLoading(Z)V",
                             "instance_method setSelected(Z)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter"),
            (std::set<std::string>{
                "static_method buttonAction(Ldev/vesklanguage/ui/component/Button;Ljava/lang/Runnable;)V",
                "static_method splitter()Ldev/vesklanguage/ui/component/Splitter;",
                "static_method splitter(Ldev/vesklanguage/ui/component/Splitter;Ljava/util/List;D)V",
                "static_method tabs(Ldev/vesklanguage/ui/component/Tabs;Ljava/util/List;Ljava/util/List;)V",
                "static_method tabsSelection(Ldev/vesklanguage/ui/component/Tabs;)"
                "Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$IndexLink;"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter$IndexLink"),
            (std::set<std::string>{"instance_method close()V", "instance_method unbind()V",
                                   "instance_method update(ILjava/util/function/Consumer;)V"}));
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.DisplayAdapter"),
      (std::set<std::string>{"static_method avatarSource(Ldev/vesklanguage/ui/component/Avatar;Ljava/lang/String;)V",
                             "static_method tagOnClose(Ldev/vesklanguage/ui/component/Tag;Ljava/lang/Runnable;)V"}));
  expectDeclared({
      "public class Button(token: __JarBindingToken) : ui.desktop.native.Button(token), AutoCloseable {",
      "public fun buttonNew(arg0: String?): Button {",
      "public class Icon(token: __JarBindingToken) : FontIcon(token) {",
      "public fun iconNew(arg0: String?): Icon {",
      "public class Tabs(token: __JarBindingToken) : TabPane(token) {",
      "public fun navigationLayoutAdapterSplitter(arg0: Splitter?, arg1: JavaList<Node>?, arg2: Double): Void {",
      "public class IndexLink(token: __JarBindingToken) : AutoCloseable {",
      "  fun update(arg0: Integer, arg1: ((Integer?) -> Void)?): Void {",
      "public fun typographyNew(arg0: String?): Typography {",
      "public fun avatarNew(arg0: String?): Avatar {",
      "public class Tag(token: __JarBindingToken) : HBox(token) {",
      "public fun displayAdapterTagOnClose(arg0: Tag?, arg1: (() -> Void)?): Void {",
  });
}

TEST(KitKeys, TheStatusControlsAreMadeByTheFeedbackAdapterAndFedThroughTheirOwnClasses) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.FeedbackAdapter"),
            (std::set<std::string>{
                "static_method actions(Ldev/vesklanguage/ui/component/Result;Ljava/util/List;)V",
                "static_method affix()Ldev/vesklanguage/ui/component/FeedbackAdapter$AffixHost;",
                "static_method alert(Ljava/lang/String;)Ldev/vesklanguage/ui/component/Alert;",
                "static_method borderBeam()Ldev/vesklanguage/ui/component/BorderBeam;",
                "static_method result(Ljava/lang/String;Ljava/lang/String;)Ldev/vesklanguage/ui/component/Result;",
                "static_method spin()Ldev/vesklanguage/ui/component/Spin;",
                "static_method watermark(Ljava/lang/String;)Ldev/vesklanguage/ui/component/Watermark;",
                "static_method watermarkText(Ldev/vesklanguage/ui/component/Watermark;Ljava/lang/String;)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Progress"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(D)V", "instance_method setFraction(D)V",
                                   "instance_method setWork(II)V"}));
  // The bar's own members are keyed with the toolkit indicator as owner.
  EXPECT_EQ(callsOf("javafx.scene.control.ProgressIndicator"),
            (std::set<std::string>{"instance_method getProgress()D", "instance_method setProgress(D)V"}));
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Alert"),
      (std::set<std::string>{"constructor <init>(Ljava/lang/String;Ljavafx/scene/Node;)V", "instance_method dismiss()V",
                             "instance_method setClosable(Z)V", "instance_method setContent(Ljavafx/scene/Node;)V",
                             "instance_method setTitle(Ljava/lang/String;)V"}));
  expectDeclared({
      "public fun feedbackAdapterAlert(arg0: String?): Alert? {",
      "public fun feedbackAdapterActions(arg0: Result?, arg1: JavaList<Node>?): Void {",
      "public class Alert(token: __JarBindingToken) : HBox(token) {",
      "public class Progress(token: __JarBindingToken) : ProgressBar(token) {",
      "public fun progressNew(): Progress {",
      "public fun progressNew(arg0: Double): Progress {",
      "public fun skeletonNew(arg0: Integer): Skeleton {",
      "public fun spinNew(arg0: Node?): Spin {",
      "public class BorderBeam(token: __JarBindingToken) : StackPane(token), AutoCloseable {",
  });
  // The affix host is the adapter's nested scroll pane, under its own name.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.FeedbackAdapter$AffixHost"),
            (std::set<std::string>{"instance_method close()V",
                                   "instance_method content(Ljavafx/scene/Node;Ljavafx/scene/Node;)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Affix"),
            (std::set<std::string>{"constructor <init>(Ljavafx/scene/control/ScrollPane;Ljavafx/scene/Node;)V",
                                   "instance_method close()V"}));
  expectDeclared({
      "public fun feedbackAdapterAffix(): AffixHost? {",
      "public class AffixHost(token: __JarBindingToken) : ScrollPane(token), AutoCloseable {",
      "public class Affix(token: __JarBindingToken) : StackPane(token), AutoCloseable {",
      "public fun affixNew(arg0: ScrollPane?, arg1: Node?): Affix {",
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
