// The Qt peer of compare-autocomplete: the auto-complete program's window
// (autocomplete/main.vesk) as a plain Qt program writes it, printing the same
// lines. An editable QComboBox shows the same 10,000 suggestions through a
// case-insensitive QSortFilterProxyModel whose fixed-string filter follows
// the typed text; with the popup open it types the same keys and prints
// "keystroke-ns N" per key, from the key to the end of the popup list's next
// frame (the list's viewport painted and the event loop back from it).

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QStringList suggestions() {
  const QStringList words{"Apple", "grape", "Pineapple", "Pear", "melon", "Kiwi", "Plum", "cherry"};
  QStringList all;
  for (int index = 0; index < 10000; ++index) all.push_back(words[index % words.size()] + " " + QString::number(index));
  return all;
}

const std::vector<QString> kKeys{"p", "l",         "e",         "Backspace", "Backspace", "Backspace", "a",
                                 "p", "Backspace", "Backspace", "1",         "2",         "Backspace", "Backspace"};

class ListFrame final : public QObject {
 public:
  ListFrame(QWidget& viewport, std::function<void(std::int64_t)> done) : QObject(&viewport), done_(std::move(done)) {
    viewport.installEventFilter(this);
  }
  void arm() { armed_ = true; }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || !armed_) return false;
    armed_ = false;
    QTimer::singleShot(0, this, [this] { done_(now()); });
    return false;
  }

 private:
  std::function<void(std::int64_t)> done_;
  bool armed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("AutoComplete");
  window.resize(480, 640);
  auto* layout = new QVBoxLayout(&window);
  auto* box = new QComboBox;
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  box->lineEdit()->setPlaceholderText("水果");
  auto* source = new QStringListModel(suggestions(), box);
  auto* proxy = new QSortFilterProxyModel(box);
  proxy->setSourceModel(source);
  proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  box->setModel(proxy);
  box->setCurrentIndex(-1);
  layout->addWidget(box);
  layout->addStretch();
  // The typed text filters; the combo's own index moves keep the typing.
  QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [box, proxy](const QString& typed) {
    QLineEdit* line = box->lineEdit();
    const int caret = line->cursorPosition();
    const QSignalBlocker quiet(line);
    proxy->setFilterFixedString(typed);
    if (line->text() != typed) line->setText(typed);
    line->setCursorPosition(caret);
  });
  window.show();

  std::size_t next = 0;
  std::int64_t sentAt = 0;
  ListFrame* frame = nullptr;
  std::function<void()> typeNext = [&] {
    if (next == kKeys.size()) {
      application.quit();
      return;
    }
    const QString& key = kKeys[next++];
    frame->arm();
    sentAt = now();
    if (key.size() == 1) {
      QTest::keyClick(box->lineEdit(), key.at(0).toLatin1());
    } else {
      const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
      QTest::keyClick(box->lineEdit(), sequence[0].key(), sequence[0].keyboardModifiers());
    }
  };
  QTimer::singleShot(300, &window, [&] {
    frame = new ListFrame(*box->view()->viewport(), [&](std::int64_t doneAt) {
      std::printf("keystroke-ns %lld\n", static_cast<long long>(doneAt - sentAt));
      std::fflush(stdout);
      QTimer::singleShot(50, &window, typeNext);
    });
    box->showPopup();
    QTimer::singleShot(300, &window, typeNext);
  });
  return application.exec();
}
