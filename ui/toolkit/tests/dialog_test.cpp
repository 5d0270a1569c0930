// Alerts answer through their hidden handler: `show()` returns at once, the
// event loop never nests, and the result is the button that closed it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using DialogTest = testing::OffscreenToolkit;

// Qt counts the running event loops of the current thread: 1 inside an action run by the main
// loop, 2 if a dialog had started a loop of its own.
int loopDepth() { return QThread::currentThread()->loopLevel(); }

// Keeps the order of the message box's own button list, the same list a case's press index is
// taken from.
std::vector<std::string> buttonTexts(const Alert& alert) {
  std::vector<std::string> texts;
  for (QAbstractButton* button : alert.widget()->buttons()) texts.push_back(button->text().toStdString());
  return texts;
}

// Every case takes three separate UI actions: open the alert, click a button, look at the outcome.
// Control goes back to the event loop between them, as it would between a program's action and the
// user's answer.
TEST_F(DialogTest, ShowReturnsAtOnceAndThePressedButtonAnswersWithoutANestedLoop) {
  struct Case {
    AlertType type;
    std::vector<std::string> buttons;
    std::size_t press;
    ButtonType result;
  };
  const std::vector<Case> cases = {
      {AlertType::CONFIRMATION, {"确定", "取消"}, 0, ButtonType::OK},
      {AlertType::CONFIRMATION, {"确定", "取消"}, 1, ButtonType::CANCEL},
      {AlertType::ERROR, {"确定"}, 0, ButtonType::OK},
      {AlertType::INFORMATION, {"确定"}, 0, ButtonType::OK},
      {AlertType::WARNING, {"确定"}, 0, ButtonType::OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Declared outside the lambdas because they must last across the three UI actions; the hidden
    // handler writes to depths and answered by reference.
    std::shared_ptr<Stage> owner;
    std::shared_ptr<Alert> alert;
    std::vector<int> depths;
    std::optional<ButtonType> answered;
    onUi([&] {
      owner = Stage::create(platform);
      owner->show();
      alert = Alert::create(c.type);
      alert->initOwner(owner);
      alert->setTitle("操作失败");
      alert->setContentText("代理地址无效");
      // The handler reads the result itself, so the result must be in place before the hidden
      // event is delivered.
      alert->setOnHidden([&](DialogEvent& event) {
        EXPECT_EQ(event.eventType(), DialogEvent::kHidden);
        depths.push_back(loopDepth());
        answered = alert->getResult();
      });
      alert->show();
      // Still in the action that opened it, with the box up.
      depths.push_back(loopDepth());
      // The checks run in the same action as show(), before a click is possible; a show() that
      // waited for the answer would hang here.
      EXPECT_TRUE(alert->isShowing());
      EXPECT_TRUE(alert->widget()->isVisible());
      EXPECT_EQ(alert->widget()->parentWidget(), owner->widget());
      EXPECT_EQ(alert->widget()->text().toStdString(), "代理地址无效");
      EXPECT_EQ(buttonTexts(*alert), c.buttons);
      EXPECT_FALSE(answered.has_value());
    });
    onUi([&] { alert->widget()->buttons().at(static_cast<int>(c.press))->click(); });
    onUi([&] {
      EXPECT_EQ(answered, c.result);
      EXPECT_FALSE(alert->isShowing());
      EXPECT_FALSE(alert->widget()->isVisible());
      // The first 1 was noted right after show(), the second by the handler. One entry from each
      // also shows that the handler ran just once.
      EXPECT_EQ(depths, (std::vector<int>{1, 1}));
      // Both are let go here because their widgets belong to the UI thread; left to the end of the
      // loop body, they would be released on the test's thread. The alert goes first, as its box
      // is a child of the owner's widget and Qt deletes children with their parent.
      alert.reset();
      owner.reset();
    });
  }
}

TEST_F(DialogTest, CloseHidesWithoutAResultAndTellsTheHandlerOnce) {
  onUi([&] {
    // An alert without buttons cannot be closed by the user; code still closes it.
    auto alert = Alert::create(AlertType::NONE);
    EXPECT_TRUE(alert->widget()->buttons().isEmpty());
    // With a header, the header takes the box's main text and the content moves to the informative
    // text; in the test above, without a header, the content is the main text.
    alert->setHeaderText("无法分配本地端口");
    alert->setContentText("请稍后再试");
    EXPECT_EQ(alert->widget()->text().toStdString(), "无法分配本地端口");
    EXPECT_EQ(alert->widget()->informativeText().toStdString(), "请稍后再试");
    int hidden = 0;
    alert->setOnHidden([&](DialogEvent&) { ++hidden; });
    alert->show();
    alert->close();
    // The second close finds the alert already hidden and must not tell the handler again.
    alert->close();
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(alert->isShowing());
    EXPECT_FALSE(alert->widget()->isVisible());
    EXPECT_FALSE(alert->getResult().has_value());
    // Shown again, it answers again.
    alert->show();
    EXPECT_TRUE(alert->isShowing());
    alert->close();
    // One more than before: the handler stays set across showings, and the earlier close does not
    // silence later ones.
    EXPECT_EQ(hidden, 2);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
