// The kit's small host controls driven as the guest facades and the user
// drive them: the button's icon, size, loading and states, the icon's
// literal check, the tag's close button, and the style classes the kit
// stylesheets address.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/layout_controls.hpp"
#include "ui/desktop/kit/component/navigation_layout_adapter.hpp"
#include "ui/desktop/kit/component/tabs.hpp"
#include "ui/desktop/kit/component/tag.hpp"
#include "ui/desktop/kit/component/typography.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using ControlsTest = toolkit::testing::OffscreenToolkit;
using toolkit::testing::click;

// Compares whole names, so a node with only "vesk-tabs-headerless" does not count as having
// "vesk-tabs".
bool hasClass(const toolkit::Node& node, const std::string& name) {
  const auto& classes = node.styleClasses();
  return std::find(classes.begin(), classes.end(), name) != classes.end();
}

// A body that succeeds and a failure without a message give the same result, so callers compare
// with a full message. Where only the fact of failing matters, the tests ask core::failureOf
// directly.
std::string failureOf(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->message().value_or("") : "";
}

TEST_F(ControlsTest, AButtonKeepsItsIconUntilTheLiteralChanges) {
  onUi([] {
    auto button = Button::create("刷新");
    EXPECT_TRUE(hasClass(*button, "vesk-button"));
    EXPECT_TRUE(hasClass(*button->iconHolder(), "vesk-button-icon"));
    EXPECT_EQ(button->icon(), nullptr);

    const std::string refresh = "mdi2r-refresh";
    // The literal goes in by pointer because null is a valid argument: it takes the icon away.
    button->setIconLiteral(&refresh);
    const auto first = button->icon();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(hasClass(*first, "vesk-icon"));
    EXPECT_EQ(first->getIconSize(), Button::kDefaultIconSize);
    // The pointers are compared, not the pictures: an unchanged literal must keep the very same
    // icon object instead of building an equal one.
    button->setIconLiteral(&refresh);
    EXPECT_EQ(button->icon(), first);

    // An unknown literal fails and leaves the icon and the remembered literal.
    const std::string unknown = "mdi2z-zebra";
    EXPECT_EQ(failureOf([&] { button->setIconLiteral(&unknown); }), "Unknown icon literal: mdi2z-zebra");
    EXPECT_EQ(button->icon(), first);
    // Had the failed call been remembered, the button would see a change of literal here and build
    // a new icon.
    button->setIconLiteral(&refresh);
    EXPECT_EQ(button->icon(), first);

    const std::string blank = "  ";
    for (const std::string* none : {static_cast<const std::string*>(nullptr), &blank}) {
      // Sets the icon again in each pass; otherwise the blank literal would be tried on a button
      // that the null pass had already emptied.
      button->setIconLiteral(&refresh);
      button->setIconLiteral(none);
      EXPECT_EQ(button->icon(), nullptr);
      // The holder outlives the icon, so the old icon must also leave its children or it would
      // still be drawn.
      EXPECT_TRUE(button->iconHolder()->getChildren().empty());
    }
  });
}

