// The desktop module's view as vesk-bindgen makes it from its declaration
// files: the keys of the toolkit's static operations, under the view's own
// module hash, and the guest functions the desktop module calls.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compiler/bindgen/guest_module.hpp"
#include "compiler/bindgen/testing/declaration_folders.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

using compiler::bindgen::GuestModule;

// The view's files, with the platform module's for the classes the view
// imports (java.util.List), made into one module.
GuestModule desktopNativeModule() {
  // The module comes back by value, so a test may search or copy its parts without affecting
  // another test.
  return compiler::bindgen::testing::guestModuleOf("ui.desktop.native",
                                                   {VESK_DESKTOP_NATIVE_BINDINGS, VESK_PLATFORM_BINDINGS});
}

TEST(DesktopNativeKeys, ThePlatformsStaticOperationsAreKeyedOnItsClass) {
  // Maps each member to its JVM descriptor, in which Z is a boolean, V is void and L...; names a
  // class. "(Z)V" thus takes one boolean and returns nothing.
  const std::map<std::string, std::string> descriptors{
      {"exit", "()V"},
      {"isFxApplicationThread", "()Z"},
      {"runLater", "(Ljava/lang/Runnable;)V"},
      {"setImplicitExit", "(Z)V"},
      {"startup", "(Ljava/lang/Runnable;)V"},
  };
  // The start that each key must have: the scheme's tag, then the hash of the view's module name
  // and the number 1, then a colon. Keys made under another module's name would not match it.
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.desktop.native", 1) + ":";
  std::map<std::string, std::string> found;
  // Looping over a data member of the returned temporary is valid, because binding the member
  // keeps the whole module alive until the loop ends. The same would not hold for a reference
  // returned by an accessor function before C++23.
  for (const auto& call : desktopNativeModule().calls) {
    if (call.owner != "javafx.application.Platform") continue;
    // rfind with position 0 tries the start of the key and nothing further on, so the result is 0
    // for a match and npos otherwise. The key is printed on failure to show which call is wrong.
    EXPECT_EQ(call.key.rfind(prefix, 0), 0U) << call.key;
    EXPECT_EQ(call.kind, "static_method") << call.key;
    found[call.member] = call.descriptor;
  }
  // Compares the whole maps, so an operation of the Platform class that is missing from the view
  // fails the test, and so does one that was added to the view without a row above.
  EXPECT_EQ(found, descriptors);

  // The guest side is checked as source text. A static operation becomes a free function named
  // after its class and member, so Platform.exit is platformExit, and a Runnable parameter becomes
  // a nullable function without arguments.
  const std::string source = desktopNativeModule().source;
  for (const char* declaration : {
           "public fun platformExit(): Void {",
           "public fun platformIsFxApplicationThread(): Boolean {",
           "public fun platformRunLater(arg0: (() -> Void)?): Void {",
           "public fun platformSetImplicitExit(arg0: Boolean): Void {",
           "public fun platformStartup(arg0: (() -> Void)?): Void {",
       }) {
    // Prints the whole generated source on a miss, since the likely cause is a small difference in
    // the wording of a declaration that is there.
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration << "\n" << source;
  }
}

TEST(DesktopNativeKeys, AnEventIsConsumedThroughItsOwnClass) {
  // Counts the calls keyed on Event. Together with the final check for 1 it shows that consume is
  // there and that it is declared once.
  int consume = 0;
  for (const auto& call : desktopNativeModule().calls) {
    if (call.owner != "javafx.event.Event") continue;
    EXPECT_EQ(call.kind, "instance_method") << call.key;
    // Member and descriptor are joined to check both at once, so any other call keyed on Event
    // would fail here, before the count is looked at.
    EXPECT_EQ(call.member + call.descriptor, "consume()V") << call.key;
    ++consume;
  }
  EXPECT_EQ(consume, 1);
  // The class must be public in the guest source and take a token, which is how the generated
  // classes in these tests stand for their host objects.
  EXPECT_NE(desktopNativeModule().source.find("public class Event(token: __JarBindingToken)"), std::string::npos);
}

