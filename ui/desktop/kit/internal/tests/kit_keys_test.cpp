// The kit's view of its host controls as vesk-bindgen makes it from its
// declaration files: every key under the view's one module hash, the owners
// and descriptors of the host members, and the guest declarations the kit
// calls.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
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
  // The module is built on the first call and kept until the program ends, so the tests share one
  // copy and may hold references and pointers into it. The three folders go in together because
  // the kit's declarations name classes from the other two. The first argument is the module name
  // that the key test hashes again.
  static const GuestModule all = compiler::bindgen::testing::guestModuleOf(
      "ui.desktop.kit.internal", {VESK_KIT_BINDINGS, VESK_DESKTOP_NATIVE_BINDINGS, VESK_PLATFORM_BINDINGS});
  return all;
}

// "kind owner.member descriptor" of every call of `owner`.
std::set<std::string> callsOf(const std::string& owner) {
  // An entry is the kind, a space, then member and descriptor run together: the call with kind
  // instance_method, member close and descriptor ()V becomes "instance_method close()V". The
  // descriptor is part of the entry, so overloads stay apart. Being a set, the result does not
  // depend on the order of the declarations, and an owner without calls gives an empty set.
  std::set<std::string> found;
  for (const auto& call : kitModule().calls) {
    // The owner is compared whole. Asking for FeedbackAdapter does not bring in the nested
    // FeedbackAdapter$AffixHost, and an inherited member turns up under the class that is its
    // key's owner, not under the class it is called on.
    if (call.owner == owner) found.insert(call.kind + " " + call.member + call.descriptor);
  }
  return found;
}

// Looks for each declaration as plain text in the generated source, so spaces, line breaks and
// argument names count. A match may end in the middle of a line: an entry ending in "HBox(token)"
// also fits a class that goes on with a body, while one ending in a brace or a line break fixes
// what follows. A miss is reported with its text, and the loop goes on with the next one.
void expectDeclared(const std::vector<std::string>& declarations) {
  const std::string& source = kitModule().source;
  for (const auto& declaration : declarations) {
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration;
  }
}

TEST(KitKeys, EveryKeyCarriesTheViewsOneModuleHash) {
  // The expected start of a key is the format's name, the module's hash and a colon. The hash is
  // worked out here from the module name and not read from one of the calls, so keys that agree
  // with each other but belong to a module of another name fail as well.
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.desktop.kit.internal", 1) + ":";
  // With no calls the loop below would pass without checking anything, so the test stops here in
  // that case.
  ASSERT_FALSE(kitModule().calls.empty());
  // rfind with start position 0 can match at the very beginning only, which makes it a starts-with
  // test.
  for (const auto& call : kitModule().calls) EXPECT_EQ(call.key.rfind(prefix, 0), 0U) << call.key;
}

TEST(KitKeys, TheFramesHelpersAreStaticCallsOfUtil) {
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Util"),
            (std::set<std::string>{"static_method closeNode(Ljavafx/scene/Node;)V",
                                   "static_method closeTree(Ljavafx/scene/Node;)V",
                                   "static_method emptyItems()Ljava/util/List;",
                                   "static_method style(Ljavafx/scene/Node;Ljava/lang/String;)V"}));
  // A static becomes a top-level function named after its class, with a small first letter, and
  // its member: Util and closeNode give utilCloseNode. The Handle interface shows up twice, as the
  // public interface and as a private class that implements it and is built from a token.
  expectDeclared({
      "public fun utilCloseNode(arg0: Node?): Void {",
      "public fun utilEmptyItems<T>(): JavaList<T>? {",
      "public fun utilStyle(arg0: Node?, arg1: String?): Void {",
      "public enum ContentOwnership { EXTERNAL, OWNED }",
      "public interface Handle : AutoCloseable {",
      "private class HandleBindingValue(token: HandleBindingToken) : Handle",
  });
  // A set with a single entry has no comma, so it can stand in the macro without parentheses of
  // its own.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Handle"), std::set<std::string>{"instance_method close()V"});
}

TEST(KitKeys, TheEnvironmentAndTheConfigurationAreTheKitsOwnClasses) {
  // The descriptor of apply reads as a node, a string, a double and a boolean. That is the
  // parameter list of kitEnvironmentApply further down, where the two references are nullable and
  // the two primitives are not.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.KitEnvironment"),
            (std::set<std::string>{"static_method apply(Ljavafx/scene/Node;Ljava/lang/String;DZ)V",
                                   "static_method clear(Ljavafx/scene/Node;)V"}));
  // The constructor's descriptor is split over two literals that the language joins into one; a
  // comma between them would make two entries, neither of them right. Its six parameters are a
  // string, a double, the density, a double, a boolean and a locale. Density is nested in the
  // configuration class, hence the $ in its name.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.ComponentConfig"),
            (std::set<std::string>{
                "constructor <init>(Ljava/lang/String;DLdev/vesklanguage/ui/component/ComponentConfig$Density;DZ"
                "Ljava/util/Locale;)V",
                "static_method defaults()Ldev/vesklanguage/ui/component/ComponentConfig;",
                "instance_method density()Ldev/vesklanguage/ui/component/ComponentConfig$Density;",
                "instance_method fontFamily()Ljava/lang/String;", "instance_method fontSize()D",
                "instance_method locale()Ljava/util/Locale;", "instance_method motionEnabled()Z",
                "instance_method radius()D"}));
  // A constructor becomes a top-level function ending in New, while an instance method stays
  // inside its class, which the two leading spaces of the locale entry pin. The nested Density
  // enum appears without its owner's name, and its constants stand in alphabetical order.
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
  // Both link classes have the same four instance methods, so the loop builds one expected set for
  // either and adds the two factories for ValueLink. SelectionLink has no factory of its own in
  // the set; such links come from the adapters, for instance from DisplayAdapter's selected.
  for (const char* owner : {"dev.vesklanguage.ui.component.SelectionLink", "dev.vesklanguage.ui.component.ValueLink"}) {
    std::set<std::string> expected{"instance_method close()V", "instance_method node()Ljavafx/scene/Node;",
                                   "instance_method unbind()V",
                                   "instance_method update(Ljava/lang/Object;Ljava/util/function/Consumer;)V"};
    // The owner is a plain C string in this loop, so it is turned into a std::string to get
    // ends_with. SelectionLink does not end in "ValueLink" and keeps the four shared entries.
    if (std::string(owner).ends_with("ValueLink")) {
      expected.insert(
          "static_method checked(Ljavafx/scene/control/CheckBox;)Ldev/vesklanguage/ui/component/ValueLink;");
      expected.insert(
          "static_method text(Ljavafx/scene/control/TextInputControl;)Ldev/vesklanguage/ui/component/ValueLink;");
    }
    // The same line runs for both classes, so the owner goes into the message to tell them apart.
    EXPECT_EQ(callsOf(owner), expected) << owner;
  }
  // JVM descriptors carry no type arguments, so only the generated source can show that text gives
  // a link of String and checked a link of Boolean. The Consumer that update takes appears as a
  // nullable function type with a nullable argument.
  expectDeclared({
      "public class SelectionLink<T>(token: __JarBindingToken) : AutoCloseable {",
      "  fun update(arg0: T?, arg1: ((T?) -> Void)?): Void {",
      "public fun valueLinkText(arg0: TextInputControl?): ValueLink<String>? {",
      "public fun valueLinkChecked(arg0: CheckBox?): ValueLink<Boolean>? {",
  });
}

TEST(KitKeys, TheApplicationFrameKeepsItsInheritedMembersOnItsProvider) {
  // The frame can be made from nothing, from a node, or from a node and an ownership; the three
  // constructors differ in their descriptors alone. Because the set is exact, a row such as
  // setContent keyed with App as its owner would fail here.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.App"),
            (std::set<std::string>{
                "constructor <init>()V", "constructor <init>(Ljavafx/scene/Node;)V",
                "constructor <init>(Ljavafx/scene/Node;Ldev/vesklanguage/ui/component/ContentOwnership;)V",
                "instance_method close()V", "instance_method getMessages()Ldev/vesklanguage/ui/component/Message;",
                "instance_method getNotifications()Ldev/vesklanguage/ui/component/Notification;",
                "instance_method onClose(Ljava/lang/Runnable;)V"}));
  // Members the frame inherits are keyed with the provider as their owner.
  const std::set<std::string> ofProvider = callsOf("dev.vesklanguage.ui.component.ConfigProvider");
  // These rows are looked up one by one and not compared as a whole set, so further members of the
  // provider leave this test untouched. count on a set gives 0 or 1, which serves as the truth
  // value.
  for (const char* inherited :
       {"instance_method getContent()Ljavafx/scene/Node;", "instance_method isClosed()Z",
        "instance_method publishTheme(Ljava/lang/String;)V", "instance_method setContent(Ljavafx/scene/Node;)V"}) {
    EXPECT_TRUE(ofProvider.count(inherited)) << inherited;
  }
  // The last entry ends in a line break, so the layer class has to stop right after
  // StackPane(token): a body or a further supertype there would no longer match. Its name keeps
  // the owner in front with an underscore, unlike the Density enum, which goes by its short name.
  expectDeclared({
      "public fun configProviderNew(arg0: ContentOwnership?): ConfigProvider {",
      "public fun appNew(arg0: Node?, arg1: ContentOwnership?): App {",
      "public fun overlayHostNearest(arg0: Node?): OverlayHost? {",
      "public fun overlayHostWrap(arg0: Node?): OverlayHost_Layer? {",
      "public class OverlayHost_Layer(token: __JarBindingToken) : StackPane(token)\n",
  });
}

