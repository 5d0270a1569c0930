// The tab pane as a page switcher: its styled parts, the selection as tabs
// come, go and are replaced, every page kept in the scene with only the
// selected one shown, a click on a tab, and a header sized to nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/tab_pane.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using TabPaneTest = testing::OffscreenToolkit;

std::shared_ptr<Tab> page(const std::string& title) {
  auto content = StackPane::create();
  content->setPrefSize(200, 100);
  return Tab::create(title, content);
}

// The titles of the tabs as the header shows them, "*" on the selected one,
// and which pages are shown.
std::string shown(TabPane& pane) {
  std::string text;
  for (const auto& tab : pane.getTabs()) {
    const auto node = pane.tabNode(tab);
    const auto label = std::dynamic_pointer_cast<Label>(node->childNodes()[0]);
    text += (node->hasPseudoClass("selected") ? "*" : "") + label->getText() + " ";
  }
  for (const auto& content : pane.contentArea()->getChildren()) {
    text += content->widget()->isVisibleTo(pane.widget()) ? "1" : "0";
  }
  return text;
}

TEST_F(TabPaneTest, TheSelectionFollowsTheTabsAndOnlyItsPageIsShown) {
  onUi([] {
    auto pane = TabPane::create();
    EXPECT_EQ(pane->getSelectionModel().getSelectedIndex(), -1);
    std::vector<std::int32_t> told;
    pane->getSelectionModel().selectedIndexProperty().addListener(
        InvalidationListener::of([&](Observable&) { told.push_back(pane->getSelectionModel().getSelectedIndex()); }));
    auto overview = page("Overview");
    auto servers = page("Servers");
    auto logs = page("Logs");
    pane->getTabs().addAll({overview, servers, logs});
    EXPECT_EQ(shown(*pane), "*Overview Servers Logs 100");
    EXPECT_EQ(overview->getTabPane(), pane);
    EXPECT_TRUE(overview->isSelected());

    pane->getSelectionModel().select(2);
    pane->getSelectionModel().select(3);   // past the tabs
    pane->getSelectionModel().select(-1);  // nothing new either
    EXPECT_EQ(shown(*pane), "Overview Servers *Logs 001");
    servers->setText("Hosts");
    EXPECT_EQ(shown(*pane), "Overview Hosts *Logs 001");

    // A replaced list keeps the selected tab, and the pages that stay keep their place.
    auto page1 = overview->getContent();
    int moves = 0;
    page1->parentProperty()->addListener(InvalidationListener::of([&](Observable&) { ++moves; }));
    auto added = page("Added");
    pane->getTabs().setAll({logs, overview, added});
    EXPECT_EQ(shown(*pane), "*Logs Overview Added 100");
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(servers->getTabPane(), nullptr);
    EXPECT_EQ(servers->getContent()->getParent(), nullptr);

    // The selected tab leaving selects the one that took its place; the last one when it was last.
    pane->getSelectionModel().select(2);
    pane->getTabs().removeAt(2);
    EXPECT_EQ(shown(*pane), "Logs *Overview 01");
    pane->getTabs().removeAt(0);
    EXPECT_EQ(shown(*pane), "*Overview 1");
    pane->getTabs().clear();
    EXPECT_EQ(pane->getSelectionModel().getSelectedIndex(), -1);
    EXPECT_EQ(told, (std::vector<std::int32_t>{0, 2, 0, 2, 1, 0, -1}));

    EXPECT_THROW(pane->getTabs().addAll({logs, logs}), core::InvalidArgumentFailure);
    auto other = TabPane::create();
    other->getTabs().add(logs);
    EXPECT_THROW(pane->getTabs().add(logs), core::InvalidArgumentFailure);
  });
}

TEST_F(TabPaneTest, AClickOnATabSelectsItAndAHiddenHeaderTakesNoRoom) {
  onUi([] {
    auto pane = TabPane::create();
    pane->getTabs().addAll({page("One"), page("Two")});
    auto root = StackPane::create();
    root->getChildren().add(pane);
    auto scene = Scene::create(root, 400, 300);
    scene->applyCss();
    root->resizeRelocate(0, 0, 400, 300);
    root->layout();

    EXPECT_EQ(pane->headerArea()->getParent(), pane);
    EXPECT_EQ(pane->contentArea()->getScene(), scene);
    const double header = pane->headerArea()->getHeight();
    EXPECT_GT(header, 0);
    EXPECT_EQ(pane->contentArea()->getLayoutY(), header);
    EXPECT_EQ(pane->contentArea()->getHeight(), 300 - header);

    auto second = pane->getTabs().at(1);
    QWidget& tab = *pane->tabNode(second)->widget();
    testing::click(tab);
    EXPECT_EQ(pane->getSelectionModel().getSelectedItem(), second);
    EXPECT_EQ(shown(*pane), "One *Two 01");

    // A header whose sizes are 0 takes no room; the content fills the pane and selection goes on.
    pane->headerArea()->setMinHeight(0);
    pane->headerArea()->setPrefHeight(0);
    pane->headerArea()->setMaxHeight(0);
    root->layout();
    EXPECT_EQ(pane->headerArea()->getHeight(), 0);
    EXPECT_EQ(pane->contentArea()->getHeight(), 300);
    pane->getSelectionModel().select(0);
    EXPECT_EQ(shown(*pane), "*One Two 10");
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
