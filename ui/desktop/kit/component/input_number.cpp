/*
 * Keeps an exact decimal in step with an editable text. A typed text passes numberDraft, waits as
 * a draft, and on commit runs through valueOf and setValue, which store it in the factory and
 * rewrite the editor. Steps take another path: the factory works out the new value itself, reading
 * step, bounds and scale from its owner on each call. Creation has two stages, the constructor and
 * then wire, and nothing that touches the value may run between them because factory_ is still
 * null.
 */
#include "ui/desktop/kit/component/input_number.hpp"

#include <cmath>
#include <utility>

#include <QRegularExpression>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

namespace {

using core::execution::HostBigDecimal;

// Shared by both checking create functions, so bad doubles and bad decimals fail with the same
// message.
const char* const badConstruction = "Invalid numeric bounds, initial value, or step";

Decimal decimal(const std::string& text) { return std::make_shared<HostBigDecimal>(text); }

// An optional minus, digits, and one optional point with digits: the texts
// the editor takes, whole.
bool numberDraft(const std::string& text) {
  // Both digit runs may be empty, so that a number can be typed one character at a time: "", "-"
  // and "-.5" match, while "+3", "1e5" and "1.2.3" do not. The anchored pattern has to cover the
  // whole text, not just a part of it.
  static const QRegularExpression draft(QRegularExpression::anchoredPattern(R"(-?(?:\d*)(?:\.\d*)?)"));
  return draft.match(QString::fromStdString(text)).hasMatch();
}

// A double's decimal, or none for a non-finite double.
Decimal decimalOrNone(double value) {
  if (!std::isfinite(value)) return nullptr;
  return HostBigDecimal::ofDouble(value);
}

}  // namespace

const core::execution::HostClassPtr& DecimalValueFactory::javaClass() {
  return KitHostClasses::get().decimalValueFactory;
}

DecimalValueFactory::DecimalValueFactory(InputNumber& owner, Decimal initial)
    : SpinnerValueFactory(std::move(initial)), owner_(owner) {
  // Both lambdas reach the owner through a plain reference, so the factory must not be used once
  // its InputNumber is gone.
  setConverter({[this](const Decimal& value) { return owner_.textOf(value); },
                [this](const std::string& text) { return owner_.valueOf(text); }});
}

Decimal DecimalValueFactory::scaled(const HostBigDecimal& value) const {
  if (owner_.getScale() < 0) return std::make_shared<HostBigDecimal>(value);
  return std::make_shared<HostBigDecimal>(value.rounded(owner_.getScale()));
}

void DecimalValueFactory::increment(int steps) {
  // An unscaled number with scale 0 is the whole number itself, which keeps the arithmetic decimal
  // throughout. From 9 with step 0.5, three steps give 10.5; under a maximum of 10 the value
  // becomes 10.
  const HostBigDecimal next =
      getValue()->add(owner_.getStep()->multiply(HostBigDecimal(HostBigDecimal::Unscaled(steps), 0)));
  if (next.compare(*owner_.getMaximum()) > 0) {
    setValue(owner_.getMaximum());
  } else {
    setValue(scaled(next));
  }
}

void DecimalValueFactory::decrement(int steps) {
  const HostBigDecimal next =
      getValue()->subtract(owner_.getStep()->multiply(HostBigDecimal(HostBigDecimal::Unscaled(steps), 0)));
  // From 1 with step 0.25, five steps down give -0.25, so a minimum of 0 is stored instead.
  if (next.compare(*owner_.getMinimum()) < 0) {
    setValue(owner_.getMinimum());
  } else {
    setValue(scaled(next));
  }
}

const core::execution::HostClassPtr& InputNumber::javaClass() { return KitHostClasses::get().inputNumber; }

std::shared_ptr<InputNumber> InputNumber::create() {
  return create(decimal("-1E+100"), decimal("1E+100"), decimal("0"), decimal("1"));
}

std::shared_ptr<InputNumber> InputNumber::create(Decimal minimum, Decimal maximum, Decimal initial, Decimal step) {
  // Must come before the range checks, which dereference all four.
  if (!minimum || !maximum || !initial || !step) throw core::NullPointerFailure();
  // Equal bounds are allowed: 5, 5, 5 with step 1 passes and pins the value at 5. An initial value
  // may also sit exactly on a bound.
  if (minimum->compare(*maximum) > 0 || initial->compare(*minimum) < 0 || initial->compare(*maximum) > 0 ||
      step->signum() <= 0) {
    throw core::InvalidArgumentFailure(badConstruction);
  }
  // std::make_shared could neither reach the private constructor nor attach the toolkit's deleter.
  std::shared_ptr<InputNumber> input(new InputNumber(std::move(minimum), std::move(maximum), std::move(step)),
                                     toolkit::UiDeleter());
  input->wire(std::move(initial));
  return input;
}

