/*
 * Wraps a QMessageBox whose answer arrives later through a handler instead of a blocking call. The
 * constructor ties the box's finished signal to finished(), where both a button press and close()
 * end up; it settles the result and then calls the hidden handler. Qt may delete the box before
 * the alert goes, for instance along with its owner's window, so box_ is tested before it is used.
 */
#include "ui/toolkit/dialog.hpp"

#include <QAbstractButton>
#include <QPushButton>

#include <string_view>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {
namespace {

QMessageBox::Icon iconOf(AlertType type) {
  switch (type) {
    case AlertType::CONFIRMATION: return QMessageBox::Question;
    case AlertType::ERROR: return QMessageBox::Critical;
    case AlertType::INFORMATION: return QMessageBox::Information;
    case AlertType::WARNING: return QMessageBox::Warning;
    case AlertType::NONE: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

std::shared_ptr<Alert> Alert::create(AlertType type) { return std::shared_ptr<Alert>(new Alert(type), UiDeleter()); }

Alert::Alert(AlertType type) : type_(type) {
  requireUiThread();
  auto* box = new QMessageBox();
  box_ = box;
  box->setIcon(iconOf(type));
  box->setModal(false);
  if (type != AlertType::NONE) {
    ok_ = box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box->setDefaultButton(static_cast<QPushButton*>(ok_));
  }
  if (type == AlertType::CONFIRMATION) {
    cancel_ = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Escape and the window's close button now count as this button, so they give CANCEL.
    box->setEscapeButton(cancel_);
  }
  finishedConnection_ = QObject::connect(box, &QDialog::finished, [this](int) { finished(); });
}

Alert::~Alert() { dropBox(false); }

void Alert::releaseQt() noexcept { dropBox(true); }

void Alert::dropBox(bool now) noexcept {
  // Cut first, because the connected lambda holds a bare this that must not be called once the
  // alert is going.
  if (finishedConnection_) QObject::disconnect(finishedConnection_);
  finishedConnection_ = {};
  if (!box_) return;
  box_->hide();
  if (now) {
    delete box_.data();
  } else {
    box_->deleteLater();
  }
  ok_ = cancel_ = nullptr;
}

void Alert::initOwner(const std::shared_ptr<Window>& owner) {
  requireUiThread();
  if (open_) throw core::IllegalStateFailure("an alert's owner is set before it is shown");
  owner_ = owner;
  if (!box_) return;
  QWidget* window = owner ? owner->widget() : nullptr;
  // The present flags are passed along because setParent with a parent alone clears them, which
  // would embed the dialog inside the window.
  box_->setParent(window, box_->windowFlags());
  box_->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::NonModal);
}

void Alert::setTitle(const std::string& title) {
  requireUiThread();
  if (box_) box_->setWindowTitle(QString::fromStdString(title));
}

void Alert::setHeaderText(const std::string& text) {
  requireUiThread();
  header_ = text;
  applyTexts();
}

void Alert::setContentText(const std::string& text) {
  requireUiThread();
  content_ = text;
  applyTexts();
}

std::string Alert::getContentText() const { return content_; }

// The header is the box's main text with the content beneath it; without a
// header the content is the main text.
void Alert::applyTexts() {
  if (!box_) return;
  if (header_.empty()) {
    box_->setText(QString::fromStdString(content_));
    // Clears what an earlier header pushed down here; otherwise the content would show twice once
    // the header is emptied.
    box_->setInformativeText(QString());
  } else {
    box_->setText(QString::fromStdString(header_));
    box_->setInformativeText(QString::fromStdString(content_));
  }
}

void Alert::show() {
  requireUiThread();
  if (open_ || !box_) return;
  open_ = true;
  // An answer from an earlier showing must not be read as this one's.
  result_.reset();
  box_->show();
  box_->raise();
  box_->activateWindow();
}

void Alert::close() {
  requireUiThread();
  if (!open_ || !box_) return;
  // done() hides the box whatever buttons it has (a box without a cancel
  // button refuses a plain close) and reports through `finished`.
  box_->done(QDialog::Rejected);
}

bool Alert::isShowing() const {
  requireUiThread();
  return open_;
}

void Alert::finished() {
  if (!open_) return;
  open_ = false;
  QAbstractButton* clicked = box_ ? box_->clickedButton() : nullptr;
  // The null test matters: ok_ and cancel_ are null for types without that button, so a close with
  // no button pressed would otherwise match one of them.
  if (clicked != nullptr && clicked == ok_) {
    result_ = ButtonType::OK;
  } else if (clicked != nullptr && clicked == cancel_) {
    result_ = ButtonType::CANCEL;
  }
  if (!onHidden_) return;
  DialogEvent event(DialogEvent::kHidden);
  // A copy, so that the handler may replace onHidden_ while it runs.
  EventHandler<DialogEvent> handler = onHidden_;
  // Handlers may drop the last reference to the alert.
  std::shared_ptr<Alert> keep = weak_from_this().lock();
  // Qt calls this method through a signal, and an exception must not pass into Qt's code, so a
  // failure ends in the log.
  if (core::FailurePtr failure = core::failureOf([&] { handler(event); })) {
    log::DependencyLogProvider::instance()
        .getLogger("vesk.ui.toolkit")
        ->logEvent(log::DependencyLogLevel::ERROR, "dialog hidden handler failed", failure);
  }
}

}  // namespace vesk::ui::toolkit
