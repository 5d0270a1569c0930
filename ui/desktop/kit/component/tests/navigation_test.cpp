// The kit's navigation controls driven as the navigation adapter and the
// user drive them: the pagination's clamped page and its buttons, the
// steps' marks and pulled-back step, the index links over both, the
// breadcrumb's links (one rebuilt by its own action), the menu's groups and
// the float button's place over its content.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/breadcrumb.hpp"
#include "ui/desktop/kit/component/float_button.hpp"
#include "ui/desktop/kit/component/menu.hpp"
#include "ui/desktop/kit/component/navigation_layout_adapter.hpp"
#include "ui/desktop/kit/component/pagination.hpp"
#include "ui/desktop/kit/component/steps.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using NavigationTest = toolkit::testing::OffscreenToolkit;

// An empty text means the body did not fail. A failure without a message gets a text of its own,
// so the two cannot be confused.
std::string failureOf(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->message().value_or("(no message)") : "";
}

// "label prev next": the page label, then "-" for a disabled button and
// "+" for an enabled one.
std::string shown(const Pagination& pagination) {
  return pagination.pageLabel()->getText() + " " + (pagination.previousButton()->isDisable() ? "-" : "+") +
         (pagination.nextButton()->isDisable() ? "-" : "+");
}

// Each child's text, a step label followed by its mark.
std::string shown(const Steps& steps) {
  std::string text;
  for (const auto& child : steps.childNodes()) {
    // The cast is unchecked: the arrows between the steps have to be labels too. They carry no
    // mark, so only their text is added.
    const auto& label = static_cast<const toolkit::Label&>(*child);
    if (!text.empty()) text += " ";
    text += label.getText();
    for (const auto& name : label.styleClasses()) {
      // The prefix has 10 characters, so "vesk-step-current" is shown as "{current}".
      if (name.starts_with("vesk-step-")) text += "{" + name.substr(10) + "}";
    }
  }
  return text;
}

class Reports final : public binding::HostConsumer {
 public:
  void accept(const core::execution::HostValue& value) override {
    // A report that is not a 32-bit integer is recorded as -999, so it fails the comparison
    // instead of dereferencing a null pointer.
    seen.push_back(value.getIf<std::int32_t>() ? *value.getIf<std::int32_t>() : -999);
  }
  std::vector<std::int32_t> seen;
};

std::shared_ptr<core::execution::HostList> hostTexts(const std::vector<const char*>& texts) {
  auto list = std::make_shared<core::execution::HostArrayList>();
  // A null entry becomes an empty host value, which lets a test pass a null title.
  for (const char* text : texts)
    list->add(text ? core::execution::HostValue(std::string(text)) : core::execution::HostValue());
  return list;
}

TEST_F(NavigationTest, APaginationClampsItsPageIntoThePages) {
  struct Case {
    const char* what;
    std::int32_t total, size;
    std::function<void(Pagination&)> act;
    std::int32_t page;
    const char* shown;
  };
  // The page count is the total divided by the size, rounded up, and at least 1: 25 items by 10
  // make 3 pages, and no items still make "1 / 1". In the last row page and page count are both
  // 2147483647, where a page + 1 computed in 32 bits would overflow.
  const std::vector<Case> cases{
      {"no items", 0, 10, [](Pagination&) {}, 1, "1 / 1 --"},
      {"25 items", 25, 10, [](Pagination&) {}, 1, "1 / 3 -+"},
      {"next twice", 25, 10, [](Pagination& p) { p.next(), p.next(); }, 3, "3 / 3 +-"},
      {"next beyond the last", 25, 10, [](Pagination& p) { p.next(), p.next(), p.next(); }, 3, "3 / 3 +-"},
      {"previous on the first", 25, 10, [](Pagination& p) { p.previous(); }, 1, "1 / 3 -+"},
      {"page 0", 25, 10, [](Pagination& p) { p.setCurrentPage(0); }, 1, "1 / 3 -+"},
      {"page 99", 25, 10, [](Pagination& p) { p.setCurrentPage(99); }, 3, "3 / 3 +-"},
      {"total lowered below the page", 100, 10,
       [](Pagination& p) {
         // 100 items by 10 make 10 pages, so page 8 is valid at first. With 5 items a single page
         // is left, and lowering the total has to pull the page back to 1.
         p.setCurrentPage(8);
         p.setTotalItems(5);
       },
       1, "1 / 1 --"},
      {"smaller pages keep the page", 25, 10,
       [](Pagination& p) {
         // The page number is what is kept, not the items on view: page 2 stays page 2 when 3
         // pages become 25.
         p.setCurrentPage(2);
         p.setPageSize(1);
       },
       2, "2 / 25 ++"},
      {"a total near the largest integer", INT32_MAX, 1, [](Pagination& p) { p.setCurrentPage(INT32_MAX); }, INT32_MAX,
       "2147483647 / 2147483647 +-"},
  };
  onUi([&] {
    for (const auto& c : cases) {
      // Each row gets a new pagination, so no page or total carries over from the row before.
      auto pagination = Pagination::create(c.total, c.size);
      c.act(*pagination);
      EXPECT_EQ(pagination->getCurrentPage(), c.page) << c.what;
      EXPECT_EQ(shown(*pagination), c.shown) << c.what;
    }
  });
}

