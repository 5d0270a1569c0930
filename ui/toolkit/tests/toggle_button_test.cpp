// Toggle buttons, radio buttons and their groups driven by clicks: what a
// click does to the state in and out of a group, and what the group tells.

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <memory>
#include <vector>

#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/toggle_button.hpp"

namespace vesk::ui::toolkit {
namespace {

using ToggleButtonTest = testing::OffscreenToolkit;

TEST_F(ToggleButtonTest, AClickTurnsAToggleOverAndFiresAfterwards) {
  onUi([] {
    auto toggle = ToggleButton::create("粗体");
    std::vector<bool> seen;
    // The handler reads the state while it runs, so the recorded values are those after the toggle
    // has turned over; a handler called too early would record the opposite ones.
    toggle->setOnAction([&](ActionEvent&) { seen.push_back(toggle->isSelected()); });
    testing::click(*toggle->widget());
    EXPECT_TRUE(toggle->isSelected());
    EXPECT_TRUE(toggle->hasPseudoClass("selected"));
    testing::click(*toggle->widget());
    // Firing from code turns the toggle over and runs the handler just as a click does, which
    // gives the third entry.
    toggle->fire();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    toggle->setSelected(false);  // a write fires nothing
    EXPECT_EQ(seen.size(), 3U);
    EXPECT_FALSE(toggle->hasPseudoClass("selected"));
    EXPECT_EQ(toggle->hostClass()->binaryName(), "javafx.scene.control.ToggleButton");
  });
}

TEST_F(ToggleButtonTest, AGroupKeepsOneSelectedAndAClickOnTheSelectedOneLeavesNone) {
  onUi([] {
    auto group = std::make_shared<ToggleGroup>();
    std::vector<std::shared_ptr<ToggleButton>> toggles{ToggleButton::create("A"), ToggleButton::create("B"),
                                                       ToggleButton::create("C")};
    for (const auto& each : toggles) each->setToggleGroup(group);
    // The pointers are kept for comparing identity and are not followed; a null stands for no
    // selection.
    std::vector<ToggleButton*> told;
    group->selectedToggleProperty().addListener(
        InvalidationListener::of([&](Observable&) { told.push_back(group->getSelectedToggle().get()); }));

    testing::click(*toggles[1]->widget());
    // Moving from B to C is one change for the group: the list below has no null between the two.
    testing::click(*toggles[2]->widget());
    EXPECT_FALSE(toggles[1]->isSelected());
    EXPECT_TRUE(toggles[2]->isSelected());
    // Clicking the selected member again turns it off, which is what tells the group's listener
    // null.
    testing::click(*toggles[2]->widget());
    EXPECT_EQ(group->getSelectedToggle(), nullptr);
    EXPECT_EQ(told, (std::vector<ToggleButton*>{toggles[1].get(), toggles[2].get(), nullptr}));

    // Leaving while selected: the member stays selected, the group has none.
    group->selectToggle(toggles[0]);
    toggles[0]->setToggleGroup(nullptr);
    EXPECT_TRUE(toggles[0]->isSelected());
    EXPECT_EQ(group->getSelectedToggle(), nullptr);
    EXPECT_EQ(group->getToggles().size(), 2U);
    // Selecting B would turn off any other member, so A keeping its state shows that it has really
    // left the group.
    toggles[1]->setSelected(true);
    EXPECT_TRUE(toggles[0]->isSelected()) << "no longer a member";

    // A member that goes is forgotten.
    toggles[1].reset();
    EXPECT_EQ(group->getToggles().size(), 1U);
    EXPECT_EQ(group->getSelectedToggle(), nullptr);
  });
}

TEST_F(ToggleButtonTest, ARadioTurnsOffOnlyOutsideAGroup) {
  onUi([] {
    auto alone = RadioButton::create("记住我");
    auto group = std::make_shared<ToggleGroup>();
    auto first = RadioButton::create("一");
    auto second = RadioButton::create("二");
    auto root = VBox::create();
    // All three radios sit in the same box, yet sharing a parent must not group them; until the
    // group is set further down, each one stands alone.
    root->getChildren().setAll({alone, first, second});
    auto scene = Scene::create(root, 200, 100);
    root->layout();
    auto* shown = static_cast<QAbstractButton*>(alone->widget());
    testing::click(*shown);
    EXPECT_TRUE(alone->isSelected());
    // The node's state and the Qt button's checked flag are compared after each click, as the two
    // are kept separately and must not drift apart.
    EXPECT_TRUE(shown->isChecked());
    testing::click(*shown);
    EXPECT_FALSE(alone->isSelected());
    EXPECT_FALSE(shown->isChecked());
    EXPECT_EQ(alone->getText(), "记住我");

    first->setToggleGroup(group);
    second->setToggleGroup(group);
    testing::click(*first->widget());
    // The second click is the point here: it leaves a grouped radio selected, where it would turn
    // off a grouped toggle button or a radio outside a group. Another member's click is what turns
    // it off.
    testing::click(*first->widget());
    EXPECT_TRUE(first->isSelected()) << "a selected member stays selected";
    testing::click(*second->widget());
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(group->getSelectedToggle(), second);
    EXPECT_EQ(second->hostClass()->binaryName(), "javafx.scene.control.RadioButton");
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
