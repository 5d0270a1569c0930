// Facades that own Qt objects end on the UI thread wherever their last
// pointer goes, and those alive at the toolkit's exit give up their Qt
// objects before the Qt application goes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <thread>

#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {
namespace {

// What became of a probe: where it was released and ended, and whether Qt
// was still there then.
struct Record {
  std::thread::id releasedOn;
  bool qtAtRelease = false;
  std::thread::id endedOn;
  bool qtAtEnd = false;
};

class Probe final : public UiOwned {
 public:
  explicit Probe(Record& record) : record_(record) {}
  ~Probe() override {
    record_.endedOn = std::this_thread::get_id();
    record_.qtAtEnd = QCoreApplication::instance() != nullptr;
  }

 private:
  void releaseQt() noexcept override {
    record_.releasedOn = std::this_thread::get_id();
    record_.qtAtRelease = QCoreApplication::instance() != nullptr;
  }
  Record& record_;
};

using UiOwnedTest = testing::OffscreenToolkit;

TEST_F(UiOwnedTest, AFacadeLetGoOnAnotherThreadEndsOnTheUiThread) {
  Record offThread;
  Record onThread;
  std::shared_ptr<Probe> probe;
  std::thread::id uiThread;
  onUi([&] {
    uiThread = std::this_thread::get_id();
    probe = std::shared_ptr<Probe>(new Probe(offThread), UiDeleter());
    std::shared_ptr<Probe> local(new Probe(onThread), UiDeleter());
    local.reset();
    EXPECT_EQ(onThread.endedOn, uiThread) << "let go on the UI thread, it ends at once";
  });
  probe.reset();
  onUi([] {});
  EXPECT_EQ(offThread.endedOn, uiThread);
  EXPECT_EQ(offThread.releasedOn, std::thread::id()) << "an ended facade is not released again";

  // A node's widget goes with it.
  std::shared_ptr<Label> label;
  QPointer<QWidget> widget;
  onUi([&] {
    label = Label::create("gone");
    widget = label->widget();
  });
  label.reset();
  onUi([] {});
  onUi([&] { EXPECT_TRUE(widget.isNull()); });

  // A control's connections go with it at once, though its widget waits for
  // the event loop: a signal then reaches nothing.
  onUi([&] {
    std::shared_ptr<TextField> field = TextField::create();
    QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(field->widget());
    ASSERT_FALSE(line.isNull());
    QPointer<QObject> receiver = line->findChild<QObject*>(QStringLiteral("vesk-signal-receiver"));
    ASSERT_FALSE(receiver.isNull());
    field.reset();
    EXPECT_TRUE(receiver.isNull());
    ASSERT_FALSE(line.isNull());
    line->setText(QStringLiteral("after"));
  });
}

TEST_F(UiOwnedTest, FacadesAliveAtTheExitGiveUpTheirQtObjectsAndEndLaterWithoutQt) {
  Record record;
  std::shared_ptr<Probe> probe;
  std::shared_ptr<Stage> stage;
  std::shared_ptr<TextField> field;
  std::shared_ptr<Alert> alert;
  std::shared_ptr<Label> loose;
  QPointer<QWidget> stageWidget, fieldWidget, alertWidget, looseWidget;
  QPointer<QObject> fieldReceiver;
  std::thread::id uiThread;
  onUi([&] {
    uiThread = std::this_thread::get_id();
    probe = std::shared_ptr<Probe>(new Probe(record), UiDeleter());
    field = TextField::create();
    auto root = VBox::create();
    root->getChildren().add(field);
    stage = Stage::create(platform);
    stage->setScene(Scene::create(root, 200, 100));
    stage->show();
    alert = Alert::create(AlertType::INFORMATION);
    alert->initOwner(stage);
    loose = Label::create("loose");
    stageWidget = stage->widget();
    fieldWidget = field->widget();
    alertWidget = alert->widget();
    looseWidget = loose->widget();
    fieldReceiver = fieldWidget->findChild<QObject*>(QStringLiteral("vesk-signal-receiver"));
  });
  ASSERT_FALSE(fieldReceiver.isNull()) << "the field receives its widget's signals";
  platform.exit();
  platform.awaitTermination();
  EXPECT_EQ(record.releasedOn, uiThread);
  EXPECT_TRUE(record.qtAtRelease);
  EXPECT_EQ(record.endedOn, std::thread::id()) << "still held, it has not ended";
  for (const QPointer<QWidget>& widget : {stageWidget, fieldWidget, alertWidget, looseWidget}) {
    EXPECT_TRUE(widget.isNull());
  }
  EXPECT_TRUE(fieldReceiver.isNull()) << "the control's receiver went with its widget, on the UI thread";
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  // Let go here, after the exit: they end on this thread and touch no Qt.
  probe.reset();
  EXPECT_EQ(record.endedOn, std::this_thread::get_id());
  EXPECT_FALSE(record.qtAtEnd);
  alert.reset();
  stage.reset();
  field.reset();
  loose.reset();
}

}  // namespace
}  // namespace vesk::ui::toolkit
