#pragma once
// Text input controls over stock Qt editors, which bring editing, input
// methods, undo, the context menu and accessibility with them:
// - TextField: one line (QLineEdit); type selector "TextField", style
//   classes "text-input" and "text-field"; Enter fires its action handler;
// - PasswordField: a field that echoes dots; its text never appears in its
//   description (toString) nor in what accessibility reads out, and it
//   cannot be copied or cut;
// - TextArea: several lines (QPlainTextEdit); type selector "TextArea",
//   style classes "text-input" and "text-area"; its preferred height is its
//   preferred row count of lines, and it wraps on request.
//
// The text is a property: every edit and every program's write that changes
// the text tells its listeners once (typing a character is one change), an
// equal write tells nobody. UI thread only.
//
// A text filter (the formatter's change filter) sees the whole text an edit
// or a program's setText would leave and may refuse it: the text then stays
// as it was, caret included. A field filters typing, pasting and setText; a
// text area filters setText only.

#include <functional>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class TextInputControl : public Control {
 public:
  // True when the proposed text may stand.
  using TextFilter = std::function<bool(const std::string& proposed)>;

  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().textInputControl; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  const std::string& getText() const noexcept { return text_.get(); }
  // A text the filter refuses changes nothing.
  void setText(const std::string& text);
  // None lets every text stand. The present text is not checked.
  void setTextFilter(TextFilter filter);
  const TextFilter& getTextFilter() const noexcept { return filter_; }
  StringProperty& textProperty() noexcept { return text_; }
  void clear();

  // Shown, dimmed, while the text is empty.
  const std::string& getPromptText() const noexcept { return promptText_; }
  void setPromptText(std::string text);

  bool isEditable() const noexcept { return editable_; }
  void setEditable(bool editable);

  // The control's kind, id and text, for logs and failure messages.
  std::string toString() const override;

 protected:
  TextInputControl(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses);

  // The editor's text took a new value (an edit or a program's write).
  void edited(const QString& text);

  virtual void showText(const QString& text) = 0;
  virtual void showPromptText(const QString& text) = 0;
  virtual void showEditable(bool editable) = 0;
  virtual void showFilter() {}

  SignalReceiver receiver_{*this};

 private:
  TextFilter filter_;
  StringProperty text_;
  std::string promptText_;
  bool editable_ = true;
};

class TextField : public TextInputControl {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().textField; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<TextField> create();
  TextField();

  // Told once per Enter; null clears it.
  void setOnAction(EventHandler<ActionEvent> handler) { onAction_ = std::move(handler); }
  const EventHandler<ActionEvent>& getOnAction() const noexcept { return onAction_; }

 protected:
  TextField(std::string type, std::vector<std::string> styleClasses);
  QLineEdit* line() const { return static_cast<QLineEdit*>(widget()); }
  void showText(const QString& text) override;
  void showPromptText(const QString& text) override;
  void showEditable(bool editable) override;
  void showFilter() override;

 private:
  void enterPressed();

  EventHandler<ActionEvent> onAction_;
};

class PasswordField final : public TextField {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().passwordField; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<PasswordField> create();
  PasswordField();

  // Kind and id; the text stays out.
  std::string toString() const override;
};

class TextArea final : public TextInputControl {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().textArea; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr int DEFAULT_PREF_ROW_COUNT = 10;

  static std::shared_ptr<TextArea> create();
  TextArea();

  int getPrefRowCount() const noexcept { return prefRowCount_; }
  // Negative counts count as none.
  void setPrefRowCount(int rows);
  bool isWrapText() const noexcept { return wrapText_; }
  void setWrapText(bool wrap);

  // The caret, in UTF-16 code units from the start of the text: a property
  // that follows the user's moves and edits and code's (follow it only).
  int getCaretPosition() const noexcept { return caret_.get(); }
  Property<int>& caretPositionProperty() noexcept { return caret_; }
  // Puts the caret there, clamped to the text; the selection goes.
  void positionCaret(int position);
  // Replaces the code units from `start` to `end` with `text` in one edit,
  // the caret after the new text; a range outside the text, or backwards,
  // fails with IndexOutOfRangeFailure.
  void replaceText(int start, int end, const std::string& text);

 protected:
  void showText(const QString& text) override;
  void showPromptText(const QString& text) override;
  void showEditable(bool editable) override;
  // The preferred row count of lines, the document's margins, the frame and the insets.
  double computePrefHeight(double width) const override;

 private:
  QPlainTextEdit* editor() const { return static_cast<QPlainTextEdit*>(widget()); }

  int prefRowCount_ = DEFAULT_PREF_ROW_COUNT;
  bool wrapText_ = false;
  Property<int> caret_{0};
};

}  // namespace vesk::ui::toolkit