TEST_F(NavigationTest, APaginationRefusesANegativeTotalAndAnEmptyPage) {
  onUi([] {
    EXPECT_EQ(failureOf([] { Pagination::create(-1, 10); }), "Total cannot be negative");
    EXPECT_EQ(failureOf([] { Pagination::create(5, 0); }), "Page size must be positive");
    auto pagination = Pagination::create(25, 10);
    EXPECT_EQ(failureOf([&] { pagination->setTotalItems(-5); }), "Total cannot be negative");
    EXPECT_EQ(failureOf([&] { pagination->setPageSize(-1); }), "Page size must be positive");
    // A refused setter leaves the old numbers standing, so the 3 pages used by the clicks below
    // still hold.
    EXPECT_EQ(pagination->getTotalItems(), 25);
    EXPECT_EQ(pagination->getPageSize(), 10);
    // The buttons move the page as the user clicks them.
    toolkit::testing::click(*pagination->nextButton()->widget());
    EXPECT_EQ(shown(*pagination), "2 / 3 ++");
    toolkit::testing::click(*pagination->previousButton()->widget());
    EXPECT_EQ(pagination->getCurrentPage(), 1);
  });
}

TEST_F(NavigationTest, StepsMarkTheirProgressAndPullBackTheCurrentStep) {
  onUi([] {
    auto steps = NavigationLayoutAdapter::createSteps();
    EXPECT_EQ(shown(*steps), "");
    EXPECT_EQ(steps->getCurrentStep(), 0);
    // Without titles the current step reads 0, yet no index is valid, so even setting 0 is
    // refused.
    EXPECT_EQ(failureOf([&] { steps->setCurrentStep(0); }), "Index out of range: 0");

    NavigationLayoutAdapter::steps(steps, hostTexts({"A", "Review", "Done"}));
    EXPECT_EQ(shown(*steps), "1. A{current} \u2192 2. Review{waiting} \u2192 3. Done{waiting}");
    // Steps before the current one are complete and those after it are waiting, so moving to index
    // 2 changes the mark of every step.
    steps->setCurrentStep(2);
    EXPECT_EQ(shown(*steps), "1. A{complete} \u2192 2. Review{complete} \u2192 3. Done{current}");
    // 3 is one past the last index and -1 one before the first. After either failure the step must
    // still be 2.
    for (const std::int32_t outside : {3, -1}) {
      EXPECT_EQ(failureOf([&] { steps->setCurrentStep(outside); }), "Index out of range: " + std::to_string(outside));
      EXPECT_EQ(steps->getCurrentStep(), 2);
    }
    // Taking the last step away pulls the current one back to the new last.
    NavigationLayoutAdapter::steps(steps, hostTexts({"A", "Review"}));
    EXPECT_EQ(steps->getCurrentStep(), 1);
    EXPECT_EQ(shown(*steps), "1. A{complete} \u2192 2. Review{current}");
    // A null title is shown as the text "null" and does not fail the update.
    NavigationLayoutAdapter::steps(steps, hostTexts({nullptr}));
    EXPECT_EQ(shown(*steps), "1. null{current}");
    // With no titles left the step falls back to 0, as in new steps, and no arrow or label stays
    // behind.
    NavigationLayoutAdapter::steps(steps, hostTexts({}));
    EXPECT_EQ(steps->getCurrentStep(), 0);
    EXPECT_TRUE(steps->childNodes().empty());
  });
}

