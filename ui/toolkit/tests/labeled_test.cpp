// Buttons and check boxes driven as the user drives them: clicks fire the
// action once, text writes tell listeners once per real change, and a check
// box's selection reaches its style through ":selected".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QPalette>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using LabeledTest = testing::OffscreenToolkit;

std::shared_ptr<InvalidationListener> counter(int& count) {
  return InvalidationListener::of([&count](Observable&) { ++count; });
}

TEST_F(LabeledTest, AClickFiresTheActionOnceAndAFailingHandlerStopsNothing) {
  onUi([] {
    auto button = Button::create("登录");
    int actions = 0;
    std::string type;
    button->setOnAction([&](ActionEvent& event) {
      ++actions;
      type = event.eventType();
    });
    testing::click(*button->widget());
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(type, "ACTION");
    button->fire();
    EXPECT_EQ(actions, 2);

    // A disabled button answers neither clicks nor fire().
    button->setDisable(true);
    testing::click(*button->widget());
    button->fire();
    EXPECT_EQ(actions, 2);
    button->setDisable(false);

    // A handler's failure is logged inside Qt's callback; the next click still acts.
    button->setOnAction([&](ActionEvent&) {
      ++actions;
      throw std::runtime_error("handler failed");
    });
    ::testing::internal::CaptureStderr();
    testing::click(*button->widget());
    testing::click(*button->widget());
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(actions, 4);
    EXPECT_NE(logged.find("button action failed"), std::string::npos) << logged;

    button->setOnAction(nullptr);
    testing::click(*button->widget());
    EXPECT_EQ(actions, 4);
  });
}

TEST_F(LabeledTest, TextWritesTellListenersOncePerChangeAndShowAsWritten) {
  onUi([] {
    const std::vector<std::shared_ptr<Labeled>> controls{Button::create("a"), CheckBox::create("a"),
                                                         Label::create("a")};
    for (const auto& control : controls) {
      SCOPED_TRACE(std::string(control->typeSelector()));
      int changes = 0;
      control->textProperty().addListener(counter(changes));
      control->layout();
      EXPECT_FALSE(control->isNeedsLayout());
      control->setText("a");
      EXPECT_EQ(changes, 0);
      EXPECT_FALSE(control->isNeedsLayout());
      control->setText("记住我");
      EXPECT_EQ(changes, 1);
      EXPECT_TRUE(control->isNeedsLayout());  // the widget's hints changed with the text
      control->setText("记住我");
      EXPECT_EQ(changes, 1);
      EXPECT_EQ(control->getText(), "记住我");

      // Neither markup nor a shortcut marker is read from the text.
      control->setText("<b>A&B</b>");
      EXPECT_EQ(QAccessible::queryAccessibleInterface(control->widget())->text(QAccessible::Name).toStdString(),
                "<b>A&B</b>");
    }
  });
}

TEST_F(LabeledTest, ACheckBoxFollowsClicksAndWritesAndRestylesWhenSelected) {
  onUi([] {
    auto box = CheckBox::create("记住我");
    auto root = VBox::create();
    root->getChildren().add(box);
    auto scene = Scene::create(root, 200, 100);
    scene->getStylesheets().add(
        "data:text/css," + QUrl::toPercentEncoding(".check-box:selected { -fx-text-fill: #00aa00; }").toStdString());
    scene->applyCss();
    const auto textColour = [&] { return box->widget()->palette().color(QPalette::WindowText).name().toStdString(); };
    EXPECT_EQ(textColour(), "#1c1c1c");

    int changes = 0;
    box->selectedProperty().addListener(counter(changes));
    testing::click(*box->widget());
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box->hasPseudoClass("selected"));
    scene->applyCss();
    EXPECT_EQ(textColour(), "#00aa00");

    // A program's write shows in the box and in the style; an equal one tells nobody.
    box->setSelected(true);
    EXPECT_EQ(changes, 1);
    box->setSelected(false);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(static_cast<QAbstractButton*>(box->widget())->isChecked());
    EXPECT_FALSE(box->hasPseudoClass("selected"));
    scene->applyCss();
    EXPECT_EQ(textColour(), "#1c1c1c");
  });
}

// A check box is a button too: the user's click and fire() turn the mark over
// and then fire the action once; a program's write fires none.
TEST_F(LabeledTest, ACheckBoxFiresItsActionAfterTheMarkTurnsButNotOnWrites) {
  onUi([] {
    auto box = CheckBox::create("记住我");
    auto root = VBox::create();
    root->getChildren().add(box);
    auto scene = Scene::create(root, 200, 100);
    std::vector<bool> seen;
    box->setOnAction([&](ActionEvent&) { seen.push_back(box->isSelected()); });
    testing::click(*box->widget());
    box->fire();
    box->setSelected(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(box->isSelected());

    box->setDisable(true);
    box->fire();
    EXPECT_EQ(seen.size(), 2U);
    EXPECT_TRUE(box->isSelected());
  });
}

// A link fires once per activation and shows it was visited.
TEST_F(LabeledTest, AHyperlinkFiresOncePerActivationAndIsVisitedAfterwards) {
  onUi([&] {
    auto link = Hyperlink::create("Overview");
    int fired = 0;
    link->setOnAction([&](ActionEvent&) { ++fired; });
    EXPECT_EQ(link->typeSelector(), "Hyperlink");
    EXPECT_TRUE(link->getStyleClass().contains("hyperlink"));
    EXPECT_FALSE(link->isVisited());
    testing::click(*link->widget());
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(link->isVisited());
    EXPECT_TRUE(link->hasPseudoClass("visited"));
    link->fire();
    EXPECT_EQ(fired, 2);
    link->setDisable(true);
    link->fire();
    EXPECT_EQ(fired, 2);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