std::shared_ptr<InputNumber> InputNumber::create(double minimum, double maximum, double initial, double step) {
  const Decimal low = decimalOrNone(minimum);
  const Decimal high = decimalOrNone(maximum);
  const Decimal start = decimalOrNone(initial);
  const Decimal by = decimalOrNone(step);
  // Caught here because a null handed on would surface as a NullPointerFailure instead of the
  // invalid-argument failure.
  if (!low || !high || !start || !by) throw core::InvalidArgumentFailure(badConstruction);
  return create(low, high, start, by);
}

InputNumber::InputNumber(Decimal minimum, Decimal maximum, Decimal step)
    : minimum_(std::move(minimum)), maximum_(std::move(maximum)), step_(std::move(step)) {
  getStyleClass().add("vesk-input-number");
}

void InputNumber::wire(Decimal initial) {
  factory_ = std::make_shared<DecimalValueFactory>(*this, std::move(initial));
  setValueFactory(factory_);
  setEditable(true);
  const auto& editor = getEditor();
  editor->setTextFilter(numberDraft);
  // Listens to the text itself, so a text set by the program clears the mark just as typing does.
  editor->textProperty().addListener(
      toolkit::InvalidationListener::of([this](toolkit::Observable&) { setDraftValid(true); }));
  editor->setOnAction([this](toolkit::ActionEvent&) { commitEditor(); });
  editorFocus_ = editor->focusedProperty();
  editorFocus_->addListener(toolkit::InvalidationListener::of([this](toolkit::Observable&) { focusChanged(); }));
}

std::string InputNumber::textOf(const Decimal& value) const { return value ? value->toPlainString() : std::string(); }

bool InputNumber::withinBounds(const HostBigDecimal& value) const {
  return value.compare(*minimum_) >= 0 && value.compare(*maximum_) <= 0;
}

// Rounds first and checks the bounds afterwards. With scale 0 and a maximum of 10, "10.4" becomes
// 10 and is taken, while "10.5" becomes 11 and is refused.
Decimal InputNumber::valueOf(const std::string& text) const {
  auto value = std::make_shared<HostBigDecimal>(text);
  if (scale_ >= 0) value = std::make_shared<HostBigDecimal>(value->rounded(scale_));
  if (!withinBounds(*value)) throw core::InvalidArgumentFailure("Value outside bounds");
  return value;
}

void InputNumber::setValue(const Decimal& value) {
  if (!value) throw core::NullPointerFailure();
  // All checks come before the first write, so a refused value leaves the factory, the editor and
  // the mark alone. A value coming from valueOf is already rounded, and rounding it again changes
  // nothing.
  const Decimal rounded = scale_ >= 0 ? std::make_shared<HostBigDecimal>(value->rounded(scale_)) : value;
  if (!withinBounds(*rounded)) throw core::InvalidArgumentFailure("Value outside bounds");
  factory_->setValue(rounded);
  // Plain text has no exponent, a form numberDraft would not match.
  getEditor()->setText(rounded->toPlainString());
  // Cleared explicitly, so the mark goes even when the new text equals the old one.
  setDraftValid(true);
}

void InputNumber::setValue(double value) {
  const Decimal converted = decimalOrNone(value);
  if (!converted) throw core::InvalidArgumentFailure("Value outside bounds");
  setValue(converted);
}

void InputNumber::setScale(std::int32_t scale) {
  if (scale < 0) throw core::InvalidArgumentFailure("Scale must be nonnegative");
  // The current value is tried at the new scale before scale_ is assigned. With value and maximum
  // both 9.6, scale 0 would give 10, so the call fails and the former scale stays in force.
  const auto rounded = std::make_shared<HostBigDecimal>(factory_->getValue()->rounded(scale));
  if (!withinBounds(*rounded)) throw core::InvalidArgumentFailure("Rounded value outside bounds");
  scale_ = scale;
  setValue(rounded);
}

void InputNumber::commitEditor() {
  // Failures of reading the text and of setting the value both end here as the invalid mark; none
  // reaches the caller. The stored value is untouched, since setValue writes nothing before its
  // checks pass.
  if (core::failureOf([&] { setValue(valueOf(getEditor()->getText())); })) setDraftValid(false);
}

void InputNumber::setDraftValid(bool valid) {
  draftValid_.set(valid);
  pseudoClassStateChanged("invalid", !valid);
}

void InputNumber::focusChanged() {
  // The listener runs on gaining focus as well, when there is nothing to commit.
  if (editorFocus_->get()) return;
  commitEditor();
  // With a maximum of 10 and a value of 7, leaving the editor on "99" fails the commit, and the
  // text returns to "7".
  if (!isDraftValid()) {
    getEditor()->setText(textOf(factory_->getValue()));
    setDraftValid(true);
  }
}

}  // namespace vesk::ui::desktop::kit
