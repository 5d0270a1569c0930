// The desktop module's adapters where guest code cannot see the effect: the
// keyboard focus a node asks for, the toolkit enumerations' constants as the
// toolkit's values (and their refusals), the properties handed out sharing
// their control's count, and a toolkit list sorted by a guest comparison.

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/bindings/layout_pane_calls.hpp"
#include "ui/desktop/bindings/node_calls.hpp"
#include "ui/desktop/bindings/scroll_pane_calls.hpp"
#include "ui/desktop/bindings/text_input_calls.hpp"
#include "ui/desktop/bindings/toolkit_enums.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

using core::execution::HostValue;

// Runs the body and gives the text of the failure it threw, or "none" if it threw nothing, so that
// a refusal which does not happen shows up as a plain text mismatch.
std::string refusalText(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->toString() : "none";
}

// Fetches the constant by name from its host enumeration class, which is the form in which guest
// code passes one to the adapters.
HostValue constantOf(const core::execution::HostClassPtr& owner, const std::string& name) {
  return HostValue(owner->enumConstant(name));
}

// Lets a C++ lambda stand in for the guest's comparison function, so the tests can sort without
// running guest code.
class Comparison final : public binding::HostComparator {
 public:
  explicit Comparison(std::function<std::int32_t(const HostValue&, const HostValue&)> body) : body_(std::move(body)) {}
  std::int32_t compare(const HostValue& left, const HostValue& right) override { return body_(left, right); }

 private:
  std::function<std::int32_t(const HostValue&, const HostValue&)> body_;
};

using ControlCallsTest = ui::toolkit::testing::OffscreenToolkit;

TEST_F(ControlCallsTest, ANodeTakesTheFocusOfItsWindow) {
  onUi([&] {
    auto root = toolkit::VBox::create();
    auto first = TextFieldCalls::create();
    auto second = TextAreaCalls::create();
    auto label = toolkit::Label::create();
    root->getChildren().addAll({first, second, label});
    auto stage = toolkit::Stage::create(platform);
    stage->setScene(toolkit::Scene::create(root, 200, 200));
    // The window is shown before focus is asked for, because the checks below read the focus from
    // the real window that holds the widgets.
    stage->show();
    // The second control is asked first and the first one afterwards, so each check needs the
    // focus to have moved and cannot pass on whatever had it at the start.
    NodeCalls::requestFocus(*second);
    EXPECT_EQ(second->widget()->window()->focusWidget(), second->widget());
    NodeCalls::requestFocus(*first);
    EXPECT_EQ(first->widget()->window()->focusWidget(), first->widget());
    stage->close();
  });
}

// Each constant is the toolkit value of its name; the host null and a
// constant of another enumeration are refused as the host refuses them.
TEST_F(ControlCallsTest, EnumerationConstantsBecomeTheToolkitsValues) {
  onUi([&] {
    const toolkit::HostClasses& classes = toolkit::HostClasses::get();
    auto pane = toolkit::StackPane::create();
    NodeCalls::setNodeOrientation(*pane, constantOf(classes.nodeOrientation, "RIGHT_TO_LEFT"));
    EXPECT_EQ(pane->getNodeOrientation(), toolkit::NodeOrientation::RIGHT_TO_LEFT);
    // INHERIT is the last value set before the refusals, which makes it the value that the check
    // after them expects to find unchanged.
    NodeCalls::setNodeOrientation(*pane, constantOf(classes.nodeOrientation, "INHERIT"));
    EXPECT_EQ(pane->getNodeOrientation(), toolkit::NodeOrientation::INHERIT);

    auto scroll = ScrollPaneCalls::create();
    // The two bars get different policies, so an adapter that set the wrong bar would fail one of
    // the checks below.
    ScrollPaneCalls::setHbarPolicy(*scroll, constantOf(classes.scrollBarPolicy, "NEVER"));
    ScrollPaneCalls::setVbarPolicy(*scroll, constantOf(classes.scrollBarPolicy, "ALWAYS"));
    EXPECT_EQ(scroll->getHbarPolicy(), toolkit::ScrollPane::ScrollBarPolicy::NEVER);
    EXPECT_EQ(scroll->getVbarPolicy(), toolkit::ScrollPane::ScrollBarPolicy::ALWAYS);
    EXPECT_EQ(OrientationType::valueOf(constantOf(classes.orientation, "VERTICAL")), toolkit::Orientation::VERTICAL);

    EXPECT_EQ(refusalText([&] { NodeCalls::setNodeOrientation(*pane, HostValue()); }),
              "java.lang.NullPointerException");
    // The constant exists but belongs to Orientation, so the refusal comes from its class. The
    // text names both classes by their binary names, with a dollar sign before the nested one.
    EXPECT_EQ(
        refusalText([&] { ScrollPaneCalls::setHbarPolicy(*scroll, constantOf(classes.orientation, "VERTICAL")); }),
        "java.lang.ClassCastException: class javafx.geometry.Orientation cannot be cast to class "
        "javafx.scene.control.ScrollPane$ScrollBarPolicy");
    EXPECT_EQ(pane->getNodeOrientation(), toolkit::NodeOrientation::INHERIT) << "a refusal changes nothing";

    const auto& layout = desktop::toolkit::LayoutHostClasses::get();
    auto grid = LayoutPaneCalls::create(constantOf(layout.layoutMode, "GRID"));
    EXPECT_EQ(grid->mode(), LayoutMode::GRID);
    // rfind with position 0 matches at the start of the text or not at all, so this checks the
    // failure's class and leaves open any message after it.
    EXPECT_EQ(refusalText([&] { LayoutPaneCalls::create(HostValue()); }).rfind("java.lang.NullPointerException", 0),
              0U);
    // Both enumerations have a constant named END, so the name alone would fit. The second
    // argument is refused because its class is MainAlignment where CrossAlignment is wanted.
    EXPECT_EQ(refusalText([&] {
                LayoutPaneCalls::configureStack(*grid, constantOf(layout.crossAlignment, "END"),
                                                constantOf(layout.mainAlignment, "END"));
              }),
              "java.lang.ClassCastException: class dev.vesklanguage.ui.desktop.MainAlignment cannot be cast to class "
              "dev.vesklanguage.ui.desktop.CrossAlignment");
  });
}