TEST(KitKeys, NoticesAreTheLayersShowsAndTheHostsFactories) {
  // Both factories return NoticeHost, so messages and notifications share the instance methods
  // close, content, dismiss and update. The descriptor of update holds a string, a double, a
  // boolean and a Runnable, four parameters, which is the row "NoticeHost update/4" in the family
  // list further down.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NoticeHost"),
            (std::set<std::string>{"instance_method close()V", "instance_method content(Ljavafx/scene/Node;)V",
                                   "instance_method dismiss()V",
                                   "instance_method update(Ljava/lang/String;DZLjava/lang/Runnable;)V",
                                   "static_method message()Ldev/vesklanguage/ui/component/NoticeHost;",
                                   "static_method notification()Ldev/vesklanguage/ui/component/NoticeHost;"}));
  // Here the number of entries is compared and not their text. An overload counts by itself, since
  // its descriptor makes it a separate entry.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Message").size(), 4U);
  // The Runnable becomes a nullable function type without parameters, while the double and the
  // boolean cannot be null. The update entry has no leading spaces, so it fits at whatever depth
  // the method is indented.
  expectDeclared({
      "public fun noticeHostMessage(): NoticeHost? {",
      "fun update(arg0: String?, arg1: Double, arg2: Boolean, arg3: (() -> Void)?): Void {",
  });
}

TEST(KitKeys, TheControlsAreMadeAndFedThroughTheirOwnClasses) {
  // The set holds just the calls keyed with the kit's button as owner. Its label is not among
  // them: in the toolkit rows further down, getText and setText belong to
  // javafx.scene.control.Labeled.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Button"),
      (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                             "instance_method close()V", "instance_method fire()V", "instance_method isLoading()Z",
                             "instance_method setIconLiteral(Ljava/lang/String;)V", "instance_method setIconOnly(Z)V",
                             "instance_method setIconSize(I)V", "instance_method setLoading(Z)V",
                             "instance_method setSelected(Z)V"}));
  // The display adapter's other rows belong to the display controls' cases.
  const std::set<std::string> displayAdapter = callsOf("dev.vesklanguage.ui.component.DisplayAdapter");
  // Neighbouring literals without a comma form one row, as with selected, whose return type stands
  // on the next source line. A comma between the two halves would turn them into two rows, and
  // neither would be found.
  for (const char* row : {"static_method avatarSource(Ldev/vesklanguage/ui/component/Avatar;Ljava/lang/String;)V",
                          "static_method tagOnClose(Ldev/vesklanguage/ui/component/Tag;Ljava/lang/Runnable;)V",
                          // The lists' share.
                          "static_method items(Ljavafx/scene/control/ListView;Ljava/util/List;)V",
                          "static_method selected(Ljavafx/scene/control/ListView;)"
                          "Ldev/vesklanguage/ui/component/SelectionLink;",
                          // The tree's share.
                          "static_method treeChildren(Ldev/vesklanguage/ui/component/Tree;"
                          "Ljava/util/function/Function;)V",
                          "static_method treeSelected(Ldev/vesklanguage/ui/component/Tree;)"
                          "Ldev/vesklanguage/ui/component/TreeSelectionLink;"}) {
    EXPECT_TRUE(displayAdapter.count(row)) << row;
  }
  // The kit's button derives from a class with the same simple name, so the base is written with
  // its module as ui.desktop.native.Button. IndexLink is the nested class
  // NavigationLayoutAdapter$IndexLink under its short name. Its update takes a plain Integer for
  // the primitive int, but the callback's Integer is nullable, because a Consumer is handed an
  // object.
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
  // The constructor is the one call that has List as its owner, so giving the class a member of
  // its own in the declaration files means extending this set.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.List"), (std::set<std::string>{"constructor <init>()V"}));
  // rowNodes takes a list of nodes and rows a Consumer; the family list knows both with one
  // parameter, as "Listy rowNodes/1" and "Listy rows/1".
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Listy"),
            (std::set<std::string>{
                "constructor <init>()V", "instance_method close()V", "instance_method rowNodes(Ljava/util/List;)V",
                "instance_method rows(Ljava/util/function/Consumer;)V", "instance_method setRowHeight(D)V"}));
  // The adapter's items call takes javafx.scene.control.ListView, and its guest form takes
  // ListViewControl: the toolkit's list goes by that name here, which leaves the name ListView to
  // the kit's class derived from it. Listy builds on that class in turn and adds AutoCloseable, in
  // line with the close row in its set.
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
  // The adapter is compared as a whole: six factories, and the two calls actions and
  // watermarkText, which feed a control that exists already. A call added to it therefore belongs
  // in this set, unlike DisplayAdapter, whose rows are looked up in several tests.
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
  // Two constructors give two guest functions with one name, progressNew without a parameter and
  // progressNew with a Double; both are searched for below. setFraction takes one double and
  // setWork two ints.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Progress"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(D)V", "instance_method setFraction(D)V",
                                   "instance_method setWork(II)V"}));
  // The bar's own members are keyed with the toolkit indicator as owner.
  EXPECT_EQ(callsOf("javafx.scene.control.ProgressIndicator"),
            (std::set<std::string>{"instance_method getProgress()D", "instance_method setProgress(D)V"}));
  // An alert can be made in two ways: by this constructor from a string and a node, or by the
  // adapter's alert from a string alone, with the node set afterwards through setContent.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Alert"),
      (std::set<std::string>{"constructor <init>(Ljava/lang/String;Ljavafx/scene/Node;)V", "instance_method dismiss()V",
                             "instance_method setClosable(Z)V", "instance_method setContent(Ljavafx/scene/Node;)V",
                             "instance_method setTitle(Ljava/lang/String;)V"}));
  // Spin and Skeleton have no set of their own in this test, so their constructors are seen only
  // through the generated functions spinNew and skeletonNew.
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
  // Affix is a class apart from the adapter's AffixHost. It gets its scroll pane and node in the
  // constructor, whereas the host is made by a factory without parameters and receives two nodes
  // through content.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Affix"),
            (std::set<std::string>{"constructor <init>(Ljavafx/scene/control/ScrollPane;Ljavafx/scene/Node;)V",
                                   "instance_method close()V"}));
  // AffixHost appears without the adapter's name in front. The two class entries include the
  // opening parenthesis after the name, so the line for AffixHost cannot stand in for the one for
  // Affix.
  expectDeclared({
      "public fun feedbackAdapterAffix(): AffixHost? {",
      "public class AffixHost(token: __JarBindingToken) : ScrollPane(token), AutoCloseable {",
      "public class Affix(token: __JarBindingToken) : StackPane(token), AutoCloseable {",
      "public fun affixNew(arg0: ScrollPane?, arg1: Node?): Affix {",
  });
}

