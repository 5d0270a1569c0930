#pragma once
// dev.vesklanguage.ui.component.InputNumber: the kit's number input
// ("vesk-input-number"), a spinner of exact decimals with fixed inclusive
// bounds and step and an optional scale to which every value is rounded
// (half away from zero). Typing never changes the value: the editor takes
// only texts of an optional minus, digits and one optional point, and the
// value changes on commit (Enter, leaving the editor), on a step, or when
// the program sets it. A commit that fails marks the control "invalid" (a
// pseudo class on the control itself) and keeps the text; the next change of
// the text clears the mark, and leaving the editor with an invalid text puts
// the value's text back. UI thread only.
//
// InputNumber.DecimalValueFactory: the spinner's factory, stepping by the
// owner's step and clamping to its bounds; its converter reads a text as a
// decimal rounded to the owner's scale and within the bounds ("Value outside
// bounds").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/execution/host_big_decimal.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/spinner.hpp"

namespace vesk::ui::desktop::kit {

class InputNumber;
using Decimal = std::shared_ptr<core::execution::HostBigDecimal>;

class DecimalValueFactory final : public ui::toolkit::SpinnerValueFactory<Decimal>, public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  DecimalValueFactory(InputNumber& owner, Decimal initial);

  // value + step × steps, or the maximum itself when that lies above it.
  void increment(int steps) override;
  // value − step × steps, or the minimum itself when that lies below it.
  void decrement(int steps) override;
  // The value rounded to the owner's scale, when it has one.
  Decimal scaled(const core::execution::HostBigDecimal& value) const;

 private:
  InputNumber& owner_;
};

class InputNumber final : public ui::toolkit::Spinner<Decimal> {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // From -1E+100 to 1E+100, at 0, by 1.
  static std::shared_ptr<InputNumber> create();
  // Bounds in the wrong order, an initial value outside them, or a step of
  // zero or less fail with an InvalidArgumentFailure "Invalid numeric bounds,
  // initial value, or step"; a null one with a NullPointerFailure.
  static std::shared_ptr<InputNumber> create(Decimal minimum, Decimal maximum, Decimal initial, Decimal step);
  // The same from doubles (through their shortest text); a non-finite one
  // lies outside every bound.
  static std::shared_ptr<InputNumber> create(double minimum, double maximum, double initial, double step);

  const Decimal& getMinimum() const noexcept { return minimum_; }
  const Decimal& getMaximum() const noexcept { return maximum_; }
  const Decimal& getStep() const noexcept { return step_; }
  std::int32_t getScale() const noexcept { return scale_; }
  bool isDraftValid() const noexcept { return draftValid_.get(); }
  ui::toolkit::BooleanProperty& draftValidProperty() noexcept { return draftValid_; }
  ui::toolkit::Property<Decimal>& valueProperty() { return getValueFactory()->valueProperty(); }

  // Rounds to the scale, refuses a value outside the bounds ("Value outside
  // bounds", nothing changed), takes it, shows its plain text and clears
  // the invalid mark. A null value fails with a message-less
  // NullPointerFailure.
  void setValue(const Decimal& value);
  void setValue(double value);
  // A negative scale fails "Scale must be nonnegative"; a value that rounded
  // lies outside the bounds "Rounded value outside bounds", nothing changed.
  void setScale(std::int32_t scale);
  // The editor's text committed; a failure marks the draft invalid.
  void commitEditor();

  // The converter's halves (the factory's converter is made of them).
  std::string textOf(const Decimal& value) const;
  Decimal valueOf(const std::string& text) const;
  bool withinBounds(const core::execution::HostBigDecimal& value) const;

 private:
  InputNumber(Decimal minimum, Decimal maximum, Decimal step);
  void wire(Decimal initial);
  void setDraftValid(bool valid);
  void focusChanged();

  Decimal minimum_;
  Decimal maximum_;
  Decimal step_;
  ui::toolkit::BooleanProperty draftValid_{true};
  std::int32_t scale_ = -1;
  std::shared_ptr<DecimalValueFactory> factory_;
  std::shared_ptr<ui::toolkit::BooleanProperty> editorFocus_;
};

// The number input's host calls.
struct InputNumberCalls {
  static std::shared_ptr<InputNumber> create() { return InputNumber::create(); }
  static std::shared_ptr<InputNumber> create(const Decimal& minimum, const Decimal& maximum, const Decimal& initial,
                                             const Decimal& step) {
    return InputNumber::create(minimum, maximum, initial, step);
  }
  static std::shared_ptr<InputNumber> create(double minimum, double maximum, double initial, double step) {
    return InputNumber::create(minimum, maximum, initial, step);
  }
  static std::shared_ptr<ui::toolkit::TextField> getEditor(InputNumber& self) { return self.getEditor(); }
  static Decimal getMaximum(InputNumber& self) { return self.getMaximum(); }
  static Decimal getMinimum(InputNumber& self) { return self.getMinimum(); }
  static Decimal getStep(InputNumber& self) { return self.getStep(); }
  static Decimal getValue(InputNumber& self) { return self.getValue(); }
  static bool isDraftValid(InputNumber& self) { return self.isDraftValid(); }
  static void setScale(InputNumber& self, std::int32_t scale) { self.setScale(scale); }
  static void setValue(InputNumber& self, const Decimal& value) { self.setValue(value); }
  static void setValue(InputNumber& self, double value) { self.setValue(value); }
  static std::shared_ptr<ui::toolkit::Observable> valueProperty(InputNumber& self) {
    return ui::toolkit::sharedObservable(std::static_pointer_cast<InputNumber>(self.shared_from_this()),
                                         self.valueProperty());
  }
};

}  // namespace vesk::ui::desktop::kit
