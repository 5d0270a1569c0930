// What code keeps on a node and follows about it: the node's property map
// with its change listeners, the parent and scene properties as nodes move
// between panes and scenes, and the window of a scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable_map.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using core::execution::HostValue;
using NodePropertiesTest = testing::OffscreenToolkit;

// "+key=value", "-key=value" or "~key=old>new" per change, then "!" per invalidation.
std::shared_ptr<MapChangeListener> recordChanges(std::vector<std::string>& told) {
  // The listener keeps a reference to the caller's vector, so that vector must outlive every map
  // the listener is registered with.
  return MapChangeListener::of([&told](const MapChangeListener::Change& change) {
    // A replacement arrives as one change with both flags set, so this case is tested first.
    // Tested after the plain addition, it would be logged as "+" and the old value would be lost.
    if (change.wasAdded && change.wasRemoved) {
      told.push_back("~" + change.key + "=" + change.valueRemoved.toString() + ">" + change.valueAdded.toString());
    } else if (change.wasAdded) {
      told.push_back("+" + change.key + "=" + change.valueAdded.toString());
    } else {
      told.push_back("-" + change.key + "=" + change.valueRemoved.toString());
    }
  });
}

// The log shows both what is reported and in which order: for each change the key's text comes
// first and the invalidation mark after it.
TEST(ObservableMapTest, OnlyRealChangesAreToldAndEqualValuesChangeNothing) {
  ObservableMap map;
  std::vector<std::string> told;
  auto listener = recordChanges(told);
  map.addListener(listener);
  map.addListener(InvalidationListener::of([&](Observable&) { told.emplace_back("!"); }));

  EXPECT_TRUE(map.put("vesk-button-icon", HostValue("mdi2r-refresh")).isNull());
  // An equal value still returns the stored one, as a replacing put does, but it must leave no
  // trace in the log.
  EXPECT_EQ(map.put("vesk-button-icon", HostValue("mdi2r-refresh")), HostValue("mdi2r-refresh"));
  EXPECT_EQ(map.put("vesk-button-icon", HostValue("mdi2c-close")), HostValue("mdi2r-refresh"));
  // Host equality: a list equal element by element is the same value.
  map.put("vesk-transfer-options", HostValue(std::make_shared<core::execution::HostArrayList>(
                                       std::vector<HostValue>{HostValue("a"), HostValue("b")})));
  // This list is a second object with the same elements. The log holds a single entry for the key,
  // so values are compared by content and not by address.
  map.put("vesk-transfer-options", HostValue(std::make_shared<core::execution::HostArrayList>(
                                       std::vector<HostValue>{HostValue("a"), HostValue("b")})));
  EXPECT_TRUE(map.remove("missing").isNull());
  EXPECT_EQ(map.remove(std::string("vesk-button-icon")), HostValue("mdi2c-close"));
  // Seven calls make eight entries: four of them change the map, with two entries each. The equal
  // icon, the equal list and the removal of a missing key add nothing.
  EXPECT_EQ(told, (std::vector<std::string>{
                      "+vesk-button-icon=mdi2r-refresh", "!", "~vesk-button-icon=mdi2r-refresh>mdi2c-close", "!",
                      "+vesk-transfer-options=[a, b]", "!", "-vesk-button-icon=mdi2c-close", "!"}));
  EXPECT_EQ(map.keys(), std::vector<std::string>{"vesk-transfer-options"});

  told.clear();
  // Removal goes by the listener object itself, which is why it was kept in a variable. The
  // invalidation listener stays registered and accounts for the one mark below.
  map.removeListener(listener);
  map.put("x", HostValue(std::int32_t{1}));
  EXPECT_EQ(told, std::vector<std::string>{"!"});
}

TEST(ObservableMapTest, HostCodeSeesTheSameEntriesWithTextKeys) {
  ObservableMap map;
  // Both names refer to one object, so an entry put through the host interface is read back
  // through the typed one without any copying.
  core::execution::HostMap& host = map;
  host.put(HostValue("size"), HostValue(2.5));
  EXPECT_EQ(map.get("size"), HostValue(2.5));
  EXPECT_TRUE(host.containsKey(HostValue("size")));
  // A key that is not text is simply absent when reading: containsKey answers false and get
  // answers null. Only writing with such a key throws, and a null key throws a different failure
  // than a number does.
  EXPECT_FALSE(host.containsKey(HostValue(std::int32_t{1})));
  EXPECT_TRUE(host.get(HostValue(std::int32_t{1})).isNull());
  EXPECT_THROW(host.put(HostValue(std::int32_t{1}), HostValue("x")), core::ClassCastFailure);
  EXPECT_THROW(host.put(HostValue(), HostValue("x")), core::NullPointerFailure);
  map.put("other", HostValue(true));
  std::vector<std::string> told;
  // Registered after both puts, so the log holds only what clear reports: one removal per entry,
  // "size" before "other", the order in which they were put.
  map.addListener(recordChanges(told));
  host.clear();
  EXPECT_EQ(told, (std::vector<std::string>{"-size=2.5", "-other=true"}));
  EXPECT_EQ(map.size(), 0);
}