// A property is handed out sharing its control's count, as the handle its
// listeners are told by, so it stays usable after the caller lets the
// control go.
TEST_F(ControlCallsTest, PropertiesShareTheirControlsCount) {
  onUi([&] {
    auto box = CheckBoxCalls::create();
    std::shared_ptr<toolkit::BooleanProperty> selected = CheckBoxCalls::selectedProperty(*box);
    // Equal pointers here mean that the property handed to the caller and the one a listener is
    // told of are the same object to host code.
    EXPECT_EQ(selected->handle(), selected);
    auto area = TextAreaCalls::create();
    std::shared_ptr<toolkit::StringProperty> text = TextInputControlCalls::textProperty(*area);
    // These were the test's own references to the controls. From here on the two property pointers
    // are what keeps the controls alive, and the writes below would touch freed memory if they did
    // not share the count.
    box.reset();
    area.reset();
    selected->set(true);
    text->set("kept");
    EXPECT_TRUE(selected->get());
    EXPECT_EQ(text->get(), "kept");
  });
}

TEST_F(ControlCallsTest, AToolkitListIsSortedByTheGuestsComparisonOfHostValues) {
  onUi([&] {
    auto pane = toolkit::StackPane::create();
    auto classes = NodeCalls::getStyleClass(*pane);
    for (const char* each : {"c", "a", "b"}) pane->getStyleClass().add(each);
    int told = 0;
    // The listener is added after the three items, so their additions are not counted and told
    // starts at 0 for the sort.
    pane->getStyleClass().addListener(toolkit::InvalidationListener::of([&](toolkit::Observable&) { ++told; }));
    const auto byText = std::make_shared<Comparison>([](const HostValue& x, const HostValue& y) {
      // Just the sign of the result matters to the sort: "a" against "b" gives a negative number,
      // so "a" goes first.
      return static_cast<std::int32_t>(x.toString().compare(y.toString()));
    });
    FxCollectionsCalls::sort(classes, byText);
    EXPECT_EQ(pane->getStyleClass().items(), (std::vector<std::string>{"a", "b", "c"}));
    // Sorting c, a, b moves all three items, yet the listener hears of it once, because the sort
    // is applied as one change.
    EXPECT_EQ(told, 1);
    FxCollectionsCalls::sort(classes, byText);
    EXPECT_EQ(told, 1) << "nothing moved: no change";

    // Nodes reach the comparison as the host objects they are.
    auto first = toolkit::Label::create();
    auto second = toolkit::Label::create();
    pane->getChildren().addAll({first, second});
    FxCollectionsCalls::sort(NodeCalls::getStyleClass(*pane), byText);
    FxCollectionsCalls::sort(
        PaneCalls::getChildren(*pane), std::make_shared<Comparison>([&](const HostValue& x, const HostValue&) {
          // Ranks the first label above the other one: comparing (first, second) gives 1 and
          // (second, first) gives -1, so the pair is swapped. The cast makes both sides HostObject
          // pointers, so that the comparison is of object identity.
          return x.object().get() == static_cast<core::execution::HostObject*>(first.get()) ? 1 : -1;
        }));
    EXPECT_EQ(pane->getChildren().items(), (std::vector<std::shared_ptr<toolkit::Node>>{second, first}));

    // Either argument being null is refused, each tried with the other one valid so that the
    // failure can have just one cause.
    EXPECT_EQ(refusalText([&] { FxCollectionsCalls::sort(classes, nullptr); }), "java.lang.NullPointerException");
    EXPECT_EQ(refusalText([&] { FxCollectionsCalls::sort(nullptr, byText); }), "java.lang.NullPointerException");
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