TEST_F(NavigationTest, IndexLinksFollowThePageAndTheStepAndReportWhatTheControlDoes) {
  onUi([] {
    auto pagination = Pagination::create(100, 10);
    auto pages = NavigationLayoutAdapter::paginationSelection(pagination);
    auto reports = std::make_shared<Reports>();
    int changes = 0;
    // Counts the changes of the page itself, apart from the reports, so a needless write by the
    // link can be told from a needless report.
    auto counter = toolkit::InvalidationListener::of([&changes](toolkit::Observable&) { ++changes; });
    pagination->currentPageProperty().addListener(counter);
    pages->update(8, reports);
    EXPECT_EQ(pagination->getCurrentPage(), 8);
    pages->update(8, reports);  // shown already: nothing is written
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(reports->seen.empty());
    // The control's own clamp while bound is reported; a written one is not.
    pagination->setTotalItems(5);
    EXPECT_EQ(reports->seen, std::vector<std::int32_t>{1});
    // Raising the total again leaves the page at 1, so there is nothing to report.
    pagination->setTotalItems(100);
    // The pages start at 1, so the guest's 0 is clamped to 1. That result comes from the link's
    // own update and is not sent back.
    pages->update(0, reports);
    EXPECT_EQ(pagination->getCurrentPage(), 1);
    EXPECT_EQ(reports->seen, std::vector<std::int32_t>{1});
    toolkit::testing::click(*pagination->nextButton()->widget());
    EXPECT_EQ(reports->seen, (std::vector<std::int32_t>{1, 2}));
    pages->unbind();
    // The page still moves after unbind, but the callback no longer hears of it.
    pagination->next();
    EXPECT_EQ(reports->seen.size(), 2U);
    pages->close();

    auto steps = NavigationLayoutAdapter::createSteps();
    // The link is made while the steps have no titles yet. An index is checked only when an update
    // writes it.
    auto step = NavigationLayoutAdapter::stepsSelection(steps);
    NavigationLayoutAdapter::steps(steps, hostTexts({"A", "B", "C"}));
    auto stepReports = std::make_shared<Reports>();
    step->update(2, stepReports);
    EXPECT_EQ(steps->getCurrentStep(), 2);
    // A step outside the titles fails the update and leaves the link usable.
    EXPECT_EQ(failureOf([&] { step->update(5, stepReports); }), "Index out of range: 5");
    // The current step is pulled back from 2 to 0 and reported, which shows that the callback is
    // still bound after the failed update.
    NavigationLayoutAdapter::steps(steps, hostTexts({"A"}));
    EXPECT_EQ(stepReports->seen, std::vector<std::int32_t>{0});
    step->close();
    EXPECT_EQ(failureOf([&] { step->update(0, stepReports); }), "Selection link is closed");
  });
  // Declared outside the UI calls because the link is requested on the test's thread, which must
  // be refused. The steps themselves are created and released on the UI thread.
  std::shared_ptr<Steps> steps;
  onUi([&] { steps = NavigationLayoutAdapter::createSteps(); });
  EXPECT_EQ(failureOf([&] { NavigationLayoutAdapter::stepsSelection(steps); }), "JavaFX application thread required");
  onUi([&] { steps.reset(); });
}

// Records the chosen index like the consumer above, and can then run an action from inside the
// report. This is how a test changes a control while its own click is still being handled.
class Choices final : public binding::HostConsumer {
 public:
  void accept(const core::execution::HostValue& value) override {
    seen.push_back(value.getIf<std::int32_t>() ? *value.getIf<std::int32_t>() : -999);
    // The index is recorded before the action runs, so it is in the list even if the action
    // replaces the control that reported it.
    if (then) then(seen.back());
  }
  std::vector<std::int32_t> seen;
  std::function<void(std::int32_t)> then;
};

