/*
 * Builds choice controls from toolkit toggles and keeps the toggles in step with the control's
 * state through invalidation listeners. The factories attach these listeners after construction,
 * because each needs a weak pointer to the finished shared object; a strong one would let a
 * control keep itself alive. In Rate the flow is one way, from the rating to the stars. In
 * Segmented it runs both ways: a choice in the group writes the value, and a written value selects
 * in the group. Switch turns each change of its selection into a movement of the thumb.
 */
#include "ui/desktop/kit/component/choices.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

// ---- Rate.

const core::execution::HostClassPtr& Rate::javaClass() { return KitHostClasses::get().rate; }
const core::execution::HostClassPtr& Rate::RatingProperty::javaClass() {
  return KitHostClasses::get().rateRatingProperty;
}

// The range is tested before anything is stored, so a failed write keeps the old rating. Writing
// the rating already held notifies no listener.
void Rate::RatingProperty::set(int value) {
  if (value < 0 || value > maximum_) throw core::InvalidArgumentFailure("Rating outside range");
  if (value == value_) return;
  value_ = value;
  fireInvalidated();
}

std::shared_ptr<Rate> Rate::create(int maximum) {
  if (maximum < 1) throw core::InvalidArgumentFailure("maximum must be positive");
  std::shared_ptr<Rate> rate(new Rate(maximum), toolkit::UiDeleter());
  for (int number = 1; number <= maximum; ++number) {
    auto star = toolkit::ToggleButton::create("★");
    star->setAccessibleText("Rate " + std::to_string(number) + " of " + std::to_string(maximum));
    std::weak_ptr<Rate> weak = rate;
    // The star's own turn is undone at once: the rating decides every
    // star, also when it already was this one.
    star->setOnAction([weak, number](toolkit::ActionEvent&) {
      if (auto owner = weak.lock()) {
        owner->setRating(number);
        // Needed when the rating does not change. With rating 3, a click on star 3 turns that star
        // off; setRating(3) then fires nothing, and this call turns it on again.
        owner->showRating();
      }
    });
    rate->stars_.push_back(star);
    rate->getChildren().add(star);
  }
  rate->rating_.addListener(toolkit::InvalidationListener::of([weak = std::weak_ptr<Rate>(rate)](toolkit::Observable&) {
    if (auto owner = weak.lock()) owner->showRating();
  }));
  return rate;
}

Rate::Rate(int maximum) : maximum_(maximum), rating_(maximum) {
  getStyleClass().add("vesk-rate");
  setSpacing(2.0);
}

std::shared_ptr<Rate::RatingProperty> Rate::ratingHandle() {
  return toolkit::sharedObservable(std::static_pointer_cast<Rate>(shared_from_this()), rating_);
}

void Rate::showRating() {
  const int rating = rating_.get();
  // Index i stands for star i + 1: at rating 3 of 5, indexes 0 to 2 are selected and 3 and 4 are
  // cleared.
  for (std::size_t i = 0; i < stars_.size(); ++i) stars_[i]->setSelected(static_cast<int>(i) + 1 <= rating);
}

// ---- Segmented.

const core::execution::HostClassPtr& Segmented::javaClass() { return KitHostClasses::get().segmented; }

std::shared_ptr<Segmented> Segmented::create(std::vector<HostValue> items) {
  std::shared_ptr<Segmented> made(new Segmented(), toolkit::UiDeleter());
  made->groupListener_ =
      toolkit::InvalidationListener::of([weak = std::weak_ptr<Segmented>(made)](toolkit::Observable&) {
        if (auto owner = weak.lock()) owner->chosen();
      });
  made->group_->selectedToggleProperty().addListener(made->groupListener_);
  made->value_.addListener(
      toolkit::InvalidationListener::of([weak = std::weak_ptr<Segmented>(made)](toolkit::Observable&) {
        if (auto owner = weak.lock()) owner->valueWritten();
      }));
  made->items_ = std::move(items);
  made->rebuild();
  return made;
}

Segmented::Segmented() { getStyleClass().add("vesk-segmented"); }

std::shared_ptr<toolkit::Property<core::execution::HostValue>> Segmented::valueHandle() {
  return toolkit::sharedObservable(std::static_pointer_cast<Segmented>(shared_from_this()), value_);
}

// buttonItems_ holds raw pointers, so shared ownership is recovered from each button itself. This
// holds as long as the entries are dropped no later than the buttons.
std::vector<std::shared_ptr<toolkit::ToggleButton>> Segmented::buttons() const {
  std::vector<std::shared_ptr<toolkit::ToggleButton>> shown;
  for (const auto& [button, item] : buttonItems_)
    shown.push_back(std::static_pointer_cast<toolkit::ToggleButton>(button->shared_from_this()));
  return shown;
}

