// The affix: its pinned node follows the scroll pane's viewport down once
// the affix has scrolled above it, lifted out of the affix's widget so that
// nothing clips it, and back in its place at the top; closed, or apart from
// the scroll pane's scene, it stays in its place.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include <memory>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/affix.hpp"
#include "ui/desktop/kit/component/feedback_adapter.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using AffixTest = toolkit::testing::OffscreenToolkit;

std::shared_ptr<toolkit::StackPane> block(double height) {
  auto pane = toolkit::StackPane::create();
  pane->setMinHeight(height);
  pane->setPrefHeight(height);
  return pane;
}

TEST_F(AffixTest, ThePinnedNodeFollowsTheViewportAboveTheContentUntilClosed) {
  onUi([this] {
    auto stage = toolkit::Stage::create(platform);
    auto host = FeedbackAdapter::affix();
    auto fixed = block(30);
    auto content = block(600);
    host->content(fixed, content);
    stage->setScene(toolkit::Scene::create(host, 200, 150));
    stage->show();
    auto& area = *static_cast<QScrollArea*>(host->widget());
    QScrollBar& bar = *area.verticalScrollBar();
    ASSERT_TRUE(toolkit::testing::pumpUntil([&] { return bar.maximum() > 0; }));
    const std::shared_ptr<Affix>& affix = host->affix();
    const std::shared_ptr<toolkit::Node>& slot = affix->pinned();
    EXPECT_EQ(slot, host->slot());
    EXPECT_EQ(host->column()->getChildren().at(1), content);
    const double viewportTop = content->localToScene(0, 0).y - 30;  // the frame, if any
    EXPECT_EQ(slot->getTranslateY(), 0);

    bar.setValue(60);
    EXPECT_EQ(slot->getTranslateY(), 60);
    EXPECT_TRUE(affix->isLifted());
    EXPECT_EQ(slot->widget()->parentWidget(), area.viewport());
    EXPECT_EQ(slot->localToScene(0, 0).y, viewportTop);  // at the top of the viewport
    // Above the content, where the affix's own widget has scrolled away.
    QWidget* atTop = area.viewport()->childAt(10, 5);
    EXPECT_TRUE(atTop == slot->widget() || slot->widget()->isAncestorOf(atTop));
    EXPECT_EQ(affix->getHeight(), 30);  // the affix keeps its size and place
    EXPECT_EQ(affix->getLayoutY(), 0);
    EXPECT_EQ(content->getLayoutY(), 30);

    host->setVvalue(0);
    EXPECT_EQ(slot->getTranslateY(), 0);
    EXPECT_FALSE(affix->isLifted());
    EXPECT_EQ(slot->widget()->parentWidget(), affix->widget());

    bar.setValue(80);
    EXPECT_EQ(slot->getTranslateY(), 80);
    host->close();
    EXPECT_EQ(slot->getTranslateY(), 0);
    EXPECT_EQ(slot->widget()->parentWidget(), affix->widget());
    bar.setValue(100);
    EXPECT_EQ(slot->getTranslateY(), 0);  // a closed affix ignores scrolling
    host->close();                        // once is enough
    stage->close();
  });
}

TEST_F(AffixTest, AnAffixApartFromItsScrollPanesSceneStaysInPlace) {
  onUi([] {
    EXPECT_THROW(Affix::create(nullptr, nullptr), core::NullPointerFailure);
    // The viewport's top lies 100 px down its scene, the affix's at 0 in its own.
    auto scroll = toolkit::ScrollPane::create();
    scroll->setContent(block(600));
    auto scrollRoot = toolkit::VBox::create();
    scrollRoot->getChildren().addAll({block(100), scroll});
    auto scrollScene = toolkit::Scene::create(scrollRoot, 200, 150);
    scrollRoot->resizeRelocate(0, 0, 200, 150);
    scrollRoot->layout();
    auto pinned = block(30);
    auto affix = AffixCalls::create(scroll, pinned);
    affix->resizeRelocate(0, 0, 200, 30);
    affix->layout();
    EXPECT_EQ(pinned->getTranslateY(), 0);  // in no scene
    auto root = toolkit::VBox::create();
    root->getChildren().addAll({affix, block(100)});
    auto affixScene = toolkit::Scene::create(root, 200, 150);
    root->resizeRelocate(0, 0, 200, 150);
    root->layout();
    scroll->setVvalue(1);
    EXPECT_EQ(pinned->getTranslateY(), 0);
    EXPECT_FALSE(affix->isLifted());
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
