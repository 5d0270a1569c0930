// The adapters' share for the toggles, sliders and display blocks: the
// links of the rating, radio, switch and sliders, and what the guest's
// segmented control, statistic and timeline hand over.

#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;
using core::execution::HostValue;

namespace {

// A real number from the guest: a Double, or any other number box.
double realOf(const HostValue& value) {
  // The boxes are tried one by one and widened to double, so an Integer 3 reads as 3.0. An int64
  // beyond 2^53 can lose its last digits: 9007199254740993 becomes 9007199254740992.
  if (const auto* real = value.getIf<double>()) return *real;
  if (const auto* whole = value.getIf<std::int32_t>()) return *whole;
  if (const auto* wide = value.getIf<std::int64_t>()) return static_cast<double>(*wide);
  if (const auto* single = value.getIf<float>()) return *single;
  // Null is sorted out before the cast failure, which needs a class name for its message.
  if (value.isNull()) throw core::NullPointerFailure();
  throw core::ClassCastFailure("class " + value.hostClassName() + " cannot be cast to class java.lang.Double");
}

// Stricter than realOf: nothing is converted, so a Double 3.0 or an int64 3 fails with a
// ClassCastFailure.
std::int32_t wholeOf(const HostValue& value) {
  if (const auto* whole = value.getIf<std::int32_t>()) return *whole;
  if (value.isNull()) throw core::NullPointerFailure();
  throw core::ClassCastFailure("class " + value.hostClassName() + " cannot be cast to class java.lang.Integer");
}

// Tells its listeners whenever either of two observables changes, for a
// link over a value read from both.
class EitherChanged final : public toolkit::Observable {
 public:
  // Both observables are kept by reference and must outlive this object, because detach still
  // calls them. relay_ is ready here, since member initializers run before the constructor body.
  EitherChanged(toolkit::Observable& first, toolkit::Observable& second) : first_(first), second_(second) {
    first_.addListener(relay_);
    second_.addListener(relay_);
  }
  ~EitherChanged() override { detach(); }
  // Runs a second time from the destructor when the link has already called it, so removing a
  // listener that is gone has to stay harmless.
  void detach() {
    first_.removeListener(relay_);
    second_.removeListener(relay_);
  }
  core::execution::HostClassPtr hostClass() const override { return Observable::javaClass(); }

 private:
  toolkit::Observable& first_;
  toolkit::Observable& second_;
  // The listener captures this as a raw pointer. It must be removed from both observables before
  // the object dies, which the destructor sees to.
  std::shared_ptr<toolkit::InvalidationListener> relay_ =
      toolkit::InvalidationListener::of([this](toolkit::Observable&) { fireInvalidated(); });
};

}  // namespace

// ---- InputAdapter.

std::shared_ptr<SelectionLink> InputAdapter::rateValue(const std::shared_ptr<Rate>& rate) {
  Util::requireFxThread();
  if (!rate) throw core::NullPointerFailure();
  // The functions below capture a raw pointer, so they do not keep the rate alive themselves and
  // may only run while it exists.
  Rate* held = rate.get();
  // Reads go out as an int32 and writes come in through wholeOf, so a value of another type fails
  // before the rating is touched.
  return SelectionLink::create(
      rate, rate->ratingHandle(), [held] { return HostValue(static_cast<std::int32_t>(held->getRating())); },
      [held](const HostValue& value) { held->setRating(wholeOf(value)); });
}

std::shared_ptr<ValueLink> InputAdapter::radioValue(const std::shared_ptr<Radio>& radio) {
  return ValueLink::toggled(radio);
}

std::shared_ptr<ValueLink> InputAdapter::switchValue(const std::shared_ptr<Switch>& control) {
  return ValueLink::toggled(control);
}

std::shared_ptr<SelectionLink> InputAdapter::sliderValue(const std::shared_ptr<Slider>& slider) {
  Util::requireFxThread();
  if (!slider) throw core::NullPointerFailure("slider");
  // The value is read as it is, while a written one goes through realOf, so the guest may also
  // write an Integer or a Float.
  return SelectionLink::over(
      slider, toolkit::sharedObservable(std::static_pointer_cast<toolkit::Node>(slider), slider->valueProperty()),
      [](double value) { return value; }, realOf);
}

