#pragma once
// Controls that show a text of their own: the base `Labeled`, the push
// button and the check box. Each is a stock Qt widget, so that focus,
// keyboard activation and accessibility come with it.
//
// The text is a property: a program's write and every real change tell its
// listeners at once, an equal write tells nobody, and a new text asks for a
// layout pass (the widget's size hints change with it). Wrapping is a flag
// the subclass shows where its widget can wrap (a label); buttons and check
// boxes keep one line and only remember it. Texts show as written: neither
// markup nor "&" shortcut markers are read from them.
//
// Handlers run inside Qt's callbacks: a failing handler is logged and the
// event loop goes on. UI thread only.

#include <memory>
#include <string>

#include <QAbstractButton>
#include <QObject>
#include <QString>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class Labeled : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().labeled; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  const std::string& getText() const noexcept { return text_.get(); }
  void setText(const std::string& text);
  StringProperty& textProperty() noexcept { return text_; }

  bool isWrapText() const noexcept { return wrapText_; }
  void setWrapText(bool wrap);

 protected:
  Labeled(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses);

  // Puts the text into the widget.
  virtual void showText(const QString& text) = 0;
  // Lets the widget wrap its text, where it can.
  virtual void showWrapText(bool) {}

  SignalReceiver receiver_{*this};

 private:
  StringProperty text_;
  bool wrapText_ = false;
};

// The buttons: labeled controls that the user activates. The action
// handler gets one ActionEvent per activation, whether by mouse, by keyboard
// or by a program's fire(); a disabled button ignores fire().
class ButtonBase : public Labeled {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().buttonBase; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Null clears it.
  void setOnAction(EventHandler<ActionEvent> handler) { onAction_ = std::move(handler); }
  const EventHandler<ActionEvent>& getOnAction() const noexcept { return onAction_; }
  // Activates the button as a click would.
  virtual void fire() = 0;

 protected:
  using Labeled::Labeled;
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  // Whether the button and every pane it is in are enabled.
  bool isActive() const { return widget() != nullptr && widget()->isEnabled(); }
  // Runs the handler, once.
  void fireAction();

 private:
  EventHandler<ActionEvent> onAction_;
};

// A push button: type selector "Button", style class "button".
class Button : public ButtonBase {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().button; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Button> create(const std::string& text = {});
  explicit Button(const std::string& text);

  void fire() override;

 protected:
  void showText(const QString& text) override;
};

// A check box: type selector "CheckBox", style class "check-box". The
// selected property follows the box both ways, and the ":selected" pseudo
// class follows the property, so that a sheet can restyle a checked box.
// A click turns the mark over and then fires the action; so does fire().
class CheckBox final : public ButtonBase {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().checkBox; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<CheckBox> create(const std::string& text = {});
  explicit CheckBox(const std::string& text);

  bool isSelected() const noexcept { return selected_.get(); }
  void setSelected(bool selected) { selected_.set(selected); }
  BooleanProperty& selectedProperty() noexcept { return selected_; }

  void fire() override;

 protected:
  void showText(const QString& text) override;

 private:
  QAbstractButton* box() const { return button(); }

  BooleanProperty selected_;
};

// Logs a failure that reached a Qt callback, which must not let it through.
void reportCallbackFailure(const char* what, const core::FailurePtr& failure);

}  // namespace vesk::ui::toolkit
