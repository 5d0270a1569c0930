// The display adapter's share for the badge, card, collapse,
// descriptions, calendar and carousel.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

namespace {

// Builds the small display controls and fills them from host arguments, on the UI thread. The
// factories put an empty stack pane where the content goes, and the content setters later swap the
// real nodes in; a null title becomes the empty string. Row and slide lists are converted
// completely before the control is touched, so a failing conversion leaves it as it was. The
// expanded, date and month states are handed out as links rather than copied values.
std::string textOrEmpty(const std::string* text) { return text == nullptr ? std::string() : *text; }

}  // namespace

std::shared_ptr<Badge> DisplayAdapter::badge() {
  Util::requireFxThread();
  return Badge::create(toolkit::StackPane::create());
}

void DisplayAdapter::badgeContent(const std::shared_ptr<Badge>& badge, const std::shared_ptr<toolkit::Node>& content) {
  Util::requireFxThread();
  if (!badge) throw core::NullPointerFailure();
  badge->setContent(content);
}

std::shared_ptr<Card> DisplayAdapter::card(const std::string* title) {
  Util::requireFxThread();
  return Card::create(textOrEmpty(title), toolkit::StackPane::create());
}

void DisplayAdapter::cardSlots(const std::shared_ptr<Card>& card, const std::shared_ptr<toolkit::Node>& content,
                               const std::shared_ptr<toolkit::Node>& footer) {
  Util::requireFxThread();
  if (!card) throw core::NullPointerFailure();
  card->setCenter(content);
  // A null footer is passed on as it is and empties the bottom slot, whereas cardContent leaves
  // that slot alone.
  card->setBottom(footer);
}

void DisplayAdapter::cardContent(const std::shared_ptr<Card>& card, const std::shared_ptr<toolkit::Node>& content) {
  Util::requireFxThread();
  if (!card) throw core::NullPointerFailure();
  card->setCenter(content);
}

std::shared_ptr<Collapse> DisplayAdapter::collapse(const std::string* title) {
  Util::requireFxThread();
  return Collapse::create(textOrEmpty(title), toolkit::StackPane::create());
}

void DisplayAdapter::collapseContent(const std::shared_ptr<Collapse>& collapse,
                                     const std::shared_ptr<toolkit::Node>& content) {
  Util::requireFxThread();
  if (!collapse) throw core::NullPointerFailure();
  collapse->setContent(content);
}

std::shared_ptr<ValueLink> DisplayAdapter::collapseExpanded(const std::shared_ptr<Collapse>& collapse) {
  Util::requireFxThread();
  if (!collapse) throw core::NullPointerFailure();
  // The property belongs to the collapse, so it is paired with the collapse as its owner before
  // the link takes it.
  auto property =
      toolkit::sharedObservable(std::static_pointer_cast<toolkit::Node>(collapse), collapse->expandedProperty());
  return std::make_shared<ValueLink>(SelectionLink::over(
      collapse, std::move(property), [](bool expanded) { return expanded; },
      [](const core::execution::HostValue& value) {
        // Only a stored true expands; null and values of another type give false rather than an
        // error.
        const auto* flag = std::get_if<bool>(&value.storage());
        return flag != nullptr && *flag;
      }));
}

void DisplayAdapter::descriptions(const std::shared_ptr<Descriptions>& control,
                                  const std::shared_ptr<core::execution::HostList>& labels,
                                  const std::shared_ptr<core::execution::HostList>& nodes) {
  Util::requireFxThread();
  if (!control || !labels || !nodes) throw core::NullPointerFailure();
  // Two labels with one node, for example, stop here, so the loops below can use one index for
  // both lists.
  if (labels->size() != nodes->size()) throw core::InvalidArgumentFailure("labels and values differ");
  const std::vector<std::shared_ptr<toolkit::Node>> values = Util::nodesOf(*nodes);
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (std::int32_t i = 0; i < labels->size(); ++i) {
    const core::execution::HostValue label = labels->get(i);
    const std::string* text = label.getIf<std::string>();
    // A label that is null or not a string ends the call here, while the old rows are still in
    // place.
    if (text == nullptr) throw core::NullPointerFailure();
    texts.push_back(*text);
  }
  // Nothing above changes the control; from here on the old rows are gone and the new ones are
  // added in list order.
  control->clearRows();
  for (std::size_t i = 0; i < values.size(); ++i) control->add(texts[i], values[i]);
}

void DisplayAdapter::carouselSlides(const std::shared_ptr<Carousel>& carousel,
                                    const std::shared_ptr<core::execution::HostList>& nodes) {
  Util::requireFxThread();
  if (!carousel || !nodes) throw core::NullPointerFailure();
  std::vector<std::shared_ptr<toolkit::Node>> slides = Util::nodesOf(*nodes);
  const auto& current = carousel->getSlides().items();
  // Shared pointers compare by identity, so only the very same nodes in the same order count as
  // unchanged. The four-iterator form also covers the lengths: [a, b] against [a] differs and is
  // replaced.
  if (std::equal(current.begin(), current.end(), slides.begin(), slides.end())) return;
  carousel->getSlides().setAll(std::move(slides));
}

std::shared_ptr<ValueLink> DisplayAdapter::calendarValue(const std::shared_ptr<Calendar>& calendar) {
  Util::requireFxThread();
  if (!calendar) throw core::NullPointerFailure();
  return calendar->valueLink();
}

std::shared_ptr<ValueLink> DisplayAdapter::calendarMonth(const std::shared_ptr<Calendar>& calendar) {
  Util::requireFxThread();
  if (!calendar) throw core::NullPointerFailure();
  return calendar->monthLink();
}

}  // namespace vesk::ui::desktop::kit
