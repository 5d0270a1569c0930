// The scene graph on Qt's offscreen platform: children and their widgets,
// stacking order, refusals, and the style answers with their change reports.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

// Adds to the offscreen fixture a way to compare refusals by their message.
class NodeTest : public testing::OffscreenToolkit {
 protected:
  static std::string failureText(const std::function<void()>& body) {
    core::FailurePtr failure = core::failureOf(body);
    // A body that does not fail gives "no failure" and a failure without a message gives an empty
    // text, so comparing with an expected message also fails when nothing was thrown.
    return failure ? failure->message().value_or("") : "no failure";
  }
};

TEST_F(NodeTest, ChildrenAreReparentedKeptOnceAndStackedInListOrder) {
  onUi([&] {
    auto left = VBox::create();
    auto right = HBox::create();
    auto a = StackPane::create();
    auto b = Pane::create();
    left->getChildren().addAll({a, b});
    EXPECT_EQ(a->getParent(), left);
    EXPECT_EQ(a->widget()->parentWidget(), left->widget());

    // Adding to another pane takes the node from its old one.
    right->getChildren().add(a);
    // One add updates three things that must agree: the node's parent, its widget's parent and the
    // old pane's list.
    EXPECT_EQ(a->getParent(), right);
    EXPECT_EQ(a->widget()->parentWidget(), right->widget());
    EXPECT_EQ(left->getChildren().items(), (std::vector<std::shared_ptr<Node>>{b}));

    // Moving from another pane is allowed, but adding a node to the pane that already holds it is
    // refused. The message names the pane's type.
    EXPECT_EQ(failureText([&] { right->getChildren().add(a); }), "Children: duplicate children added: parent = HBox");
    EXPECT_EQ(failureText([&] { right->getChildren().add(nullptr); }), "child");
    right->getChildren().add(left);
    // The right pane now holds the left one, so this add would make each the ancestor of the
    // other.
    EXPECT_EQ(failureText([&] { left->getChildren().add(right); }), "Children: cycle detected: parent = VBox");

    // The last child is on top; a sort restacks.
    auto c = Pane::create();
    right->getChildren().add(c);
    auto stacking = [&] {
      std::vector<QWidget*> order;
      // Qt keeps sibling widgets in its child list from bottom to top, so this order is the
      // stacking order.
      for (QObject* child : right->widget()->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) order.push_back(widget);
      }
      return order;
    };
    EXPECT_EQ(stacking(), (std::vector<QWidget*>{a->widget(), left->widget(), c->widget()}));
    // The comparison puts c before the others and calls those equal. From a, left, c the result is
    // c, a, left: the equal ones keep their order, and the widgets are restacked to match.
    right->getChildren().sort(
        [&](const std::shared_ptr<Node>& x, const std::shared_ptr<Node>& y) { return x == c ? -1 : (y == c ? 1 : 0); });
    EXPECT_EQ(stacking(), (std::vector<QWidget*>{c->widget(), a->widget(), left->widget()}));

    EXPECT_TRUE(right->getChildren().remove(c));
    EXPECT_EQ(c->getParent(), nullptr);
    // A removed node's widget has no parent widget either, so the old pane can be deleted without
    // taking it along.
    EXPECT_EQ(c->widget()->parentWidget(), nullptr);
  });
}

TEST_F(NodeTest, ChildrenAndStyleClassesAreHostListsUnderTheSameRules) {
  onUi([&] {
    using core::execution::HostValue;
    auto pane = VBox::create();
    auto child = Pane::create();
    // Through this interface elements are untyped host values, so each call has to check or
    // convert what it is given.
    core::execution::HostList& children = pane->getChildren();
    EXPECT_TRUE(children.add(HostValue(core::execution::HostObjectPtr(child))));
    EXPECT_EQ(child->getParent(), pane) << "the pane's own rules ran";
    EXPECT_EQ(children.get(0), HostValue(core::execution::HostObjectPtr(child)));
    // Asking for a value of the wrong type is answered with false, whereas adding one fails with a
    // cast message.
    EXPECT_FALSE(children.contains(HostValue("a text")));
    EXPECT_EQ(failureText([&] { children.add(HostValue("a text")); }),
              "class java.lang.String cannot be cast to class javafx.scene.Node");
    EXPECT_EQ(failureText([&] { children.add(HostValue()); }), "child");
    EXPECT_EQ(failureText([&] { children.add(HostValue(core::execution::HostObjectPtr(child))); }),
              "Children: duplicate children added: parent = VBox");
    EXPECT_TRUE(children.remove(HostValue(core::execution::HostObjectPtr(child))));
    EXPECT_EQ(child->getParent(), nullptr);

    core::execution::HostList& styleClass = child->getStyleClass();
    EXPECT_TRUE(styleClass.add(HostValue("accent")));
    EXPECT_EQ(child->getStyleClass().items().back(), "accent");
  });
}

