// The kit's toggles, sliders and display blocks through their links, as the
// guest widgets drive them: what a click reports, what a guest write
// changes without an echo, the rating's and the range's guards, the
// switch's slide on the animation clock, the statistic's locale and the
// timeline's rows.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/choices.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/sliders.hpp"
#include "ui/desktop/kit/component/statistic.hpp"
#include "ui/desktop/kit/component/typography.hpp"
#include "ui/toolkit/clipboard.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region_painter.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;
using TogglesTest = ui::toolkit::testing::OffscreenToolkit;
using core::execution::HostValue;

// What a link reported to the guest, as text forms.
class ToggleReports final : public binding::HostConsumer {
 public:
  // Text forms let one list hold reports of different types and still tell them apart: an integer
  // reads "3", a double "60.0", a cleared choice "null" and a range "[12.0, 12.0]".
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  std::vector<std::string> values;
};

// One flag for each star, in display order, so that an expected vector reads like the row on
// screen: a rating of 3 out of 5 is three true, then two false.
std::vector<bool> selectedStars(const Rate& rate) {
  std::vector<bool> selected;
  for (const auto& star : rate.stars()) selected.push_back(star->isSelected());
  return selected;
}

// Takes the values by copy and moves them on, so callers can pass a braced list or a vector that
// they go on using, as the timeline test does with its nodes.
std::shared_ptr<core::execution::HostArrayList> hostListOf(std::vector<HostValue> values) {
  return std::make_shared<core::execution::HostArrayList>(std::move(values));
}