TEST_F(ControlsTest, AnIconOnlyButtonSpeaksAndShowsItsTextAsToolTip) {
  onUi([] {
    auto button = Button::create("刷新");
    const std::string refresh = "mdi2r-refresh";
    button->setIconLiteral(&refresh);
    // The graphic is the holder and not the icon, so a change of icon happens inside the holder
    // while the button's graphic stays the same.
    EXPECT_EQ(button->getGraphic(), button->iconHolder());
    EXPECT_EQ(button->getGraphicTextGap(), 8.0);
    button->setIconOnly(true);
    EXPECT_EQ(button->getContentDisplay(), toolkit::ContentDisplay::GRAPHIC_ONLY);
    // The button has one tool tip of its own and only installs it while icon-only; getTooltip() is
    // null again once the mode ends.
    ASSERT_EQ(button->getTooltip(), button->tooltip());
    EXPECT_EQ(button->getTooltip()->getText(), "刷新");
    EXPECT_EQ(button->getAccessibleText(), std::optional<std::string>("刷新"));
    // The tool tip follows the text at once; the guest's next update
    // (text, then icon-only) refreshes the accessible text.
    button->setText("重新加载");
    EXPECT_EQ(button->getTooltip()->getText(), "重新加载");
    // Icon-only is already on, but the call must not return early for that: the accessible text is
    // refreshed here and would otherwise stay at the old wording.
    button->setIconOnly(true);
    EXPECT_EQ(button->getAccessibleText(), std::optional<std::string>("重新加载"));
    // Leaving the mode has to undo all three effects together: the display, the tool tip and the
    // accessible text.
    button->setIconOnly(false);
    EXPECT_EQ(button->getContentDisplay(), toolkit::ContentDisplay::LEFT);
    EXPECT_EQ(button->getTooltip(), nullptr);
    EXPECT_EQ(button->getAccessibleText(), std::nullopt);
    // Without an icon there is no graphic; the gap stays 8.
    button->setIconLiteral(nullptr);
    EXPECT_EQ(button->getGraphic(), nullptr);
    EXPECT_EQ(button->getGraphicTextGap(), 8.0);
  });
}

TEST_F(ControlsTest, APressedButtonShrinksWhileArmed) {
  onUi([] {
    auto button = Button::create("连接");
    // Arming directly stands for a held press, so the scale can be read between press and release.
    // No action handler is needed.
    button->arm();
    EXPECT_DOUBLE_EQ(button->getScaleX(), 0.97);
    EXPECT_DOUBLE_EQ(button->getScaleY(), 0.97);
    button->disarm();
    EXPECT_DOUBLE_EQ(button->getScaleX(), 1.0);
  });
}

TEST_F(ControlsTest, TheIconHolderIsASquareOfTheIconSizePlusTwo) {
  onUi([] {
    auto button = Button::create("复制");
    // The default side of 20 is an icon size of 18 plus two, and it holds before any icon is set.
    EXPECT_EQ(button->iconHolder()->getPrefWidth(), 20);
    const std::string copy = "mdi2c-content-copy";
    // Sizes below 1 count as 1, so 0 and -4 both give 1 + 2 = 3, while 24 gives 26.
    for (auto [size, side] : std::vector<std::pair<int, double>>{{0, 3}, {-4, 3}, {24, 26}}) {
      button->setIconSize(size);
      // Minimum, preferred and maximum are sampled across width and height, since a parent could
      // stretch or squeeze the holder if one of them kept an old value.
      EXPECT_EQ(button->iconHolder()->getMinWidth(), side) << size;
      EXPECT_EQ(button->iconHolder()->getPrefHeight(), side) << size;
      EXPECT_EQ(button->iconHolder()->getMaxHeight(), side) << size;
    }
    // The size survives a new icon.
    button->setIconLiteral(&copy);
    // The loop ended with 24 while the button had no icon, so the size has to be kept by the
    // button and given to an icon made later.
    EXPECT_EQ(button->icon()->getIconSize(), 24);
  });
}

TEST_F(ControlsTest, ALoadingButtonIgnoresClicksSpaceAndFire) {
  onUi([] {
    auto button = Button::create("连接");
    int actions = 0;
    button->setOnAction([&](toolkit::ActionEvent&) { ++actions; });
    button->setLoading(true);
    EXPECT_TRUE(button->hasPseudoClass("loading"));
    // Three routes lead to the action: mouse, keyboard and a direct call. Blocking input alone
    // would not do, because fire() bypasses it.
    click(*button->widget());
    toolkit::testing::key(*button->widget(), Qt::Key_Space, " ");
    button->fire();
    EXPECT_EQ(actions, 0);
    button->setLoading(false);
    EXPECT_FALSE(button->hasPseudoClass("loading"));
    // The same click now counts, which proves that the zero above came from the loading state and
    // not from events that failed to reach the widget.
    click(*button->widget());
    EXPECT_EQ(actions, 1);
    button->fire();
    EXPECT_EQ(actions, 2);

    // Selected and icon-only are separate pseudo classes, so both can be set at once and a
    // stylesheet can address the combination.
    button->setSelected(true);
    button->setIconOnly(true);
    EXPECT_TRUE(button->hasPseudoClass("selected"));
    EXPECT_TRUE(button->hasPseudoClass("icon-only"));
    button->setSelected(false);
    EXPECT_FALSE(button->hasPseudoClass("selected"));
  });
}

