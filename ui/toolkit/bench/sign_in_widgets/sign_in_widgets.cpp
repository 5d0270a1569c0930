// The sign-in scene of bench/sign_in_toolkit written by hand with plain Qt
// widgets, the peer that bench/compare-sign-in times it against: the same
// widgets, texts, sizes and colours, laid out by Qt's box layout and coloured
// by palettes and fonts. Prints "painted" once the card in the window is first
// painted, then, half a second later, "rss-kib N", and ends.

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long residentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Reports the first paint of the card once it is done, then the memory.
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(QWidget& card) : QObject(&card) { card.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || painted_) return false;
    painted_ = true;
    QTimer::singleShot(0, this, [] {
      std::printf("painted\n");
      std::fflush(stdout);
      QTimer::singleShot(500, [] {
        std::printf("rss-kib %ld\n", residentKib());
        std::fflush(stdout);
        QApplication::quit();
      });
    });
    return false;
  }

 private:
  bool painted_ = false;
};

void colour(QWidget& widget, QPalette::ColorRole role, const char* colour) {
  QPalette palette = widget.palette();
  palette.setColor(role, QColor(colour));
  widget.setPalette(palette);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Sign in");
  window.resize(420, 520);
  window.setAutoFillBackground(true);
  colour(window, QPalette::Window, "#F5F7FA");

  auto* card = new QFrame(&window);
  card->setFrameShape(QFrame::Box);
  card->setAutoFillBackground(true);
  colour(*card, QPalette::Window, "#FFFFFF");
  colour(*card, QPalette::WindowText, "#1F2329");
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(40, 40, 40, 40);
  outer->addWidget(card);

  auto* title = new QLabel("Qorvex");
  QFont titleFont = title->font();
  titleFont.setPixelSize(22);
  titleFont.setBold(true);
  title->setFont(titleFont);
  auto* subtitle = new QLabel("Sign in to continue");
  colour(*subtitle, QPalette::WindowText, "#646A73");
  auto* account = new QLineEdit();
  account->setPlaceholderText("Email or phone");
  auto* password = new QLineEdit();
  password->setPlaceholderText("Password");
  password->setEchoMode(QLineEdit::Password);
  auto* signIn = new QPushButton("Sign in");
  colour(*signIn, QPalette::Button, "#1677FF");
  colour(*signIn, QPalette::ButtonText, "#FFFFFF");
  auto* link = new QLabel("Forgot password?");
  colour(*link, QPalette::WindowText, "#1677FF");

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(12);
  for (QWidget* widget :
       {static_cast<QWidget*>(title), static_cast<QWidget*>(subtitle), static_cast<QWidget*>(new QLabel("Account")),
        static_cast<QWidget*>(account), static_cast<QWidget*>(new QLabel("Password")), static_cast<QWidget*>(password),
        static_cast<QWidget*>(new QCheckBox("Remember me")), static_cast<QWidget*>(signIn),
        static_cast<QWidget*>(link)}) {
    column->addWidget(widget, 0, Qt::AlignLeft);  // at their preferred widths, as the toolkit's box leaves them
  }
  column->addStretch();

  new FirstPaint(*card);
  window.show();
  return application.exec();
}
