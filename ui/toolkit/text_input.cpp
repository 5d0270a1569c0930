/*
 * Keeps a text property and a stock Qt editor in step, in both directions. An edit raises the
 * editor's signal, which edited() writes to the property; a program's write goes to the property
 * first, and its first listener hands it to showText(). Each direction comes back round to the
 * other and stops there, because equal text is not written again. The controls keep their text,
 * prompt and flags themselves, so these can still be set once the widget is gone.
 */
#include "ui/toolkit/text_input.hpp"

#include <QFontMetrics>
#include <QMargins>
#include <QObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::toolkit {

TextInputControl::TextInputControl(std::string type, std::unique_ptr<QWidget> widget,
                                   std::vector<std::string> styleClasses)
    : Control(std::move(type), std::move(widget), std::move(styleClasses)) {
  // Registered first, so the editor shows the text before anyone else hears
  // of it. An editor's own change arrives with the text it already shows.
  text_.addListener(InvalidationListener::of([this](Observable&) {
    if (this->widget() == nullptr) return;
    showText(QString::fromStdString(text_.get()));
  }));
}

void TextInputControl::setText(const std::string& text) {
  // Equal text skips the filter, and a refusal comes before the property is touched, so no
  // listener hears of refused text.
  if (filter_ && text != text_.get() && !filter_(text)) return;
  text_.set(text);
}

void TextInputControl::setTextFilter(TextFilter filter) {
  filter_ = std::move(filter);
  if (widget() != nullptr) showFilter();
}

void TextInputControl::clear() { text_.set(std::string()); }

void TextInputControl::edited(const QString& text) {
  // This runs inside a Qt signal, so a listener's failure is caught and reported here rather than
  // thrown through Qt's dispatch.
  if (core::FailurePtr failure = core::failureOf([&] { text_.set(text.toStdString()); })) {
    reportCallbackFailure("text listener failed", failure);
  }
}

void TextInputControl::setPromptText(std::string text) {
  if (text == promptText_) return;
  promptText_ = std::move(text);
  if (widget() == nullptr) return;
  showPromptText(QString::fromStdString(promptText_));
  requestLayout();
}

void TextInputControl::setEditable(bool editable) {
  if (editable == editable_) return;
  editable_ = editable;
  if (widget() != nullptr) showEditable(editable);
}

std::string TextInputControl::toString() const {
  return std::string(typeSelector()) + "[id=" + getId() + ", text=\"" + getText() + "\"]";
}

// ---- TextField.

std::shared_ptr<TextField> TextField::create() { return std::shared_ptr<TextField>(new TextField(), UiDeleter()); }

TextField::TextField() : TextField("TextField", {"text-input", "text-field"}) {}

TextField::TextField(std::string type, std::vector<std::string> styleClasses)
    : TextInputControl(std::move(type), makeWidget<QLineEdit>(), std::move(styleClasses)) {
  // textChanged, not textEdited: undo, paste and input methods change the
  // text too, and a program's write comes back with the text already held.
  QObject::connect(line(), &QLineEdit::textChanged, receiver_.get(), [this](const QString& text) { edited(text); });
  // With a validator set, QLineEdit signals Enter only while its text is acceptable. receiver_ is
  // the context of both connections, so they end with the control even if the line edit lingers.
  QObject::connect(line(), &QLineEdit::returnPressed, receiver_.get(), [this] { enterPressed(); });
}

void TextField::showText(const QString& text) {
  // Typing comes back here through the property with the text already shown. Writing it again
  // would send the caret to the end and drop the undo history.
  if (line()->text() != text) line()->setText(text);
}
void TextField::showPromptText(const QString& text) { line()->setPlaceholderText(text); }
void TextField::showEditable(bool editable) { line()->setReadOnly(!editable); }

namespace {

// Refuses an edit whose whole resulting text the field's filter refuses.
class FilterValidator final : public QValidator {
 public:
  FilterValidator(QObject* parent, TextInputControl::TextFilter filter)
      : QValidator(parent), filter_(std::move(filter)) {}
  // There is no Intermediate answer, so every step of typing must pass: a filter that wants
  // exactly four digits would refuse the first one.
  State validate(QString& input, int&) const override { return filter_(input.toStdString()) ? Acceptable : Invalid; }

 private:
  TextInputControl::TextFilter filter_;
};

}  // namespace

void TextField::showFilter() {
  // QLineEdit does not own its validator, so the old one is deleted by hand, after the line has
  // let go of it. The new one is a child of the line and goes with it.
  const QValidator* old = line()->validator();
  line()->setValidator(getTextFilter() ? new FilterValidator(line(), getTextFilter()) : nullptr);
  delete old;
}

void TextField::enterPressed() {
  if (!onAction_) return;
  // Runs a copy, since the handler may call setOnAction() and replace the one being run.
  const EventHandler<ActionEvent> handler = onAction_;
  if (core::FailurePtr failure = core::failureOf([&] {
        ActionEvent event;
        handler(event);
      })) {
    reportCallbackFailure("text field action failed", failure);
  }
}