TEST_F(TogglesTest, TheRatingSelectsTheStarsUpToItAndChecksEveryWrite) {
  onUi([] {
    for (int maximum : {0, -1})
      EXPECT_THROW(
          {
            try {
              // The inner handler checks the message and rethrows. Without the rethrow the block
              // would end normally and the EXPECT_THROW around it would fail.
              Rate::create(maximum);
            } catch (const core::InvalidArgumentFailure& failure) {
              EXPECT_EQ(failure.message(), std::optional<std::string>("maximum must be positive"));
              throw;
            }
          },
          core::InvalidArgumentFailure);

    auto rate = Rate::create(5);
    // An assertion, because the lines below index the stars. It leaves the lambda, not the whole
    // test, which here comes to the same since the lambda is all there is.
    ASSERT_EQ(rate->stars().size(), 5U);
    EXPECT_EQ(rate->stars()[0]->getText(), "★");
    // The list counts from 0 and the spoken text from 1, so index 4 is "Rate 5 of 5".
    EXPECT_EQ(rate->stars()[0]->getAccessibleText(), std::optional<std::string>("Rate 1 of 5"));
    EXPECT_EQ(rate->stars()[4]->getAccessibleText(), std::optional<std::string>("Rate 5 of 5"));
    EXPECT_EQ(selectedStars(*rate), std::vector<bool>(5, false));

    auto link = InputAdapter::rateValue(rate);
    auto heard = std::make_shared<ToggleReports>();
    // One update hands over both the guest's value and the consumer that will hear of changes. A
    // rating of 0 stands for no star.
    link->update(HostValue(std::int32_t{0}), heard);
    // The star at index 2 means a rating of 3 and selects the two before it as well. A second
    // click on a toggle would normally switch it off; the rating keeps the star on and, its value
    // being unchanged, reports nothing.
    ui::toolkit::testing::click(*rate->stars()[2]->widget());
    ui::toolkit::testing::click(*rate->stars()[2]->widget());  // again: kept, reported once
    EXPECT_EQ(selectedStars(*rate), (std::vector<bool>{true, true, true, false, false}));
    ui::toolkit::testing::click(*rate->stars()[0]->widget());
    EXPECT_EQ(selectedStars(*rate), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(heard->values, (std::vector<std::string>{"3", "1"}));

    // 6 is past the maximum of 5. The refusal comes before any change, so the rating stays at the
    // 1 that the last click gave.
    EXPECT_THROW(link->update(HostValue(std::int32_t{6}), heard), core::InvalidArgumentFailure);
    EXPECT_EQ(rate->getRating(), 1);
    link->update(HostValue(std::int32_t{0}), heard);
    EXPECT_EQ(selectedStars(*rate), std::vector<bool>(5, false));
    EXPECT_EQ(heard->values.size(), 2U) << "guest writes are not echoed";
    // The setter guards its range by itself, without a link in between.
    EXPECT_THROW(rate->setRating(-1), core::InvalidArgumentFailure);
    link->close();
  });
}

TEST_F(TogglesTest, TheSegmentedControlChoosesOneItemAndKeepsItAcrossNewItems) {
  onUi([] {
    const HostValue a("A"), b("B"), c("C"), d("D");
    auto segmented = Segmented::create({a, b, c});
    auto link = DisplayAdapter::segmentedValue(segmented);
    auto heard = std::make_shared<ToggleReports>();
    link->update(b, heard);
    // Draws the control as text: the label of a button that is on, "-" for one that is off. "-B-"
    // is the second of three. It fetches the buttons on each call, so it stays right after the
    // items are replaced.
    const auto chosen = [&] {
      std::string shown;
      for (const auto& button : segmented->buttons()) shown += button->isSelected() ? button->getText() : "-";
      return shown;
    };
    EXPECT_EQ(chosen(), "-B-");

    ui::toolkit::testing::click(*segmented->buttons()[2]->widget());
    EXPECT_EQ(chosen(), "--C");
    // Unlike a star, the chosen segment is switched off by a second click, and the guest hears
    // that as "null".
    ui::toolkit::testing::click(*segmented->buttons()[2]->widget());
    EXPECT_EQ(chosen(), "---");
    EXPECT_EQ(heard->values, (std::vector<std::string>{"C", "null"}));

    // A value not among the items: none when a button was chosen, kept when none was.
    segmented->setValue(b);
    segmented->setValue(HostValue("X"));
    EXPECT_TRUE(segmented->getValue().isNull());
    segmented->setValue(HostValue("X"));
    EXPECT_EQ(segmented->getValue(), HostValue("X"));
    // The control can hold a value that no button shows, so the value has to be read from getValue
    // and not worked out from the buttons.
    EXPECT_EQ(chosen(), "---");

    // New items keep the chosen one's equal item; the link hears none, then it.
    link->update(b, heard);
    // Drops what the direct writes above may have reported, so that the list below holds just what
    // the change of items causes.
    heard->values.clear();
    // A copy of the button pointers: the comparison is by identity and would fail if equal items
    // led to new buttons with the same texts.
    const auto buttonsBefore = segmented->buttons();
    DisplayAdapter::segmentedItems(segmented, hostListOf({a, b, c}));
    EXPECT_EQ(segmented->buttons(), buttonsBefore) << "equal items keep the buttons";
    // B moves from index 1 to index 0, so the choice follows the equal item and not the position.
    // The guest hears "null" before "B" and must not take that passing null for the user's choice.
    DisplayAdapter::segmentedItems(segmented, hostListOf({b, d}));
    EXPECT_EQ(chosen(), "B-");
    EXPECT_EQ(heard->values, (std::vector<std::string>{"null", "B"}));
    // With B gone there is nothing to choose again, so here the null is the last word.
    DisplayAdapter::segmentedItems(segmented, hostListOf({d}));
    EXPECT_EQ(chosen(), "-");
    EXPECT_EQ(heard->values.back(), "null");

    // Equal items still get a button each; choosing their value turns on one of them.
    DisplayAdapter::segmentedItems(segmented, hostListOf({a, a}));
    segmented->setValue(a);
    EXPECT_EQ(chosen(), "A-") << "the first of two equal items";
    link->close();
  });
}

TEST_F(TogglesTest, ARadioAloneTurnsOffByClickAndFollowsItsGuestValue) {
  onUi([] {
    auto radio = Radio::create("选项");
    EXPECT_EQ(radio->hostClass()->binaryName(), "dev.vesklanguage.ui.component.Radio");
    EXPECT_TRUE(radio->getStyleClass().contains("vesk-radio"));
    auto link = InputAdapter::radioValue(radio);
    auto heard = std::make_shared<ToggleReports>();
    // Turns the radio on from the guest's side. Neither this nor the equal write after it may
    // reach the consumer, or the guest would hear its own value back.
    link->update(HostValue(true), heard);
    EXPECT_TRUE(radio->isSelected());
    link->update(HostValue(true), heard);
    EXPECT_TRUE(heard->values.empty());
    // Its mark and text take the click: the widget at its own size.
    radio->widget()->resize(radio->widget()->sizeHint());
    // With no group to keep one member on, a click on a selected radio clears it, and this change
    // by the user is reported.
    ui::toolkit::testing::click(*radio->widget());
    EXPECT_EQ(heard->values, (std::vector<std::string>{"false"}));
    link->close();
  });
}

TEST_F(TogglesTest, TheRangeKeepsItsThumbsFromCrossingAndChecksItsBounds) {
  onUi([] {
    // Three kinds of bad pair: crossed ends, a start below the minimum, and a start that is not a
    // number, which 0.0 / 0.0 yields and which a plain "start > end" test would miss.
    for (const auto& [start, end] : {std::pair{30.0, 20.0}, std::pair{-1.0, 20.0}, std::pair{0.0 / 0.0, 20.0}})
      EXPECT_THROW(SliderRange::create(0, 100, start, end), core::InvalidArgumentFailure) << start << ".." << end;
    // The ends may meet, so the rule is start <= end and not start < end.
    EXPECT_NO_THROW(SliderRange::create(0, 100, 20, 20));

    auto range = SliderRange::create(0, 100, 10, 20);
    EXPECT_EQ(range->getStartSlider()->getAccessibleText(), std::optional<std::string>("Range start"));
    EXPECT_EQ(range->getEndSlider()->getAccessibleText(), std::optional<std::string>("Range end"));
    auto link = InputAdapter::sliderRangeValue(range);
    auto heard = std::make_shared<ToggleReports>();
    // The pair already on show is written again: the link reports nothing for it.
    link->update(hostListOf({10.0, 20.0}), heard);
    EXPECT_TRUE(heard->values.empty());

    // The user's drags: each thumb stops at the other.
    range->getStartSlider()->setValue(35);
    // The start asked for 35 with the end at 20 and stops at 20. The end is not pushed along.
    EXPECT_EQ(range->getStart(), 20);
    EXPECT_EQ(range->getEnd(), 20);
    range->getEndSlider()->setValue(5);
    // Now the start at 20 blocks the end, which asked for 5. Only after the start goes back to 12
    // can the end come down, and then as far as 12.
    EXPECT_EQ(range->getEnd(), 20);
    range->getStartSlider()->setValue(12);
    range->getEndSlider()->setValue(5);
    EXPECT_EQ(range->getEnd(), 12);
    // A report carries both ends, whichever thumb moved. Just the last one is compared, so the
    // number of reports during a stopped drag is left open.
    EXPECT_EQ(heard->values.back(), "[12.0, 12.0]");

    // Both at once, past where they were: neither guard fires.
    heard->values.clear();
    // From 12..12 to 80..90. Were the start written first under the drag guard, it would stop at
    // the old end, 12; a guest's pair therefore has to go in as a whole.
    link->update(hostListOf({80.0, 90.0}), heard);
    EXPECT_EQ(range->getStart(), 80);
    EXPECT_EQ(range->getEnd(), 90);
    EXPECT_TRUE(heard->values.empty());
    // Crossed ends and a list of three are both refused, and the start still at 80 afterwards
    // shows that no part of either list was taken.
    EXPECT_THROW(link->update(hostListOf({95.0, 90.0}), heard), core::InvalidArgumentFailure);
    EXPECT_THROW(link->update(hostListOf({1.0, 2.0, 3.0}), heard), core::InvalidArgumentFailure);
    EXPECT_EQ(range->getStart(), 80);

    // The end is at 90, outside 0..85. Bounds that would shut out a current value are refused and
    // the old ones stay; the values are not pulled in to fit.
    EXPECT_THROW(InputAdapter::sliderRangeBounds(range, 0, 85), core::InvalidArgumentFailure);
    EXPECT_EQ(range->getEndSlider()->getMax(), 100);
    // 50..95 contains 80..90, so it is accepted, and the two sliders take their bounds together.
    InputAdapter::sliderRangeBounds(range, 50, 95);
    EXPECT_EQ(range->getStartSlider()->getMin(), 50);
    EXPECT_EQ(range->getEndSlider()->getMax(), 95);
    link->close();

    // A slider at its bound value writes nothing back.
    auto slider = Slider::create(0, 100, 40);
    // The same consumer serves again: its list is still empty, and the range's link is closed and
    // can add nothing to it.
    auto single = InputAdapter::sliderValue(slider);
    single->update(HostValue(40.0), heard);
    EXPECT_TRUE(heard->values.empty());
    // A change made on the slider, not through the link, is what gets reported, as the double
    // "60.0".
    slider->setValue(60);
    EXPECT_EQ(heard->values, (std::vector<std::string>{"60.0"}));
    single->close();
  });
}

// A pane standing for a configuration provider with a locale of its own.
class LocaleProviderPane final : public ui::toolkit::Pane, public ConfigurationSource {
 public:
  // Uses new because the constructor is private and make_shared cannot take the deleter. The
  // configuration is set before the pane is handed out, so a child added to it finds the locale
  // already there.
  static std::shared_ptr<LocaleProviderPane> create(const char* language, const char* country) {
    std::shared_ptr<LocaleProviderPane> made(new LocaleProviderPane(), ui::toolkit::UiDeleter());
    made->config_.set(
        std::make_shared<ComponentConfig>("System", 14.0, Density::Standard, 6.0, true,
                                          std::make_shared<core::execution::HostLocale>(language, country)));
    return made;
  }
  // Gives out the property itself and not its present value, so that whoever holds it can follow
  // later changes.
  ui::toolkit::Property<ComponentConfigPtr>& configProperty() override { return config_; }
  ui::toolkit::Property<std::string>& themeCssProperty() override { return themeCss_; }
  void setConfig(ComponentConfigPtr config) override { config_.set(std::move(config)); }
  void setThemeCss(const std::string& css) override { themeCss_.set(css); }

 private:
  LocaleProviderPane() : Pane("Pane") {}
  ui::toolkit::Property<ComponentConfigPtr> config_;
  ui::toolkit::Property<std::string> themeCss_;
};

TEST_F(TogglesTest, TheStatisticFormatsInTheLocaleAtItsPlaceUntilClosed) {
  onUi([] {
    const std::string title = "访问量";
    // No provider stands above this one, and it still renders, so a statistic does not need to be
    // in a tree first.
    auto zero = DisplayAdapter::statistic(&title, 0);
    EXPECT_EQ(zero->valueLabel()->getText(), "0");
    EXPECT_EQ(zero->titleLabel()->getText(), "访问量");

    auto english = LocaleProviderPane::create("en", "US");
    auto chinese = LocaleProviderPane::create("zh", "CN");
    auto german = LocaleProviderPane::create("de", "DE");
    auto statistic = DisplayAdapter::statistic(&title, 1234567);
    // Adding it to a provider is enough to format it anew; nothing here asks for a render. The
    // value has seven digits so that two separators show.
    english->getChildren().add(statistic);
    EXPECT_EQ(statistic->valueLabel()->getText(), "1,234,567");
    chinese->getChildren().add(statistic);
    EXPECT_EQ(statistic->valueLabel()->getText(), "1,234,567");
    // The English and the Chinese locale group alike, so the German one with its dots is what
    // proves that a move to another parent changes the format.
    german->getChildren().add(statistic);
    EXPECT_EQ(statistic->valueLabel()->getText(), "1.234.567");

    // Counts renders, since an unneeded one would leave the text as it was and go unnoticed.
    const std::uint64_t renders = statistic->renders();
    DisplayAdapter::statisticValue(statistic, 1234567);
    EXPECT_EQ(statistic->renders(), renders) << "an equal value";
    statistic->close();
    // Back under the English provider, a statistic that still listened would render again and turn
    // the dots into commas.
    english->getChildren().add(statistic);
    EXPECT_EQ(statistic->renders(), renders) << "closed: the locale no longer re-renders";
    DisplayAdapter::statisticValue(statistic, 7);
    // Closing ends the following of the locale, not the control: a new value is still shown. 7 has
    // no separator, so the text is the same in all three locales.
    EXPECT_EQ(statistic->valueLabel()->getText(), "7");
  });
}

TEST_F(TogglesTest, TheTimelineRebuildsItsRowsAndMovesContentIntoThem) {
  onUi([] {
    auto timeline = Timeline::create();
    std::vector<HostValue> nodes;
    std::vector<std::shared_ptr<ui::toolkit::Label>> contents;
    for (const char* text : {"创建", "审核", "发布"}) {
      // The label is kept here and its host value in nodes, both naming one object, so that the
      // parent of the very same label can be checked after the rebuild.
      contents.push_back(ui::toolkit::Label::create(text));
      nodes.emplace_back(std::static_pointer_cast<core::execution::HostObject>(contents.back()));
    }
    // Reads the rows back as "time content". The casts are unchecked and rest on the layout of a
    // row: a box with the time label in cell 0 and the content in cell 1, here also a label.
    const auto rows = [&] {
      std::vector<std::string> shown;
      for (const auto& row : timeline->getChildren().items()) {
        auto& cells = std::static_pointer_cast<ui::toolkit::HBox>(row)->getChildren();
        shown.push_back(std::static_pointer_cast<ui::toolkit::Label>(cells.at(0))->getText() + " " +
                        std::static_pointer_cast<ui::toolkit::Label>(cells.at(1))->getText());
      }
      return shown;
    };
    DisplayAdapter::timeline(timeline, hostListOf({"09:00", "10:00", "11:00"}), hostListOf(nodes));
    EXPECT_EQ(rows(), (std::vector<std::string>{"09:00 创建", "10:00 审核", "11:00 发布"}));
    // The middle entry is left out, so the third label goes from row 2 to row 1. A node has one
    // parent, so the rebuild must take it out of its old row.
    DisplayAdapter::timeline(timeline, hostListOf({"09:00", "11:00"}), hostListOf({nodes[0], nodes[2]}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"09:00 创建", "11:00 发布"}));
    EXPECT_EQ(contents[2]->getParent(), timeline->getChildren().at(1)) << "the content moved into its new row";
    // One time against no content: the lengths are compared before the old rows are cleared, and
    // so both rows survive the refusal.
    EXPECT_THROW(DisplayAdapter::timeline(timeline, hostListOf({"09:00"}), hostListOf({})),
                 core::InvalidArgumentFailure);
    EXPECT_EQ(rows().size(), 2U);
  });
}