TEST(KitKeys, TheOverlaysAreMadeThroughTheirAdapterAndTheirOwnClasses) {
  // The six factories drawer, modal, popconfirm, popover, tooltip and tour all return
  // OverlayAdapter, so one class with one set of eleven instance methods serves whatever overlay
  // was made. setOpen pairs the boolean with a Runnable, and unbindOpen takes nothing.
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
  // The four popups are compared without their constructors, which take different things: a drawer
  // needs two nodes and a side, a tooltip a node and a string. What remains has to be exactly the
  // four operations in shown, so an extra method on one popup fails with its name.
  for (const char* popup : {"Modal", "Drawer", "Popover", "Tooltip"}) {
    std::set<std::string> calls = callsOf(std::string("dev.vesklanguage.ui.component.") + popup);
    // Drops the constructors while walking the set. erase gives the iterator after the removed
    // entry, and the step forward is taken only when an entry stays; stepping on from an erased
    // iterator would be undefined. The test at position 0 finds entries that begin with
    // "constructor".
    for (auto it = calls.begin(); it != calls.end();) it = it->rfind("constructor", 0) == 0 ? calls.erase(it) : ++it;
    EXPECT_EQ(calls, shown) << popup;
  }
  // Popconfirm stands outside the loop because its set has no isShowing. Being compared in full,
  // it also fixes the constructor, which takes a node, a string and a Runnable.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Popconfirm"),
            (std::set<std::string>{"constructor <init>(Ljavafx/scene/Node;Ljava/lang/String;Ljava/lang/Runnable;)V",
                                   "instance_method close()V", "instance_method hide()V", "instance_method show()V"}));
  // A tour is driven by start, next and previous where the popups have show and hide, and getIndex
  // reads an int back. Its constructor takes a plain List; that the elements are TourStep shows
  // only in tourNew below.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Tour"),
            (std::set<std::string>{"constructor <init>(Ljava/util/List;)V", "instance_method close()V",
                                   "instance_method getIndex()I", "instance_method next()V",
                                   "instance_method previous()V", "instance_method start()V"}));
  // popoverNew is there twice because the ownership parameter makes a second overload. The shorter
  // entry closes its parameter list after arg1, so it cannot match inside the longer declaration,
  // and both have to be present.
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
  // multiline and password are statics that return the toolkit's TextArea and PasswordField and
  // not an Input. The guest form of password therefore has the result type PasswordField and its
  // callers work with the toolkit's members.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Input"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                                   "static_method multiline()Ljavafx/scene/control/TextArea;",
                                   "static_method password()Ljavafx/scene/control/PasswordField;"}));
  // Just the indeterminate state is keyed with the kit's class here. The selected flag is listed
  // with javafx.scene.control.CheckBox as its owner in the toolkit rows further down.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Checkbox"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                                   "instance_method isIndeterminate()Z", "instance_method setIndeterminate(Z)V"}));
  // getValue is keyed with this class and gives a String, though the class is declared below as a
  // ComboBox of String. The return type is part of the entry, so the same method under the base
  // class or with a wider result would not match.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.AutoComplete"),
      (std::set<std::string>{"constructor <init>()V", "instance_method getEditor()Ljavafx/scene/control/TextField;",
                             "instance_method getSuggestions()Ljava/util/List;",
                             "instance_method getValue()Ljava/lang/String;", "instance_method isLoading()Z",
                             "instance_method loadingProperty()Ljavafx/beans/property/BooleanProperty;",
                             "instance_method setProvider(Ljava/util/function/Function;)V",
                             "instance_method setSuggestions(Ljava/util/List;)V"}));
  // The comparison is exact, so a further member of the chooser base that the kit's files declare
  // has to be added here.
  EXPECT_EQ(callsOf("javafx.scene.control.ComboBoxBase"),
            std::set<std::string>{"instance_method setPromptText(Ljava/lang/String;)V"});
  // The input adapter's other rows belong to the other inputs' cases.
  const std::set<std::string> inputAdapter = callsOf("dev.vesklanguage.ui.component.InputAdapter");
  // The links come in two kinds. The auto-complete, the checkbox and the input give a ValueLink,
  // while the cascader, the number input, the transfer and the tree select give a SelectionLink.
  // The return type is part of each row, so moving a control from one kind to the other is noticed
  // here.
  for (const char* row : {"static_method autoCompleteValue(Ldev/vesklanguage/ui/component/AutoComplete;)"
                          "Ldev/vesklanguage/ui/component/ValueLink;",
                          "static_method checkboxValue(Ldev/vesklanguage/ui/component/Checkbox;)"
                          "Ldev/vesklanguage/ui/component/ValueLink;",
                          "static_method inputSubmit(Ldev/vesklanguage/ui/component/Input;Ljava/lang/Runnable;)V",
                          "static_method inputValue(Ldev/vesklanguage/ui/component/Input;)"
                          "Ldev/vesklanguage/ui/component/ValueLink;",
                          // The number, date, cascading and colour inputs.
                          "static_method cascaderOptions(Ldev/vesklanguage/ui/component/Cascader;Ljava/util/List;)V",
                          "static_method cascaderPath(Ldev/vesklanguage/ui/component/Cascader;)"
                          "Ldev/vesklanguage/ui/component/SelectionLink;",
                          "static_method numberValue(Ldev/vesklanguage/ui/component/InputNumber;)"
                          "Ldev/vesklanguage/ui/component/SelectionLink;",
                          // The transfer's and the upload list's.
                          "static_method transferOptions(Ldev/vesklanguage/ui/component/Transfer;Ljava/util/List;)V",
                          "static_method transferValue(Ldev/vesklanguage/ui/component/Transfer;)"
                          "Ldev/vesklanguage/ui/component/SelectionLink;",
                          "static_method treeOptions(Ldev/vesklanguage/ui/component/TreeSelect;Ljava/util/List;)V",
                          "static_method treeSelect(Ljava/util/List;)Ldev/vesklanguage/ui/component/TreeSelect;",
                          "static_method treeSelectValue(Ldev/vesklanguage/ui/component/TreeSelect;)"
                          "Ldev/vesklanguage/ui/component/SelectionLink;",
                          "static_method uploadTaskHandler(Ldev/vesklanguage/ui/component/Upload;"
                          "Ljava/util/function/BiFunction;)V"}) {
    EXPECT_TRUE(inputAdapter.count(row)) << row;
  }
  // inputPassword has a nullable result and inputNew does not. As far as a descriptor tells, the
  // reference that a static returns may be null, whereas a constructor gives an object or throws.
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

// The tree and its two links, made through their own classes and the
// display adapter.
TEST(KitKeys, TheTreeAndItsLinksAreTheirOwnClasses) {
  // The constructor takes one Object, which becomes Any? in treeNew. The Tree class has no type
  // parameter, so a function that needs the type of its items, such as displayAdapterTreeChildren,
  // brings a T of its own.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Tree"),
            (std::set<std::string>{"constructor <init>(Ljava/lang/Object;)V", "instance_method setCheckable(Z)V"}));
  // The selection link has no constructor in the set and comes from DisplayAdapter's treeSelected,
  // while the check link is constructed directly on a tree. Their updates differ as well: a
  // selection is one Object, the checked items are a List.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.TreeSelectionLink"),
            (std::set<std::string>{"instance_method close()V", "instance_method unbind()V",
                                   "instance_method update(Ljava/lang/Object;Ljava/util/function/Consumer;)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.TreeCheckLink"),
            (std::set<std::string>{"constructor <init>(Ldev/vesklanguage/ui/component/Tree;)V",
                                   "instance_method close()V", "instance_method unbind()V",
                                   "instance_method update(Ljava/util/List;Ljava/util/function/Consumer;)V"}));
  // The provider in displayAdapterTreeChildren carries three question marks, one each for the item
  // it receives, for the list it returns and for the function itself. The host's Function says
  // none of this in its descriptor.
  expectDeclared({
      "public fun treeNew(arg0: Any?): Tree {",
      "public class TreeSelect(token: __JarBindingToken) : HBox(token)",
      "public fun inputAdapterTreeSelectValue<T>(arg0: TreeSelect?): SelectionLink<T>? {",
      "public fun treeCheckLinkNew<T>(arg0: Tree?): TreeCheckLink<T> {",
      "public fun displayAdapterTreeChildren<T>(arg0: Tree?, arg1: ((T?) -> JavaList<T>?)?): Void {",
  });
}

// The transfer and the upload list, made through their own classes; the
// upload hands out its items and its handler's progress reporter.
TEST(KitKeys, TheTransferAndTheUploadAreTheirOwnClasses) {
  // The constructor is the transfer's one call under its own name. Its options and its chosen
  // values pass through InputAdapter's transferOptions and transferValue.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Transfer"),
            std::set<std::string>{"constructor <init>(Ljava/util/List;)V"});
  // addFile hands back the nested Upload$Item, which the guest knows as UploadItem. close is in
  // the set, in line with the AutoCloseable of the class's declaration.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Upload"),
            (std::set<std::string>{"constructor <init>()V",
                                   "instance_method addFile(Ljava/io/File;)Ldev/vesklanguage/ui/component/Upload$Item;",
                                   "instance_method close()V"}));
  // This is the reporter that an upload's handler gets as its second argument. Its guest name
  // keeps the adapter in front, InputAdapterProgress, because the plain name Progress is taken by
  // the progress bar's class.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.InputAdapter$Progress"),
            std::set<std::string>{"instance_method report(D)V"});
  // The BiFunction becomes a function type with two parameters, the file and the reporter, whose
  // result is a future of JavaVoid. The last declaration is split over two literals that join into
  // one line of text, so the space at the end of the first one matters.
  expectDeclared({
      "public class Transfer(token: __JarBindingToken) : HBox(token)",
      "public class Upload(token: __JarBindingToken) : VBox(token), AutoCloseable {",
      "public class UploadItem(token: __JarBindingToken)",
      "public class InputAdapterProgress(token: __JarBindingToken)",
      "public fun uploadNew(): Upload {",
      "public fun inputAdapterTransferValue<T>(arg0: Transfer?): SelectionLink<JavaList<T>>? {",
      "public fun inputAdapterUploadTaskHandler(arg0: Upload?, "
      "arg1: ((File?, InputAdapterProgress?) -> CompletableFuture<JavaVoid>?)?): Void {",
  });
}

// The navigation adapter's operations and the controls it makes and fills.
TEST(KitKeys, TheNavigationAdapterMakesFillsAndLinksTheNavigationControls) {
  // The return type shared by the four calls that link an index: anchorSelection,
  // paginationSelection, stepsSelection and tabsSelection. It is added to the literal in front of
  // it with +, after the language has joined neighbouring literals, so it comes last in the entry.
  const std::string link = "Ldev/vesklanguage/ui/component/NavigationLayoutAdapter$IndexLink;";
  // Apart from the factories, each call takes the control it works on as its first parameter.
  // splitter stands there twice: without parameters it makes a splitter, and with a splitter, a
  // list and a double it fills one. The family list tells the two apart as splitter/0 and
  // splitter/3.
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
  // update begins with I, a primitive int, where the value and selection links take an Object. An
  // index link can therefore not be given null for the index.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.NavigationLayoutAdapter$IndexLink"),
            (std::set<std::string>{"instance_method close()V", "instance_method unbind()V",
                                   "instance_method update(ILjava/util/function/Consumer;)V"}));
  // Reading and writing are uneven here: the current page can be read and set, the page count only
  // read, and the page size and the number of items only set.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Pagination"),
      (std::set<std::string>{"constructor <init>(II)V", "instance_method close()V", "instance_method getCurrentPage()I",
                             "instance_method getPageCount()I", "instance_method next()V",
                             "instance_method previous()V", "instance_method setCurrentPage(I)V",
                             "instance_method setPageSize(I)V", "instance_method setTotalItems(I)V"}));
  // The bracket before the class name marks an array, so the constructor has a single parameter,
  // JavaStringArray in the guest. Where no array is at hand, the adapter's createSteps makes a
  // Steps without one.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Steps"),
            (std::set<std::string>{"constructor <init>([Ljava/lang/String;)V", "instance_method getCurrentStep()I",
                                   "instance_method setCurrentStep(I)V"}));
  // node gives a StackPane here and a plain Node for the dropdown's host. The return type belongs
  // to the entry, so exchanging one for the other would fail.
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
  // The host gives out its node, takes a title and can be closed. Its content is set from outside,
  // through the adapter's dropdownContent.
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
  // An array class is an owner of its own, named in JVM form by a bracket and the element's class.
  // Its four operations carry the kinds array_length, array_get, array_set and array_constructor;
  // get and set take an int index first, and the constructor takes an int size. The family test
  // further down passes over these kinds.
  EXPECT_EQ(
      callsOf("[Ldev/vesklanguage/ui/component/FloatButton;"),
      (std::set<std::string>{"array_length length()I", "array_get get(I)Ldev/vesklanguage/ui/component/FloatButton;",
                             "array_set set(ILdev/vesklanguage/ui/component/FloatButton;)V",
                             "array_constructor <array>(I)[Ldev/vesklanguage/ui/component/FloatButton;"}));
  // stepsNew takes an array of strings, while navigationLayoutAdapterCreateSteps takes nothing and
  // leaves the strings to navigationLayoutAdapterSteps, which accepts a list. The array class of
  // the float buttons has a function of its own, javaFloatButtonArrayNew, that makes it from a
  // size, and floatButtonGroupNew takes the result.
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