std::string texts(const toolkit::Node& parent) {
  std::string shown;
  for (const auto& child : parent.childNodes()) {
    if (!shown.empty()) shown += " ";
    // Links and separators are both read as labeled nodes. The cast is unchecked, so any other
    // kind of child would break this helper.
    shown += static_cast<const toolkit::Labeled&>(*child).getText();
  }
  return shown;
}

TEST_F(NavigationTest, ABreadcrumbLinksItsItemsAndSurvivesALinkThatRebuildsIt) {
  onUi([] {
    auto breadcrumb = Breadcrumb::create();
    auto choices = std::make_shared<Choices>();
    NavigationLayoutAdapter::breadcrumb(breadcrumb, hostTexts({"Home"}), choices);
    EXPECT_EQ(texts(*breadcrumb), "Home");
    // Filling the breadcrumb again replaces its row, so "Home" appears once and not twice.
    NavigationLayoutAdapter::breadcrumb(breadcrumb, hostTexts({"Home", "Docs", "API"}), choices);
    EXPECT_EQ(texts(*breadcrumb), "Home / Docs / API");
    // Items and separators alternate, so item i is child 2 * i: "API" is item 2 at child 4. The
    // last item is a link as well, and a click on it reports 2.
    EXPECT_TRUE(dynamic_cast<toolkit::Hyperlink*>(breadcrumb->childNodes()[4].get()));
    toolkit::testing::click(*breadcrumb->childNodes()[4]->widget());
    EXPECT_EQ(choices->seen, std::vector<std::int32_t>{2});

    // The clicked link's own action takes it out of the row.
    // (Weakly: the choices hold the action.)
    std::weak_ptr<Breadcrumb> weak = breadcrumb;
    std::weak_ptr<Choices> heard = choices;
    choices->then = [weak, heard](std::int32_t) {
      auto row = weak.lock();
      auto same = heard.lock();
      // This runs inside the click on "Docs" and removes the very link being clicked. The row has
      // to get through that without touching the old link afterwards.
      if (row && same) NavigationLayoutAdapter::breadcrumb(row, hostTexts({"Home"}), same);
    };
    // Two weak handles, because node and widget end at different times. The weak pointer expires
    // with the last owner of the node, and the QPointer turns null when Qt deletes the widget.
    std::weak_ptr<toolkit::Node> link = breadcrumb->childNodes()[2];
    QPointer<QWidget> widget = breadcrumb->childNodes()[2]->widget();
    toolkit::testing::click(*widget);
    EXPECT_EQ(choices->seen, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(texts(*breadcrumb), "Home");
    // Nothing may hold on to the replaced node once the click has returned.
    EXPECT_TRUE(link.expired());
    // Its widget waits for the event loop.
    EXPECT_FALSE(widget.isNull());
    // Delivers the pending deferred deletes now, for all receivers. The widget cannot be deleted
    // at once because its own click handler is still on the stack when the row is rebuilt.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
    EXPECT_TRUE(core::failureOf([] { Breadcrumb::Item(nullptr, nullptr); }));
  });
}

TEST_F(NavigationTest, AMenuShowsOneMenuPerGroupAndAChosenItemReportsItsPlaceOnce) {
  onUi([] {
    auto menu = Menu::create();
    EXPECT_TRUE(menu->getStyleClass().contains("vesk-menu"));
    auto files = std::make_shared<Choices>();
    // One consumer per group, so a choice reported to the wrong group would be noticed.
    auto edits = std::make_shared<Choices>();
    // menuGroup takes the title by pointer, so each title needs a named string to point to.
    const std::string file = "文件";
    const std::string edit = "编辑";
    const std::string none = "空";
    NavigationLayoutAdapter::menuGroup(menu, &file, hostTexts({"新建", "打开"}), files);
    NavigationLayoutAdapter::menuGroup(menu, &edit, hostTexts({"复制"}), edits);
    // A group without items still gets its menu, which is simply empty.
    NavigationLayoutAdapter::menuGroup(menu, &none, hostTexts({}), edits);
    ASSERT_EQ(menu->getMenus().size(), 3);
    EXPECT_EQ(menu->getMenus().at(0)->getText(), "文件");
    EXPECT_EQ(menu->getMenus().at(0)->getItems().size(), 2);
    EXPECT_TRUE(menu->getMenus().at(2)->getItems().empty());
    // The reported index counts within the group: the second item of the first menu reports 1 to
    // its consumer, and the first item of the second menu reports 0 to the other.
    menu->getMenus().at(0)->getItems().at(1)->fire();
    menu->getMenus().at(1)->getItems().at(0)->fire();
    EXPECT_EQ(files->seen, std::vector<std::int32_t>{1});
    EXPECT_EQ(edits->seen, std::vector<std::int32_t>{0});
    NavigationLayoutAdapter::clearMenu(menu);
    EXPECT_TRUE(menu->getMenus().empty());
    // The declared add appends a menu of the given items.
    auto added = menu->add("视图", {toolkit::MenuItem::create("放大")});
    EXPECT_EQ(menu->getMenus().size(), 1);
    EXPECT_EQ(added->getItems().size(), 1);
    // A null item is refused before the new menu joins the bar, so the count below stays at 1.
    EXPECT_TRUE(core::failureOf([&] { menu->add("x", {nullptr}); }));
    EXPECT_EQ(menu->getMenus().size(), 1);
  });
}

TEST_F(NavigationTest, AFloatButtonSitsBottomRightAboveTheContentAndAttachesOnce) {
  onUi([] {
    auto host = NavigationLayoutAdapter::floatButton(nullptr);
    auto first = toolkit::StackPane::create();
    auto second = toolkit::StackPane::create();
    NavigationLayoutAdapter::floatButtonContent(host, first);
    // Setting content again replaces the earlier content and does not stack on it. The content has
    // to stay at index 0 with the button after it, because later children are drawn above earlier
    // ones.
    NavigationLayoutAdapter::floatButtonContent(host, second);
    const auto& stack = host->node();
    ASSERT_EQ(stack->getChildren().size(), 2);
    EXPECT_EQ(stack->getChildren().at(0), second);
    EXPECT_EQ(stack->getChildren().at(1), host->button());
    // The stack is in no scene here, so the test gives it a size and runs the layout itself.
    stack->resizeRelocate(0, 0, 200, 100);
    stack->layout();
    const auto& button = *host->button();
    // The right and bottom edges are checked, not the position, so the test holds for any size of
    // the button. The right edge belongs at 200 less the margin and the bottom edge at 100 less
    // the margin.
    EXPECT_DOUBLE_EQ(button.getLayoutX() + button.getWidth(), 200.0 - FloatButton::kMargin);
    EXPECT_DOUBLE_EQ(button.getLayoutY() + button.getHeight(), 100.0 - FloatButton::kMargin);

    auto other = toolkit::StackPane::create();
    // The button still sits in the host's stack, so attaching it elsewhere is refused, and the
    // other pane must not have been touched.
    EXPECT_EQ(failureOf([&] { host->button()->attachTo(other); }), "Float button already has a parent");
    EXPECT_TRUE(other->getChildren().empty());
    stack->getChildren().remove(std::shared_ptr<toolkit::Node>(host->button()));
    // Once it is out of its parent the button may be attached again. The call returns the button
    // itself.
    EXPECT_EQ(host->button()->attachTo(other), host->button());
    EXPECT_TRUE(core::failureOf([] { FloatButton::create("x")->attachTo(nullptr); }));

    // The count lives outside the runnable, so the test can read it without keeping the runnable
    // it hands to the host.
    auto runs = std::make_shared<int>(0);
    struct Count final : binding::HostRunnable {
      explicit Count(std::shared_ptr<int> n) : runs(std::move(n)) {}
      void run() override { ++*runs; }
      std::shared_ptr<int> runs;
    };
    // The action is set after the button has moved to another pane. It still runs, so it follows
    // the button and not its place in the host's stack.
    host->action(std::make_shared<Count>(runs));
    host->button()->fire();
    EXPECT_EQ(*runs, 1);
    host->close();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