// The editor losing (or taking) the keyboard focus, as Qt tells a widget.
void sendFocus(ui::toolkit::Node& node, bool in) {
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // its effect can be checked on the next line.
  QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
  QCoreApplication::sendEvent(node.widget(), &event);
}

TEST_F(TogglesTest, TypographysMenuFollowsItsFlagsAndAnEditCommitsOnce) {
  onUi([] {
    auto label = Typography::create("原文");
    EXPECT_EQ(label->getContextMenu(), nullptr) << "no flags, no menu";
    label->setCopyable(true);
    // The menu is attached once a flag needs it, and each item's visibility follows its own flag.
    EXPECT_EQ(label->getContextMenu(), label->menu());
    EXPECT_TRUE(label->copyItem()->isVisible());
    EXPECT_FALSE(label->editItem()->isVisible());

    int commits = 0;
    label->setOnEditCommit([&](ui::toolkit::ActionEvent&) { ++commits; });
    // Without the editable flag this is a quiet no-op, not a failure.
    label->beginEdit();
    EXPECT_FALSE(label->isEditing()) << "not editable";
    label->setEditable(true);
    EXPECT_TRUE(label->editItem()->isVisible());

    // Enter commits once; the focus loss that follows commits nothing.
    label->editItem()->fire();
    ASSERT_TRUE(label->isEditing());
    // While editing, the editor stands in as the label's graphic, and showing the graphic alone
    // hides the old text beneath it.
    EXPECT_EQ(label->getGraphic(), label->editor());
    EXPECT_EQ(label->getContentDisplay(), ui::toolkit::ContentDisplay::GRAPHIC_ONLY);
    // The focus is given first, so that the loss sent later is a real change from focused to
    // unfocused.
    sendFocus(*label->editor(), true);
    label->editor()->setText("新文");
    ui::toolkit::testing::key(*label->editor()->widget(), Qt::Key_Return);
    EXPECT_EQ(label->getText(), "新文");
    EXPECT_EQ(commits, 1);
    // Return has ended the edit, so this loss finds none to commit. Without that check the handler
    // would run twice for one edit.
    sendFocus(*label->editor(), false);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(label->getGraphic(), nullptr);

    // Escape keeps the old text; the focus loss after it commits nothing.
    label->beginEdit();
    sendFocus(*label->editor(), true);
    label->editor()->setText("丢弃");
    // Escape must end the edit before the focus goes. Otherwise the loss would commit the
    // discarded text, as it does for an open edit further down.
    ui::toolkit::testing::key(*label->editor()->widget(), Qt::Key_Escape);
    sendFocus(*label->editor(), false);
    EXPECT_EQ(label->getText(), "新文");
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(label->isEditing());

    // Focus going elsewhere commits.
    label->beginEdit();
    sendFocus(*label->editor(), true);
    label->editor()->setText("别处");
    // No key came first, so the edit is still open and the loss itself commits it: the count goes
    // from 1 to 2.
    sendFocus(*label->editor(), false);
    EXPECT_EQ(label->getText(), "别处");
    EXPECT_EQ(commits, 2);

    // Copying an empty label puts the empty text on the clipboard.
    ui::toolkit::Clipboard::putString("旧的");
    // The clipboard holds other text beforehand, so reading "" from it shows that the copy wrote
    // an empty text and was not skipped.
    label->setText("");
    label->copyItem()->fire();
    EXPECT_EQ(ui::toolkit::Clipboard::getString(), "");
    label->setCopyable(false);
    label->setEditable(false);
    EXPECT_EQ(label->getContextMenu(), nullptr);
  });
}