TEST(DesktopNativeKeys, ObservableListenersAreInstanceCallsOfTheInterfaceTakingGuestFunctions) {
  std::map<std::string, std::string> found;
  for (const auto& call : desktopNativeModule().calls) {
    if (call.owner != "javafx.beans.Observable") continue;
    EXPECT_EQ(call.kind, "instance_method") << call.key;
    found[call.member] = call.descriptor;
  }
  // The view offers these two members of Observable and no others. Both take the host's listener
  // interface in the descriptor, whatever the guest's own parameter type is.
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"addListener", "(Ljavafx/beans/InvalidationListener;)V"},
                                                       {"removeListener", "(Ljavafx/beans/InvalidationListener;)V"}}));
  const std::string source = desktopNativeModule().source;
  // On the guest side the listener interface turns into a function that takes the observable.
  // Function, argument and listener are all nullable, as references from the host may be null.
  EXPECT_NE(source.find("  fun addListener(arg0: ((Observable?) -> Void)?): Void {"), std::string::npos) << source;
  // An interface cannot be constructed, so the source needs a class that implements Observable
  // around a token. It is private, and guest code sees just the interface.
  EXPECT_NE(source.find("private class ObservableBindingValue(token: ObservableBindingToken) : Observable"),
            std::string::npos)
      << source;
}

