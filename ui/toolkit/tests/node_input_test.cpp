// What a node shows and takes: visible and managed flags (bound or set),
// mouse transparency, keys on their way down through filters and up
// through handlers, clicks with their target, the focus and the scene's
// focus owner, and a node's box in its scene.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/scroll_pane.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {
namespace {

using NodeInputTest = testing::OffscreenToolkit;

std::shared_ptr<Pane> inputBox(double width, double height) {
  auto pane = Pane::create();
  pane->setPrefSize(width, height);
  pane->setMinWidth(width);
  pane->setMinHeight(height);
  return pane;
}

TEST_F(NodeInputTest, VisibleHidesTheWidgetInItsSlotAndManagedTakesTheSlotAwayBoundOrSet) {
  onUi([&] {
    auto stage = Stage::create(platform);
    auto root = VBox::create();
    auto first = inputBox(40, 30);
    auto second = inputBox(40, 20);
    root->getChildren().addAll({first, second});
    stage->setScene(Scene::create(root, 200, 200));
    stage->show();
    ASSERT_TRUE(testing::pumpUntil([&] { return second->getLayoutY() == 30; }));

    // Invisible, the first keeps its slot.
    first->setVisible(false);
    EXPECT_TRUE(first->widget()->isHidden());
    root->layout();
    EXPECT_EQ(second->getLayoutY(), 30);

    // Bound to one flag, both follow it; a bound flag refuses a write.
    auto shown = std::make_shared<BooleanProperty>(true);
    first->visibleProperty()->bind(shown);
    first->managedProperty()->bind(shown);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->widget()->isHidden());
    shown->set(false);
    EXPECT_FALSE(first->isManaged());
    root->layout();
    EXPECT_EQ(second->getLayoutY(), 0);
    EXPECT_TRUE(first->widget()->isHidden());
    EXPECT_THROW(first->setVisible(true), core::IllegalStateFailure);
    first->visibleProperty()->unbind();
    first->setVisible(true);
    EXPECT_FALSE(first->widget()->isHidden());

    // A node made invisible stays hidden when it joins a pane, and showing
    // one with no parent opens no window of its own.
    auto later = inputBox(10, 10);
    later->setVisible(false);
    root->getChildren().add(later);
    EXPECT_TRUE(later->widget()->isHidden());
    root->getChildren().remove(later);
    later->setVisible(true);
    EXPECT_FALSE(later->widget()->isVisible());
    root->getChildren().add(later);
    EXPECT_TRUE(later->widget()->isVisible());
    stage->close();
  });
}