// The number input, the cascader and its option record: made and read
// through their own classes, linked through the input adapter.
TEST(KitKeys, TheNumberAndCascadingInputsAreMadeAndReadThroughTheirOwnClasses) {
  // The text already ends in the semicolon that closes a class name, so several of them join into
  // a parameter list without separators: "(" plus four of these plus ")V" is a constructor with
  // four decimals.
  const std::string decimal = "Ljava/math/BigDecimal;";
  // Both setValue and the constructor with four parameters exist for BigDecimal and for double,
  // and the descriptors keep them apart. In the notation of the family list the two setValue calls
  // would be the same row, "InputNumber setValue/1", because it holds the number of parameters and
  // not their types.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.InputNumber"),
            (std::set<std::string>{
                "constructor <init>()V", "constructor <init>(" + decimal + decimal + decimal + decimal + ")V",
                "constructor <init>(DDDD)V", "instance_method getEditor()Ljavafx/scene/control/TextField;",
                "instance_method getMaximum()" + decimal, "instance_method getMinimum()" + decimal,
                "instance_method getStep()" + decimal, "instance_method getValue()" + decimal,
                "instance_method isDraftValid()Z", "instance_method setScale(I)V",
                "instance_method setValue(" + decimal + ")V", "instance_method setValue(D)V",
                "instance_method valueProperty()Ljavafx/beans/Observable;"}));
  // The value of a cascader is a path, so getValue returns a List and selectPath takes one. The
  // elements' type is not visible here; the generated cascaderNew carries it as T.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Cascader"),
      (std::set<std::string>{
          "constructor <init>(Ljava/util/List;)V", "instance_method getItems()Ljavafx/collections/ObservableList;",
          "instance_method getValue()Ljava/util/List;", "instance_method selectPath(Ljava/util/List;)V",
          "instance_method setChildrenProvider(Ljava/util/function/Function;)V",
          "instance_method valueProperty()Ljavafx/beans/Observable;"}));
  // The two constructors differ by a final boolean, so they have three and four parameters.
  // children, label and value read back what the first three were given.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Cascader$Item"),
      (std::set<std::string>{"constructor <init>(Ljava/lang/Object;Ljava/lang/String;Ljava/util/List;)V",
                             "constructor <init>(Ljava/lang/Object;Ljava/lang/String;Ljava/util/List;Z)V",
                             "instance_method children()Ljava/util/List;", "instance_method label()Ljava/lang/String;",
                             "instance_method value()Ljava/lang/Object;"}));
  // The item type refers to itself, as its children are a JavaList of CascaderItem with the same
  // T; a whole tree of options thus shares one value type. That T comes back in
  // inputAdapterCascaderPath, whose link carries a list of T, one for a path.
  expectDeclared({
      "public class InputNumber(token: __JarBindingToken) : Spinner<BigDecimal>(token) {",
      "public fun inputNumberNew(): InputNumber {",
      "public class CascaderItem<T>(token: __JarBindingToken) : Record(token) {",
      "public fun cascaderItemNew<T>(arg0: T?, arg1: String?, arg2: JavaList<CascaderItem<T>>?, arg3: Boolean): "
      "CascaderItem<T> {",
      "public fun cascaderNew<T>(arg0: JavaList<CascaderItem<T>>?): Cascader<T> {",
      "public fun inputAdapterNumberValue(arg0: InputNumber?): SelectionLink<BigDecimal>? {",
      "public fun inputAdapterCascaderPath<T>(arg0: Cascader<T>?): SelectionLink<JavaList<T>>? {",
  });
}

TEST(KitKeys, TheDisplayControlsAreMadeByTheDisplayAdapterAndFedThroughTheirOwnClasses) {
  // The adapter's calls are gathered once before the loop, since callsOf walks through all calls
  // of the module each time.
  const std::set<std::string> displayAdapter = callsOf("dev.vesklanguage.ui.component.DisplayAdapter");
  // Badge, card and collapse come as pairs of a factory and a content call: the factory takes no
  // node, and the node follows through badgeContent, cardContent or collapseContent. The calendar
  // has two links, one for the month and one for the value, and both are of the class ValueLink.
  for (const char* row : {
           "static_method badge()Ldev/vesklanguage/ui/component/Badge;",
           "static_method badgeContent(Ldev/vesklanguage/ui/component/Badge;Ljavafx/scene/Node;)V",
           "static_method card(Ljava/lang/String;)Ldev/vesklanguage/ui/component/Card;",
           "static_method cardContent(Ldev/vesklanguage/ui/component/Card;Ljavafx/scene/Node;)V",
           "static_method cardSlots(Ldev/vesklanguage/ui/component/Card;Ljavafx/scene/Node;Ljavafx/scene/Node;)V",
           "static_method collapse(Ljava/lang/String;)Ldev/vesklanguage/ui/component/Collapse;",
           "static_method collapseContent(Ldev/vesklanguage/ui/component/Collapse;Ljavafx/scene/Node;)V",
           "static_method collapseExpanded(Ldev/vesklanguage/ui/component/Collapse;)"
           "Ldev/vesklanguage/ui/component/ValueLink;",
           "static_method descriptions(Ldev/vesklanguage/ui/component/Descriptions;Ljava/util/List;Ljava/util/List;)V",
           "static_method carouselSlides(Ldev/vesklanguage/ui/component/Carousel;Ljava/util/List;)V",
           "static_method calendarMonth(Ldev/vesklanguage/ui/component/Calendar;)"
           "Ldev/vesklanguage/ui/component/ValueLink;",
           "static_method calendarValue(Ldev/vesklanguage/ui/component/Calendar;)"
           "Ldev/vesklanguage/ui/component/ValueLink;",
       }) {
    EXPECT_TRUE(displayAdapter.count(row)) << row;
  }
  // The constructor needs a node while the adapter's badge takes nothing, so the two ways to make
  // a badge differ in when the content is known.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Badge"),
            (std::set<std::string>{"constructor <init>(Ljavafx/scene/Node;)V", "instance_method getCount()I",
                                   "instance_method setCount(I)V"}));
  // The title is a string, but the header and the bottom are nodes with a setter each. The
  // adapter's cardSlots takes two nodes in one call.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Card"),
            (std::set<std::string>{"constructor <init>(Ljava/lang/String;Ljavafx/scene/Node;)V",
                                   "instance_method setBottom(Ljavafx/scene/Node;)V",
                                   "instance_method setHeader(Ljavafx/scene/Node;)V",
                                   "instance_method setTitle(Ljava/lang/String;)V"}));
  // setText is keyed with Collapse as its owner here, not with javafx.scene.control.Labeled as in
  // the toolkit rows. The owner in the key decides under which class a row is looked for, even
  // when the method's name and parameters are the same.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Collapse"),
            (std::set<std::string>{"constructor <init>(Ljava/lang/String;Ljavafx/scene/Node;)V",
                                   "instance_method close()V", "instance_method isExpanded()Z",
                                   "instance_method setExpanded(Z)V", "instance_method setText(Ljava/lang/String;)V"}));
  // add is overloaded: one form takes a string and a node, the other a node and two ints. The
  // adapter's descriptions call works on a whole list of strings and a whole list of nodes
  // instead.
  EXPECT_EQ(
      callsOf("dev.vesklanguage.ui.component.Descriptions"),
      (std::set<std::string>{"constructor <init>()V", "instance_method add(Ljava/lang/String;Ljavafx/scene/Node;)V",
                             "instance_method add(Ljavafx/scene/Node;II)V"}));
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Empty"),
            (std::set<std::string>{"constructor <init>(Ljava/lang/String;)V",
                                   "instance_method setDescription(Ljava/lang/String;)V"}));
  // The constructor accepts a plain List of slides, but getSlides gives an ObservableList, so the
  // two types are not interchangeable in these entries.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Carousel"),
            (std::set<std::string>{"constructor <init>()V", "constructor <init>(Ljava/util/List;)V",
                                   "instance_method close()V", "instance_method getIndex()I",
                                   "instance_method getSlides()Ljavafx/collections/ObservableList;",
                                   "instance_method next()V", "instance_method previous()V",
                                   "instance_method setAutoPlay(Z)V", "instance_method setIndex(I)V"}));
  // Two classes called Image meet here: the kit's is the owner, the toolkit's is a constructor
  // parameter. In the generated imageNew below, the toolkit's is written out as
  // ui.desktop.kit.javafx.scene.image.Image to keep them apart. The constructors from a string and
  // from a toolkit image both have one parameter and so share the row "Image new/1" in the family
  // list.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Image"),
            (std::set<std::string>{
                "constructor <init>()V", "constructor <init>(Ljava/lang/String;)V",
                "constructor <init>(Ljavafx/scene/image/Image;)V", "instance_method getSource()Ljava/lang/String;",
                "instance_method setPreviewable(Z)V", "instance_method setSource(Ljava/lang/String;)V",
                "instance_method showPreview()Ldev/vesklanguage/ui/component/Modal;"}));
  // The displayed month and the chosen day are separate: the first is a YearMonth, the second a
  // LocalDate, each with a getter and a setter. The adapter's calendarMonth and calendarValue link
  // one each.
  EXPECT_EQ(callsOf("dev.vesklanguage.ui.component.Calendar"),
            (std::set<std::string>{"constructor <init>()V", "instance_method close()V",
                                   "instance_method getDisplayedMonth()Ljava/time/YearMonth;",
                                   "instance_method getValue()Ljava/time/LocalDate;", "instance_method nextMonth()V",
                                   "instance_method previousMonth()V",
                                   "instance_method setDayContentFactory(Ljava/util/function/Function;)V",
                                   "instance_method setDisplayedMonth(Ljava/time/YearMonth;)V",
                                   "instance_method setValue(Ljava/time/LocalDate;)V"}));
  // The panes they derive from, and the toolkit image, are named only.
  for (const char* pane : {"javafx.scene.layout.BorderPane", "javafx.scene.layout.GridPane",
                           "javafx.scene.control.TitledPane", "javafx.scene.image.Image"}) {
    // An empty set means that no call has the class as its owner. A declaration that gives one of
    // these classes a callable member makes this line fail with the class's name.
    EXPECT_TRUE(callsOf(pane).empty()) << pane;
  }
  // The link types here show what the descriptors above leave out: the month link carries a
  // YearMonth and the expanded link a Boolean, though the host returns the bare ValueLink for
  // both.
  expectDeclared({
      "public class Badge(token: __JarBindingToken) : StackPane(token) {",
      "public fun badgeNew(arg0: Node?): Badge {",
      "public class Card(token: __JarBindingToken) : BorderPane(token) {",
      "public fun cardNew(arg0: String?, arg1: Node?): Card {",
      "public class Collapse(token: __JarBindingToken) : TitledPane(token), AutoCloseable {",
      "public fun collapseNew(arg0: String?, arg1: Node?): Collapse {",
      "public fun descriptionsNew(): Descriptions {",
      "public fun emptyNew(arg0: String?): Empty {",
      "public class Carousel(token: __JarBindingToken) : StackPane(token), AutoCloseable {",
      "public fun carouselNew(arg0: JavaList<Node>?): Carousel {",
      "public fun imageNew(arg0: ui.desktop.kit.javafx.scene.image.Image?): Image {",
      "public fun calendarNew(): Calendar {",
      "public fun displayAdapterCalendarMonth(arg0: Calendar?): ValueLink<YearMonth>? {",
      "public fun displayAdapterBadge(): Badge? {",
      "public fun displayAdapterCollapseExpanded(arg0: Collapse?): ValueLink<Boolean>? {",
      "public fun displayAdapterDescriptions(arg0: Descriptions?, arg1: JavaList<String>?, arg2: JavaList<Node>?): "
      "Void {",
  });
}

