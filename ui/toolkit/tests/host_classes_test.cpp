// The toolkit's facades as the host-call runtime sees them: every class
// resolves by its binary name in a run's registry, instance tests follow the
// declared ancestry, each object answers the class of its most derived type,
// and what the class test lets through also casts to the facade a stub calls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "ui/toolkit/combo_box.hpp"
#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/scroll_pane.hpp"
#include "ui/toolkit/slider.hpp"
#include "ui/toolkit/split_pane.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {
namespace {

using core::execution::ClassRegistry;
using core::execution::HostClass;
using core::execution::HostClassPtr;
using core::execution::HostObjectPtr;
using core::execution::HostValue;

using HostClassesTest = testing::OffscreenToolkit;

// Lets the tests pass a pointer to any facade, which converts to the host pointer on the way in.
// The value holds a share of the object as long as it lives, which matters where use counts are
// compared.
HostValue hostValueOf(HostObjectPtr object) { return HostValue(std::move(object)); }

// The order of the classes is kept, so comparing the result with a list of names also checks the
// order of declaration.
std::vector<std::string> namesOf(const std::vector<HostClassPtr>& classes) {
  std::vector<std::string> names;
  for (const HostClassPtr& each : classes) names.push_back(each->binaryName());
  return names;
}

// A plain TEST without the offscreen fixture: the class table is read without starting the toolkit
// or creating a widget.
TEST(HostClassesTableTest, EveryOwnerAndSupertypeResolvesByItsBinaryNameInARunsRegistry) {
  ClassRegistry::Builder builder;
  HostClasses::get().addTo(builder);
  const auto registry = builder.build();
  // Binary names as the JVM writes them: a nested class is joined to its outer class by a dollar
  // sign, as in Alert$AlertType, not by a dot.
  const struct {
    const char* name;
    HostClass::Kind kind;
  } expected[] = {
      {"javafx.application.Platform", HostClass::Kind::Class},
      {"javafx.beans.Observable", HostClass::Kind::Interface},
      {"javafx.beans.value.ObservableValue", HostClass::Kind::Interface},
      {"javafx.beans.property.BooleanProperty", HostClass::Kind::Class},
      {"javafx.beans.property.StringProperty", HostClass::Kind::Class},
      {"javafx.beans.property.ReadOnlyIntegerProperty", HostClass::Kind::Class},
      {"javafx.collections.FXCollections", HostClass::Kind::Class},
      {"javafx.collections.ObservableList", HostClass::Kind::Interface},
      {"javafx.event.Event", HostClass::Kind::Class},
      {"javafx.event.ActionEvent", HostClass::Kind::Class},
      {"javafx.event.EventTarget", HostClass::Kind::Interface},
      {"javafx.css.Styleable", HostClass::Kind::Interface},
      {"javafx.geometry.Insets", HostClass::Kind::Class},
      {"javafx.geometry.NodeOrientation", HostClass::Kind::Enum},
      {"javafx.geometry.Orientation", HostClass::Kind::Enum},
      {"javafx.scene.Node", HostClass::Kind::Class},
      {"javafx.scene.Parent", HostClass::Kind::Class},
      {"javafx.scene.Scene", HostClass::Kind::Class},
      {"javafx.scene.control.Alert", HostClass::Kind::Class},
      {"javafx.scene.control.Alert$AlertType", HostClass::Kind::Enum},
      {"javafx.scene.control.Button", HostClass::Kind::Class},
      {"javafx.scene.control.ButtonBase", HostClass::Kind::Class},
      {"javafx.scene.control.CheckBox", HostClass::Kind::Class},
      {"javafx.scene.control.ComboBoxBase", HostClass::Kind::Class},
      {"javafx.scene.control.Control", HostClass::Kind::Class},
      {"javafx.scene.control.Dialog", HostClass::Kind::Class},
      {"javafx.scene.control.DialogEvent", HostClass::Kind::Class},
      {"javafx.scene.control.Label", HostClass::Kind::Class},
      {"javafx.scene.control.Labeled", HostClass::Kind::Class},
      {"javafx.scene.control.PasswordField", HostClass::Kind::Class},
      {"javafx.scene.control.ProgressIndicator", HostClass::Kind::Class},
      {"javafx.scene.control.ScrollPane", HostClass::Kind::Class},
      {"javafx.scene.control.ScrollPane$ScrollBarPolicy", HostClass::Kind::Enum},
      {"javafx.scene.control.Separator", HostClass::Kind::Class},
      {"javafx.scene.control.SingleSelectionModel", HostClass::Kind::Class},
      {"javafx.scene.control.Skinnable", HostClass::Kind::Interface},
      {"javafx.scene.control.Slider", HostClass::Kind::Class},
      {"javafx.scene.control.SplitPane", HostClass::Kind::Class},
      {"javafx.scene.control.Tab", HostClass::Kind::Class},
      {"javafx.scene.control.TabPane", HostClass::Kind::Class},
      {"javafx.scene.control.TextArea", HostClass::Kind::Class},
      {"javafx.scene.control.TextField", HostClass::Kind::Class},
      {"javafx.scene.control.TextInputControl", HostClass::Kind::Class},
      {"javafx.scene.layout.HBox", HostClass::Kind::Class},
      {"javafx.scene.layout.Pane", HostClass::Kind::Class},
      {"javafx.scene.layout.Region", HostClass::Kind::Class},
      {"javafx.scene.layout.StackPane", HostClass::Kind::Class},
      {"javafx.scene.layout.VBox", HostClass::Kind::Class},
      {"javafx.stage.Stage", HostClass::Kind::Class},
      {"javafx.stage.Window", HostClass::Kind::Class},
      {"javafx.stage.WindowEvent", HostClass::Kind::Class},
      {"org.kordamp.ikonli.javafx.FontIcon", HostClass::Kind::Class},
      {"dev.vesklanguage.ui.desktop.WindowIcons", HostClass::Kind::Class},
  };
  for (const auto& each : expected) {
    SCOPED_TRACE(each.name);
    const HostClassPtr found = registry->find(each.name);
    // Ends the test at the first name that does not resolve, since the kind is read through this
    // pointer below; the trace names the entry.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, HostClasses::get().find(each.name));  // the very class, not one of the same name
    EXPECT_EQ(found->kind(), each.kind);
  }
  // Supertypes come before the classes that name them.
  const auto all = HostClasses::get().all();
  // For each class, its interfaces and its superclass are looked up among the classes listed
  // before it. The order matters to code that walks the list once and expects a supertype to be
  // known already.
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<HostClassPtr> supertypes = all[i]->interfaces();
    // A class may have no superclass, so the pointer is tested before it joins the list.
    if (all[i]->superclass()) supertypes.push_back(all[i]->superclass());
    for (const HostClassPtr& supertype : supertypes) {
      // Supertypes the toolkit's table does not hold, such as the runtime's root object class,
      // have no place in this list and would otherwise be reported as out of order.
      if (HostClasses::get().find(supertype->binaryName()) == nullptr) continue;  // the runtime's own
      bool earlier = false;
      // The scan stops before i, so a supertype listed later, or a class naming itself, counts as
      // not found. Classes are compared by pointer, not by name.
      for (std::size_t j = 0; j < i; ++j) earlier = earlier || all[j] == supertype;
      EXPECT_TRUE(earlier) << supertype->binaryName() << " after " << all[i]->binaryName();
    }
  }
}