// A colour of the painted style as "#rrggbb", "none" without one.
std::string paintedColour(const std::optional<std::int32_t>& colour) {
  // QColor's name leaves out the alpha, so two colours that differ just in their transparency
  // compare as equal here.
  return colour ? ui::toolkit::RegionPainter::toColor(*colour).name().toStdString() : "none";
}

TEST_F(TogglesTest, TheThemedSheetsColourASelectedStarTrackAndSegment) {
  onUi([] {
    auto root = ui::toolkit::VBox::create();
    root->getStyleClass().add("vesk-root");
    auto rate = Rate::create(3);
    auto control = Switch::create("通知");
    auto segmented = Segmented::create({HostValue("A"), HostValue("B")});
    root->getChildren().setAll({rate, control, segmented});
    auto scene = ui::toolkit::Scene::create(root, 300, 200);
    root->getStylesheets().add(":/dev/vesklanguage/ui/component/components.css");
    root->setStyle(
        "-vesk-muted: #777777; -vesk-divider: #dddddd; -vesk-text: #111111; -vesk-focus: #0055ff; "
        "-vesk-warning-filled-normal-background: #ffaa00; -vesk-primary-filled-normal-background: #1166cc; "
        "-vesk-primary-filled-normal-foreground: #fefefe; -vesk-primary-soft-selected-normal-background: #e0e8ff; "
        "-vesk-primary-soft-selected-normal-foreground: #2244aa; -vesk-surface-raised: #ffffff;");
    root->pseudoClassStateChanged("themed", true);
    // The three states are set before the styles are applied, so that this pass matches the
    // selected rules. With a rating of 1, star 0 is on and star 1 is off.
    rate->setRating(1);
    control->setSelected(true);
    segmented->setValue(HostValue("B"));
    scene->applyCss();

    // The colours are read into strings as the table is built, so it has to follow applyCss and
    // does not see later changes.
    const struct {
      const char* what;
      std::string colour;
      const char* expected;
    } cases[] = {
        {"a selected star's text", paintedColour(rate->stars()[0]->paintedStyle().textFill), "#ffaa00"},
        {"an unselected star's text", paintedColour(rate->stars()[1]->paintedStyle().textFill), "#777777"},
        {"a selected switch's track", paintedColour(control->track()->paintedStyle().backgroundColor), "#1166cc"},
        {"the chosen segment", paintedColour(segmented->buttons()[1]->paintedStyle().backgroundColor), "#e0e8ff"},
    };
    for (const auto& each : cases) EXPECT_EQ(each.colour, each.expected) << each.what;
    control->close();
  });
}