// The families of the kit's host calls, as the program links them: the
// toolkit's and the icon control's members the kit calls, the kit's own
// classes' members it calls, and the members of the kit's shells. A call
// counts as linked when the kit's guest sources name its declaration (the
// top-level function of a constructor or static, ".name(" of a method); a
// name that several rows share (overloads, one method name on several
// classes) links whichever of them the families list. A linked row of a
// name of its own that no family lists, or a row in two families, fails; a
// listed row that nothing links yet is printed, for the branches of this
// wave land one by one.
namespace kitfamilies {

using Rows = std::set<std::string>;

// A row is the owner, a space, the member, a slash and the number of parameters, the form that
// rowOf produces: setStyle with one parameter reads "javafx.scene.Node setStyle/1". Owners outside
// the kit's package keep their full names. The test compares the size with 19, so a new row means
// a new number there.
const std::vector<std::string>& toolkitRows() {
  static const std::vector<std::string> rows{"javafx.scene.Node getStyle/0",
                                             "javafx.scene.Node setStyle/1",
                                             "javafx.scene.control.CheckBox isSelected/0",
                                             "javafx.scene.control.CheckBox selectedProperty/0",
                                             "javafx.scene.control.CheckBox setSelected/1",
                                             "javafx.scene.control.ComboBoxBase setPromptText/1",
                                             "javafx.scene.control.Labeled getText/0",
                                             "javafx.scene.control.Labeled setText/1",
                                             "javafx.scene.control.ProgressIndicator setProgress/1",
                                             "javafx.scene.control.Separator setOrientation/1",
                                             "javafx.scene.control.Slider setMax/1",
                                             "javafx.scene.control.Slider setMin/1",
                                             "javafx.scene.control.SplitPane setOrientation/1",
                                             "javafx.scene.control.TextInputControl getText/0",
                                             "javafx.scene.control.TextInputControl setPromptText/1",
                                             "javafx.scene.control.TextInputControl setText/1",
                                             "javafx.scene.control.TextInputControl textProperty/0",
                                             "org.kordamp.ikonli.javafx.FontIcon setIconLiteral/1",
                                             "org.kordamp.ikonli.javafx.FontIcon setIconSize/1"};
  return rows;
}

// Owners of package dev.vesklanguage.ui.component, by simple name.
const std::vector<std::string>& adapterRows() {
  // Constructors go by the member name new, so "ComponentConfig new/6" is the constructor with six
  // parameters, and a $ parts a nested class from its owner. The inner comments only group the
  // rows for the reader. Adding or removing a row changes the 263 that the test expects.
  static const std::vector<std::string> rows{
      // InputAdapter
      "InputAdapter autoCompleteValue/1",
      "InputAdapter mentionsValue/1",
      "InputAdapter checkboxValue/1",
      "InputAdapter radioValue/1",
      "InputAdapter switchValue/1",
      "InputAdapter dateValue/1",
      "InputAdapter timeValue/1",
      "InputAdapter dateRangeValue/1",
      "InputAdapter selectValue/1",
      "InputAdapter numberValue/1",
      "InputAdapter rateValue/1",
      "InputAdapter sliderValue/1",
      "InputAdapter colorHexValue/1",
      "InputAdapter sliderRangeValue/1",
      "InputAdapter cascaderPath/1",
      "InputAdapter treeSelectValue/1",
      "InputAdapter transferValue/1",
      "InputAdapter multipleValue/1",
      "InputAdapter select/1",
      "InputAdapter selectMultiple/1",
      "InputAdapter selectSearchable/1",
      "InputAdapter treeSelect/1",
      "InputAdapter selectOptions/2",
      "InputAdapter multipleOptions/2",
      "InputAdapter searchableOptions/2",
      "InputAdapter cascaderOptions/2",
      "InputAdapter treeOptions/2",
      "InputAdapter transferOptions/2",
      "InputAdapter sliderRangeBounds/3",
      "InputAdapter uploadTaskHandler/2",
      // DisplayAdapter
      "DisplayAdapter badge/0",
      "DisplayAdapter card/1",
      "DisplayAdapter collapse/1",
      "DisplayAdapter statistic/2",
      "DisplayAdapter calendarValue/1",
      "DisplayAdapter calendarMonth/1",
      "DisplayAdapter collapseExpanded/1",
      "DisplayAdapter segmentedValue/1",
      "DisplayAdapter selected/1",
      "DisplayAdapter tableSelected/1",
      "DisplayAdapter treeSelected/1",
      "DisplayAdapter avatarSource/2",
      "DisplayAdapter statisticValue/2",
      "DisplayAdapter items/2",
      "DisplayAdapter rows/2",
      "DisplayAdapter segmentedItems/2",
      "DisplayAdapter tagOnClose/2",
      "DisplayAdapter treeChildren/2",
      "DisplayAdapter badgeContent/2",
      "DisplayAdapter cardSlots/3",
      "DisplayAdapter carouselSlides/2",
      "DisplayAdapter collapseContent/2",
      "DisplayAdapter descriptions/3",
      "DisplayAdapter timeline/3",
      // NavigationLayoutAdapter
      "NavigationLayoutAdapter anchorHost/0",
      "NavigationLayoutAdapter anchorSelection/1",
      "NavigationLayoutAdapter createSteps/0",
      "NavigationLayoutAdapter stepsSelection/1",
      "NavigationLayoutAdapter tabsSelection/1",
      "NavigationLayoutAdapter paginationSelection/1",
      "NavigationLayoutAdapter dropdown/1",
      "NavigationLayoutAdapter floatButton/1",
      "NavigationLayoutAdapter splitter/0",
      "NavigationLayoutAdapter breadcrumb/3",
      "NavigationLayoutAdapter clearMenu/1",
      "NavigationLayoutAdapter menuGroup/4",
      "NavigationLayoutAdapter steps/2",
      "NavigationLayoutAdapter buttonAction/2",
      "NavigationLayoutAdapter anchor/3",
      "NavigationLayoutAdapter tabs/3",
      "NavigationLayoutAdapter splitter/3",
      "NavigationLayoutAdapter dropdownContent/2",
      "NavigationLayoutAdapter floatButtonContent/2",
      // FeedbackAdapter
      "FeedbackAdapter alert/1",
      "FeedbackAdapter result/2",
      "FeedbackAdapter spin/0",
      "FeedbackAdapter watermark/1",
      "FeedbackAdapter borderBeam/0",
      "FeedbackAdapter affix/0",
      "FeedbackAdapter watermarkText/2",
      "FeedbackAdapter actions/2",
      // OverlayAdapter
      "OverlayAdapter modal/1",
      "OverlayAdapter drawer/1",
      "OverlayAdapter popover/0",
      "OverlayAdapter tooltip/1",
      "OverlayAdapter popconfirm/1",
      "OverlayAdapter tour/0",
      "OverlayAdapter setText/1",
      "OverlayAdapter setSide/1",
      "OverlayAdapter setConfirmed/1",
      "OverlayAdapter setOpen/2",
      "OverlayAdapter unbindOpen/0",
      "OverlayAdapter setContent/2",
      "OverlayAdapter setTourSteps/3",
      "OverlayAdapter close/0",
      // NoticeHost
      "NoticeHost message/0",
      "NoticeHost notification/0",
      "NoticeHost update/4",
      "NoticeHost content/1",
      "NoticeHost close/0",
      // Util
      "Util closeNode/1",
      "Util emptyItems/0",
      "Util style/2",
      // KitEnvironment
      "KitEnvironment apply/4",
      "KitEnvironment clear/1",
      // ValueLink
      "ValueLink text/1",
      "ValueLink update/2",
      "ValueLink unbind/0",
      "ValueLink close/0",
      // Input
      "Input password/0",
      "Input new/0",
      // SelectionLink
      "SelectionLink update/2",
      "SelectionLink unbind/0",
      "SelectionLink close/0",
      // NavigationLayoutAdapter$IndexLink
      "NavigationLayoutAdapter$IndexLink update/2",
      "NavigationLayoutAdapter$IndexLink unbind/0",
      "NavigationLayoutAdapter$IndexLink close/0",
      // TreeSelectionLink
      "TreeSelectionLink update/2",
      "TreeSelectionLink unbind/0",
      "TreeSelectionLink close/0",
      // TreeCheckLink
      "TreeCheckLink new/1",
      "TreeCheckLink update/2",
      "TreeCheckLink unbind/0",
      "TreeCheckLink close/0",
      // TableSortLink
      "TableSortLink new/1",
      "TableSortLink columns/1",
      "TableSortLink update/2",
      "TableSortLink unbind/0",
      "TableSortLink close/0",
      // TableColumnSpec
      "TableColumnSpec new/5",
      // TableSortState
      "TableSortState new/2",
      "TableSortState columnId/0",
      "TableSortState descending/0",
      // TableCellSlot
      "TableCellSlot columnId/0",
      "TableCellSlot row/0",
      // Cascader$Item
      "Cascader$Item new/4",
      // DatePicker$DateRange
      "DatePicker$DateRange new/2",
      "DatePicker$DateRange start/0",
      "DatePicker$DateRange end/0",
      // ComponentConfig
      "ComponentConfig new/6",
      "ComponentConfig locale/0",
      // ConfigProvider
      "ConfigProvider new/1",
      "ConfigProvider setConfig/1",
      "ConfigProvider setStylesheet/1",
      "ConfigProvider setContent/1",
      "ConfigProvider getEffectiveConfig/0",
      "ConfigProvider publishTheme/1",
      "ConfigProvider clearTheme/0",
      "ConfigProvider close/0",
      // App
      "App new/2",
      "App close/0",
      // Alert
      "Alert setTitle/1",
      "Alert setClosable/1",
      "Alert setContent/1",
      // AutoComplete
      "AutoComplete new/0",
      "AutoComplete setSuggestions/1",
      // Avatar
      "Avatar new/1",
      "Avatar setText/1",
      // Badge
      "Badge setCount/1",
      // BorderBeam
      "BorderBeam setAnimated/1",
      "BorderBeam setContent/1",
      "BorderBeam close/0",
      // Breadcrumb
      "Breadcrumb new/0",
      // Button
      "Button new/1",
      "Button setIconLiteral/1",
      "Button setIconSize/1",
      "Button setIconOnly/1",
      "Button setSelected/1",
      "Button setLoading/1",
      "Button close/0",
      // Calendar
      "Calendar new/0",
      "Calendar close/0",
      // Card
      "Card setTitle/1",
      "Card setHeader/1",
      // Carousel
      "Carousel new/0",
      "Carousel setAutoPlay/1",
      "Carousel setIndex/1",
      "Carousel close/0",
      // Cascader
      "Cascader new/1",
      // Checkbox
      "Checkbox new/1",
      // Collapse
      "Collapse close/0",
      // ColorPicker
      "ColorPicker new/0",
      // DatePicker
      "DatePicker new/0",
      // DatePicker$Range
      "DatePicker$Range new/0",
      // Descriptions
      "Descriptions new/0",
      // Divider
      "Divider new/0",
      // Dropdown
      "Dropdown close/0",
      // Empty
      "Empty new/1",
      "Empty setDescription/1",
      // Icon
      "Icon new/1",
      // Image
      "Image new/1",
      "Image setSource/1",
      "Image setPreviewable/1",
      // InputNumber
      "InputNumber new/0",
      "InputNumber setScale/1",
      // List
      "List new/0",
      // Listy
      "Listy new/0",
      "Listy rows/1",
      "Listy setRowHeight/1",
      "Listy rowNodes/1",
      "Listy close/0",
      // Mentions
      "Mentions new/0",
      "Mentions setSuggestions/1",
      // Menu
      "Menu new/0",
      // Pagination
      "Pagination new/2",
      "Pagination setPageSize/1",
      "Pagination setTotalItems/1",
      // Progress
      "Progress new/0",
      "Progress setFraction/1",
      "Progress setWork/2",
      // QRCode
      "QRCode new/2",
      "QRCode setText/1",
      "QRCode setSize/1",
      // Radio
      "Radio new/1",
      // Rate
      "Rate new/1",
      // Result
      "Result setTitle/1",
      "Result setDescription/1",
      // Segmented
      "Segmented new/1",
      // Select$Searchable
      "Select$Searchable getSelect/0",
      // Skeleton
      "Skeleton new/1",
      "Skeleton setLines/1",
      // Slider
      "Slider new/3",
      // Slider$Range
      "Slider$Range new/4",
      // Spin
      "Spin setSpinning/1",
      "Spin setContent/1",
      // Statistic
      "Statistic close/0",
      // Switch
      "Switch new/1",
      "Switch close/0",
      // Table
      "Table new/0",
      "Table cellSlots/1",
      "Table cellNodes/1",
      "Table close/0",
      // Tabs
      "Tabs new/0",
      "Tabs setHeaderVisible/1",
      // Tag
      "Tag new/1",
      "Tag setText/1",
      "Tag setClosable/1",
      // TimePicker
      "TimePicker new/1",
      "TimePicker getMinuteStep/0",
      "TimePicker setMinuteStep/1",
      // Timeline
      "Timeline new/0",
      // Transfer
      "Transfer new/1",
      // Tree
      "Tree new/1",
      "Tree setCheckable/1",
      // Typography
      "Typography new/1",
      "Typography setCopyable/1",
      "Typography setEditable/1",
      "Typography setOnEditCommit/1",
      // Upload
      "Upload new/0",
      "Upload addFile/1",
      "Upload close/0",
      // Watermark
      "Watermark setContent/1",
      // FeedbackAdapter$AffixHost
      "FeedbackAdapter$AffixHost content/2",
      "FeedbackAdapter$AffixHost close/0",
      // NavigationLayoutAdapter$AnchorHost
      "NavigationLayoutAdapter$AnchorHost close/0",
      // NavigationLayoutAdapter$DropdownHost
      "NavigationLayoutAdapter$DropdownHost node/0",
      "NavigationLayoutAdapter$DropdownHost title/1",
      "NavigationLayoutAdapter$DropdownHost close/0",
      // NavigationLayoutAdapter$FloatButtonHost
      "NavigationLayoutAdapter$FloatButtonHost node/0",
      "NavigationLayoutAdapter$FloatButtonHost title/1",
      "NavigationLayoutAdapter$FloatButtonHost action/1",
      "NavigationLayoutAdapter$FloatButtonHost close/0",
      // InputAdapter$Progress
      "InputAdapter$Progress report/1",
  };
  return rows;
}

// Rows the kit's sources name that the totals do not list: the path
// helper of the cascader, which no widget calls; two calls of the kit
// beyond the listed rows (the affix's tree close and the menu's add); and
// the tag's text read, whose name only the typography's read of its label
// (a toolkit call) takes.
const std::set<std::string>& unlistedRows() {
  // These rows are consulted only for a linked call that neither family lists; they count neither
  // as linked nor as missing. Without "Util closeTree/1" here, a guest call of that helper would
  // be reported, as long as its guest name stands for no other row.
  static const std::set<std::string> rows{"Cascader selectPath/1", "Menu add/2", "Tag getText/0", "Util closeTree/1"};
  return rows;
}

const std::vector<std::string>& shellRows() {
  // The list is put together once, by a lambda that runs on the first call: 74 names with build
  // added and 38 form rows taken as written make the 112 that the test expects. The names are
  // those of the guest's shells and need not be host class names; RangeSlider and SearchSelect,
  // for instance, have host counterparts written with a $.
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> made;
    for (const char* widget : {"App",
                               "ConfigProvider",
                               "Avatar",
                               "Badge",
                               "Calendar",
                               "Card",
                               "Carousel",
                               "Collapse",
                               "Descriptions",
                               "Empty",
                               "Image",
                               "ListView",
                               "Listy",
                               "QRCode",
                               "Segmented",
                               "Statistic",
                               "Table",
                               "Tag",
                               "Timeline",
                               "Tree",
                               "Drawer",
                               "Modal",
                               "Popconfirm",
                               "Popover",
                               "Tooltip",
                               "Tour",
                               "Button",
                               "FloatButton",
                               "Icon",
                               "Typography",
                               "AutoComplete",
                               "Cascader",
                               "Checkbox",
                               "ColorPicker",
                               "DatePicker",
                               "DateRangePicker",
                               "Input",
                               "InputNumber",
                               "Mentions",
                               "MultipleSelect",
                               "Radio",
                               "RangeSlider",
                               "Rate",
                               "SearchSelect",
                               "Select",
                               "Slider",
                               "Switch",
                               "TimePicker",
                               "Transfer",
                               "TreeSelect",
                               "Upload",
                               "Divider",
                               "Splitter",
                               "Anchor",
                               "Breadcrumb",
                               "Dropdown",
                               "Menu",
                               "Pagination",
                               "Steps",
                               "Tabs",
                               "Message",
                               "Notification",
                               "Affix",
                               "Alert",
                               "BorderBeam",
                               "Progress",
                               "Result",
                               "Skeleton",
                               "Spin",
                               "Watermark",
                               "NavigationItem",
                               "SectionHeading",
                               "SettingRow",
                               "WorkbenchDescription"}) {
      // "Avatar" becomes "Avatar build". The space is needed, as shellListRows finds a type's rows
      // by the type's name followed by a space.
      made.push_back(std::string(widget) + " build");
    }
    // The form types have other members beside build, so their rows are spelled out in full.
    for (const char* form : {"Form build",
                             "Form reset",
                             "Form submit",
                             "Form validate",
                             "FormController cancel",
                             "FormController dirty",
                             "FormController entries",
                             "FormController message",
                             "FormController pending",
                             "FormController reset",
                             "FormController submit",
                             "FormController validate",
                             "FormEntry accept",
                             "FormEntry begin",
                             "FormEntry dirty",
                             "FormEntry name",
                             "FormEntry reject",
                             "FormEntry reset",
                             "FormEntry validate",
                             "FormEntry view",
                             "FormField accept",
                             "FormField begin",
                             "FormField binding",
                             "FormField dirty",
                             "FormField error",
                             "FormField name",
                             "FormField reject",
                             "FormField reset",
                             "FormField touched",
                             "FormField validate",
                             "FormField view",
                             "FormFieldView build",
                             "FormFieldView dispose",
                             "FormSubmission accept",
                             "FormSubmission cancel",
                             "FormSubmission reject",
                             "FormView build",
                             "FormView dispose"}) {
      made.emplace_back(form);
    }
    return made;
  }();
  return rows;
}

