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
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.DisplayAdapter"),
      (std::set<std::string>{"static_method avatarSource(Ldev/vesklanguage/ui/component/Avatar;Ljava/lang/String;)V",
                             "static_method tagOnClose(Ldev/vesklanguage/ui/component/Tag;Ljava/lang/Runnable;)V",
                             // The lists' share.
                             "static_method items(Ljavafx/scene/control/ListView;Ljava/util/List;)V",
                             "static_method selected(Ljavafx/scene/control/ListView;)"
                             "Ldev/vesklanguage/ui/component/SelectionLink;"}));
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

TEST(KitKeys, TheListsAreMadeAndFedThroughTheirOwnClasses) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.List"), (std::set<std::string>{"constructor <init>()V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Listy"),
            (std::set<std::string>{
                "constructor <init>()V", "instance_method close()V", "instance_method rowNodes(Ljava/util/List;)V",
                "instance_method rows(Ljava/util/function/Consumer;)V", "instance_method setRowHeight(D)V"}));
  expectDeclared({
      "public class ListView(token: __JarBindingToken) : ListViewControl<Any>(token)",
      "public fun listViewNew(): ListView {",
      "public class Listy(token: __JarBindingToken) : ListView(token), AutoCloseable {",
      "public fun listyNew(): Listy {",
      "  fun rowNodes(arg0: JavaList<Node>?): Void {",
      "public fun displayAdapterItems(arg0: ListViewControl<Any>?, arg1: JavaList<Any>?): Void {",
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

TEST(KitKeys, TheOverlaysAreMadeThroughTheirAdapterAndTheirOwnClasses) {
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.OverlayAdapter"),
      (std::set<std::string>{
          "instance_method close()V", "instance_method contentNode()Ljavafx/scene/Node;", "instance_method dismiss()V",
          "instance_method isShowing()Z", "instance_method setConfirmed(Ljava/lang/Runnable;)V",
          "instance_method setContent(Ljavafx/scene/Node;Ljavafx/scene/Node;)V",
          "instance_method setOpen(ZLjava/lang/Runnable;)V", "instance_method setSide(Ljava/lang/String;)V",
          "instance_method setText(Ljava/lang/String;)V",
          "instance_method setTourSteps(Ljava/util/List;Ljava/util/List;Ljava/util/List;)V",
          "instance_method unbindOpen()V",
          "static_method drawer(Ljava/lang/String;)Ldev/vesklanguage/ui/component/OverlayAdapter;",
          "static_method modal(Ljava/lang/String;)Ldev/vesklanguage/ui/component/OverlayAdapter;",
          "static_method popconfirm(Ljava/lang/String;)Ldev/vesklanguage/ui/component/OverlayAdapter;",
          "static_method popover()Ldev/vesklanguage/ui/component/OverlayAdapter;",
          "static_method tooltip(Ljava/lang/String;)Ldev/vesklanguage/ui/component/OverlayAdapter;",
          "static_method tour()Ldev/vesklanguage/ui/component/OverlayAdapter;"}));
  // Each popup's own operations, by its class.
  const std::set<std::string> shown = {"instance_method close()V", "instance_method hide()V",
                                       "instance_method isShowing()Z", "instance_method show()V"};
  for (const char* popup : {"Modal", "Drawer", "Popover", "Tooltip"}) {
    std::set<std::string> calls = callsOf(std::string("dev.vesklanguage.ui.component.") + popup);
    for (auto it = calls.begin(); it != calls.end();) it = it->rfind("constructor", 0) == 0 ? calls.erase(it) : ++it;
    EXPECT_EQ(calls, shown) << popup;
  }
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Popconfirm"),
            (std::set<std::string>{"constructor <init>(Ljavafx/scene/Node;Ljava/lang/String;Ljava/lang/Runnable;)V",
                                   "instance_method close()V", "instance_method hide()V", "instance_method show()V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Tour"),
            (std::set<std::string>{"constructor <init>(Ljava/util/List;)V", "instance_method close()V",
                                   "instance_method getIndex()I", "instance_method next()V",
                                   "instance_method previous()V", "instance_method start()V"}));
  expectDeclared({
      "public class OverlayAdapter(token: __JarBindingToken) : StackPane(token), AutoCloseable {",
      "public fun overlayAdapterDrawer(arg0: String?): OverlayAdapter? {",
      "public fun overlayAdapterPopover(): OverlayAdapter? {",
      "  fun setOpen(arg0: Boolean, arg1: (() -> Void)?): Void {",
      "public fun popoverNew(arg0: Node?, arg1: Node?): Popover {",
      "public fun popoverNew(arg0: Node?, arg1: Node?, arg2: ContentOwnership?): Popover {",
      "public fun modalNew(arg0: Node?, arg1: String?, arg2: Node?): Modal {",
      "public fun drawerNew(arg0: Node?, arg1: Node?, arg2: Side?): Drawer {",
      "public fun tooltipNew(arg0: Node?, arg1: String?): Tooltip {",
      "public fun popconfirmNew(arg0: Node?, arg1: String?, arg2: (() -> Void)?): Popconfirm {",
      "public fun tourNew(arg0: JavaList<TourStep>?): Tour {",
      "public fun tourStepNew(arg0: Node?, arg1: String?, arg2: String?): TourStep {",
  });
}

// The text and check inputs: factories, the input adapter's links and the
// auto-complete's members; setPromptText is the kit's own member of the
// toolkit's chooser base.
TEST(KitKeys, TheInputsAreMadeAndLinkedThroughTheirOwnClasses) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Input"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                                   "static_method multiline()Ljavafx/scene/control/TextArea;",
                                   "static_method password()Ljavafx/scene/control/PasswordField;"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Checkbox"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                                   "instance_method isIndeterminate()Z", "instance_method setIndeterminate(Z)V"}));
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.AutoComplete"),
      (std::set<std::string>{"constructor <init>()V", "instance_method getEditor()Ljavafx/scene/control/TextField;",
                             "instance_method getSuggestions()Ljava/util/List;",
                             "instance_method getValue()Ljava/lang/String;", "instance_method isLoading()Z",
                             "instance_method loadingProperty()Ljavafx/beans/property/BooleanProperty;",
                             "instance_method setProvider(Ljava/util/function/Function;)V",
                             "instance_method setSuggestions(Ljava/util/List;)V"}));
  EXPECT_EQ(callsOf("javafx.scene.control.ComboBoxBase"),
            std::set<std::string>{"instance_method setPromptText(Ljava/lang/String;)V"});
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.InputAdapter"),
      (std::set<std::string>{"static_method autoCompleteValue(Ldev/vesklanguage/ui/component/AutoComplete;)"
                             "Ldev/vesklanguage/ui/component/ValueLink;",
                             "static_method checkboxValue(Ldev/vesklanguage/ui/component/Checkbox;)"
                             "Ldev/vesklanguage/ui/component/ValueLink;",
                             "static_method inputSubmit(Ldev/vesklanguage/ui/component/Input;Ljava/lang/Runnable;)V",
                             "static_method inputValue(Ldev/vesklanguage/ui/component/Input;)"
                             "Ldev/vesklanguage/ui/component/ValueLink;",
                             // The transfer's and the upload list's.
                             "static_method transferOptions(Ldev/vesklanguage/ui/component/Transfer;Ljava/util/List;)V",
                             "static_method transferValue(Ldev/vesklanguage/ui/component/Transfer;)"
                             "Ldev/vesklanguage/ui/component/SelectionLink;"}));
  expectDeclared({
      "public fun inputNew(): Input {",
      "public fun inputPassword(): PasswordField? {",
      "public fun checkboxNew(arg0: String?): Checkbox {",
      "public fun autoCompleteNew(): AutoComplete {",
      "public class AutoComplete(token: __JarBindingToken) : ComboBox<String>(token) {",
      "public fun inputAdapterCheckboxValue(arg0: Checkbox?): ValueLink<Boolean>? {",
      "public fun inputAdapterAutoCompleteValue(arg0: AutoComplete?): ValueLink<String>? {",
  });
}

