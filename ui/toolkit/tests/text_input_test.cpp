// Text inputs driven as the user drives them: typing, Enter, program writes,
// the password field's discretion, the text area's rows, and a sign-in card
// built and laid out as the application builds it.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {
namespace {

using TextInputTest = testing::OffscreenToolkit;

// Reads the text from the Qt widget itself, so a test can tell whether a write to the control
// reached the screen's side. Anything that is not a line edit is cast unchecked to a plain text
// edit, so a control over another kind of widget needs a branch of its own here.
std::string shownText(const TextInputControl& control) {
  if (auto* line = qobject_cast<QLineEdit*>(control.widget())) return line->text().toStdString();
  return static_cast<QPlainTextEdit*>(control.widget())->toPlainText().toStdString();
}

TEST_F(TextInputTest, TypingAndWritesTellListenersOncePerChange) {
  onUi([] {
    const std::vector<std::shared_ptr<TextInputControl>> controls{TextField::create(), PasswordField::create(),
                                                                  TextArea::create()};
    for (const auto& control : controls) {
      SCOPED_TRACE(std::string(control->typeSelector()));
      std::vector<std::string> seen;
      // The listener reads the text while it is being told, so the recorded values show both how
      // often it was told and that the new text was already in place.
      control->textProperty().addListener(
          InvalidationListener::of([&](Observable&) { seen.push_back(control->getText()); }));
      control->widget()->setFocus();
      testing::type(*control->widget(), "ab");
      testing::key(*control->widget(), Qt::Key_Backspace);
      // Two letters and a Backspace are three changes, each told with the text it left behind.
      EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "a"}));

      seen.clear();
      control->setText("张三");
      control->setText("张三");
      // The second write sets the text already held, so it tells nobody.
      EXPECT_EQ(seen, (std::vector<std::string>{"张三"}));
      EXPECT_EQ(shownText(*control), "张三");
      control->clear();
      // The list was not emptied after the write above, so its entry still comes first and the
      // clear adds just the empty text.
      EXPECT_EQ(seen, (std::vector<std::string>{"张三", ""}));
      EXPECT_EQ(shownText(*control), "");

      // A read-only control takes no typing; the program still writes.
      control->setEditable(false);
      testing::type(*control->widget(), "x");
      EXPECT_EQ(control->getText(), "");
      control->setText("y");
      EXPECT_EQ(shownText(*control), "y");
    }
  });
}

TEST_F(TextInputTest, EnterInAFieldFiresItsActionOnce) {
  onUi([] {
    auto field = TextField::create();
    int actions = 0;
    field->setOnAction([&](ActionEvent&) { ++actions; });
    testing::type(*field->widget(), "a");
    testing::key(*field->widget(), Qt::Key_Return);
    // The count covers the typed letter as well as Enter, so a 1 also shows that typing alone
    // fires nothing.
    EXPECT_EQ(actions, 1);
    field->setPromptText("用户名");
    EXPECT_EQ(static_cast<QLineEdit*>(field->widget())->placeholderText().toStdString(), "用户名");
  });
}

TEST_F(TextInputTest, APasswordStaysOutOfDescriptionsAndAccessibleText) {
  onUi([] {
    auto field = PasswordField::create();
    field->setId("password");
    testing::type(*field->widget(), "s3cret");
    EXPECT_EQ(field->getText(), "s3cret");
    // The description names the id and leaves the text out altogether, where a plain field's
    // description below includes it.
    EXPECT_EQ(field->toString(), "PasswordField[id=password]");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field->widget());
    ASSERT_NE(accessible, nullptr);
    for (QAccessible::Text which : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
      EXPECT_EQ(accessible->text(which).toStdString().find("s3cret"), std::string::npos) << which;
    }

    // A plain field does say what it holds.
    auto plain = TextField::create();
    plain->setText("张三");
    EXPECT_EQ(plain->toString(), "TextField[id=, text=\"张三\"]");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain->widget())->text(QAccessible::Value).toStdString(), "张三");
  });
}