std::string readKitFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on disk, without any change of line ends. A file that
  // cannot be opened gives an empty string and no error; for the shell list that means that no
  // shell counts as declared.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The kit's own guest sources, tests and benchmarks left out.
std::string kitSources() {
  // The directory walk visits files in no fixed order. The joined text is only searched for names
  // and never parsed, so the result does not rest on that order.
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VESK_KIT_SOURCES)) {
    // generic_string writes forward slashes on every platform, so the two folder tests below also
    // hold on Windows. They ask for a slash on both sides of the name, so a file called tests.vesk
    // is still read, while everything below a folder called tests is not.
    const std::string path = entry.path().generic_string();
    if (entry.path().extension() != ".vesk" || path.find("/tests/") != std::string::npos ||
        path.find("/bench/") != std::string::npos) {
      continue;
    }
    all += readKitFile(entry.path());
  }
  return all;
}

// The number of parameters a descriptor names.
std::size_t parameterCount(const std::string& descriptor) {
  // Traced for (Ljavafx/scene/Node;Ljava/lang/String;DZ)V: the index jumps over the node's name to
  // its semicolon, count 1, then over the string's, count 2, then D makes 3 and Z makes 4, and the
  // closing parenthesis ends the loop. This gives the 4 in "KitEnvironment apply/4".
  std::size_t count = 0;
  // Starting at 1 skips the opening parenthesis, and stopping at the closing one leaves the return
  // type out. For ()V the loop ends at once with 0.
  for (std::size_t i = 1; i < descriptor.size() && descriptor[i] != ')'; ++i) {
    while (descriptor[i] == '[') ++i;
    // Moves to the semicolon that ends the class name; without this, each letter of the name would
    // count as a parameter. Brackets have been passed by then, so an array of strings counts once,
    // and so does an array of ints.
    if (descriptor[i] == 'L') i = descriptor.find(';', i);
    ++count;
  }
  return count;
}