void Segmented::setItems(std::vector<HostValue> items) {
  if (items == items_) return;
  items_ = std::move(items);
  rebuild();
}

void Segmented::rebuild() {
  // A copy, not a reference: taking the selected button out of the group runs chosen(), which
  // writes none into value_. With B chosen, going from [A, B] to [B, C] takes the value from B to
  // none and back to B.
  const HostValue remembered = value_.get();
  for (const auto& [button, item] : buttonItems_) button->setToggleGroup(nullptr);
  // The raw pointers go before the box lets go of its buttons, so no entry outlives its button.
  buttonItems_.clear();
  getChildren().clear();
  // The selected button left the group, which now chooses nothing.
  for (const HostValue& item : items_) {
    auto button = toolkit::ToggleButton::create(item.toString());
    // Recorded before the button can be selected, because chosen() looks the selected button up
    // here to find its item.
    buttonItems_.emplace_back(button.get(), item);
    button->setToggleGroup(group_);
    getChildren().add(button);
    // The test for an empty selection makes the first of several equal items win. If no item
    // equals the remembered value, nothing is selected here.
    if (!remembered.isNull() && item == remembered && group_->getSelectedToggle() == nullptr) button->setSelected(true);
  }
}

void Segmented::setValue(HostValue value) { value_.set(std::move(value)); }

void Segmented::valueWritten() {
  const HostValue& value = value_.get();
  // A null value matches no button, even when one of the items is null, so writing null clears the
  // choice.
  const auto match = std::find_if(buttonItems_.begin(), buttonItems_.end(),
                                  [&](const auto& entry) { return !value.isNull() && entry.second == value; });
  if (match != buttonItems_.end()) {
    group_->selectToggle(std::static_pointer_cast<toolkit::ToggleButton>(match->first->shared_from_this()));
    return;
  }
  // None matches: a chosen button's leaving writes none over the value.
  group_->selectToggle(nullptr);
}

void Segmented::chosen() {
  const std::shared_ptr<toolkit::ToggleButton> selected = group_->getSelectedToggle();
  if (!selected) {
    value_.set(HostValue());
    return;
  }
  // Compares button addresses rather than items, so the lookup finds the pressed button even when
  // two items are equal.
  for (const auto& [button, item] : buttonItems_)
    if (button == selected.get()) value_.set(item);
}

// ---- Radio.

const core::execution::HostClassPtr& Radio::javaClass() { return KitHostClasses::get().radio; }

std::shared_ptr<Radio> Radio::create(const std::string& text) {
  return std::shared_ptr<Radio>(new Radio(text), toolkit::UiDeleter());
}

Radio::Radio(const std::string& text) : RadioButton(text) { getStyleClass().add("vesk-radio"); }

// ---- Switch.

const core::execution::HostClassPtr& Switch::javaClass() { return KitHostClasses::get().switchControl; }

std::shared_ptr<Switch> Switch::create(const std::string* text) {
  if (text == nullptr) throw core::NullPointerFailure();
  std::shared_ptr<Switch> made(new Switch(*text), toolkit::UiDeleter());
  made->setGraphic(made->track_);
  // Must exist before the listener below can run, since slide() uses motion_ without a null test.
  // It is created here and not in the constructor because it takes the shared pointer to the
  // switch.
  made->motion_ = std::make_unique<Motion>(made);
  made->selectedProperty().addListener(
      toolkit::InvalidationListener::of([weak = std::weak_ptr<Switch>(made)](toolkit::Observable&) {
        if (auto owner = weak.lock()) owner->slide();
      }));
  return made;
}

namespace {

// True for empty text as well. The unsigned parameter keeps bytes of multi-byte characters from
// turning negative in the comparisons.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

Switch::Switch(const std::string& text)
    : ToggleButton(text), thumb_(toolkit::Pane::create()), track_(toolkit::StackPane::create()) {
  thumb_->getStyleClass().add("vesk-switch-thumb");
  // Starts at the unselected end, so a new switch is drawn correctly without a first slide().
  thumb_->setTranslateX(-kThumbOffset);
  track_->getStyleClass().add("vesk-switch-track");
  track_->getChildren().add(thumb_);
  setContentDisplay(toolkit::ContentDisplay::LEFT);
  setGraphicTextGap(8.0);
  setAccessibleText(blank(text) ? std::string("Switch") : text);
  getStyleClass().add("vesk-switch");
}

// The target is an absolute position, not a step: a change in mid-movement simply aims for the
// other end, 14 units away from the first.
void Switch::slide() {
  const double target = isSelected() ? kThumbOffset : -kThumbOffset;
  motion_->animate(Motion::MEDIUM, {toolkit::KeyValue(thumb_->translateXProperty(), target, Motion::ease())});
}

// Closes the motion but keeps the object, which slide() still calls on later changes.
void Switch::close() { motion_->close(); }

}  // namespace vesk::ui::desktop::kit