TEST_F(NodeTest, ANodeThatOutlivesItsPaneKeepsItsWidget) {
  onUi([&] {
    auto child = Pane::create();
    {
      // The pane ends with this block while the child is still held outside. A Qt widget deletes
      // its child widgets, so the child's has to be detached before the pane's is deleted.
      auto pane = StackPane::create();
      pane->getChildren().add(child);
    }
    ASSERT_NE(child->widget(), nullptr);
    EXPECT_EQ(child->widget()->parentWidget(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
  });
  // The pane's widget is deleted by the loop, after the action.
  bool deleted = false;
  // A second action is needed because the deletion waits for the loop, which gets its turn only
  // once the first action has returned.
  onUi([&] {
    int panes = 0;
    // This counts every parentless widget of the application, not only those of panes, and one of
    // them is tolerated.
    for (QWidget* widget : QApplication::allWidgets()) panes += widget->parentWidget() == nullptr ? 1 : 0;
    deleted = panes <= 1;
  });
  EXPECT_TRUE(deleted);
}

TEST_F(NodeTest, StyleAnswersAndTheirChangesReachTheNearestListener) {
  onUi([&] {
    auto root = StackPane::create();
    auto pane = VBox::create();
    auto leaf = Pane::create();
    root->getChildren().add(pane);
    pane->getChildren().add(leaf);
    std::vector<std::string> reported;
    // The listener sits on the root, two levels above the leaf, and neither node between has its
    // own, so changes to the leaf and to the pane both arrive here.
    root->setStyleListener([&](const std::shared_ptr<Node>& changed) {
      reported.push_back(std::string(changed->typeSelector()) + ":" + changed->getId());
    });

    leaf->setId("leaf");
    leaf->setId("leaf");  // no change
    leaf->getStyleClass().add("card");
    leaf->setStyle("-vesk-accent: #112233;");
    leaf->pseudoClassStateChanged("selected", true);
    leaf->pseudoClassStateChanged("selected", true);
    EXPECT_TRUE(leaf->hasPseudoClass("selected"));
    pane->setDisable(true);
    // The leaf takes on the disabled state from its pane, while its own flag stays false.
    EXPECT_TRUE(leaf->hasPseudoClass("disabled"));
    EXPECT_FALSE(leaf->isDisable());

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(leaf->widget(), &enter);
    EXPECT_TRUE(leaf->hasPseudoClass("hover"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(leaf->widget(), &leave);
    EXPECT_FALSE(leaf->hasPseudoClass("hover"));

    // Id, style class, inline style and "selected" give the first four entries; the repeated id
    // and state give none. Disabling the pane is one report for the pane, whose id is empty, with
    // none for the leaf that changes with it. Entering and leaving with the pointer give the last
    // two.
    EXPECT_EQ(reported, (std::vector<std::string>{"Pane:leaf", "Pane:leaf", "Pane:leaf", "Pane:leaf",
                                                  "VBox:", "Pane:leaf", "Pane:leaf"}));
    EXPECT_EQ(leaf->parent(), pane);
    // A plain Pane brings no style class of its own, so the added one is the whole list.
    EXPECT_EQ(leaf->styleClasses(), (std::vector<std::string>{"card"}));
    EXPECT_EQ(leaf->inlineStyle(), "-vesk-accent: #112233;");
  });
}

TEST_F(NodeTest, NodesAreMadeOnTheUiThreadOnly) {
  // Called without onUi, the body runs on the test's own thread, and creation is refused there.
  EXPECT_EQ(failureText([] { Pane::create(); }), "toolkit objects are made and used on the UI thread only");
}

}  // namespace
}  // namespace vesk::ui::toolkit