// The guest name that declares the call with `key` in the generated source.
std::string declaringName(const std::string& source, const std::string& key) {
  // The quotes are part of the search, so a key that is the beginning of a longer one is not found
  // inside it. A key that does not occur gives an empty name, on which the caller passes over the
  // call.
  const std::size_t at = source.find("\"" + key + "\"");
  if (at == std::string::npos) return {};
  // Searches backwards for the nearest "fun " before the key. This rests on the layout of the
  // generated source, where the key has to follow the name of the function it belongs to, with no
  // other "fun " in between.
  const std::size_t fun = source.rfind("fun ", at);
  if (fun == std::string::npos) return {};
  // 4 is the length of "fun ". The name ends before the first character that is neither letter,
  // digit nor underscore, so type parameters are cut off as well as the parameter list: the
  // generic utilEmptyItems gives its bare name.
  std::size_t end = fun + 4;
  while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_')) ++end;
  return source.substr(fun + 4, end - fun - 4);
}

// Tells whether the guest text uses name as a call, by looking at the characters next to each
// place where it occurs. It does not parse, so a matching text in a comment or a string counts
// too.
bool named(const std::string& sources, const std::string& name, bool method) {
  // After a hit that fails the tests below, the search goes on one character further, so a name
  // found inside a longer word does not hide a real use later in the text.
  for (std::size_t at = sources.find(name); at != std::string::npos; at = sources.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    // The name has to be followed by its arguments or by explicit type arguments: a search for
    // tagNew in "tagNewest(" meets an e and goes on. A hit at the very end of the text is dropped
    // before the next character would be read.
    if (after >= sources.size() || (sources[after] != '(' && sources[after] != '<')) continue;
    // A hit at position 0 has nothing in front of it and is treated as if a space stood there, so
    // that index -1 is not read.
    const char before = at == 0 ? ' ' : sources[at - 1];
    // A method needs a dot before it, which accepts "link.update(" and "link?.update(" but not the
    // declaration "fun update(". A top-level function must not follow a dot, a letter, a digit or
    // an underscore, so tagNew is not found in "stagNew(". The cast is needed because isalnum is
    // undefined for negative values, which the bytes of non-ASCII text can have where char is
    // signed.
    if (method ? before == '.'
               : !(std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.')) {
      return true;
    }
  }
  return false;
}

// Turns a call into the notation of the lists above. The kit's package is cut off and other owners
// stay whole, so the kit's Slider and javafx.scene.control.Slider cannot fall into one row. The
// four-parameter constructor of dev.vesklanguage.ui.component.Cascader$Item becomes "Cascader$Item
// new/4". Overloads with the same number of parameters give the same row.
std::string rowOf(const compiler::bindgen::HostCall& call) {
  const std::string package = "dev.vesklanguage.ui.component.";
  const std::string owner = call.owner.rfind(package, 0) == 0 ? call.owner.substr(package.size()) : call.owner;
  const std::string member = call.kind == "constructor" ? "new" : call.member;
  return owner + " " + member + "/" + std::to_string(parameterCount(call.descriptor));
}

// The shell rows of the kit's shell list: a widget shell's build, a form
// type's members as listed.
Rows shellListRows(const Rows& listed) {
  // Collects the listed rows whose type the shell file names. A type in the file that has no
  // listed row adds nothing, so the result is always a part of listed.
  Rows rows;
  std::istringstream lines(readKitFile(std::filesystem::path(VESK_KIT_SOURCES) / "shells.bindings"));
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "shell ui.desktop.kit.";
    // Lines that do not begin with the prefix are passed over. Everything after it is taken as the
    // type's name, so "shell ui.desktop.kit.FormEntry" gives FormEntry and with it the eight
    // FormEntry rows, from accept to view.
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string type = line.substr(prefix.size());
    for (const auto& row : listed) {
      // The space marks the end of the type's name: FormField picks up "FormField accept" but not
      // "FormFieldView build".
      if (row.rfind(type + " ", 0) == 0) rows.insert(row);
    }
  }
  return rows;
}

}  // namespace kitfamilies