// ---- PasswordField.

std::shared_ptr<PasswordField> PasswordField::create() {
  return std::shared_ptr<PasswordField>(new PasswordField(), UiDeleter());
}

PasswordField::PasswordField() : TextField("PasswordField", {"text-input", "text-field", "password-field"}) {
  // Password echo also keeps the text from the clipboard, from input-method
  // prediction and from accessibility, which reads the dots.
  line()->setEchoMode(QLineEdit::Password);
}

// The inherited description quotes the text, so this override is what keeps a password out of
// logs.
std::string PasswordField::toString() const { return std::string(typeSelector()) + "[id=" + getId() + "]"; }

// ---- TextArea.

std::shared_ptr<TextArea> TextArea::create() { return std::shared_ptr<TextArea>(new TextArea(), UiDeleter()); }

TextArea::TextArea() : TextInputControl("TextArea", makeWidget<QPlainTextEdit>(), {"text-input", "text-area"}) {
  // Matches wrapText_, which starts false; Qt's own default is to wrap at the widget's width.
  editor()->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor()->setTabChangesFocus(true);
  QObject::connect(editor(), &QPlainTextEdit::textChanged, receiver_.get(), [this] {
    // This signal carries no text, so the whole document is read. Qt also raises it for format
    // changes, where the equal text tells nobody.
    if (QPlainTextEdit* shown = editor(); shown != nullptr) edited(shown->toPlainText());
  });
  QObject::connect(editor(), &QPlainTextEdit::cursorPositionChanged, receiver_.get(), [this] {
    if (core::FailurePtr failure = core::failureOf([&] {
          if (QPlainTextEdit* shown = editor()) caret_.set(shown->textCursor().position());
        })) {
      reportCallbackFailure("caret listener failed", failure);
    }
  });
}

void TextArea::positionCaret(int position) {
  QPlainTextEdit* shown = editor();
  if (shown == nullptr) return;
  QTextCursor cursor = shown->textCursor();
  const int length = static_cast<int>(shown->toPlainText().size());
  // In "abc", 9 becomes 3 and -1 becomes 0; QTextCursor would ignore a position outside the
  // document.
  cursor.setPosition(std::clamp(position, 0, length));
  shown->setTextCursor(cursor);
}

// Replacing 1 to 3 of "hello" with "EY" gives "hEYlo" with the caret at 3. Equal bounds just
// insert. The property learns of the change through textChanged, and the filter is not asked.
// Without a widget it returns before the range is checked.
void TextArea::replaceText(int start, int end, const std::string& text) {
  QPlainTextEdit* shown = editor();
  if (shown == nullptr) return;
  const int length = static_cast<int>(shown->toPlainText().size());
  if (start < 0 || end > length || start > end) {
    throw core::IndexOutOfRangeFailure("Range [" + std::to_string(start) + ", " + std::to_string(end) +
                                       ") out of bounds for length " + std::to_string(length));
  }
  QTextCursor cursor = shown->textCursor();
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.insertText(QString::fromStdString(text));
  // textCursor() gave a copy, so the editor's own caret moves only when the cursor is set back.
  shown->setTextCursor(cursor);
}

void TextArea::showText(const QString& text) {
  // setPlainText() resets the caret and the undo history, so text already shown is left alone.
  if (editor()->toPlainText() != text) editor()->setPlainText(text);
}
void TextArea::showPromptText(const QString& text) { editor()->setPlaceholderText(text); }
void TextArea::showEditable(bool editable) { editor()->setReadOnly(!editable); }

void TextArea::setPrefRowCount(int rows) {
  // Clamped before the comparison, so -3 on a count of 0 asks for no layout.
  rows = std::max(rows, 0);
  if (rows == prefRowCount_) return;
  prefRowCount_ = rows;
  requestLayout();
}

void TextArea::setWrapText(bool wrap) {
  if (wrap == wrapText_) return;
  wrapText_ = wrap;
  if (QPlainTextEdit* shown = editor(); shown != nullptr) {
    shown->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  }
  requestLayout();
}

double TextArea::computePrefHeight(double width) const {
  const QPlainTextEdit* shown = editor();
  if (shown == nullptr) return Control::computePrefHeight(width);
  const QMargins margins = shown->contentsMargins();
  const double lines = QFontMetrics(shown->font()).lineSpacing() * static_cast<double>(prefRowCount_);
  const double document = 2.0 * shown->document()->documentMargin();
  // Ten rows at a line spacing of 15, a document margin of 4 and a frame of 1 give 150 + 8 + 2 =
  // 160, plus contents margins and insets. The width plays no part, so wrapped lines do not make
  // the area taller.
  return std::ceil(lines + document) + 2.0 * shown->frameWidth() + margins.top() + margins.bottom() + verticalInsets();
}

}  // namespace vesk::ui::toolkit