TEST_F(TextInputTest, ATextAreasRowCountSetsItsPreferredHeight) {
  onUi([] {
    auto area = TextArea::create();
    const double tenRows = area->prefHeight(-1);
    // Laying out first settles the area, so that the check after the next write shows that the row
    // count itself asked for a new layout.
    area->layout();
    area->setPrefRowCount(2);
    EXPECT_TRUE(area->isNeedsLayout());
    const double twoRows = area->prefHeight(-1);
    area->setPrefRowCount(4);
    const double fourRows = area->prefHeight(-1);
    // The height is a fixed part plus a line height per row; taking two heights from each other
    // cancels the fixed part, and (4 - 2) rows leave two lines.
    const double line = (fourRows - twoRows) / 2;
    EXPECT_GT(line, 0);
    // The area started with ten rows, since 10 - 4 = 6 lines separate the first height from this
    // one.
    EXPECT_DOUBLE_EQ(tenRows - fourRows, 6 * line);
    // Controls do not stretch beyond what they ask for.
    EXPECT_DOUBLE_EQ(area->maxHeight(-1), fourRows);
    area->setPrefRowCount(-3);
    // A negative count is taken as zero rows, which is two lines less than the height for two.
    EXPECT_DOUBLE_EQ(twoRows - area->prefHeight(-1), 2 * line);

    area->setWrapText(true);
    EXPECT_EQ(static_cast<QPlainTextEdit*>(area->widget())->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  });
}

TEST_F(TextInputTest, ATextAreasCaretCountsUtf16UnitsAndFollowsEdits) {
  onUi([] {
    auto area = TextArea::create();
    // The units are h, é, a space, two for the emoji, a space and three for "@al", nine in all,
    // with the "@" at index 6. The spaces after the escapes also end them, as a hex escape takes
    // in every hex digit that follows it.
    area->setText("h\xC3\xA9 \xF0\x9F\x99\x82 @al");  // "hé 🙂 @al": the emoji is two units
    std::vector<int> heard;
    area->caretPositionProperty().addListener(
        InvalidationListener::of([&](Observable&) { heard.push_back(area->getCaretPosition()); }));
    area->positionCaret(99);
    // A position past the end is held to the end, 9; the -1 further down is held to 0 in the same
    // way.
    EXPECT_EQ(area->getCaretPosition(), 9);
    area->replaceText(6, 9, "@Alice ");
    EXPECT_EQ(area->getText(), "h\xC3\xA9 \xF0\x9F\x99\x82 @Alice ");
    // The caret lands behind the inserted text: it starts at 6 and is seven units long, so 6 + 7 =
    // 13, which is also the new length.
    EXPECT_EQ(area->getCaretPosition(), 13);
    area->positionCaret(-1);
    ASSERT_FALSE(heard.empty());
    // Just the first and last positions are checked, so the test does not depend on how many steps
    // the replacement reports in between.
    EXPECT_EQ(heard.front(), 9);
    EXPECT_EQ(heard.back(), 0);
    // A range whose end comes before its start is refused, and so is one ending at 14, one past
    // the text's 13 units.
    EXPECT_NE(core::failureOf([&] { area->replaceText(3, 2, "x"); }), nullptr);
    EXPECT_NE(core::failureOf([&] { area->replaceText(0, 14, "x"); }), nullptr);
  });
}

TEST_F(TextInputTest, TheWidgetsLateSignalsReachNoNodeThatWent) {
  onUi([] {
    int told = 0;
    auto field = TextField::create();
    field->textProperty().addListener(InvalidationListener::of([&](Observable&) { ++told; }));
    // The guarded pointer turns null once the widget is deleted, so the test can check that the
    // widget outlives its field before using it.
    QPointer<QLineEdit> line = static_cast<QLineEdit*>(field->widget());
    field.reset();
    ASSERT_NE(line, nullptr);  // deleted later, through the event loop
    line->setText("late");
    // Emits the signal directly, as Enter would; the write above makes the widget emit its text
    // signals too. With the field gone, neither may reach its listener.
    line->returnPressed();
    EXPECT_EQ(told, 0);
  });
}

TEST_F(TextInputTest, ASignInCardBuildsAndLaysOut) {
  onUi([] {
    auto root = StackPane::create();
    auto card = VBox::create();
    card->getStyleClass().add("card");
    card->setSpacing(8);
    card->setPadding(Insets{16, 16, 16, 16});
    auto title = Label::create("欢迎登录");
    auto user = TextField::create();
    user->setPromptText("用户名");
    auto password = PasswordField::create();
    password->setPromptText("密码");
    auto remember = CheckBox::create("记住我");
    auto submit = Button::create("登录");
    card->getChildren().addAll({title, user, password, remember, submit});
    root->getChildren().add(card);
    auto scene = Scene::create(root, 480, 360);
    // Layout is not done by the time the scene is created, so events are run until neither the
    // root nor the card still needs one; the sizes below mean nothing before that.
    ASSERT_TRUE(testing::pumpUntil([&] { return !root->isNeedsLayout() && !card->isNeedsLayout(); }));

    EXPECT_EQ(root->getWidth(), 480);
    // Starts at the card's top padding and then follows the lower edge of each child, so a child
    // that overlaps the one before, or the padding, fails.
    double bottom = 16;
    for (const std::shared_ptr<Node>& child : card->getChildren().items()) {
      SCOPED_TRACE(std::string(child->typeSelector()));
      EXPECT_GT(child->getWidth(), 0);
      EXPECT_DOUBLE_EQ(child->getHeight(), child->prefHeight(-1));
      EXPECT_GE(child->getLayoutY(), bottom);
      bottom = child->getLayoutY() + child->getHeight();
      // Qt's geometry is in whole pixels, so the node's height is cut down to an integer before
      // the two are compared.
      EXPECT_EQ(child->widget()->geometry().height(), static_cast<int>(child->getHeight()));
    }
    // The last child must leave room for the 16 of bottom padding.
    EXPECT_LE(bottom + 16, card->getHeight());
    // The fields take the toolkit's default look.
    EXPECT_TRUE(user->getStyleClass().contains("text-field"));
    EXPECT_GT(user->widget()->contentsMargins().left(), 0);
    EXPECT_EQ(static_cast<QLineEdit*>(password->widget())->echoMode(), QLineEdit::Password);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
