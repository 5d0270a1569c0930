#pragma once
// A value chosen by typing or by steps: an editable text field ("editor")
// beside two arrow buttons ("increment-arrow-button" above,
// "decrement-arrow-button" below); type selector "Spinner", style class
// "spinner". Its values come from a SpinnerValueFactory, whose converter
// turns them into the editor's text and back and whose increment and
// decrement make the steps. The spinner's value is the factory's.
//
// The arrows and the Up and Down keys first commit the editor's text (the
// converter reads it and the factory takes the value), then step; Enter
// and the editor's losing the focus commit too. A commit that fails there
// changes nothing and is logged at debug level: the user's text stays, for
// the control above to judge. commitValue and the factory's steps called by
// a program fail as they fail. A value the factory takes shows in the
// editor at once. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/events.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {

// A value's text and the value of a text; fromString fails on a text that
// stands for no value.
template <class T>
struct StringConverter {
  std::function<std::string(const T&)> toString;
  std::function<T(const std::string&)> fromString;
};

// Whether two values of a factory are the same value: host objects by host
// equality (so a decimal's new object of an equal value is no change), the
// rest by ==.
template <class T>
bool sameSpinnerValue(const T& a, const T& b) {
  if constexpr (requires { a->equals(*b); }) {
    if (!a || !b) return !a && !b;
    return a == b || a->equals(*b);
  } else {
    return a == b;
  }
}

template <class T>
class SpinnerValueFactory {
 public:
  virtual ~SpinnerValueFactory() = default;

  const T& getValue() const noexcept { return value_.get(); }
  // An equal value changes nothing and tells nobody.
  void setValue(T value) {
    if (sameSpinnerValue(value, value_.get())) return;
    value_.set(std::move(value));
  }
  Property<T>& valueProperty() noexcept { return value_; }
  const StringConverter<T>& getConverter() const noexcept { return converter_; }
  void setConverter(StringConverter<T> converter) { converter_ = std::move(converter); }

  virtual void increment(int steps) = 0;
  virtual void decrement(int steps) = 0;

 protected:
  explicit SpinnerValueFactory(T initial = T{}) : value_(std::move(initial)) {}

 private:
  Property<T> value_;
  StringConverter<T> converter_;
};

// The widget of a spinner: the editor's line on the left, the arrows stacked
// on the right; Qt lays them out.
class SpinnerWidget final : public QWidget {
 public:
  SpinnerWidget() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* arrows = new QVBoxLayout();
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    up = arrowButton("increment-arrow-button", Qt::UpArrow);
    down = arrowButton("decrement-arrow-button", Qt::DownArrow);
    arrows->addWidget(up);
    arrows->addWidget(down);
    row->addLayout(arrows);
  }
  void placeEditor(QWidget& editor) {
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, &editor, 1);
    setFocusProxy(&editor);
  }

  QToolButton* up = nullptr;
  QToolButton* down = nullptr;

 private:
  QToolButton* arrowButton(const char* name, Qt::ArrowType arrow) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 12);
    return button;
  }
};

// What every spinner is, whatever its values.
class SpinnerBase : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().spinner; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

 protected:
  SpinnerBase() : Control("Spinner", makeWidget<SpinnerWidget>(), {"spinner"}) {}
};

template <class T>
class Spinner : public SpinnerBase {
 public:
  static std::shared_ptr<Spinner> create() { return std::shared_ptr<Spinner>(new Spinner(), UiDeleter()); }

  Spinner() : editor_(TextField::create()) {
    adoptPart(*editor_);
    shown()->placeEditor(*editor_->widget());
    QObject::connect(shown()->up, &QToolButton::clicked, receiver_.get(), [this] { step(1); });
    QObject::connect(shown()->down, &QToolButton::clicked, receiver_.get(), [this] { step(-1); });
    editor_->addEventFilter(KeyEvent::Type::KEY_PRESSED, [this](KeyEvent& event) {
      if (event.getCode() == KeyCode::UP || event.getCode() == KeyCode::DOWN) {
        event.consume();
        step(event.getCode() == KeyCode::UP ? 1 : -1);
      }
    });
    editor_->setOnAction([this](ActionEvent&) { commitQuietly(); });
    editorFocus_ = editor_->focusedProperty();
    editorFocus_->addListener(InvalidationListener::of([this](Observable&) {
      if (!editorFocus_->get()) commitQuietly();
    }));
  }
  ~Spinner() override { releasePart(*editor_); }

  const std::shared_ptr<TextField>& getEditor() const noexcept { return editor_; }
  std::span<const std::shared_ptr<Node>> childNodes() const override { return {&parts_[0], 1}; }

  bool isEditable() const noexcept { return editor_->isEditable(); }
  void setEditable(bool editable) { editor_->setEditable(editable); }

  const std::shared_ptr<SpinnerValueFactory<T>>& getValueFactory() const noexcept { return factory_; }
  // The factory's value shows in the editor from now on.
  void setValueFactory(std::shared_ptr<SpinnerValueFactory<T>> factory) {
    if (factory_ && valueShown_) factory_->valueProperty().removeListener(valueShown_);
    factory_ = std::move(factory);
    valueShown_.reset();
    if (!factory_) return;
    valueShown_ = InvalidationListener::of([this](Observable&) { showValue(); });
    factory_->valueProperty().addListener(valueShown_);
    showValue();
  }
  // The factory's value; the default value without a factory.
  T getValue() const { return factory_ ? factory_->getValue() : T{}; }

  // The factory's steps, without a commit; nothing without a factory.
  void increment(int steps = 1) {
    if (factory_) factory_->increment(steps);
  }
  void decrement(int steps = 1) {
    if (factory_) factory_->decrement(steps);
  }
  // The editor's text through the converter into the factory; fails as the
  // converter does.
  void commitValue() {
    if (!factory_) return;
    const auto& converter = factory_->getConverter();
    if (!converter.fromString) throw core::NullPointerFailure("converter");
    factory_->setValue(converter.fromString(editor_->getText()));
  }
  // The editor shows the factory's value again.
  void cancelEdit() { showValue(); }

 private:
  SpinnerWidget* shown() const { return static_cast<SpinnerWidget*>(widget()); }

  void showValue() {
    if (!factory_ || !factory_->getConverter().toString) return;
    editor_->setText(factory_->getConverter().toString(factory_->getValue()));
  }

  // A user's step: commit, then step; a failing commit changes nothing.
  void step(int steps) {
    if (!factory_) return;
    if (core::FailurePtr failure = core::failureOf([&] {
          commitValue();
          if (steps > 0) {
            factory_->increment(steps);
          } else {
            factory_->decrement(-steps);
          }
        })) {
      logDebug("spinner step skipped", failure);
    }
  }

  void commitQuietly() {
    if (core::FailurePtr failure = core::failureOf([&] { commitValue(); })) {
      logDebug("spinner commit skipped", failure);
    }
  }

  static void logDebug(const char* what, const core::FailurePtr& failure) {
    log::DependencyLogProvider::instance()
        .getLogger("vesk.ui.toolkit")
        ->logEvent(log::DependencyLogLevel::DEBUG, what, failure);
  }

  SignalReceiver receiver_{*this};
  std::shared_ptr<TextField> editor_;
  std::shared_ptr<Node> parts_[1] = {editor_};
  std::shared_ptr<SpinnerValueFactory<T>> factory_;
  std::shared_ptr<InvalidationListener> valueShown_;
  std::shared_ptr<BooleanProperty> editorFocus_;
};

}  // namespace vesk::ui::toolkit