TEST_F(ControlsTest, AnIconRefusesLiteralsWithoutPicture) {
  onUi([] {
    // Literals are case sensitive: the name differs from the accepted mdi2r-refresh only in its
    // capital R.
    EXPECT_EQ(failureOf([] { Icon::create("mdi2r-Refresh"); }), "Unknown icon literal: mdi2r-Refresh");
    auto icon = Icon::create("mdi2p-plus");
    EXPECT_TRUE(icon->drawsPicture());
    // The prefix has to fit the name as well; "refresh" is known under mdi2r, not under mdi2x. The
    // refused call leaves the earlier literal in place.
    EXPECT_EQ(failureOf([&] { icon->setIconLiteral("mdi2x-refresh"); }), "Unknown icon literal: mdi2x-refresh");
    EXPECT_EQ(icon->getIconLiteral(), "mdi2p-plus");
    // An icon made without a literal is allowed and draws nothing, unlike one made with an unknown
    // literal, which fails.
    EXPECT_FALSE(Icon::create()->drawsPicture());
  });
}

TEST_F(ControlsTest, ATagShowsItsCloseButtonOnlyWhileClosable) {
  onUi([] {
    auto tag = Tag::create("已连接");
    EXPECT_TRUE(hasClass(*tag, "vesk-tag"));
    // The child lists are compared by pointer and order, so the close button must be absent and
    // not merely hidden, and must come after the label when present.
    EXPECT_EQ(tag->getChildren().items(), (std::vector<std::shared_ptr<toolkit::Node>>{tag->label()}));
    tag->setClosable(true);
    EXPECT_EQ(tag->getChildren().items(),
              (std::vector<std::shared_ptr<toolkit::Node>>{tag->label(), tag->closeButton()}));
    EXPECT_EQ(tag->closeButton()->getText(), "\u00d7");
    tag->setClosable(false);
    EXPECT_EQ(tag->getChildren().size(), 1);
    tag->setText("离线");
    EXPECT_EQ(tag->label()->getText(), "离线");
  });
}

TEST_F(ControlsTest, ACloseClickFiresTheEventThenTheActionOnceEvenWhenItDropsTheTag) {
  onUi([] {
    auto row = toolkit::HBox::create();
    std::vector<std::string> seen;
    {
      auto tag = Tag::create("标签");
      tag->setClosable(true);
      row->getChildren().add(tag);
      tag->addEventHandler(Tag::kCloseEvent, [&](toolkit::Event& event) { seen.push_back(event.eventType()); });
      // Without an action the event alone goes out.
      tag->closeButton()->fire();
      EXPECT_EQ(seen, std::vector<std::string>{"VESK_TAG_CLOSE"});
      // The action goes out after the event, so handlers of the event still find the tag in its
      // row.
      tag->setOnClose([&] {
        seen.push_back("closed");
        // The block has given up the test's own pointer to the tag, so this takes the tag out of
        // its row, and may end it, while its close button is still handling the click.
        row->getChildren().clear();
      });
    }
    // This copy of the pointer keeps the close button alive through the click, even when its tag
    // goes away in the middle.
    auto button = std::static_pointer_cast<Tag>(row->getChildren().at(0))->closeButton();
    click(*button->widget());
    // The first entry is from fire() without an action; the click adds the event and then the
    // action, each once.
    EXPECT_EQ(seen, (std::vector<std::string>{"VESK_TAG_CLOSE", "VESK_TAG_CLOSE", "closed"}));
    EXPECT_TRUE(row->getChildren().empty());
  });
}

