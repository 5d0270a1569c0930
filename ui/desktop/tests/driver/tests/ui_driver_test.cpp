// The driver's waiting, which guest checks cannot see: input returns only
// after the actions its handler queued and a pulse after them, and pixels
// are read in the picture's coordinates. Each test starts the process's one
// toolkit (CTest runs each test in a process of its own).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/tests/driver/ui_driver.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::testing {
namespace {

using toolkit::Platform;

std::string failureText(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->toString() : "none";
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform().startup([] {});
  }
  void TearDown() override {
    platform().runAndWait([this] {
      button.reset();
      field.reset();
      stage.reset();
    });
    platform().exit();
    platform().awaitTermination();
  }
  static Platform& platform() { return Platform::instance(); }

  // A window showing a button and a text field whose actions (a click,
  // Return) both run `acted`.
  void showControls(const std::function<void()>& acted) {
    platform().runAndWait([&] {
      button = toolkit::Button::create("Press");
      button->setOnAction([acted](toolkit::ActionEvent&) { acted(); });
      field = toolkit::TextField::create();
      field->setOnAction([acted](toolkit::ActionEvent&) { acted(); });
      auto root = toolkit::VBox::create();
      root->getChildren().addAll({button, field});
      stage = toolkit::Stage::create(platform());
      stage->setScene(toolkit::Scene::create(root, 200, 100));
      stage->show();
    });
  }

  std::uint64_t pulses() {
    std::uint64_t count = 0;
    platform().runAndWait([&] { count = toolkit::Pulse::current().pulses(); });
    return count;
  }

  std::shared_ptr<toolkit::Button> button;
  std::shared_ptr<toolkit::TextField> field;
  std::shared_ptr<toolkit::Stage> stage;
};

TEST_F(DriverTest, InputReturnsAfterTheActionsItQueuedAndOnePulse) {
  std::atomic<int> actions{0};
  std::atomic<int> followUps{0};
  std::atomic<std::uint64_t> pulsesAtAction{0};
  showControls([&] {
    ++actions;
    pulsesAtAction = toolkit::Pulse::current().pulses();
    // A follow-up that takes its time: input that did not wait for it would
    // be back before it ends.
    platform().runLater([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ++followUps;
    });
  });
  const std::string enter = "Return";
  const std::vector<std::pair<std::string, std::function<void()>>> inputs{
      {"click", [&] { UiDriver::click(button); }}, {"key", [&] { UiDriver::key(field, &enter); }}};
  int given = 0;
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    input();
    ++given;
    EXPECT_EQ(actions.load(), given);
    EXPECT_EQ(followUps.load(), given);
    EXPECT_GT(pulses(), pulsesAtAction.load());
  }
}

TEST(DriverPixels, ReadsThePictureAtTheWholePixelAndRefusesPointsOutside) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(QColor("#102030"));
  picture.setPixelColor(2, 1, QColor("#a0b0c0"));
  const std::string file = ::testing::TempDir() + "driver_pixels.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
  EXPECT_EQ(UiDriver::pixel(&file, 0.0, 0.0), "#102030");
  EXPECT_EQ(UiDriver::pixel(&file, 2.9, 1.5), "#a0b0c0");
  for (const auto& [x, y] : {std::pair{3.0, 0.0}, std::pair{0.0, 2.0}, std::pair{-0.5, 0.0}}) {
    EXPECT_EQ(failureText([&] { UiDriver::pixel(&file, x, y); }),
              "java.lang.IndexOutOfBoundsException: pixel (" + QString::number(x).toStdString() + ", " +
                  QString::number(y).toStdString() + ") is outside the 3x2 picture " + file);
  }
}

}  // namespace
}  // namespace vesk::ui::desktop::testing