// A scene of root > panel > field, shown, the field focused. Each case sends
// one key to the field and records which filters and handlers saw it.
TEST_F(NodeInputTest, KeysGoDownThroughFiltersThenUpThroughHandlersUntilConsumed) {
  struct Case {
    const char* name;
    int key;
    const char* text;
    std::string consumeAt;  // "" for none
    std::vector<std::string> seen;
    std::string fieldText;
  };
  const std::vector<Case> cases = {
      // The field takes a letter: no handler hears of it.
      {"letter", Qt::Key_A, "a", "", {"filter root", "filter panel"}, "a"},
      // Escape is unused by the field: it rises to the panel and the root.
      {"escape", Qt::Key_Escape, "", "", {"filter root", "filter panel", "handler panel", "handler root"}, ""},
      {"escape handled", Qt::Key_Escape, "", "handler panel", {"filter root", "filter panel", "handler panel"}, ""},
      // A consumed filter keeps the key from the field and from the filters below.
      {"letter filtered", Qt::Key_A, "a", "filter root", {"filter root"}, ""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    onUi([&] {
      auto stage = Stage::create(platform);
      auto root = StackPane::create();
      auto panel = VBox::create();
      auto field = TextField::create();
      panel->getChildren().add(field);
      root->getChildren().add(panel);
      stage->setScene(Scene::create(root, 200, 100));
      std::vector<std::string> seen;
      const auto record = [&](std::string name) {
        return [&seen, &each, name](KeyEvent& event) {
          seen.push_back(name);
          EXPECT_EQ(event.getQtKey(), each.key);
          if (name == each.consumeAt) event.consume();
        };
      };
      root->addEventFilter(KeyEvent::Type::KEY_PRESSED, record("filter root"));
      panel->addEventFilter(KeyEvent::Type::KEY_PRESSED, record("filter panel"));
      panel->setOnKeyPressed(record("handler panel"));
      root->setOnKeyPressed(record("handler root"));
      // Qt hands a key to the focused widget, which the window knows.
      field->requestFocus();
      QKeyEvent press(QEvent::KeyPress, each.key, Qt::NoModifier, QString::fromLatin1(each.text));
      QApplication::sendEvent(field->widget(), &press);
      EXPECT_EQ(seen, each.seen);
      EXPECT_EQ(field->getText(), each.fieldText);
    });
  }
}

// With nothing focused, a window's keys go to its scene's root.
TEST_F(NodeInputTest, AKeyToAWindowWithoutFocusReachesTheRootsFilterAndHandler) {
  onUi([&] {
    auto stage = Stage::create(platform);
    auto root = StackPane::create();
    stage->setScene(Scene::create(root, 200, 100));
    std::vector<std::string> seen;
    root->addEventFilter(KeyEvent::Type::KEY_PRESSED, [&](KeyEvent& event) {
      seen.push_back("filter " + std::string(event.isShiftDown() ? "shift+" : "") +
                     (event.getCode() == KeyCode::TAB ? "tab" : "?"));
    });
    root->setOnKeyPressed([&](KeyEvent& event) {
      seen.push_back("handler");
      EXPECT_EQ(event.getTarget(), root);
      event.consume();
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(stage->widget(), &press);
    EXPECT_EQ(seen, (std::vector<std::string>{"filter shift+tab", "handler"}));
  });
}

TEST_F(NodeInputTest, AClickTellsTheInnermostNodeUnderThePointerLookingThroughMouseTransparentOnes) {
  onUi([&] {
    auto stage = Stage::create(platform);
    auto scrim = StackPane::create();
    auto panel = inputBox(100, 100);
    panel->setMaxSize(100, 100);
    auto veil = inputBox(200, 200);
    veil->setMouseTransparent(true);
    scrim->getChildren().addAll({panel, veil});
    stage->setScene(Scene::create(scrim, 200, 200));
    stage->show();
    ASSERT_TRUE(testing::pumpUntil([&] { return panel->getLayoutX() == 50 && veil->getWidth() == 200; }));
    EXPECT_TRUE(veil->isMouseTransparent());
    std::vector<std::shared_ptr<Node>> targets;
    scrim->setOnMouseClicked([&](MouseEvent& event) { targets.push_back(event.getTarget()); });
    // Sent where Qt would send them: to the widget under the pointer.
    testing::click(*panel->widget());
    QWidget* under = scrim->widget()->childAt(10, 10);
    ASSERT_EQ(under, nullptr);  // nothing but the scrim takes the mouse there
    const QPointF corner(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, corner, scrim->widget()->mapToGlobal(corner), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scrim->widget(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, corner, scrim->widget()->mapToGlobal(corner), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(scrim->widget(), &release);
    EXPECT_TRUE(targets == (std::vector<std::shared_ptr<Node>>{panel, scrim}));
    stage->close();
  });
}

TEST_F(NodeInputTest, TheFocusOwnerFollowsRequestsAndFocusAndGoesWithItsNode) {
  onUi([&] {
    auto stage = Stage::create(platform);
    auto root = VBox::create();
    auto name = TextField::create();
    auto port = TextField::create();
    auto box = Pane::create();
    root->getChildren().addAll({name, port, box});
    auto scene = Scene::create(root, 200, 100);
    stage->setScene(scene);
    EXPECT_TRUE(name->isFocusTraversable());
    EXPECT_FALSE(box->isFocusTraversable());
    box->setFocusTraversable(true);
    EXPECT_TRUE(box->isFocusTraversable());
    std::vector<std::shared_ptr<Node>> owners;
    scene->focusOwnerProperty()->addListener(
        InvalidationListener::of([&](Observable&) { owners.push_back(scene->getFocusOwner()); }));

    // Asked for before the window shows, the owner is the node at once.
    port->requestFocus();
    EXPECT_EQ(scene->getFocusOwner(), port);
    stage->show();
    stage->toFront();
    QApplication::setActiveWindow(stage->widget());
    ASSERT_TRUE(testing::pumpUntil([&] { return port->isFocused(); }));
    name->requestFocus();
    ASSERT_TRUE(testing::pumpUntil([&] { return name->isFocused() && !port->isFocused(); }));
    EXPECT_EQ(scene->getFocusOwner(), name);
    // Leaving the scene, the owner owns the focus no more (Qt then gives it
    // to the next control).
    root->getChildren().remove(name);
    EXPECT_NE(scene->getFocusOwner(), name);
    ASSERT_GE(owners.size(), 3U);
    owners.resize(3);
    EXPECT_TRUE(owners == (std::vector<std::shared_ptr<Node>>{port, name, nullptr}));
    stage->close();
  });
}

// Boxes convert through panes, translations and a scroll pane.
TEST_F(NodeInputTest, LocalBoxesConvertToTheSceneAndTheScreen) {
  onUi([&] {
    auto stage = Stage::create(platform);
    auto root = VBox::create();
    auto header = inputBox(100, 40);
    auto scroll = ScrollPane::create();
    scroll->setPrefSize(200, 100);
    auto content = VBox::create();
    auto top = inputBox(100, 300);
    auto section = inputBox(100, 300);
    content->getChildren().addAll({top, section});
    scroll->setContent(content);
    root->getChildren().addAll({header, scroll});
    stage->setScene(Scene::create(root, 200, 200));
    stage->show();
    ASSERT_TRUE(testing::pumpUntil([&] { return section->getLayoutY() == 300 && scroll->getLayoutY() == 40; }));

    const Bounds local = section->getBoundsInLocal();
    EXPECT_EQ(local, (Bounds{0, 0, 100, 300}));
    const Bounds inScene = section->localToScene(local);
    // The scroll area's frame is drawn around the content.
    EXPECT_EQ(inScene.getMinY(), 40 + 300 + content->widget()->mapTo(scroll->widget(), QPoint()).y());
    EXPECT_EQ(inScene.getWidth(), 100);
    const Point back = content->sceneToLocal(inScene.getMinX(), inScene.getMinY());
    EXPECT_EQ(back.y, 300);
    header->setTranslateX(7);
    EXPECT_EQ(header->localToScene(1, 2), (Point{8, 2}));

    const std::optional<Bounds> onScreen = header->localToScreen(header->getBoundsInLocal());
    ASSERT_TRUE(onScreen.has_value());
    const QPoint origin = root->widget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(onScreen->getMinX(), origin.x() + 7);
    EXPECT_FALSE(inputBox(1, 1)->localToScreen({0, 0, 1, 1}).has_value());
    stage->close();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