TEST_F(ControlsTest, ArrangingControlsCarryTheirKitClasses) {
  onUi([] {
    auto divider = Divider::create();
    EXPECT_TRUE(hasClass(*divider, "vesk-divider"));
    EXPECT_EQ(divider->getOrientation(), toolkit::Orientation::HORIZONTAL);
    auto first = toolkit::StackPane::create();
    auto second = toolkit::StackPane::create();
    auto splitter = Splitter::create({first, second});
    EXPECT_TRUE(hasClass(*splitter, "vesk-splitter"));
    EXPECT_EQ(splitter->getItems().size(), 2);

    auto typography = Typography::create("说明");
    EXPECT_TRUE(hasClass(*typography, "vesk-typography"));
    EXPECT_TRUE(typography->isWrapText());
    // A limit this large is practically none: the text may take whatever width its parent gives
    // and wraps there, instead of stopping at its preferred width.
    EXPECT_GT(typography->getMaxWidth(), 1e300);
    typography->setText("新的说明");
    EXPECT_EQ(typography->getText(), "新的说明");
  });
}

// Counts its runs so that a test can see which of several handlers was called. The plain int is
// enough because the buttons here are fired on the UI thread.
class CountingAction final : public binding::HostRunnable {
 public:
  void run() override { ++runs; }
  int runs = 0;
};

// Packs nodes into the list type the adapter takes, in the given order. Each entry shares
// ownership of its node.
std::shared_ptr<core::execution::HostList> hostNodes(const std::vector<std::shared_ptr<toolkit::Node>>& nodes) {
  auto list = std::make_shared<core::execution::HostArrayList>();
  for (const auto& node : nodes) list->add(core::execution::HostObjectPtr(node));
  return list;
}

TEST_F(ControlsTest, TheSplitterOperationsPositionOnlyTheFirstDivider) {
  onUi([] {
    auto splitter = NavigationLayoutAdapter::splitter();
    EXPECT_TRUE(splitter->getItems().empty());
    auto a = toolkit::StackPane::create();
    auto b = toolkit::StackPane::create();
    auto c = toolkit::StackPane::create();
    // One item has no divider, so the position has nothing to act on and must be passed over
    // without a failure.
    NavigationLayoutAdapter::splitter(splitter, hostNodes({a}), 0.3);
    EXPECT_EQ(splitter->getItems().size(), 1);
    EXPECT_TRUE(splitter->getDividerPositions().empty());
    // Three items have two dividers; 0.25 is meant for the first alone. The list is checked for
    // content before index 0 is read.
    NavigationLayoutAdapter::splitter(splitter, hostNodes({a, b, c}), 0.25);
    EXPECT_EQ(splitter->getItems().items(), (std::vector<std::shared_ptr<toolkit::Node>>{a, b, c}));
    ASSERT_FALSE(splitter->getDividerPositions().empty());
    EXPECT_DOUBLE_EQ(splitter->getDividerPositions()[0], 0.25);
    // A later divider keeps where it was.
    splitter->setDividerPositions({0.1, 0.9});
    // The items are the same as before, so putting them in again must not reset the dividers: 0.1
    // becomes 0.4 and 0.9 stays.
    NavigationLayoutAdapter::splitter(splitter, hostNodes({a, b, c}), 0.4);
    EXPECT_EQ(splitter->getDividerPositions(), (std::vector<double>{0.4, 0.9}));
    EXPECT_TRUE(core::failureOf([&] { NavigationLayoutAdapter::splitter(splitter, nullptr, 0.5); }));
  });
  // Off the UI thread the operation that touches nodes refuses.
  std::shared_ptr<Splitter> made;
  // The splitter is made and let go on the UI thread and only used outside it, so the refusal
  // below is about the operation itself.
  onUi([&] { made = NavigationLayoutAdapter::splitter(); });
  EXPECT_EQ(failureOf([&] { NavigationLayoutAdapter::splitter(made, hostNodes({}), 0.5); }),
            "JavaFX application thread required");
  // Without this the last pointer would end with the test body, on the test's own thread.
  onUi([&] { made.reset(); });
}

