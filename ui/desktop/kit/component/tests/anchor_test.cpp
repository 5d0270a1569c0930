// The kit's anchor over a scroll pane in a scene, on a clock the test
// moves: which section is active as the pane scrolls, a click's animated
// scroll, the anchor host's index and the adapter's refill.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/anchor.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/navigation_layout_adapter.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;

// Records the reported indexes in order. A value that is not a 32-bit integer is stored as -999,
// which cannot be mistaken for an index or for the -1 of an empty anchor.
class IndexReports final : public binding::HostConsumer {
 public:
  void accept(const core::execution::HostValue& value) override {
    seen.push_back(value.getIf<std::int32_t>() ? *value.getIf<std::int32_t>() : -999);
  }
  std::vector<std::int32_t> seen;
};

// An empty result means the body raised nothing; a failure that carries no message gives "(no
// message)", so the two cases stay distinct.
std::string refusalOf(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->message().value_or("(no message)") : "";
}

// An anchor host 300 wide and 200 high in a scene, over sections of the
// heights given (16 apart).
class AnchorTest : public ui::toolkit::testing::ClockedToolkit {
 protected:
  // Everything that touches nodes is released on the UI thread, and before the base class's own
  // teardown. The host is null if a test ended before calling show.
  void TearDown() override {
    onUi([this] {
      if (host) host->close();
      scene.reset();
      host.reset();
      sections.clear();
    });
    ClockedToolkit::TearDown();
  }

  // On the UI thread.
  void show(const std::vector<double>& heights) {
    host = NavigationLayoutAdapter::anchorHost();
    auto titles = std::make_shared<core::execution::HostArrayList>();
    auto nodes = std::make_shared<core::execution::HostArrayList>();
    for (std::size_t i = 0; i < heights.size(); ++i) {
      auto section = ui::toolkit::StackPane::create();
      // The empty panes have no content to give them a height, so both minimum and preferred
      // height are set; the section offsets that the tests count on follow from them.
      section->setMinHeight(heights[i]);
      section->setPrefHeight(heights[i]);
      sections.push_back(section);
      titles->add(core::execution::HostValue("S" + std::to_string(i)));
      nodes->add(core::execution::HostObjectPtr(section));
    }
    NavigationLayoutAdapter::anchor(host, titles, nodes);
    scene = ui::toolkit::Scene::create(host, 300, 200);
    // No stage shows this scene, so the host is sized and laid out by hand; otherwise the content
    // and viewport heights the tests read would not be settled.
    host->resizeRelocate(0, 0, 300, 200);
    host->layout();
  }

  // Gives the link texts in order, with "*" after each one that carries the active style class, so
  // one comparison checks the titles, their order and the highlight together. The cast relies on
  // the anchor's children all being labeled controls.
  std::vector<std::string> links() const {
    std::vector<std::string> shown;
    for (const auto& child : host->anchor()->childNodes()) {
      const auto& link = static_cast<const ui::toolkit::Labeled&>(*child);
      const auto& classes = link.styleClasses();
      const bool active = std::find(classes.begin(), classes.end(), Anchor::kActive) != classes.end();
      shown.push_back(link.getText() + (active ? "*" : ""));
    }
    return shown;
  }

  std::shared_ptr<NavigationLayoutAdapter::AnchorHost> host;
  std::vector<std::shared_ptr<ui::toolkit::StackPane>> sections;
  std::shared_ptr<ui::toolkit::Scene> scene;
};

TEST_F(AnchorTest, TheSectionAtTheViewportsTopIsActive) {
  // Sections at 0, 216 and 432 in a column 632 high.
  struct Case {
    const char* what;
    std::vector<double> heights;
    double offset;  // pixels scrolled
    std::int32_t active;
  };
  // The cases pin a tolerance of one pixel: the second section starts at 216, yet it is already
  // active at 215 and not at 214.
  const std::vector<Case> cases{
      {"the top", {200, 200, 200}, 0, 0},
      {"just before the second", {200, 200, 200}, 214, 0},
      {"one pixel short of the second", {200, 200, 200}, 215, 1},
      {"the second at the top", {200, 200, 200}, 216, 1},
      {"the bottom", {200, 200, 200}, 432, 2},
  };
  for (const auto& c : cases) {
    onUi([&] {
      if (host) host->close();
      // show appends to the sections, so those of the previous case have to go first.
      sections.clear();
      show(c.heights);
      auto& pane = *host->scrollPane();
      // The scroll value is a share of the overflow, not a pixel count: a viewport the full 200
      // high leaves 632 - 200 = 432, so an offset of 216 becomes 0.5. The cap at 1.0 covers an
      // overflow smaller than the offset asked for.
      const double overflow = pane.getContent()->getHeight() - pane.getViewportBounds().getHeight();
      pane.setVvalue(std::min(c.offset / overflow, 1.0));
      EXPECT_EQ(host->getActiveIndex(), c.active) << c.what;
    });
  }
}

