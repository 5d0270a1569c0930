#include "ui/toolkit/file_chooser.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::toolkit {

namespace {

// The dialog knows the chooser that opened it, for the driver's answer.
class ChooserDialog final : public QFileDialog {
 public:
  ChooserDialog(QWidget* parent, std::weak_ptr<FileChooser> chooser)
      : QFileDialog(parent), chooser_(std::move(chooser)) {}
  std::weak_ptr<FileChooser> chooser_;
};

}  // namespace

std::shared_ptr<FileChooser> FileChooser::create() {
  requireUiThread();
  return std::shared_ptr<FileChooser>(new FileChooser(), UiDeleter());
}

FileChooser::~FileChooser() { releaseQt(); }

void FileChooser::releaseQt() noexcept {
  if (QFileDialog* dialog = dialog_.data()) {
    dialog_ = nullptr;
    QObject::disconnect(dialog, nullptr, nullptr, nullptr);
    dialog->hide();
    dialog->deleteLater();
  }
}

void FileChooser::showOpenMultipleDialog(const std::shared_ptr<Window>& owner, Answer answer) {
  requireUiThread();
  if (!answer) throw core::NullPointerFailure("answer");
  if (isShowing()) return;
  releaseQt();
  answer_ = std::move(answer);
  auto* dialog = new ChooserDialog(owner ? owner->widget() : nullptr, weak_from_this());
  dialog_ = dialog;
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setWindowTitle(QString::fromStdString(title_));
  if (initialDirectory_) dialog->setDirectory(QString::fromStdString(*initialDirectory_));
  const std::weak_ptr<FileChooser> weak = weak_from_this();
  QObject::connect(dialog, &QFileDialog::finished, dialog, [weak, dialog](int result) {
    const std::shared_ptr<FileChooser> chooser = weak.lock();
    if (!chooser) return;
    std::vector<std::string> paths;
    if (result == QDialog::Accepted) {
      for (const QString& file : dialog->selectedFiles()) paths.push_back(file.toStdString());
    }
    chooser->finish(paths);
  });
  dialog->open();
}

bool FileChooser::isShowing() const { return dialog_ != nullptr && dialog_->isVisible(); }

void FileChooser::finish(const std::vector<std::string>& paths) {
  Answer answer = std::exchange(answer_, nullptr);
  releaseQt();
  if (!answer) return;
  if (core::FailurePtr failure = core::failureOf([&] { answer(paths); })) {
    reportCallbackFailure("file chooser answer failed", failure);
  }
}

bool FileChooser::answerOpenChooser(const std::vector<std::string>& paths) {
  requireUiThread();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = dynamic_cast<ChooserDialog*>(widget);
    if (dialog == nullptr || !dialog->isVisible()) continue;
    const std::shared_ptr<FileChooser> chooser = dialog->chooser_.lock();
    if (!chooser) continue;
    chooser->finish(paths);
    return true;
  }
  return false;
}

}  // namespace vesk::ui::toolkit