TEST_F(ControlsTest, ButtonActionReplacesTheHandler) {
  onUi([] {
    auto button = Button::create("保存");
    auto first = std::make_shared<CountingAction>();
    auto second = std::make_shared<CountingAction>();
    NavigationLayoutAdapter::buttonAction(button, first);
    button->fire();
    // The second action takes the place of the first instead of joining it: the click raises only
    // the second count, and the first stays at 1 from fire().
    NavigationLayoutAdapter::buttonAction(button, second);
    click(*button->widget());
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 1);
  });
}

// Keeps the reported indices in order. A value that is not a 32-bit integer is recorded as -999,
// so a report of the wrong type fails the comparison instead of vanishing.
class Reports final : public binding::HostConsumer {
 public:
  void accept(const core::execution::HostValue& value) override {
    seen.push_back(value.getIf<std::int32_t>() ? *value.getIf<std::int32_t>() : -999);
  }
  std::vector<std::int32_t> seen;
};

TEST_F(ControlsTest, AnIndexLinkWritesWithoutEchoAndReportsTheControlsOwnChanges) {
  onUi([] {
    auto node = toolkit::StackPane::create();
    auto index = std::make_shared<toolkit::Property<std::int32_t>>(0);
    int writes = 0;
    // The link reads and writes through the two functions and listens to the property. Counting in
    // the writer shows when the link really writes, which the property's value alone could not
    // tell.
    NavigationLayoutAdapter::IndexLink link(
        node, index, [index] { return index->get(); },
        [index, &writes](std::int32_t v) {
          ++writes;
          index->set(v);
        });
    auto reports = std::make_shared<Reports>();
    link.update(2, reports);
    EXPECT_EQ(index->get(), 2);
    // The control already stands at 2, so the writer is not called again and the count stays at 1.
    link.update(2, reports);
    EXPECT_EQ(writes, 1);
    // Writing 2 changed the property the link listens to; reporting that would send the guest its
    // own value back.
    EXPECT_TRUE(reports->seen.empty());
    index->set(1);  // the user picks another
    EXPECT_EQ(reports->seen, std::vector<std::int32_t>{1});
    // Unbinding ends the reports but not the link: the next update fails for its missing consumer,
    // not because the link is closed.
    link.unbind();
    index->set(0);
    EXPECT_EQ(reports->seen, std::vector<std::int32_t>{1});
    EXPECT_TRUE(core::failureOf([&] { link.update(0, nullptr); }));
    link.close();
    // Closing twice is allowed, but any other call after closing fails with the closed message.
    link.close();
    EXPECT_EQ(failureOf([&] { link.update(0, reports); }), "Selection link is closed");
    EXPECT_EQ(failureOf([&] { link.unbind(); }), "Selection link is closed");
  });
}

TEST_F(ControlsTest, AnIndexLinkLetGoOnAnotherThreadEndsOnTheUiThread) {
  std::thread::id uiThread;
  std::thread::id endedOn;
  std::unique_ptr<NavigationLayoutAdapter::IndexLink> link;
  onUi([&] {
    uiThread = std::this_thread::get_id();
    // The link holds the only pointer to its observable: the observable ends
    // where the link does.
    auto* held = new toolkit::Property<std::int32_t>(0);
    // The deleter notes the thread on which the property ends, which makes the moment the link
    // lets go visible to the test.
    std::shared_ptr<toolkit::Property<std::int32_t>> index(held, [&endedOn](toolkit::Property<std::int32_t>* p) {
      endedOn = std::this_thread::get_id();
      delete p;
    });
    // The getter and setter carry the raw pointer, so they own nothing, and the local index ends
    // with this block. From then on the link's share alone keeps the property alive.
    link = std::make_unique<NavigationLayoutAdapter::IndexLink>(
        toolkit::StackPane::create(), index, [held] { return held->get(); }, [held](std::int32_t v) { held->set(v); });
    // An update gives the link a consumer, so letting go has to end a link in use and not just an
    // idle one.
    link->update(1, std::make_shared<Reports>());
  });
  link.reset();  // never closed, let go here
  // An empty turn on the UI thread: the end that reset() passed there has to run before endedOn is
  // read.
  onUi([] {});
  EXPECT_EQ(endedOn, uiThread);
}