// The switch's slide on a clock the test moves.
class SwitchTest : public ui::toolkit::testing::ClockedToolkit {
 protected:
  // The base sets the toolkit up first, because onUi and the controls depend on it.
  void SetUp() override {
    ClockedToolkit::SetUp();
    onUi([this] {
      root = ui::toolkit::Pane::create();
      control = Switch::create("通知");
      root->getChildren().add(control);
      scene = ui::toolkit::Scene::create(root, 200, 100);
    });
  }
  // Closes the switch while its scene still stands, then lets go of the controls on the UI side,
  // before the base takes the toolkit down.
  void TearDown() override {
    onUi([this] {
      control->close();
      scene.reset();
      control.reset();
      root.reset();
    });
    ClockedToolkit::TearDown();
  }
  // The thumb's shift from the middle of the track: -7 is off, 7 is on, and values between them
  // belong to a running slide.
  double thumb() const { return control->thumb()->getTranslateX(); }

  std::shared_ptr<ui::toolkit::Pane> root;
  std::shared_ptr<Switch> control;
  std::shared_ptr<ui::toolkit::Scene> scene;
};

TEST_F(SwitchTest, TheThumbSlidesOnTheClockAndJumpsWithoutMotion) {
  onUi([this] {
    EXPECT_EQ(control->getAccessibleText(), std::optional<std::string>("通知"));
    // A blank label would leave the switch without a spoken name, so it falls back to "Switch";
    // null is refused instead.
    EXPECT_EQ(Switch::create(" ")->getAccessibleText(), std::optional<std::string>("Switch"));
    EXPECT_THROW(Switch::create(nullptr), core::NullPointerFailure);
    EXPECT_EQ(thumb(), -7.0);
    control->fire();
  });
  // The clock moves between the UI blocks. 100 ms is half of the 200 ms slide, and the checks ask
  // just for a place strictly between the ends, so they do not depend on the easing.
  advance(100ms);
  double halfway = 0;
  onUi([&] {
    halfway = thumb();
    EXPECT_GT(halfway, -7.0);
    EXPECT_LT(halfway, 7.0);
    control->fire();  // back before the first slide ends: it stops where it is
  });
  advance(150ms);
  // The way back takes the full 200 ms although it starts partway: after 150 ms it is still under
  // way, and 60 ms more make 210 ms and bring it to its end.
  onUi([&] { EXPECT_GT(thumb(), -7.0) << "a new 200 ms slide from " << halfway; });
  advance(60ms);
  onUi([this] {
    EXPECT_EQ(thumb(), -7.0);

    // A guest change moves it and reports nothing.
    auto link = InputAdapter::switchValue(control);
    auto heard = std::make_shared<ToggleReports>();
    // Two firings have left the switch off, so this first write agrees with it and the one after
    // it is the real change.
    link->update(HostValue(false), heard);
    const std::string family = "System";
    // Motion is turned off on the root, and the switch below it takes the setting up. The clock is
    // not moved after this, so a slide would still show the thumb at -7.
    KitEnvironment::apply(root, &family, 14.0, false);
    link->update(HostValue(true), heard);
    EXPECT_EQ(thumb(), 7.0) << "motion off: at once";
    EXPECT_TRUE(heard->values.empty());
    link->close();

    // Motion is on again, so the jump that follows can come just from the switch being closed.
    // TearDown closes it once more, so close() has to bear a second call.
    KitEnvironment::apply(root, &family, 14.0, true);
    control->close();
    control->fire();
    EXPECT_EQ(thumb(), -7.0) << "closed: at once";
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