// Classes are reached here through the table's members rather than by name, so this also ties each
// member to the place in the ancestry that code using it expects.
TEST(HostClassesTableTest, SupertypesAreDeclaredInOrderAndEnumConstantsMatchTheToolkitsValues) {
  const HostClasses& classes = HostClasses::get();
  EXPECT_EQ(namesOf(classes.node->interfaces()),
            (std::vector<std::string>{"javafx.event.EventTarget", "javafx.css.Styleable"}));
  EXPECT_EQ(classes.region->superclass(), classes.parent);
  EXPECT_EQ(classes.control->superclass(), classes.region);
  // interfaces() gives what the class itself declares: the control lists just Skinnable, although
  // EventTarget and Styleable reach it through the node.
  EXPECT_EQ(namesOf(classes.control->interfaces()), std::vector<std::string>{"javafx.scene.control.Skinnable"});
  EXPECT_EQ(namesOf(classes.property->interfaces()),
            (std::vector<std::string>{"javafx.beans.property.ReadOnlyProperty", "javafx.beans.value.WritableValue"}));
  EXPECT_EQ(classes.stage->superclass(), classes.window);
  EXPECT_EQ(classes.alert->superclass(), classes.dialog);
  EXPECT_EQ(classes.passwordField->superclass(), classes.textField);
  // The toolkit's classes join the runtime's own hierarchy here: the event hangs directly below
  // the runtime's root object class, which the toolkit does not declare itself.
  EXPECT_EQ(classes.event->superclass(), core::execution::host_classes::object());

  // The ordinal of a constant is the value of the toolkit's enumeration.
  const struct {
    HostClassPtr type;
    const char* name;
    int value;
  } constants[] = {
      {classes.alertType, "ERROR", static_cast<int>(AlertType::ERROR)},
      {classes.alertType, "WARNING", static_cast<int>(AlertType::WARNING)},
      {classes.scrollBarPolicy, "NEVER", static_cast<int>(ScrollPane::ScrollBarPolicy::NEVER)},
      {classes.nodeOrientation, "INHERIT", static_cast<int>(NodeOrientation::INHERIT)},
      {classes.nodeOrientation, "RIGHT_TO_LEFT", static_cast<int>(NodeOrientation::RIGHT_TO_LEFT)},
      {classes.orientation, "VERTICAL", static_cast<int>(Orientation::VERTICAL)},
  };
  // Constants are found by name and then compared by number. A constant inserted or moved in one
  // of the two enumerations shifts the numbers after it, and a conversion by ordinal would then
  // pick the wrong value without an error.
  for (const auto& each : constants) {
    SCOPED_TRACE(each.name);
    // The lookup answers a general host object; the cast gets at the ordinal and yields null both
    // for an unknown name and for an object that is no enum constant.
    auto constant = std::dynamic_pointer_cast<core::execution::HostEnumConstant>(each.type->enumConstant(each.name));
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->ordinal(), each.value);
    // The constant must lead back to the very class it was taken from, so that an instance test on
    // it agrees with the lookup.
    EXPECT_EQ(constant->hostClass(), each.type);
  }
}