std::shared_ptr<SelectionLink> InputAdapter::sliderRangeValue(const std::shared_ptr<SliderRange>& range) {
  Util::requireFxThread();
  if (!range) throw core::NullPointerFailure();
  SliderRange* held = range.get();
  // The link takes a single observable but its value comes from two sliders, so a move of either
  // one has to be relayed as a change of the whole range.
  auto changes =
      std::make_shared<EitherChanged>(range->getStartSlider()->valueProperty(), range->getEndSlider()->valueProperty());
  // Taken before changes is moved into the link, as the pointer is empty afterwards. The closing
  // function uses it to detach the relay from both sliders.
  EitherChanged* relay = changes.get();
  return SelectionLink::create(
      range, std::move(changes),
      [held] {
        // Each read builds a new list of start and end, for example [20.0, 80.0], so changing a
        // list that was read does not move the sliders.
        return HostValue(
            std::static_pointer_cast<core::execution::HostObject>(std::make_shared<core::execution::HostArrayList>(
                std::vector<HostValue>{held->getStart(), held->getEnd()})));
      },
      [held](const HostValue& value) {
        // An object that is no host list casts to null and so fails just as a null value does.
        const auto list = std::dynamic_pointer_cast<core::execution::HostList>(value.object());
        if (!list) throw core::NullPointerFailure();
        if (list->size() != 2) throw core::InvalidArgumentFailure("Range needs two values");
        // Both elements are converted before setRange is called, so a bad second one leaves the
        // range as it was.
        held->setRange(realOf(list->get(0)), realOf(list->get(1)));
      },
      [relay] { relay->detach(); });
}

void InputAdapter::sliderRangeBounds(const std::shared_ptr<SliderRange>& range, double minimum, double maximum) {
  Util::requireFxThread();
  if (!range) throw core::NullPointerFailure();
  // Written as a negated condition so that a NaN bound fails too, since comparisons with NaN are
  // false. A selection of 20 to 80 is refused for the bounds 0 to 50, because 80 <= 50 does not
  // hold.
  if (!(range->getStart() >= minimum && range->getEnd() <= maximum))
    throw core::InvalidArgumentFailure("Selected range outside bounds");
  // Reached only after the check, so a refused call changes neither slider. Both get the same
  // bounds, and the current selection already lies within them.
  for (const std::shared_ptr<Slider>& slider : {range->getStartSlider(), range->getEndSlider()}) {
    slider->setMin(minimum);
    slider->setMax(maximum);
  }
}

// ---- DisplayAdapter.

void DisplayAdapter::segmentedItems(const std::shared_ptr<Segmented>& segmented,
                                    const std::shared_ptr<core::execution::HostList>& items) {
  Util::requireFxThread();
  if (!segmented || !items) throw core::NullPointerFailure();
  // The elements are copied into a vector, so adding to or removing from the guest's list later
  // does not change the control until this is called again.
  std::vector<HostValue> next;
  next.reserve(static_cast<std::size_t>(items->size()));
  for (std::int32_t i = 0; i < items->size(); ++i) next.push_back(items->get(i));
  segmented->setItems(std::move(next));
}

std::shared_ptr<ValueLink> DisplayAdapter::segmentedValue(const std::shared_ptr<Segmented>& segmented) {
  Util::requireFxThread();
  if (!segmented) throw core::NullPointerFailure();
  // The items are host values already, so both directions pass them on unconverted. The ValueLink
  // wraps the selection link.
  return std::make_shared<ValueLink>(SelectionLink::over(
      segmented, segmented->valueHandle(), [](const HostValue& value) { return value; },
      [](const HostValue& value) { return value; }));
}

std::shared_ptr<Statistic> DisplayAdapter::statistic(const std::string* title, std::int32_t value) {
  Util::requireFxThread();
  // A null title becomes the empty one.
  return Statistic::create(title == nullptr ? std::string() : *title, value);
}

void DisplayAdapter::statisticValue(const std::shared_ptr<Statistic>& statistic, std::int32_t value) {
  Util::requireFxThread();
  if (!statistic) throw core::NullPointerFailure();
  statistic->setValue(value);
}

void DisplayAdapter::timeline(const std::shared_ptr<Timeline>& timeline,
                              const std::shared_ptr<core::execution::HostList>& times,
                              const std::shared_ptr<core::execution::HostList>& nodes) {
  Util::requireFxThread();
  if (!timeline || !times || !nodes) throw core::NullPointerFailure();
  // Each time belongs to the node at the same index, so three times with two nodes are refused
  // before anything is read.
  if (times->size() != nodes->size()) throw core::InvalidArgumentFailure("times and values differ");
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < times->size(); ++i) {
    // The text lives in the host value, which must outlive the pointer.
    const HostValue held = times->get(i);
    const std::string* time = binding::textArgument(held);
    if (time == nullptr) throw core::NullPointerFailure();
    // The text is copied, because held ends with this round of the loop.
    texts.push_back(*time);
  }
  // Texts and nodes are both complete before setEntries runs, so a failure on the way leaves the
  // timeline's old entries in place.
  const std::vector<std::shared_ptr<toolkit::Node>> contents = Util::nodesOf(*nodes);
  timeline->setEntries(texts, contents);
}

}  // namespace vesk::ui::desktop::kit
