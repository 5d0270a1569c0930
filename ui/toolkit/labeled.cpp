#include "ui/toolkit/labeled.hpp"

#include <QCheckBox>
#include <QObject>
#include <QPushButton>

#include <utility>

#include "runtime/log/dependency_logs.hpp"

namespace vesk::ui::toolkit {

void reportCallbackFailure(const char* what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, what, failure);
}

Labeled::Labeled(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : Control(std::move(type), std::move(widget), std::move(styleClasses)) {
  // Registered first, so the widget shows the text before anyone else hears of it.
  text_.addListener(InvalidationListener::of([this](Observable&) {
    if (this->widget() == nullptr) return;
    showText(QString::fromStdString(text_.get()));
    requestLayout();
  }));
}

void Labeled::setText(const std::string& text) { text_.set(text); }

void Labeled::setWrapText(bool wrap) {
  if (wrap == wrapText_) return;
  wrapText_ = wrap;
  if (widget() == nullptr) return;
  showWrapText(wrap);
  requestLayout();
}

// ---- Button.

std::shared_ptr<Button> Button::create(const std::string& text) {
  return std::shared_ptr<Button>(new Button(text), UiDeleter());
}

void ButtonBase::fireAction() {
  if (!onAction_) return;
  // The handler may replace itself or drop the button: it runs from a copy.
  const EventHandler<ActionEvent> handler = onAction_;
  if (core::FailurePtr failure = core::failureOf([&] {
        ActionEvent event;
        handler(event);
      })) {
    reportCallbackFailure("button action failed", failure);
  }
}

Button::Button(const std::string& text) : ButtonBase("Button", makeWidget<QPushButton>(), {"button"}) {
  // Qt's default and auto-default buttons take Enter from any field in the
  // window; a button here answers only to its own activation.
  static_cast<QPushButton*>(button())->setAutoDefault(false);
  // A click goes through fire(), as a program's does, so that a button that
  // refuses some activations refuses clicks too.
  QObject::connect(button(), &QAbstractButton::clicked, receiver_.get(), [this] { fire(); });
  setText(text);
}

namespace {

// Qt reads "&" in a button's text as a shortcut marker; ours is shown as written.
QString literal(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

}  // namespace

void Button::showText(const QString& text) { button()->setText(literal(text)); }

void Button::fire() {
  if (isActive()) fireAction();
}

// ---- CheckBox.

std::shared_ptr<CheckBox> CheckBox::create(const std::string& text) {
  return std::shared_ptr<CheckBox>(new CheckBox(text), UiDeleter());
}

CheckBox::CheckBox(const std::string& text) : ButtonBase("CheckBox", makeWidget<QCheckBox>(), {"check-box"}) {
  selected_.addListener(InvalidationListener::of([this](Observable&) {
    const bool selected = selected_.get();
    if (QAbstractButton* shown = box(); shown != nullptr && shown->isChecked() != selected) {
      shown->setChecked(selected);
    }
    pseudoClassStateChanged("selected", selected);
  }));
  // The user's click; a program's write comes back here with the value the
  // property already holds, which changes nothing.
  QObject::connect(box(), &QAbstractButton::toggled, receiver_.get(), [this](bool checked) {
    if (core::FailurePtr failure = core::failureOf([&] { selected_.set(checked); })) {
      reportCallbackFailure("check box listener failed", failure);
    }
  });
  // Qt tells of the click after the toggle, so the handler sees the new mark.
  QObject::connect(box(), &QAbstractButton::clicked, receiver_.get(), [this] { fireAction(); });
  setText(text);
}

void CheckBox::fire() {
  if (!isActive()) return;
  setSelected(!isSelected());
  fireAction();
}

void CheckBox::showText(const QString& text) { box()->setText(literal(text)); }

}  // namespace vesk::ui::toolkit
