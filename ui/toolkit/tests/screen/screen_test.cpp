// A sign-in card drawn on a real X server: the test starts Xvfb on a free
// display of its own, shows the window, keeps the screenshot in the build
// folder ("sign_in_screen.png") and reads its pixels: the Chinese text drew,
// and the focused field's border has the theme's focus colour.

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::toolkit {
namespace {

bool pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Runs the event loop for `millis` milliseconds.
void settle(int millis) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < millis) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string sheet(const std::string& css) {
  return "data:text/css," + QUrl::toPercentEncoding(QString::fromStdString(css)).toStdString();
}

// Xvfb on the display it picks itself, told back through a pipe.
class XvfbScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    server_ = ::fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      // The server goes with the test, however the test ends, and holds none
      // of its output: an orphan holding the runner's pipe would keep CTest
      // waiting for the test's end.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(fds[0], &c, 1)) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (is it installed? scripts/setup installs it)";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    platform.startup([] {});
  }
  void TearDown() override {
    platform.exit();
    platform.awaitTermination();
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      int status = 0;
      while (::waitpid(server_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  void onUi(const std::function<void()>& body) { platform.runAndWait(body); }

  pid_t server_ = -1;
  Platform platform;
};

// How many pixels in `box` differ from `background`.
int inked(const QImage& image, const QRect& box, QColor background) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (image.pixelColor(x, y).rgb() != background.rgb()) ++count;
    }
  }
  return count;
}

TEST_F(XvfbScreen, SignInCardDrawsChineseTextAndTheFocusRing) {
  onUi([this] {
    auto root = StackPane::create();
    auto card = VBox::create();
    auto heading = Label::create("登录 Qorvex CLI");
    auto account = Label::create("账号");
    auto password = Label::create("密码");
    auto submit = Label::create("登录");
    card->getChildren().addAll({heading, account, password, submit});
    root->getChildren().add(card);
    card->setId("card");
    heading->setId("heading");
    account->getStyleClass().add("text-input");
    password->getStyleClass().add("text-input");
    submit->setId("submit");
    auto scene = Scene::create(root, 360, 300);
    scene->getStylesheets().add(
        sheet(".root { -fx-background-color: #F4F4F4; -fx-padding: 30; }"
              "#card { -fx-background-color: #FFFFFF; -fx-padding: 16; -fx-spacing: 10;"
              " -fx-border-color: #DDDDDD; -fx-border-width: 1; }"
              "#heading { -fx-font-size: 20px; }"
              ".text-input { -fx-border-width: 2; }"
              "#submit { -fx-background-color: #0A84C8; -fx-text-fill: #FFFFFF; -fx-padding: 6 16; }"));
    account->widget()->setFocusPolicy(Qt::StrongFocus);

    auto stage = Stage::create(platform);
    stage->setTitle("Qorvex CLI");
    stage->setScene(scene);
    stage->show();
    stage->toFront();
    ASSERT_TRUE(pumpUntil([&] { return stage->widget()->isActiveWindow(); })) << "the window never became active";
    account->widget()->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return account->hasPseudoClass("focused") && account->getWidth() > 0; }));
    // Let the restyle and layout that focus caused reach the screen.
    settle(300);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(stage->widget()->winId());
    ASSERT_FALSE(shot.isNull());
    const QImage image = shot.toImage();
    EXPECT_TRUE(image.save(QStringLiteral("sign_in_screen.png")));

    const auto boxOf = [&](const std::shared_ptr<Node>& node) {
      return QRect(node->widget()->mapTo(stage->widget(), QPoint(0, 0)), node->widget()->size());
    };
    // The Chinese text drew: inside the borders and padding of "密码", and
    // in the heading, many pixels are not the white behind them.
    const QRect accountBox = boxOf(account);
    const QRect passwordBox = boxOf(password);
    const QRect passwordText = passwordBox.adjusted(9, 6, -9, -6);
    EXPECT_GT(inked(image, passwordText, QColor("#FFFFFF")), passwordText.width() * passwordText.height() / 10);
    const QRect headingBox = boxOf(heading);
    EXPECT_GT(inked(image, headingBox, QColor("#FFFFFF")), headingBox.width() * headingBox.height() / 20);
    // The focused field's border is the focus colour; the other field's is not.
    const QPoint mid(accountBox.center().x(), accountBox.top());
    EXPECT_EQ(image.pixelColor(mid).name().toStdString(), "#0a84c8");
    EXPECT_EQ(image.pixelColor(passwordBox.center().x(), passwordBox.top()).name().toStdString(), "#b5b5b5");
    stage.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
