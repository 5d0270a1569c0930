// The small display controls and the display adapter's share for them: the
// badge's indicator by count, the card's top by title and header, the
// collapse's start, link, motion and closing, the descriptions' rows, the
// empty state, and the colours their themed rules give.

#include <gtest/gtest.h>

#include <QColor>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/small_display.hpp"
#include "ui/toolkit/region_painter.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"
#include "ui/toolkit/testing/control_events.hpp"

namespace vesk::ui::desktop::kit {
namespace {

namespace toolkit = ui::toolkit;
using core::execution::HostValue;
using SmallDisplayTest = toolkit::testing::ClockedToolkit;

class ExpandedReports final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  std::vector<std::string> values;
};

std::shared_ptr<core::execution::HostList> descriptionLabels(const std::vector<std::string>& texts) {
  auto list = std::make_shared<core::execution::HostArrayList>();
  for (const std::string& text : texts) list->add(HostValue(text));
  return list;
}

std::shared_ptr<core::execution::HostList> descriptionValues(const std::vector<std::shared_ptr<toolkit::Node>>& nodes) {
  auto list = std::make_shared<core::execution::HostArrayList>();
  for (const auto& node : nodes) list->add(HostValue(std::static_pointer_cast<core::execution::HostObject>(node)));
  return list;
}

TEST_F(SmallDisplayTest, ABadgeShowsItsIndicatorTopRightForCountsFromOne) {
  onUi([] {
    auto badge = DisplayAdapter::badge();
    ASSERT_EQ(badge->getChildren().size(), 2);
    EXPECT_EQ(toolkit::StackPane::getAlignment(*badge->indicator()), toolkit::Pos::TOP_RIGHT);
    EXPECT_FALSE(badge->indicator()->isVisible());
    struct Case {
      std::int32_t count;
      bool shown;
      const char* text;
    };
    for (const Case& c : {Case{1, true, "1"}, Case{0, false, "0"}, Case{-3, false, "-3"}, Case{120, true, "120"}}) {
      badge->setCount(c.count);
      EXPECT_EQ(badge->indicator()->isVisible(), c.shown) << c.count;
      EXPECT_EQ(badge->indicator()->getText(), c.text);
    }
    // The content is the first child; the indicator stays above it.
    auto content = toolkit::StackPane::create();
    DisplayAdapter::badgeContent(badge, content);
    EXPECT_EQ(badge->getChildren().items()[0], content);
    EXPECT_EQ(badge->getChildren().items()[1], badge->indicator());
  });
}

TEST_F(SmallDisplayTest, ACardsTopIsItsHeaderElseANonBlankTitle) {
  onUi([] {
    auto card = DisplayAdapter::card(nullptr);
    EXPECT_EQ(card->getTop(), nullptr);
    card->setTitle("  ");
    EXPECT_EQ(card->getTop(), nullptr);
    card->setTitle("Servers");
    EXPECT_EQ(card->getTop(), card->titleLabel());
    auto header = toolkit::StackPane::create();
    card->setHeader(header);
    EXPECT_EQ(card->getTop(), header);
    card->setTitle("Hosts");  // the header stays
    EXPECT_EQ(card->getTop(), header);
    card->setHeader(nullptr);
    EXPECT_EQ(card->getTop(), card->titleLabel());
    EXPECT_EQ(card->titleLabel()->getText(), "Hosts");

    auto body = toolkit::StackPane::create();
    auto footer = toolkit::StackPane::create();
    DisplayAdapter::cardSlots(card, body, footer);
    EXPECT_EQ(card->getCenter(), body);
    EXPECT_EQ(card->getBottom(), footer);
    DisplayAdapter::cardSlots(card, body, nullptr);
    EXPECT_EQ(card->getBottom(), nullptr);
    EXPECT_EQ(footer->getParent(), nullptr);
    auto other = toolkit::StackPane::create();
    DisplayAdapter::cardContent(card, other);
    EXPECT_EQ(card->getCenter(), other);
  });
}

TEST_F(SmallDisplayTest, ACollapseStartsClosedAndReportsOnlyTheUsersToggles) {
  onUi([] {
    auto collapse = DisplayAdapter::collapse(nullptr);
    EXPECT_FALSE(collapse->isExpanded());
    EXPECT_TRUE(collapse->getStyleClass().contains("vesk-collapse"));
    auto content = toolkit::StackPane::create();
    DisplayAdapter::collapseContent(collapse, content);
    EXPECT_EQ(collapse->getContent(), content);

    auto link = DisplayAdapter::collapseExpanded(collapse);
    auto reports = std::make_shared<ExpandedReports>();
    link->update(HostValue(false), reports);
    collapse->setAnimated(false);
    toolkit::testing::click(*collapse->titleRegion()->widget());
    EXPECT_TRUE(collapse->isExpanded());
    EXPECT_EQ(reports->values, (std::vector<std::string>{"true"}));
    link->update(HostValue(false), reports);
    EXPECT_FALSE(collapse->isExpanded());
    EXPECT_EQ(reports->values.size(), 1);
    link->close();

    EXPECT_THROW(DisplayAdapter::collapseContent(nullptr, content), core::NullPointerFailure);
  });
}

TEST_F(SmallDisplayTest, ACollapseAnimatesOnlyWithMotionAndStopsFollowingOnceClosed) {
  std::shared_ptr<Collapse> collapse;
  std::shared_ptr<toolkit::StackPane> root;
  std::shared_ptr<toolkit::Scene> scene;
  const std::string family = "System";
  onUi([&] {
    root = toolkit::StackPane::create();
    KitEnvironment::apply(root, &family, 14.0, false);
    collapse = DisplayAdapter::collapse(nullptr);
    EXPECT_FALSE(collapse->followsConfiguration());  // not in a scene
    root->getChildren().add(collapse);
    scene = toolkit::Scene::create(root, 300, 300);
    EXPECT_TRUE(collapse->followsConfiguration());
    EXPECT_FALSE(collapse->isAnimated());
    collapse->setExpanded(true);
    EXPECT_EQ(collapse->contentShare(), 1.0);  // at once

    KitEnvironment::apply(root, &family, 14.0, true);
    EXPECT_TRUE(collapse->isAnimated());
    collapse->setExpanded(false);
    collapse->setExpanded(true);  // turns back from where it stood
  });
  advance(std::chrono::milliseconds(100));
  onUi([&] { EXPECT_GT(collapse->contentShare(), 0.0); });
  advance(std::chrono::milliseconds(200));
  onUi([&] {
    EXPECT_EQ(collapse->contentShare(), 1.0);
    // Leaving the scene stops following; a closed collapse stays so.
    root->getChildren().remove(collapse);
    EXPECT_FALSE(collapse->followsConfiguration());
    root->getChildren().add(collapse);
    EXPECT_TRUE(collapse->followsConfiguration());
    collapse->close();
    collapse->close();
    EXPECT_FALSE(collapse->followsConfiguration());
    root->getChildren().remove(collapse);
    root->getChildren().add(collapse);
    EXPECT_FALSE(collapse->followsConfiguration());
    KitEnvironment::apply(root, &family, 14.0, false);
    EXPECT_TRUE(collapse->isAnimated());
    collapse.reset();
    scene.reset();
    root.reset();
  });
}

TEST_F(SmallDisplayTest, DescriptionsRebuildTheirRowsFromPairedLabelsAndNodes) {
  onUi([] {
    auto grid = Descriptions::create();
    auto a = toolkit::StackPane::create();
    auto b = toolkit::StackPane::create();
    DisplayAdapter::descriptions(grid, descriptionLabels({"Host", "Port"}), descriptionValues({a, b}));
    EXPECT_EQ(grid->getChildren().size(), 4);
    EXPECT_EQ(grid->cellOf(*a), (std::pair<std::int32_t, std::int32_t>{1, 0}));
    EXPECT_EQ(grid->cellOf(*b), (std::pair<std::int32_t, std::int32_t>{1, 1}));
    const auto label = std::dynamic_pointer_cast<toolkit::Label>(grid->getChildren().items()[2]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getText(), "Port");
    EXPECT_EQ(grid->cellOf(*label), (std::pair<std::int32_t, std::int32_t>{0, 1}));

    // A rebuild starts at row 0 again.
    DisplayAdapter::descriptions(grid, descriptionLabels({"User"}), descriptionValues({b}));
    EXPECT_EQ(grid->getChildren().size(), 2);
    EXPECT_EQ(grid->cellOf(*b), (std::pair<std::int32_t, std::int32_t>{1, 0}));

    // Unpaired lists fail before anything is removed.
    try {
      DisplayAdapter::descriptions(grid, descriptionLabels({"Host", "Port"}), descriptionValues({a}));
      ADD_FAILURE() << "unpaired lists were taken";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_STREQ(failure.what(), "labels and values differ");
    }
    EXPECT_EQ(grid->getChildren().size(), 2);

    DisplayAdapter::descriptions(grid, descriptionLabels({}), descriptionValues({}));
    EXPECT_EQ(grid->getChildren().size(), 0);
    EXPECT_EQ(grid->nextRow(), 0);
  });
}

TEST_F(SmallDisplayTest, AnEmptyStateCentresItsDescription) {
  onUi([] {
    auto empty = Empty::create("No servers");
    ASSERT_EQ(empty->getChildren().size(), 1);
    empty->setDescription("Nothing here");
    empty->resizeRelocate(0, 0, 300, 100);
    empty->layout();
    const auto& label = *empty->descriptionLabel();
    EXPECT_EQ(label.getText(), "Nothing here");
    EXPECT_NEAR(label.getLayoutX() + label.getWidth() / 2, 150, 1);
    EXPECT_NEAR(label.getLayoutY() + label.getHeight() / 2, 50, 1);
  });
}

std::string paintedBackground(const toolkit::Node& node) {
  const auto colour = node.paintedStyle().backgroundColor;
  return colour ? toolkit::RegionPainter::toColor(*colour).name().toStdString() : "none";
}

TEST_F(SmallDisplayTest, TheThemedRulesColourTheIndicatorAndTheCollapseTitle) {
  onUi([] {
    auto root = toolkit::StackPane::create();
    root->getStyleClass().add("vesk-root");
    auto badge = DisplayAdapter::badge();
    badge->setCount(3);
    auto collapse = DisplayAdapter::collapse(nullptr);
    root->getChildren().addAll({badge, collapse});
    auto scene = toolkit::Scene::create(root, 300, 200);
    root->getStylesheets().add(":/dev/vesklanguage/ui/component/components.css");
    root->setStyle(
        "-vesk-surface-raised: #fdfdfd; -vesk-divider: #dddddd; -vesk-text: #111111; "
        "-vesk-danger-filled-normal-background: #d03030; -vesk-danger-filled-normal-foreground: #ffffff; "
        "-vesk-neutral-soft-hovered-background: #eeeeee;");
    root->pseudoClassStateChanged("themed", true);
    scene->applyCss();
    EXPECT_EQ(paintedBackground(*badge->indicator()), "#d03030");
    EXPECT_EQ(paintedBackground(*collapse->titleRegion()), "#fdfdfd");
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
