// The sign-in scene built with the toolkit, for bench/compare-sign-in: a
// window with a title, a subtitle, an account and a password field with their
// labels, a "remember me" check box, the sign-in button and a link, styled by
// a style sheet. It prints "painted" once the scene's first frame is painted,
// then, half a second later, "rss-kib N" with its resident memory, and ends.
// bench/sign_in_widgets shows the same scene with plain Qt widgets.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/text_input.hpp"

namespace {

using namespace vesk::ui::toolkit;

constexpr const char* kSheet =
    ".root { -fx-background-color: #F5F7FA; }"
    ".card { -fx-background-color: #FFFFFF; -fx-border-color: #D9DEE6; -fx-border-width: 1;"
    " -fx-background-radius: 8; -fx-border-radius: 8; -fx-padding: 32; }"
    ".title { -fx-font-size: 22px; -fx-font-weight: bold; -fx-text-fill: #1F2329; }"
    ".subtitle { -fx-text-fill: #646A73; }"
    ".primary { -fx-background-color: #1677FF; -fx-text-fill: #FFFFFF; }"
    ".link { -fx-text-fill: #1677FF; }";

long residentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Reports the first paint of the card once it is done, then the memory. The
// card has no size, and Qt paints nothing of it, until the pulse has styled
// the scene and laid it out: its first paint is the scene's first frame.
class FirstPaint final : public QObject {
 public:
  FirstPaint(QWidget& card, Platform& platform) : QObject(&card), platform_(platform) { card.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || painted_) return false;
    painted_ = true;
    QTimer::singleShot(0, this, [this] {
      std::printf("painted\n");
      std::fflush(stdout);
      QTimer::singleShot(500, this, [this] {
        std::printf("rss-kib %ld\n", residentKib());
        std::fflush(stdout);
        platform_.exit();
      });
    });
    return false;
  }

 private:
  Platform& platform_;
  bool painted_ = false;
};

std::shared_ptr<Node> labeled(const std::string& text, const std::string& styleClass) {
  auto label = Label::create(text);
  label->getStyleClass().add(styleClass);
  return label;
}

void showSignIn(Platform& platform, std::shared_ptr<Stage>& stage) {
  auto card = VBox::create();
  card->getStyleClass().add("card");
  card->setSpacing(12);
  auto account = TextField::create();
  account->setPromptText("Email or phone");
  auto password = PasswordField::create();
  password->setPromptText("Password");
  auto signIn = Button::create("Sign in");
  signIn->getStyleClass().add("primary");
  card->getChildren().addAll({labeled("Qorvex", "title"), labeled("Sign in to continue", "subtitle"),
                              Label::create("Account"), account, Label::create("Password"), password,
                              CheckBox::create("Remember me"), signIn, labeled("Forgot password?", "link")});
  auto root = StackPane::create();
  root->setPadding(Insets(40));
  root->getChildren().add(card);
  auto scene = Scene::create(root, 420, 520);
  scene->getStylesheets().add("data:text/css," + QUrl::toPercentEncoding(QString::fromLatin1(kSheet)).toStdString());
  stage = Stage::create(platform);
  stage->setTitle("Sign in");
  stage->setScene(scene);
  new FirstPaint(*card->widget(), platform);
  stage->show();
}

}  // namespace

int main() {
  Platform platform;
  std::shared_ptr<Stage> stage;
  platform.startup([] {});
  // The scene's nodes go on the UI thread, before the application does.
  platform.addExitHook([&] { stage.reset(); });
  platform.runLater([&] { showSignIn(platform, stage); });
  platform.awaitTermination();
  return platform.firstFailure() ? 1 : 0;
}
