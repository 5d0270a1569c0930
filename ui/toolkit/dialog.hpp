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

// What every dialog of the toolkit answers.
class Dialog : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().dialog; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The window the dialog stays above; set before it is first shown.
  virtual void initOwner(const std::shared_ptr<Window>& owner) = 0;
  virtual void setTitle(const std::string& title) = 0;
  virtual void setHeaderText(const std::string& text) = 0;
  virtual void setContentText(const std::string& text) = 0;
  // Opens the dialog without waiting for its answer.
  virtual void show() = 0;
  virtual void close() = 0;
  virtual void setOnHidden(EventHandler<DialogEvent> handler) = 0;
};

class Alert final : public Dialog, public UiOwned, public std::enable_shared_from_this<Alert> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().alert; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<Alert> create(AlertType type);
  ~Alert() override;
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;

  AlertType getAlertType() const noexcept { return type_; }
  // The message box; null once Qt deleted it.
  QMessageBox* widget() const noexcept { return box_.data(); }

  void initOwner(const std::shared_ptr<Window>& owner) override;
  void setTitle(const std::string& title) override;
  void setHeaderText(const std::string& text) override;
  void setContentText(const std::string& text) override;
  std::string getContentText() const;

  // Nothing when it is open.
  void show() override;
  // Hides the alert with no result unless a button was pressed.
  void close() override;
  bool isShowing() const;
  // The button that closed it; none while it is open.
  std::optional<ButtonType> getResult() const noexcept { return result_; }

  void setOnHidden(EventHandler<DialogEvent> handler) override { onHidden_ = std::move(handler); }

  // Made through create.
  explicit Alert(AlertType type);

 private:
  void finished();
  void applyTexts();
  void releaseQt() noexcept override;
  // Takes the message box away: at once, or through the event loop.
  void dropBox(bool now) noexcept;

  AlertType type_;
  QPointer<QMessageBox> box_;
  std::weak_ptr<Window> owner_;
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