// Identity decides, not the name alone: the same class object may be added again, but a different
// object under a name already taken is refused, whichever of the two came first.
TEST(HostClassesTableTest, ARegistryRefusesASecondClassOfAToolkitName) {
  ClassRegistry::Builder builder;
  HostClasses::get().addTo(builder);
  HostClasses::get().addTo(builder);  // the same classes again are no second class
  // Equal to the toolkit's node class in name and kind, yet a separate object; it would give a run
  // two meanings for one name.
  const auto impostor = HostClass::declare("javafx.scene.Node", HostClass::Kind::Class);
  // Written as try and catch because the message is checked too: it must name the class that
  // clashed. If add() returns normally, FAIL reports it.
  try {
    builder.add(impostor);
    FAIL() << "a second javafx.scene.Node was taken in";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_STREQ(failure.what(), "duplicate host class javafx.scene.Node");
  }
  // A run whose registry holds another class of the name refuses the toolkit's.
  ClassRegistry::Builder other;
  // The reverse order, on a fresh builder since the first already holds the toolkit's classes: the
  // stranger is in place and the toolkit's table is what gets refused.
  other.add(HostClass::declare("javafx.scene.control.Labeled", HostClass::Kind::Class));
  EXPECT_THROW(HostClasses::get().addTo(other), core::InvalidArgumentFailure);
}