TEST_F(AnchorTest, AClickScrollsToTheSectionIn240msAndTheIndexFollows) {
  auto reports = std::make_shared<IndexReports>();
  std::shared_ptr<NavigationLayoutAdapter::IndexLink> link;
  onUi([&] {
    show({200, 200, 200});
    link = NavigationLayoutAdapter::anchorSelection(host);
    link->update(0, reports);
    EXPECT_EQ(links(), (std::vector<std::string>{"S0*", "S1", "S2"}));
    // Child 2 is the link of the last section, S2, whose top lies at 432.
    ui::toolkit::testing::click(*host->anchor()->childNodes()[2]->widget());
  });
  // Half of the 240 ms: the pane must already have moved, which tells an animated scroll from one
  // that waits and then jumps.
  advance(120ms);
  onUi([&] { EXPECT_GT(host->scrollPane()->getVvalue(), 0.0); });
  advance(120ms);
  onUi([&] {
    EXPECT_GT(host->scrollPane()->getVvalue(), 0.99);  // the last top over the overflow
    EXPECT_EQ(host->getActiveIndex(), 2);
    EXPECT_EQ(links(), (std::vector<std::string>{"S0", "S1", "S2*"}));
    // Each change reached the guest once, none twice in a row.
    ASSERT_FALSE(reports->seen.empty());
    // Only the last report is fixed. Whether the scroll also reports section 1 on its way depends
    // on where the pulses fall, so the loop checks just that no two neighbours are equal.
    EXPECT_EQ(reports->seen.back(), 2);
    for (std::size_t i = 1; i < reports->seen.size(); ++i) EXPECT_NE(reports->seen[i], reports->seen[i - 1]);
    link->close();
  });
}

TEST_F(AnchorTest, TheAdapterPairsTitlesWithSectionsAndKeepsTheActiveSection) {
  onUi([&] {
    show({200, 200, 200});
    host->select(1);
    EXPECT_EQ(host->getActiveIndex(), 1);
    // The nearest indexes outside 0 to 2 on either side; both are ignored without a failure and
    // leave section 1 active.
    for (const std::int32_t outside : {-1, 3}) {
      host->select(outside);
      EXPECT_EQ(host->getActiveIndex(), 1);
    }
    auto titles = std::make_shared<core::execution::HostArrayList>();
    titles->add(core::execution::HostValue(std::string("only")));
    // One title against no sections: the mismatch is refused before the items are touched, so the
    // three old ones are still there afterwards.
    EXPECT_EQ(refusalOf([&] {
                NavigationLayoutAdapter::anchor(host, titles, std::make_shared<core::execution::HostArrayList>());
              }),
              "Anchor titles and sections must be paired");
    EXPECT_EQ(host->anchor()->getItems().size(), 3);
    // The active section moves to the front: the same item stays active.
    auto again = std::make_shared<core::execution::HostArrayList>();
    auto nodes = std::make_shared<core::execution::HostArrayList>();
    // Refills with sections 1 and 0 under new titles, dropping section 2, so neither the old index
    // nor the old title can identify the active item.
    for (const std::size_t i : {1U, 0U}) {
      again->add(core::execution::HostValue("T" + std::to_string(i)));
      nodes->add(core::execution::HostObjectPtr(sections[i]));
    }
    NavigationLayoutAdapter::anchor(host, again, nodes);
    // The match is by section: section 1 stays active though it moved from index 1 to 0 and its
    // title from "S1" to "T1".
    EXPECT_EQ(host->anchor()->getActiveItem()->target(), sections[1]);
    // Emptied: no items, index -1.
    NavigationLayoutAdapter::anchor(host, std::make_shared<core::execution::HostArrayList>(),
                                    std::make_shared<core::execution::HostArrayList>());
    EXPECT_EQ(host->getActiveIndex(), -1);
    EXPECT_TRUE(host->anchor()->childNodes().empty());
  });
}

TEST_F(AnchorTest, ASectionElsewhereIsRefusedAndAClosedAnchorJumps) {
  onUi([&] {
    show({200, 200, 200});
    auto stray = ui::toolkit::StackPane::create();
    // Makes the stray pane the root of a scene of its own, so it is no descendant of the scroll
    // content.
    auto elsewhere = ui::toolkit::Scene::create(stray, 10, 10);
    const std::string text = "x";
    // The title goes in by pointer, which is what lets the check further down pass a null title
    // and expect a failure.
    auto item = std::make_shared<Anchor::Item>(&text, stray);
    EXPECT_EQ(refusalOf([&] { host->anchor()->scrollTo(item); }), "Target must belong to the scroll content");
    EXPECT_EQ(host->scrollPane()->getVvalue(), 0.0);
    EXPECT_TRUE(core::failureOf([&] { Anchor::Item(nullptr, stray); }));
    // Closed, the anchor's link moves the pane at once.
    host->anchor()->close();
    // The clock is not advanced after this click, so the checks below pass only if the pane moves
    // within the click itself.
    ui::toolkit::testing::click(*host->anchor()->childNodes()[2]->widget());
    EXPECT_GT(host->scrollPane()->getVvalue(), 0.99);  // the last top over the overflow
    EXPECT_EQ(host->getActiveIndex(), 2);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