// "name:old>new" for each change of a reference property.
template <class T>
std::shared_ptr<typename ReferenceProperty<T>::ChangeListener> recordMoves(
    std::vector<std::string>& told, std::string name, std::function<std::string(const std::shared_ptr<T>&)> label) {
  // The name and the label function are copied into the listener, while the log is held by
  // reference and has to outlive the property's use of it.
  return ReferenceProperty<T>::ChangeListener::of(
      [&told, name, label](ReferenceProperty<T>&, const std::shared_ptr<T>& old, const std::shared_ptr<T>& now) {
        told.push_back(name + ":" + label(old) + ">" + label(now));
      });
}

TEST_F(NodePropertiesTest, ParentAndSceneFollowTheNodeAndEverythingUnderIt) {
  onUi([&] {
    auto root = StackPane::create();
    auto left = VBox::create();
    auto right = VBox::create();
    root->getChildren().addAll({left, right});
    auto card = StackPane::create();
    auto text = Label::create("text");
    card->getChildren().add(text);

    std::vector<std::string> told;
    auto nodeName = [&](const std::shared_ptr<Node>& node) -> std::string {
      if (!node) return "none";
      return node == left ? "left" : node == right ? "right" : "other";
    };
    auto sceneName = [](const std::shared_ptr<Scene>& scene) -> std::string { return scene ? "scene" : "none"; };
    // The type argument has to be written out, because a lambda gives the compiler nothing to
    // deduce T from in a std::function parameter.
    card->parentProperty()->addListener(recordMoves<Node>(told, "parent", nodeName));
    card->sceneProperty()->addListener(recordMoves<Scene>(told, "card", sceneName));
    text->sceneProperty()->addListener(recordMoves<Scene>(told, "text", sceneName));

    left->getChildren().add(card);
    EXPECT_EQ(told, std::vector<std::string>{"parent:none>left"});  // no scene yet
    // Making the scene gives it to the whole tree at once, down to the label two levels below the
    // root. Whatever this reports is cleared below, so the next comparison covers the move alone.
    auto scene = Scene::create(root, 200, 100);
    EXPECT_EQ(root->getScene(), scene);
    EXPECT_EQ(text->getScene(), scene);
    told.clear();

    right->getChildren().add(card);  // a move: away from the old place, then into the new
    // The card is fully detached before it is attached again, so its scene passes through none
    // although both panes are in the same scene. In each half the parent changes first, then the
    // card's scene, then that of the label inside it. A listener that lets go of something on
    // "none" therefore also runs on a move within one scene.
    EXPECT_EQ(told, (std::vector<std::string>{"parent:left>none", "card:scene>none", "text:scene>none",
                                              "parent:none>right", "card:none>scene", "text:none>scene"}));
    EXPECT_FALSE(left->getChildren().contains(card));
    told.clear();

    right->getChildren().clear();
    EXPECT_EQ(told, (std::vector<std::string>{"parent:right>none", "card:scene>none", "text:scene>none"}));
    EXPECT_EQ(text->getScene(), nullptr);
    // Only the card was taken out. The label under it loses its scene but keeps its parent, so a
    // detached subtree stays whole.
    EXPECT_EQ(text->getParent(), card);

    // The scene going takes its tree out of it, telling no one; leaving a
    // parent then is no change of scene.
    left->getChildren().add(card);
    told.clear();
    // This drops the owning reference; the nodes' link to their scene does not keep it alive, and
    // they answer null from here on. The panes survive because the test holds them itself.
    scene.reset();
    EXPECT_EQ(left->getScene(), nullptr);
    EXPECT_EQ(text->getScene(), nullptr);
    left->getChildren().clear();
    EXPECT_EQ(told, std::vector<std::string>{"parent:left>none"});
  });
}

TEST_F(NodePropertiesTest, TheSceneKnowsTheWindowThatShowsIt) {
  std::shared_ptr<Stage> stage;
  onUi([&] {
    auto scene = Scene::create(StackPane::create(), 120, 80);
    std::vector<std::string> told;
    scene->windowProperty()->addListener(
        InvalidationListener::of([&](Observable&) { told.push_back(scene->getWindow() ? "window" : "none"); }));
    stage = Stage::create(platform);
    stage->setScene(scene);
    // The window is known as soon as the scene is set; the stage is never shown in this test.
    EXPECT_EQ(scene->getWindow(), stage);
    stage->setScene(nullptr);
    EXPECT_EQ(scene->getWindow(), nullptr);
    stage->setScene(scene);
    // The stage is declared outside the action but released inside it, so its window goes on the
    // UI thread.
    stage.reset();  // telling no one
    // Three entries for four transitions: set, cleared and set again are told, while the end of
    // the stage only empties the link.
    EXPECT_EQ(told, (std::vector<std::string>{"window", "none", "window"}));
    EXPECT_EQ(scene->getWindow(), nullptr);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