// Instance tests must follow the whole chain, through superclasses and through interfaces declared
// further up, and must stop at siblings.
TEST_F(HostClassesTest, AButtonAnswersItsAncestorsAndALabelIsNoButton) {
  onUi([] {
    const HostClasses& classes = HostClasses::get();
    const HostValue button = hostValueOf(Button::create("登录"));
    // The chain runs from the button's own class up to the root object class; eventTarget and
    // styleable are declared on the node and skinnable on the control, so the test has to look at
    // the interfaces of ancestors too.
    for (const HostClassPtr& ancestor :
         {classes.button, classes.buttonBase, classes.labeled, classes.control, classes.region, classes.parent,
          classes.node, classes.eventTarget, classes.styleable, classes.skinnable,
          core::execution::host_classes::object()}) {
      EXPECT_TRUE(ancestor->isInstance(button)) << ancestor->binaryName();
    }
    // Near misses: the check box and the label share ancestors with the button, and the button's
    // properties are observable while the button itself is not.
    for (const HostClassPtr& stranger :
         {classes.checkBox, classes.label, classes.pane, classes.textInputControl, classes.observable, classes.scene}) {
      EXPECT_FALSE(stranger->isInstance(button)) << stranger->binaryName();
    }
    // A label shares the labeled ancestor with a button but not the button base, so it passes the
    // one and fails the other two.
    const HostValue label = hostValueOf(Label::create("a"));
    EXPECT_FALSE(classes.button->isInstance(label));
    EXPECT_FALSE(classes.buttonBase->isInstance(label));
    EXPECT_TRUE(classes.labeled->isInstance(label));
    // An empty value is an instance of nothing, even of a class as general as the node; this
    // matches Java's instanceof on null.
    EXPECT_FALSE(classes.node->isInstance(HostValue()));
  });
}

// Each facade's host class is its own, and every ancestor the class names is
// a C++ base the stubs can cast to, so that a class test and a cast agree.
TEST_F(HostClassesTest, EachFacadeAnswersItsMostDerivedClassAndCastsToEveryAncestorFacade) {
  // The table lives outside the lambda and is just read in it; the widgets are created and
  // released inside, on the UI thread.
  const HostClasses& classes = HostClasses::get();
  onUi([&] {
    auto stage = Stage::create(platform);
    // Kept in a variable because the same root appears twice: as a facade of its own and as the
    // content of the scene.
    auto root = StackPane::create();
    // Pairs an object with the class it must answer. A new facade belongs here with its own class,
    // not that of a base.
    const struct {
      HostObjectPtr object;
      HostClassPtr expected;
    } facades[] = {
        {Label::create(), classes.label},
        {Button::create(), classes.button},
        {CheckBox::create(), classes.checkBox},
        {TextField::create(), classes.textField},
        {PasswordField::create(), classes.passwordField},
        {TextArea::create(), classes.textArea},
        {Pane::create(), classes.pane},
        {root, classes.stackPane},
        {HBox::create(), classes.hBox},
        {VBox::create(), classes.vBox},
        {ScrollPane::create(), classes.scrollPane},
        {Separator::create(), classes.separator},
        {ProgressIndicator::create(), classes.progressIndicator},
        {FontIcon::create(), classes.fontIcon},
        {Slider::create(), classes.slider},
        {SplitPane::create(), classes.splitPane},
        {ComboBox<std::string>::create(), classes.comboBox},
        {Scene::create(root, 100, 100), classes.scene},
        {stage, classes.stage},
        {Alert::create(AlertType::ERROR), classes.alert},
        {std::make_shared<ActionEvent>(), classes.actionEvent},
        {std::make_shared<WindowEvent>(WindowEvent::kCloseRequest), classes.windowEvent},
        {std::make_shared<HostInsets>(1, 2, 3, 4), classes.insets},
    };
    // The facade of each class that has one, and whether an object casts to it.
    const std::vector<std::pair<HostClassPtr, std::function<bool(const HostObjectPtr&)>>> facadeOf = {
        {classes.node, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Node>(o) != nullptr; }},
        {classes.parent, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Parent>(o) != nullptr; }},
        {classes.region, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Region>(o) != nullptr; }},
        {classes.pane, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Pane>(o) != nullptr; }},
        {classes.control, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Control>(o) != nullptr; }},
        {classes.labeled, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Labeled>(o) != nullptr; }},
        {classes.buttonBase,
         [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<ButtonBase>(o) != nullptr; }},
        {classes.textInputControl,
         [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<TextInputControl>(o) != nullptr; }},
        {classes.textField, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<TextField>(o) != nullptr; }},
        {classes.comboBoxBase,
         [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<ComboBoxBase>(o) != nullptr; }},
        {classes.window, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Window>(o) != nullptr; }},
        {classes.dialog, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Dialog>(o) != nullptr; }},
        {classes.event, [](const HostObjectPtr& o) { return std::dynamic_pointer_cast<Event>(o) != nullptr; }},
    };
    // Every object is tried against every facade type, so the pairs that must not match are
    // checked as well as those that must.
    for (const auto& each : facades) {
      SCOPED_TRACE(each.expected->binaryName());
      const HostValue value = hostValueOf(each.object);
      // Pointer equality with the most derived class. A password field that answered the text
      // field's class would still pass instance tests for its ancestors, and would fail here.
      EXPECT_EQ(value.hostClass(), each.expected);
      for (const auto& [type, casts] : facadeOf) {
        // Both answers must agree in both directions. For a password field, the text field's class
        // says yes and the cast must succeed; for a label both must say no. A yes with a failed
        // cast would give a stub a null facade, and a no with a working cast would mean the
        // declared ancestry is too short.
        EXPECT_EQ(type->isInstance(value), casts(each.object)) << type->binaryName();
      }
    }
    // Closes the window while the stage is still held, before the end of the lambda releases it
    // with the rest of the table.
    stage->close();
  });
}

