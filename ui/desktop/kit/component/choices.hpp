#pragma once
// The kit's choice controls: the star rating, the segmented control, the
// radio and the switch. Each is a row of toolkit toggles (or one), whose
// state the kit's links read and write. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/toggle_button.hpp"

namespace vesk::ui::desktop::kit {

// dev.vesklanguage.ui.component.Rate: stars 1 to the maximum ("★" each,
// accessible text "Rate k of n"), style class "vesk-rate". Star k is
// selected exactly while k ≤ the rating; a click on star i sets the rating to
// i, and only a write from outside clears it.
class Rate final : public ui::toolkit::HBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The rating, "value" of its control: every write, whoever makes it, must
  // lie in 0..maximum, else it fails "Rating outside range" and changes
  // nothing. It is never bound.
  class RatingProperty final : public ui::toolkit::Observable {
   public:
    static const core::execution::HostClassPtr& javaClass();
    core::execution::HostClassPtr hostClass() const override { return javaClass(); }
    explicit RatingProperty(int maximum) : maximum_(maximum) {}

    int get() const noexcept { return value_; }
    void set(int value);
    bool isBound() const noexcept { return false; }
    std::string getName() const { return "value"; }

   private:
    int maximum_;
    int value_ = 0;
  };

  // A maximum below 1 fails "maximum must be positive".
  static std::shared_ptr<Rate> create(int maximum);

  int getMaximum() const noexcept { return maximum_; }
  int getRating() const noexcept { return rating_.get(); }
  void setRating(int rating) { rating_.set(rating); }
  RatingProperty& ratingProperty() noexcept { return rating_; }
  std::shared_ptr<RatingProperty> ratingHandle();
  const std::vector<std::shared_ptr<ui::toolkit::ToggleButton>>& stars() const noexcept { return stars_; }

 private:
  explicit Rate(int maximum);
  void showRating();

  int maximum_;
  RatingProperty rating_;
  std::vector<std::shared_ptr<ui::toolkit::ToggleButton>> stars_;
};

// dev.vesklanguage.ui.component.Segmented: one toggle per item (its text
// form), at most one chosen, in a group; the chosen item is the value
// ("value", none at first). Style class "vesk-segmented".
class Segmented final : public ui::toolkit::HBox {
 public:
  using HostValue = core::execution::HostValue;
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Segmented> create(std::vector<HostValue> items);

  const std::vector<HostValue>& getItems() const noexcept { return items_; }
  // Rebuilds the buttons unless `items` equals the list held, keeping the
  // value's equal item chosen (its listeners see none, then the item).
  void setItems(std::vector<HostValue> items);
  const HostValue& getValue() const noexcept { return value_.get(); }
  // Chooses the first item equal to `value`; with none equal no button is
  // chosen, and a button chosen until then leaves the value none.
  void setValue(HostValue value);
  ui::toolkit::Property<HostValue>& valueProperty() noexcept { return value_; }
  std::shared_ptr<ui::toolkit::Property<HostValue>> valueHandle();
  // The segment buttons, in item order.
  std::vector<std::shared_ptr<ui::toolkit::ToggleButton>> buttons() const;

 private:
  Segmented();
  void rebuild();
  // The group chose a button (or none): the value follows.
  void chosen();
  // The value was written: the group follows.
  void valueWritten();

  std::vector<HostValue> items_;
  ui::toolkit::Property<HostValue> value_;
  std::shared_ptr<ui::toolkit::ToggleGroup> group_ = std::make_shared<ui::toolkit::ToggleGroup>();
  // The item of each button, by position in the box.
  std::vector<std::pair<ui::toolkit::ToggleButton*, HostValue>> buttonItems_;
  std::shared_ptr<ui::toolkit::InvalidationListener> groupListener_;
};

// dev.vesklanguage.ui.component.Radio: a radio button on its own, style
// class "vesk-radio"; a click turns it on or off.
class Radio final : public ui::toolkit::RadioButton {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Radio> create(const std::string& text);

 private:
  explicit Radio(const std::string& text);
};

// dev.vesklanguage.ui.component.Switch: a toggle button whose graphic is a
// track ("vesk-switch-track") with a thumb ("vesk-switch-thumb") that
// slides to +7 when selected and -7 when not, over 200 ms with the kit's
// easing where motion runs, at once otherwise. Style class "vesk-switch";
// its accessible text is its text, or "Switch" when that is blank. Closing
// it closes the motion: later changes jump.
class Switch final : public ui::toolkit::ToggleButton, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static constexpr double kThumbOffset = 7.0;

  // A null text fails with a message-less NullPointerFailure.
  static std::shared_ptr<Switch> create(const std::string* text);
  static std::shared_ptr<Switch> create(const std::string& text) { return create(&text); }

  const std::shared_ptr<ui::toolkit::Pane>& thumb() const noexcept { return thumb_; }
  const std::shared_ptr<ui::toolkit::StackPane>& track() const noexcept { return track_; }
  void close() override;

 private:
  explicit Switch(const std::string& text);
  void slide();

  std::shared_ptr<ui::toolkit::Pane> thumb_;
  std::shared_ptr<ui::toolkit::StackPane> track_;
  std::unique_ptr<Motion> motion_;
};

}  // namespace vesk::ui::desktop::kit