// Each member is keyed on the host class that declares it: a stage's hide
// and close-request handler on the window, a button's text on the labeled
// control, its action on the button base, a check box's maximum width on the
// region.
TEST(DesktopNativeKeys, NodesScenesAndWindowsAreKeyedOnTheirDeclaringClasses) {
  using Rows = std::map<std::string, std::string>;  // "owner member descriptor" -> kind
  // Each row joins the host class, the member and the descriptor, and maps to the kind of call.
  // Constructors appear under the JVM's name <init> and return V: the Insets row takes four
  // doubles, and the Scene row a parent and two doubles.
  const Rows expected{
      {"javafx.geometry.Insets <init> (DDDD)V", "constructor"},
      {"javafx.scene.Node getStyleClass ()Ljavafx/collections/ObservableList;", "instance_method"},
      {"javafx.scene.Node setDisable (Z)V", "instance_method"},
      {"javafx.scene.Node setId (Ljava/lang/String;)V", "instance_method"},
      {"javafx.scene.Node setStyle (Ljava/lang/String;)V", "instance_method"},
      {"javafx.scene.Scene <init> (Ljavafx/scene/Parent;DD)V", "constructor"},
      {"javafx.scene.Scene getStylesheets ()Ljavafx/collections/ObservableList;", "instance_method"},
      {"javafx.scene.control.Button <init> ()V", "constructor"},
      {"javafx.scene.control.Button fire ()V", "instance_method"},
      {"javafx.scene.control.ButtonBase setOnAction (Ljavafx/event/EventHandler;)V", "instance_method"},
      {"javafx.scene.control.Label <init> ()V", "constructor"},
      {"javafx.scene.control.Labeled getText ()Ljava/lang/String;", "instance_method"},
      {"javafx.scene.control.Labeled setText (Ljava/lang/String;)V", "instance_method"},
      {"javafx.scene.control.TextField <init> ()V", "constructor"},
      {"javafx.scene.control.TextField setOnAction (Ljavafx/event/EventHandler;)V", "instance_method"},
      {"javafx.scene.control.TextInputControl clear ()V", "instance_method"},
      {"javafx.scene.control.TextInputControl getText ()Ljava/lang/String;", "instance_method"},
      {"javafx.scene.control.TextInputControl setEditable (Z)V", "instance_method"},
      {"javafx.scene.control.TextInputControl setPromptText (Ljava/lang/String;)V", "instance_method"},
      {"javafx.scene.control.TextInputControl setText (Ljava/lang/String;)V", "instance_method"},
      {"javafx.scene.control.Labeled setWrapText (Z)V", "instance_method"},
      {"javafx.scene.layout.Pane getChildren ()Ljavafx/collections/ObservableList;", "instance_method"},
      {"javafx.scene.layout.Region setMaxWidth (D)V", "instance_method"},
      {"javafx.scene.Node getTranslateY ()D", "instance_method"},
      {"javafx.scene.layout.Region setPadding (Ljavafx/geometry/Insets;)V", "instance_method"},
      {"javafx.scene.layout.StackPane <init> ()V", "constructor"},
      {"javafx.stage.Stage <init> ()V", "constructor"},
      {"javafx.stage.Stage close ()V", "instance_method"},
      {"javafx.stage.Stage setIconified (Z)V", "instance_method"},
      {"javafx.stage.Stage setMinHeight (D)V", "instance_method"},
      {"javafx.stage.Stage setMinWidth (D)V", "instance_method"},
      {"javafx.stage.Stage setScene (Ljavafx/scene/Scene;)V", "instance_method"},
      {"javafx.stage.Stage setTitle (Ljava/lang/String;)V", "instance_method"},
      {"javafx.stage.Stage show ()V", "instance_method"},
      {"javafx.stage.Stage toFront ()V", "instance_method"},
      {"javafx.stage.Window hide ()V", "instance_method"},
      {"javafx.stage.Window setOnCloseRequest (Ljavafx/event/EventHandler;)V", "instance_method"},
  };
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.desktop.native", 1) + ":";
  // Collects the rows that were met, to be compared with the expected ones after the loop.
  Rows found;
  for (const auto& call : desktopNativeModule().calls) {
    const std::string row = call.owner + " " + call.member + " " + call.descriptor;
    // Calls without a row are passed over, so the view may offer more than this table lists. A
    // call whose owner or descriptor changed is passed over too, and then shows as a missing row
    // in the comparison below.
    if (expected.count(row) == 0) continue;
    EXPECT_EQ(call.key.rfind(prefix, 0), 0U) << call.key;
    // emplace leaves an existing row alone and reports false, so the same member generated twice
    // from the declaration files is caught here, where a plain assignment would hide it.
    EXPECT_TRUE(found.emplace(row, call.kind).second) << "declared twice: " << row;
  }
  // A missing row and a row of the wrong kind both fail here, since the maps are compared by key
  // and by value.
  EXPECT_EQ(found, expected);

  const std::string source = desktopNativeModule().source;
  // Declarations that begin with two spaces are members inside a class, and the others stand at
  // the top level. A constructor becomes a free function named after its class, such as stageNew,
  // and the class lines pin the supertypes through which inherited members are reached.
  for (const char* declaration : {
           "public fun stageNew(): Stage {",
           "public fun sceneNew(arg0: Parent?, arg1: Double, arg2: Double): Scene {",
           "public fun insetsNew(arg0: Double, arg1: Double, arg2: Double, arg3: Double): Insets {",
           "public fun labelNew(): Label {",
           "public fun buttonNew(): Button {",
           "public fun stackPaneNew(): StackPane {",
           "  fun setOnCloseRequest(arg0: ((WindowEvent?) -> Void)?): Void {",
           "  fun setOnAction(arg0: ((ActionEvent?) -> Void)?): Void {",
           "public class Stage(token: __JarBindingToken) : Window(token)",
           "public class Button(token: __JarBindingToken) : ButtonBase(token)",
           "public class Node(token: __JarBindingToken) : EventTarget, Styleable",
           "public interface ObservableList<E> : JavaList<E>, Observable",
           "  fun getChildren(): ObservableList<Node>? {",
           "  fun getStyleClass(): ObservableList<String>? {",
       }) {
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration << "\n" << source;
  }
}