// Host code holds the node through the same shared count as C++ code, with no wrapper in between,
// so the node's lifetime follows the last pointer from either side.
TEST_F(HostClassesTest, NodesAndTheirLiveListsAndPropertiesShareOneCountWithTheHostObject) {
  onUi([] {
    const HostClasses& classes = HostClasses::get();
    auto box = CheckBox::create("记住我");
    HostObjectPtr host = box;  // what a stub hands back: the node itself
    // One for box and one for host: the conversion to the host pointer shares the count rather
    // than starting a new one.
    EXPECT_EQ(box.use_count(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<CheckBox>(host), box);

    // A property or list of the node, handed out, keeps the node alive.
    HostObjectPtr selected(box, &box->selectedProperty());
    // Points at the property but counts for the box. The property is a part of the node, so a
    // pointer with a count of its own would try to delete memory it does not own.
    HostObjectPtr text(box, &box->textProperty());
    HostObjectPtr styleClass(box, &box->getStyleClass());
    // The two from before plus one each for selected, text and styleClass. It is checked ahead of
    // the lines below, whose temporary host values raise the count for the length of a statement.
    EXPECT_EQ(box.use_count(), 5);
    // The class comes from the object pointed at, not from the one that is kept alive: this
    // pointer holds a check box but answers as a boolean property.
    EXPECT_EQ(hostValueOf(selected).hostClass(), classes.booleanProperty);
    EXPECT_EQ(hostValueOf(text).hostClass(), classes.stringProperty);
    EXPECT_TRUE(classes.observableList->isInstance(hostValueOf(styleClass)));
    EXPECT_TRUE(classes.observable->isInstance(hostValueOf(styleClass)));
    EXPECT_TRUE(classes.observableValue->isInstance(hostValueOf(text)));
    EXPECT_FALSE(classes.observableList->isInstance(hostValueOf(text)));
    // This accessor's result goes in without an aliasing pointer built around it. The temporary
    // value ends with the statement, so it adds nothing to the counts that decide the rest of the
    // test.
    EXPECT_TRUE(classes.property->isInstance(hostValueOf(box->opacityProperty())));

    // A weak pointer adds nothing to the count, so it can tell when the node goes without delaying
    // it.
    std::weak_ptr<CheckBox> watch = box;
    host.reset();
    // With host and box gone the count falls from 5 to 3, and those three point at parts of the
    // node, not at the node as such. The node goes when the last of them is reset, in whatever
    // order that happens.
    box.reset();
    EXPECT_FALSE(watch.expired());  // still held through its properties
    selected.reset();
    text.reset();
    styleClass.reset();
    EXPECT_TRUE(watch.expired());  // let go on the UI thread, with its last pointer
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
