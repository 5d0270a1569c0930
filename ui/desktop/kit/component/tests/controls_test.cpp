// The kit's small host controls driven as the guest facades and the user
// drive them: the button's icon, size, loading and states, the icon's
// literal check, the tag's close button, and the style classes the kit
// stylesheets address.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/layout_controls.hpp"
#include "ui/desktop/kit/component/tag.hpp"
#include "ui/desktop/kit/component/typography.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using ControlsTest = toolkit::testing::OffscreenToolkit;

void click(QWidget& widget) {
  if (widget.size().isEmpty()) widget.resize(widget.sizeHint());
  const QPointF local(widget.width() / 2.0, widget.height() / 2.0);
  const QPointF global = widget.mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &release);
}

void pressSpace(QWidget& widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(&widget, &release);
}

bool hasClass(const toolkit::Node& node, const std::string& name) {
  const auto& classes = node.styleClasses();
  return std::find(classes.begin(), classes.end(), name) != classes.end();
}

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
    button->setIconLiteral(&refresh);
    const auto first = button->icon();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(hasClass(*first, "vesk-icon"));
    EXPECT_EQ(first->getIconSize(), Button::kDefaultIconSize);
    button->setIconLiteral(&refresh);
    EXPECT_EQ(button->icon(), first);

    // An unknown literal fails and leaves the icon and the remembered literal.
    const std::string unknown = "mdi2z-zebra";
    EXPECT_EQ(failureOf([&] { button->setIconLiteral(&unknown); }), "Unknown icon literal: mdi2z-zebra");
    EXPECT_EQ(button->icon(), first);
    button->setIconLiteral(&refresh);
    EXPECT_EQ(button->icon(), first);

    const std::string blank = "  ";
    for (const std::string* none : {static_cast<const std::string*>(nullptr), &blank}) {
      button->setIconLiteral(&refresh);
      button->setIconLiteral(none);
      EXPECT_EQ(button->icon(), nullptr);
      EXPECT_TRUE(button->iconHolder()->getChildren().empty());
    }
  });
}

TEST_F(ControlsTest, TheIconHolderIsASquareOfTheIconSizePlusTwo) {
  onUi([] {
    auto button = Button::create("复制");
    EXPECT_EQ(button->iconHolder()->getPrefWidth(), 20);
    const std::string copy = "mdi2c-content-copy";
    for (auto [size, side] : std::vector<std::pair<int, double>>{{0, 3}, {-4, 3}, {24, 26}}) {
      button->setIconSize(size);
      EXPECT_EQ(button->iconHolder()->getMinWidth(), side) << size;
      EXPECT_EQ(button->iconHolder()->getPrefHeight(), side) << size;
      EXPECT_EQ(button->iconHolder()->getMaxHeight(), side) << size;
    }
    // The size survives a new icon.
    button->setIconLiteral(&copy);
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
    click(*button->widget());
    pressSpace(*button->widget());
    button->fire();
    EXPECT_EQ(actions, 0);
    button->setLoading(false);
    EXPECT_FALSE(button->hasPseudoClass("loading"));
    click(*button->widget());
    EXPECT_EQ(actions, 1);
    button->fire();
    EXPECT_EQ(actions, 2);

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
    EXPECT_EQ(failureOf([] { Icon::create("mdi2r-Refresh"); }), "Unknown icon literal: mdi2r-Refresh");
    auto icon = Icon::create("mdi2p-plus");
    EXPECT_TRUE(icon->drawsPicture());
    EXPECT_EQ(failureOf([&] { icon->setIconLiteral("mdi2x-refresh"); }), "Unknown icon literal: mdi2x-refresh");
    EXPECT_EQ(icon->getIconLiteral(), "mdi2p-plus");
    EXPECT_FALSE(Icon::create()->drawsPicture());
  });
}

TEST_F(ControlsTest, ATagShowsItsCloseButtonOnlyWhileClosable) {
  onUi([] {
    auto tag = Tag::create("已连接");
    EXPECT_TRUE(hasClass(*tag, "vesk-tag"));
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
      tag->setOnClose([&] {
        seen.push_back("closed");
        row->getChildren().clear();
      });
    }
    auto button = std::static_pointer_cast<Tag>(row->getChildren().at(0))->closeButton();
    click(*button->widget());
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
    EXPECT_GT(typography->getMaxWidth(), 1e300);
    typography->setText("新的说明");
    EXPECT_EQ(typography->getText(), "新的说明");
  });
}

TEST(KitStylesheets, AreResourcesOfTheHostPackage) {
  for (const char* name : {"components.css", "inputs.css", "data.css"}) {
    QFile sheet(QString(":/dev/vesklanguage/ui/component/") + name);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << name;
    EXPECT_TRUE(sheet.readAll().contains(".vesk-root:themed")) << name;
  }
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