// The rows of controls, properties, sorting and the desktop module's own
// classes: a check box's and a text area's inherited members stay keyed on
// the classes that declare them, and the layout pane's enumerations cross
// under their own binary names.
TEST(DesktopNativeKeys, ControlsSortingAndTheModulesOwnClassesAreKeyedOnTheirDeclaringClasses) {
  using Rows = std::map<std::string, std::string>;  // "owner member descriptor" -> kind
  // The package of the desktop module's own classes, kept apart to shorten the rows. Inside
  // descriptors the same package is written with slashes.
  const std::string layout = "dev.vesklanguage.ui.desktop.";
  // As in the table above, a row must match in full. The textProperty row stands on
  // TextInputControl and not on TextArea, and a nested enumeration keeps its dollar sign:
  // ScrollPane$ScrollBarPolicy.
  const Rows expected{
      {"javafx.collections.FXCollections sort (Ljavafx/collections/ObservableList;Ljava/util/Comparator;)V",
       "static_method"},
      {"javafx.scene.Node requestFocus ()V", "instance_method"},
      {"javafx.scene.Node setNodeOrientation (Ljavafx/geometry/NodeOrientation;)V", "instance_method"},
      {"javafx.scene.control.CheckBox <init> ()V", "constructor"},
      {"javafx.scene.control.CheckBox isSelected ()Z", "instance_method"},
      {"javafx.scene.control.CheckBox selectedProperty ()Ljavafx/beans/property/BooleanProperty;", "instance_method"},
      {"javafx.scene.control.CheckBox setSelected (Z)V", "instance_method"},
      {"javafx.scene.control.ScrollPane <init> ()V", "constructor"},
      {"javafx.scene.control.ScrollPane getContent ()Ljavafx/scene/Node;", "instance_method"},
      {"javafx.scene.control.ScrollPane setContent (Ljavafx/scene/Node;)V", "instance_method"},
      {"javafx.scene.control.ScrollPane getVvalue ()D", "instance_method"},
      {"javafx.scene.control.ScrollPane setVvalue (D)V", "instance_method"},
      {"javafx.scene.control.ScrollPane setFitToHeight (Z)V", "instance_method"},
      {"javafx.scene.control.ScrollPane setFitToWidth (Z)V", "instance_method"},
      {"javafx.scene.control.ScrollPane setHbarPolicy (Ljavafx/scene/control/ScrollPane$ScrollBarPolicy;)V",
       "instance_method"},
      {"javafx.scene.control.ScrollPane setVbarPolicy (Ljavafx/scene/control/ScrollPane$ScrollBarPolicy;)V",
       "instance_method"},
      {"javafx.scene.control.TextArea <init> ()V", "constructor"},
      {"javafx.scene.control.TextArea setPrefRowCount (I)V", "instance_method"},
      {"javafx.scene.control.TextArea setWrapText (Z)V", "instance_method"},
      {"javafx.scene.control.TextInputControl textProperty ()Ljavafx/beans/property/StringProperty;",
       "instance_method"},
      {layout + "LayoutPane <init> (Ldev/vesklanguage/ui/desktop/LayoutMode;)V", "constructor"},
      {layout + "LayoutPane breakpoint (DI)V", "instance_method"},
      {layout + "LayoutPane clearBreakpoints ()V", "instance_method"},
      {layout + "LayoutPane configureFlex "
                "(ZDLdev/vesklanguage/ui/desktop/MainAlignment;Ldev/vesklanguage/ui/desktop/CrossAlignment;Z)V",
       "instance_method"},
      {layout + "LayoutPane configureGrid (ID)V", "instance_method"},
      {layout + "LayoutPane configureHeight (Ldev/vesklanguage/ui/desktop/DimensionMode;DDD)V", "instance_method"},
      {layout + "LayoutPane configureMasonry (DD)V", "instance_method"},
      {layout + "LayoutPane configureStack "
                "(Ldev/vesklanguage/ui/desktop/CrossAlignment;Ldev/vesklanguage/ui/desktop/CrossAlignment;)V",
       "instance_method"},
      {layout + "LayoutPane configureWidth (Ldev/vesklanguage/ui/desktop/DimensionMode;DDD)V", "instance_method"},
      {layout + "LayoutPane dockItem (Ljavafx/scene/Node;Ldev/vesklanguage/ui/desktop/DockArea;)V", "instance_method"},
      {layout + "LayoutPane flexItem (Ljavafx/scene/Node;DD)V", "instance_method"},
      {layout + "LayoutPane gridItem (Ljavafx/scene/Node;I)V", "instance_method"},
      {layout + "WindowIcons apply (Ljavafx/stage/Stage;)V", "static_method"},
  };
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.desktop.native", 1) + ":";
  Rows found;
  std::map<std::string, std::string> signatures;  // member -> signature hash, for the layout pane's sizes
  for (const auto& call : desktopNativeModule().calls) {
    const std::string row = call.owner + " " + call.member + " " + call.descriptor;
    if (expected.count(row) == 0) continue;
    EXPECT_EQ(call.key.rfind(prefix, 0), 0U) << call.key;
    EXPECT_TRUE(found.emplace(row, call.kind).second) << "declared twice: " << row;
    // The 64 characters after the prefix are the signature hash. The map goes by member name
    // alone, so rows that share a name, such as the constructors, overwrite one another; the three
    // names read below each have one row in the table.
    signatures[call.member] = call.key.substr(prefix.size(), 64);
  }
  EXPECT_EQ(found, expected);
  // The two descriptors are the same, one DimensionMode and three doubles, so equal hashes show
  // that the member's name has no part in them. Had a row been missing, its hash would read as
  // empty text, but the comparison of the maps above would have failed already.
  EXPECT_EQ(signatures["configureWidth"], signatures["configureHeight"]) << "equal guest types, one signature hash";
  // configureFlex takes other types, so its hash must differ. Without this check, a hash that was
  // the same for all signatures would pass the line above.
  EXPECT_NE(signatures["configureWidth"], signatures["configureFlex"]);

  const std::string source = desktopNativeModule().source;
  // The enumerations are expected with their constants in alphabetical order, which need not be
  // the host's order: JavaFX itself declares NEVER first among the scroll bar policies. Code that
  // relied on a constant's position would therefore mix them up. A nested enumeration's guest name
  // joins both names, as in ScrollPaneScrollBarPolicy.
  for (const char* declaration : {
           "public fun checkBoxNew(): CheckBox {",
           "public fun textAreaNew(): TextArea {",
           "public fun passwordFieldNew(): PasswordField {",
           "public fun scrollPaneNew(): ScrollPane {",
           "public fun hBoxNew(arg0: Double): HBox {",
           "public fun vBoxNew(arg0: Double): VBox {",
           "public fun layoutPaneNew(arg0: LayoutMode?): LayoutPane {",
           "public fun windowIconsApply(arg0: Stage?): Void {",
           "  fun textProperty(): StringProperty? {",
           "  fun selectedProperty(): BooleanProperty? {",
           "  fun setHbarPolicy(arg0: ScrollPaneScrollBarPolicy?): Void {",
           "  fun configureFlex(arg0: Boolean, arg1: Double, arg2: MainAlignment?, arg3: CrossAlignment?, arg4: "
           "Boolean): Void {",
           "public enum NodeOrientation { INHERIT, LEFT_TO_RIGHT, RIGHT_TO_LEFT }",
           "public enum ScrollPaneScrollBarPolicy { ALWAYS, AS_NEEDED, NEVER }",
           "public enum LayoutMode { BOX, DOCK, FLEX, GRID, MASONRY, STACK }",
           "public enum MainAlignment { CENTER, END, SPACE_AROUND, SPACE_BETWEEN, SPACE_EVENLY, START }",
           "public class CheckBox(token: __JarBindingToken) : ButtonBase(token)",
           "public class PasswordField(token: __JarBindingToken) : TextField(token)",
           "public class TextArea(token: __JarBindingToken) : TextInputControl(token)",
           "public class HBox(token: __JarBindingToken) : Pane(token)",
           "public class LayoutPane(token: __JarBindingToken) : Pane(token)",
           "public class Control(token: __JarBindingToken) : Region(token), Skinnable",
           "public class TabPane(token: __JarBindingToken) : Control(token)",
           "public class Tab(token: __JarBindingToken) : EventTarget, Styleable",
           "public class SingleSelectionModel<T>(token: __JarBindingToken) : SelectionModel<T>(token)",
           "public class StringProperty(token: __JarBindingToken) : ReadOnlyStringProperty(token)",
           "public class ReadOnlyStringProperty(token: __JarBindingToken) : StringExpression(token)",
           "public class StringExpression(token: __JarBindingToken) : ObservableStringValue",
           "public interface ObservableValue<T> : Observable",
       }) {
    // The match is on exact text, spaces included, so a change to the generator's layout fails
    // here even when the meaning of the declaration is unchanged.
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration << "\n" << source;
  }
  // Sorting a typed list takes a comparison of two of its items.
  EXPECT_NE(source.find("public fun fxCollectionsSort<T>(arg0: ObservableList<T>?, arg1: ((T?, T?) -> Integer)?)"),
            std::string::npos)
      << source;
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