TEST(KitKeys, TheKitsLinkedCallsAndShellsAreTheFamiliesTheTotalsList) {
  using namespace kitfamilies;
  // The work is done in two passes. The first gathers, for each guest name in use, the rows that
  // are declared under it; the second judges the rows. They cannot be merged, because an unlisted
  // row fails only if it is the single one under its name, and that number is final only after all
  // calls have been seen.
  const std::string sources = kitSources();
  const GuestModule& kit = kitModule();
  // A name the kit's sources call stands for one row only when one call of
  // the module is declared under it; overloads and methods of one name on
  // several classes leave the row open.
  std::map<std::string, Rows> rowsUnder;  // "." before a method's name
  // Each entry pairs the name in rowsUnder with its call. The pointers lead into the module that
  // kitModule keeps until the program ends, so they stay valid. The vector hides the function of
  // the same name, which is why the call below is written with kitfamilies in front.
  std::vector<std::pair<std::string, const compiler::bindgen::HostCall*>> named;
  for (const auto& call : kit.calls) {
    // Operations on arrays, such as array_get, have kinds of their own and no place in the
    // families, so they are left out.
    if (call.kind != "constructor" && call.kind != "static_method" && call.kind != "instance_method") continue;
    const std::string name = declaringName(kit.source, call.key);
    // The dot keeps a method and a top-level function of the same name apart. All methods called
    // update gather under ".update", and so several classes' rows end up under one name there.
    const std::string under = (call.kind == "instance_method" ? "." : "") + name;
    // The empty name is tested first, so a call whose key has no declaration in the source is
    // dropped without searching for it.
    if (name.empty() || !kitfamilies::named(sources, name, call.kind == "instance_method")) continue;
    std::set<std::string>& rowsOfName = rowsUnder[under];
    // insert reports false when the row is already under this name, as happens with overloads that
    // have equally many parameters. The row is then judged once and not reported twice.
    if (!rowsOfName.insert(rowOf(call)).second) continue;
    named.emplace_back(under, &call);
  }

  // Building sets from the lists drops repeated rows, so a row entered twice shows up in the size
  // checks below as a number that is too small.
  const Rows toolkit(toolkitRows().begin(), toolkitRows().end());
  const Rows adapters(adapterRows().begin(), adapterRows().end());
  const Rows shells(shellRows().begin(), shellRows().end());
  EXPECT_EQ(toolkit.size(), 19U);
  EXPECT_EQ(adapters.size(), 263U);
  EXPECT_EQ(shells.size(), 112U);
  Rows linked;
  for (const auto& [under, call] : named) {
    const std::string row = rowOf(*call);
    // Each count is 0 or 1, so the sum is the number of families that hold the row. The shells are
    // not part of it, since their rows name guest members and not host calls.
    const std::size_t families = toolkit.count(row) + adapters.count(row);
    EXPECT_LE(families, 1U) << "in two families: " << row;
    // Take a guest use of progressNew. The two constructors put "Progress new/0" and "Progress
    // new/1" under that name. The first is listed and becomes linked; the second is in no family,
    // but with two rows under the name the text does not say which is meant, so it passes. A row
    // that is alone under its name would be reported, unless unlistedRows has it.
    if (families == 1) {
      linked.insert(row);
    } else if (rowsUnder[under].size() == 1 && unlistedRows().count(row) == 0) {
      ADD_FAILURE() << "linked, in no family: " << row;
    }
  }
  const Rows declaredShells = shellListRows(shells);
  // From here on nothing fails the test any more: rows that are listed but absent are counted and
  // printed.
  std::size_t missing = 0;
  for (const Rows* family : {&toolkit, &adapters}) {
    for (const auto& row : *family) {
      // Looks at the lists from the other side than the loop before: there a linked call had to be
      // listed, here a listed row is looked for among the linked ones.
      if (linked.count(row) == 0) {
        ++missing;
        std::cout << "listed, not linked yet: " << row << "\n";
      }
    }
  }
  // Shell rows are compared with what the shell file declares and not with linked, which holds
  // host calls alone.
  for (const auto& row : shells) {
    if (declaredShells.count(row) == 0) {
      ++missing;
      std::cout << "listed, no shell yet: " << row << "\n";
    }
  }
  // linked is a set, so a row counts once even if it was reached under more than one guest name.
  // The missing number covers both kinds of gap, calls and shells.
  std::cout << "kit families: " << linked.size() << " linked calls, " << declaredShells.size() << " shell rows, "
            << missing << " listed rows missing\n";
}

// The toggles, sliders and display blocks: made by their constructors or the
// display adapter, linked by the adapters, and the toolkit's controls below
// them named only but for the slider's bounds.
TEST(KitKeys, TheTogglesSlidersAndDisplayBlocksAreMadeAndLinkedThroughTheirOwnClasses) {
  const std::string component = "dev.vesklanguage.ui.component.";
  // The names are kept without their package, which the loop below puts in front. Each class is
  // compared exactly. Statistic, for example, has close as its one entry: it is made by
  // DisplayAdapter's statistic and changed by statisticValue, so neither a constructor nor a
  // setter is keyed with it.
  const std::map<std::string, std::set<std::string>> classes{
      {"Rate", {"constructor <init>(I)V"}},
      {"Segmented", {"constructor <init>(Ljava/util/List;)V"}},
      {"QRCode",
       {"constructor <init>(Ljava/lang/String;I)V", "instance_method setSize(I)V",
        "instance_method setText(Ljava/lang/String;)V"}},
      {"Radio", {"constructor <init>(Ljava/lang/String;)V"}},
      {"Slider", {"constructor <init>(DDD)V"}},
      {"Slider$Range", {"constructor <init>(DDDD)V"}},
      {"Switch", {"constructor <init>(Ljava/lang/String;)V", "instance_method close()V"}},
      {"Statistic", {"instance_method close()V"}},
      {"Timeline", {"constructor <init>()V"}},
      {"Typography",
       {"constructor <init>()V", "constructor <init>(Ljava/lang/String;)V", "instance_method setCopyable(Z)V",
        "instance_method setEditable(Z)V", "instance_method setOnEditCommit(Ljavafx/event/EventHandler;)V"}},
  };
  // One line serves all classes of the map, so the class's name in the message is what tells a
  // failure apart.
  for (const auto& [name, calls] : classes) EXPECT_EQ(callsOf(component + name), calls) << name;

  // The radio and the switch are linked by a ValueLink, the rate, the slider and the range slider
  // by a SelectionLink. sliderRangeBounds returns no link; it takes the range slider and two
  // doubles, three parameters in the notation of the family list.
  const std::set<std::string> inputAdapter = callsOf(component + "InputAdapter");
  for (const char* row : {
           "static_method radioValue(Ldev/vesklanguage/ui/component/Radio;)Ldev/vesklanguage/ui/component/ValueLink;",
           "static_method rateValue(Ldev/vesklanguage/ui/component/Rate;)Ldev/vesklanguage/ui/component/SelectionLink;",
           "static_method sliderRangeBounds(Ldev/vesklanguage/ui/component/Slider$Range;DD)V",
           "static_method sliderRangeValue(Ldev/vesklanguage/ui/component/Slider$Range;)"
           "Ldev/vesklanguage/ui/component/SelectionLink;",
           "static_method sliderValue(Ldev/vesklanguage/ui/component/Slider;)"
           "Ldev/vesklanguage/ui/component/SelectionLink;",
           "static_method switchValue(Ldev/vesklanguage/ui/component/Switch;)Ldev/vesklanguage/ui/component/ValueLink;",
       }) {
    EXPECT_TRUE(inputAdapter.count(row)) << row;
  }
  // Segmented and Timeline have constructors of their own and are filled here through the adapter,
  // whereas a statistic is also made by it, from a string and an int.
  const std::set<std::string> displayAdapter = callsOf(component + "DisplayAdapter");
  for (const char* row : {
           "static_method segmentedItems(Ldev/vesklanguage/ui/component/Segmented;Ljava/util/List;)V",
           "static_method segmentedValue(Ldev/vesklanguage/ui/component/Segmented;)"
           "Ldev/vesklanguage/ui/component/ValueLink;",
           "static_method statistic(Ljava/lang/String;I)Ldev/vesklanguage/ui/component/Statistic;",
           "static_method statisticValue(Ldev/vesklanguage/ui/component/Statistic;I)V",
           "static_method timeline(Ldev/vesklanguage/ui/component/Timeline;Ljava/util/List;Ljava/util/List;)V",
       }) {
    EXPECT_TRUE(displayAdapter.count(row)) << row;
  }
  // This is the toolkit's slider, not the kit's class of the same simple name in the map above.
  // That one has nothing but its constructor, so later changes of the bounds are keyed with the
  // toolkit's class.
  EXPECT_EQ(callsOf("javafx.scene.control.Slider"),
            (std::set<std::string>{"instance_method setMax(D)V", "instance_method setMin(D)V"}));
  // These classes may be named by the kit's declarations, but a member called on one of them would
  // make its set non-empty and fail here.
  for (const char* named :
       {"javafx.scene.control.ToggleButton", "javafx.scene.control.RadioButton", "javafx.scene.image.ImageView"}) {
    EXPECT_TRUE(callsOf(named).empty()) << named;
  }
  // In a name that begins with several capitals, they are made small up to the one before the
  // first small letter: QRCode gives qrCodeNew. A nested class joins both names, so Slider$Range
  // becomes SliderRange and its constructor sliderRangeNew. rateNew takes an int, and the rate's
  // link carries an Integer to match.
  expectDeclared({
      "public fun rateNew(arg0: Integer): Rate {",
      "public fun qrCodeNew(arg0: String?, arg1: Integer): QRCode {",
      "public fun sliderRangeNew(arg0: Double, arg1: Double, arg2: Double, arg3: Double): SliderRange {",
      "public fun switchNew(arg0: String?): Switch {",
      "public fun displayAdapterStatistic(arg0: String?, arg1: Integer): Statistic? {",
      "public fun inputAdapterRateValue(arg0: Rate?): SelectionLink<Integer>? {",
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
