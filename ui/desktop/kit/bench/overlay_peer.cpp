// The peer of compare-overlays: the same two overlays in plain Qt. A window
// with an anchor button; a Qt::Popup widget and a dialog, each holding the
// same 20 buttons, made once beforehand. It opens each in turn (the popup
// shown at the anchor's bottom edge, the dialog with QDialog::open()) and
// prints "popover-ns N" or "modal-ns N": from the call to the end of the
// first frame of the overlay's last button, done when the event loop comes
// back from that button's paint, as the guest side's frame probe counts it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidgets = 20;
constexpr int kOpens = 8;
constexpr int kIdleMs = 150;

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Calls `done` with the time the event loop came back from the watched
// widget's next paint.
class FrameWatch final : public QObject {
 public:
  explicit FrameWatch(QWidget* watched) { watched->installEventFilter(this); }
  std::function<void(std::int64_t)> done;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && done) {
      auto report = std::move(done);
      done = nullptr;
      QTimer::singleShot(0, [report] { report(now()); });
    }
    return false;
  }
};

QPushButton* fill(QWidget* overlay) {
  auto* layout = new QVBoxLayout(overlay);
  layout->setSpacing(4);
  QPushButton* last = nullptr;
  for (int i = 0; i < kWidgets; ++i) {
    last = new QPushButton(QString::fromUtf8("按钮 %1").arg(i), overlay);
    layout->addWidget(last);
  }
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  auto* column = new QVBoxLayout(&window);
  auto* anchor = new QPushButton(QString::fromUtf8("弹出"), &window);
  column->addWidget(anchor);
  column->addStretch();

  QWidget popup(&window, Qt::Popup);
  FrameWatch popupFrames(fill(&popup));
  QDialog dialog(&window);
  dialog.setWindowTitle(QString::fromUtf8("对话框"));
  dialog.setWindowModality(Qt::WindowModal);
  FrameWatch dialogFrames(fill(&dialog));

  int opened = 0;
  std::function<void()> next;
  const auto open = [&](bool modal) {
    const std::int64_t since = now();
    FrameWatch& frames = modal ? dialogFrames : popupFrames;
    frames.done = [&, modal, since](std::int64_t done) {
      std::printf("%s %lld\n", modal ? "modal-ns" : "popover-ns", static_cast<long long>(done - since));
      std::fflush(stdout);
      if (modal) {
        dialog.hide();
      } else {
        popup.hide();
      }
      QTimer::singleShot(kIdleMs, next);
    };
    if (modal) {
      dialog.open();
    } else {
      popup.move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
      popup.show();
    }
  };
  next = [&] {
    if (opened == 2 * kOpens) {
      app.quit();
      return;
    }
    open(opened++ % 2 == 1);
  };
  window.show();
  QTimer::singleShot(400, next);
  return app.exec();
}
