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

  // Receives the widget's signals. The node goes before its widget (which
  // is deleted later, through the event loop); this goes with the node and
  // takes the connections along, so no signal reaches a node that is gone.
  QObject receiver_;

 private:
  StringProperty text_;
  bool wrapText_ = false;
};

// A push button: type selector "Button", style class "button". Its action
// handler gets one ActionEvent per click, whether by mouse, by keyboard or by
// a program's fire().
class Button final : public Labeled {
 public:
  static std::shared_ptr<Button> create(const std::string& text = {});
  explicit Button(const std::string& text);

  // Null clears it.
  void setOnAction(EventHandler<ActionEvent> handler) { onAction_ = std::move(handler); }
  const EventHandler<ActionEvent>& getOnAction() const noexcept { return onAction_; }
  // Activates the button as a click would.
  void fire();

 protected:
  void showText(const QString& text) override;

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  void clicked();

  EventHandler<ActionEvent> onAction_;
};

// A check box: type selector "CheckBox", style class "check-box". The
// selected property follows the box both ways, and the ":selected" pseudo
// class follows the property, so that a sheet can restyle a checked box.
class CheckBox final : public Labeled {
 public:
  static std::shared_ptr<CheckBox> create(const std::string& text = {});
  explicit CheckBox(const std::string& text);

  bool isSelected() const noexcept { return selected_.get(); }
  void setSelected(bool selected) { selected_.set(selected); }
  BooleanProperty& selectedProperty() noexcept { return selected_; }

 protected:
  void showText(const QString& text) override;

 private:
  QAbstractButton* box() const { return static_cast<QAbstractButton*>(widget()); }

  BooleanProperty selected_;
};

// Logs a failure that reached a Qt callback, which must not let it through.
void reportCallbackFailure(const char* what, const core::FailurePtr& failure);

}  // namespace vesk::ui::toolkit
