#pragma once
// Alerts: a message dialog over a QMessageBox of one of the alert types, with
// the buttons that type offers ("确定", and "取消" for a confirmation; none
// for NONE). `show()` opens the dialog and returns at once: the answer comes
// to the hidden handler later, as a DialogEvent, with the result set to the
// button that closed it (none when code closed it or no button was pressed).
// No nested event loop ever runs here. An owned alert stays above its
// owner's window and blocks input to it while shown. UI thread only; a
// failing handler is logged and the dialog goes on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QPointer>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::toolkit {

enum class AlertType : std::uint8_t { CONFIRMATION, ERROR, INFORMATION, NONE, WARNING };
enum class ButtonType : std::uint8_t { OK, CANCEL };

class Alert final : public std::enable_shared_from_this<Alert> {
 public:
  static std::shared_ptr<Alert> create(AlertType type);
  ~Alert();
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;

  AlertType getAlertType() const noexcept { return type_; }
  // The message box; null once Qt deleted it.
  QMessageBox* widget() const noexcept { return box_.data(); }

  // The window the alert stays above; set before it is first shown.
  void initOwner(const std::shared_ptr<Stage>& owner);
  void setTitle(const std::string& title);
  void setHeaderText(const std::string& text);
  void setContentText(const std::string& text);
  std::string getContentText() const;

  // Opens the alert without waiting for its answer; nothing when it is open.
  void show();
  // Hides the alert with no result unless a button was pressed.
  void close();
  bool isShowing() const;
  // The button that closed it; none while it is open.
  std::optional<ButtonType> getResult() const noexcept { return result_; }

  void setOnHidden(EventHandler<DialogEvent> handler) { onHidden_ = std::move(handler); }

  // Made through create.
  explicit Alert(AlertType type);

 private:
  void finished();
  void applyTexts();

  AlertType type_;
  QPointer<QMessageBox> box_;
  std::weak_ptr<Stage> owner_;
  std::optional<ButtonType> result_;
  EventHandler<DialogEvent> onHidden_;
  QMetaObject::Connection finishedConnection_;
  QAbstractButton* ok_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
  std::string header_;
  std::string content_;
  bool open_ = false;
};

}  // namespace vesk::ui::toolkit