// The counterpart of hostNodes for titles: each text becomes a host value, and the order decides
// which page it is paired with.
std::shared_ptr<core::execution::HostList> hostTexts(const std::vector<std::string>& texts) {
  auto list = std::make_shared<core::execution::HostArrayList>();
  for (const auto& text : texts) list->add(core::execution::HostValue(text));
  return list;
}

TEST_F(ControlsTest, AHeaderlessTabPaneKeepsItsTabsAndSwitchesBySelection) {
  onUi([] {
    auto tabs = Tabs::create();
    EXPECT_TRUE(hasClass(*tabs, "vesk-tabs"));
    tabs->setHeaderVisible(false);
    // Hiding the header twice must not add the style class twice, or a single removal would leave
    // one behind. That is why the class is counted and not just looked up.
    tabs->setHeaderVisible(false);
    EXPECT_EQ(std::count(tabs->styleClasses().begin(), tabs->styleClasses().end(), "vesk-tabs-headerless"), 1);
    auto home = toolkit::StackPane::create();
    auto proxies = toolkit::StackPane::create();
    NavigationLayoutAdapter::tabs(tabs, hostTexts({"首页", "代理"}), hostNodes({home, proxies}));
    ASSERT_EQ(tabs->getTabs().size(), 2);
    const auto first = tabs->getTabs().at(0);
    const auto second = tabs->getTabs().at(1);
    EXPECT_EQ(first->getContent(), home);
    EXPECT_EQ(second->getText(), "代理");

    // The same pages keep their tabs and change nothing; a moved page moves its tab.
    int changes = 0;
    auto counting = toolkit::InvalidationListener::of([&](toolkit::Observable&) { ++changes; });
    // Added after the first fill, so only the later calls are counted.
    tabs->getTabs().addListener(counting);
    NavigationLayoutAdapter::tabs(tabs, hostTexts({"首页", "代理"}), hostNodes({home, proxies}));
    EXPECT_EQ(changes, 0);
    // A tab belongs to its page, not to its position: swapping the pages swaps the same two tab
    // objects. The count of 1 means the order is changed in one step, without a state in between
    // where a tab is missing.
    NavigationLayoutAdapter::tabs(tabs, hostTexts({"代理", "首页"}), hostNodes({proxies, home}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tabs->getTabs().at(0), second);
    EXPECT_EQ(tabs->getTabs().at(1), first);
    // One title for two pages is refused before the tabs are touched, so both are still there
    // afterwards.
    EXPECT_EQ(failureOf([&] {
                NavigationLayoutAdapter::tabs(tabs, hostTexts({"一"}), hostNodes({home, proxies}));
              }),
              "Tab titles and pages must be paired");
    EXPECT_EQ(tabs->getTabs().size(), 2);

    // The index link over the selection: written without echo, the pane's
    // own choice reported.
    auto link = NavigationLayoutAdapter::tabsSelection(tabs);
    auto reports = std::make_shared<Reports>();
    // Selecting through the link moves the pane to the second tab but reports nothing; the direct
    // select(0) below stands for the user's choice and is reported.
    link->update(1, reports);
    EXPECT_EQ(tabs->getSelectionModel().getSelectedIndex(), 1);
    EXPECT_TRUE(reports->seen.empty());
    tabs->getSelectionModel().select(0);
    EXPECT_EQ(reports->seen, std::vector<std::int32_t>{0});
    link->close();
    tabs->setHeaderVisible(true);
    EXPECT_FALSE(hasClass(*tabs, "vesk-tabs-headerless"));
  });
}

TEST(KitStylesheets, AreResourcesOfTheHostPackage) {
  // The leading colon makes these Qt resource paths, so the sheets are read from the program
  // itself and a sheet left out of the resources fails to open. Each must also hold the themed
  // root selector.
  for (const char* name : {"components.css", "inputs.css", "data.css"}) {
    QFile sheet(QString(":/dev/vesklanguage/ui/component/") + name);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << name;
    EXPECT_TRUE(sheet.readAll().contains(".vesk-root:themed")) << name;
  }
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