// The transfer and the upload list, made through their own classes; the
// upload hands out its items and its handler's progress reporter.
TEST(KitKeys, TheTransferAndTheUploadAreTheirOwnClasses) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Transfer"),
            std::set<std::string>{"constructor <init>(Ljava/util/List;)V"});
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Upload"),
            (std::set<std::string>{"constructor <init>()V", "instance_method close()V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.InputAdapter$Progress"),
            std::set<std::string>{"instance_method report(D)V"});
  expectDeclared({
      "public class Transfer(token: __JarBindingToken) : HBox(token)",
      "public class Upload(token: __JarBindingToken) : VBox(token), AutoCloseable {",
      "public class UploadItem(token: __JarBindingToken)",
      "public class InputAdapterProgress(token: __JarBindingToken)",
      "public fun uploadNew(): Upload {",
      "public fun inputAdapterTransferValue<T>(arg0: Transfer?): SelectionLink<JavaList<T>>? {",
  });
}

// The navigation adapter's operations and the controls it makes and fills.
TEST(KitKeys, TheNavigationAdapterMakesFillsAndLinksTheNavigationControls) {
  const std::string link = "Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$IndexLink;";
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter"),
      (std::set<std::string>{
          "static_method anchor(Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$AnchorHost;Ljava/util/List;"
          "Ljava/util/List;)V",
          "static_method anchorHost()Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$AnchorHost;",
          "static_method anchorSelection(Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$AnchorHost;)" + link,
          "static_method breadcrumb(Ldev/vesklanguage/ui/component/Breadcrumb;Ljava/util/List;"
          "Ljava/util/function/Consumer;)V",
          "static_method buttonAction(Ldev/vesklanguage/ui/component/Button;Ljava/lang/Runnable;)V",
          "static_method clearMenu(Ldev/vesklanguage/ui/component/Menu;)V",
          "static_method createSteps()Ldev/vesklanguage/ui/component/Steps;",
          "static_method dropdown(Ljava/lang/String;)"
          "Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$DropdownHost;",
          "static_method dropdownContent(Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$DropdownHost;"
          "Ljavafx/scene/Node;)V",
          "static_method floatButton(Ljava/lang/String;)"
          "Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$FloatButtonHost;",
          "static_method floatButtonContent(Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$FloatButtonHost;"
          "Ljavafx/scene/Node;)V",
          "static_method menuGroup(Ldev/vesklanguage/ui/component/Menu;Ljava/lang/String;Ljava/util/List;"
          "Ljava/util/function/Consumer;)V",
          "static_method paginationSelection(Ldev/vesklanguage/ui/component/Pagination;)" + link,
          "static_method splitter()Ldev/vesklanguage/ui/component/Splitter;",
          "static_method splitter(Ldev/vesklanguage/ui/component/Splitter;Ljava/util/List;D)V",
          "static_method steps(Ldev/vesklanguage/ui/component/Steps;Ljava/util/List;)V",
          "static_method stepsSelection(Ldev/vesklanguage/ui/component/Steps;)" + link,
          "static_method tabs(Ldev/vesklanguage/ui/component/Tabs;Ljava/util/List;Ljava/util/List;)V",
          "static_method tabsSelection(Ldev/vesklanguage/ui/component/Tabs;)" + link}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter$IndexLink"),
            (std::set<std::string>{"instance_method close()V", "instance_method unbind()V",
                                   "instance_method update(ILjava/util/function/Consumer;)V"}));
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Pagination"),
      (std::set<std::string>{"constructor <init>(II)V", "instance_method close()V", "instance_method getCurrentPage()I",
                             "instance_method getPageCount()I", "instance_method next()V",
                             "instance_method previous()V", "instance_method setCurrentPage(I)V",
                             "instance_method setPageSize(I)V", "instance_method setTotalItems(I)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Steps"),
            (std::set<std::string>{"constructor <init>([Ljava/lang/String;)V", "instance_method getCurrentStep()I",
                                   "instance_method setCurrentStep(I)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter$FloatButtonHost"),
            (std::set<std::string>{"instance_method action(Ljava/lang/Runnable;)V", "instance_method close()V",
                                   "instance_method node()Ljavafx/scene/layout/StackPane;",
                                   "instance_method title(Ljava/lang/String;)V"}));
  // The float button's close is keyed with the kit button as its owner.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.FloatButton"),
      (std::set<std::string>{
          "constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
          "instance_method attachTo(Ljavafx/scene/layout/StackPane;)Ldev/vesklanguage/ui/component/FloatButton;"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter$DropdownHost"),
            (std::set<std::string>{"instance_method close()V", "instance_method node()Ljavafx/scene/Node;",
                                   "instance_method title(Ljava/lang/String;)V"}));
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Dropdown"),
      (std::set<std::string>{"constructor <init>(Ljava/lang/String;Ljavafx/scene/Node;)V", "instance_method hide()V",
                             "instance_method isShowing()Z", "instance_method show()V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter$DropdownHost"),
            (std::set<std::string>{"instance_method close()V", "instance_method node()Ljavafx/scene/Node;",
                                   "instance_method title(Ljava/lang/String;)V"}));
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Dropdown"),
      (std::set<std::string>{"constructor <init>(Ljava/lang/String;Ljavafx/scene/Node;)V", "instance_method hide()V",
                             "instance_method isShowing()Z", "instance_method show()V"}));
  EXPECT_TRUE(callsOf("dev.vesklanguage.ui.component.Button").count("instance_method close()V"));
  EXPECT_EQ(
      callsOf("[Ldev/vesklanguage/ui/component/FloatButton;"),
      (std::set<std::string>{"array_length length()I", "array_get get(I)Ldev/vesklanguage/ui/component/FloatButton;",
                             "array_set set(ILdev/vesklanguage/ui/component/FloatButton;)V",
                             "array_constructor <array>(I)[Ldev/vesklanguage/ui/component/FloatButton;"}));
  expectDeclared({
      "public class FloatButton(token: __JarBindingToken) : Button(token) {",
      "public fun floatButtonGroupNew(arg0: JavaFloatButtonArray?): FloatButtonGroup {",
      "public class JavaFloatButtonArray(token: __JarBindingToken) {",
      "public fun javaFloatButtonArrayNew(size: Integer): JavaFloatButtonArray {",
      "public class Pagination(token: __JarBindingToken) : HBox(token), AutoCloseable {",
      "public fun paginationNew(arg0: Integer, arg1: Integer): Pagination {",
      "public fun stepsNew(arg0: JavaStringArray?): Steps {",
      "public fun navigationLayoutAdapterCreateSteps(): Steps? {",
      "public fun navigationLayoutAdapterSteps(arg0: Steps?, arg1: JavaList<String>?): Void {",
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
