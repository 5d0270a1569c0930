/*
 * Walks a user through a list of steps, showing a popover with a title, a description and buttons
 * at one target node at a time. The index is the shared state: -1 means that no step is showing,
 * otherwise it is the position of the current one. Moves go through goTo, which first takes down
 * the old step with clear and then builds the new popover. Finishing, closing and a popover that
 * hides by itself end in clear as well, but with the owner's handler told.
 */
#include "ui/desktop/kit/component/tour.hpp"

#include <functional>
#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Tour::javaClass() { return KitHostClasses::get().tour; }
const core::execution::HostClassPtr& Tour::Step::javaClass() { return KitHostClasses::get().tourStep; }

// The texts come as pointers so that null can be refused while an empty text is allowed.
std::shared_ptr<Tour::Step> Tour::Step::create(std::shared_ptr<toolkit::Node> target, const std::string* title,
                                               const std::string* description) {
  if (!target || title == nullptr || description == nullptr) throw core::NullPointerFailure();
  return std::make_shared<Step>(std::move(target), *title, *description);
}

// The target has to be the very same node, while the texts are compared by content.
bool Tour::Step::equals(const core::execution::HostObject& other) const noexcept {
  const auto* step = dynamic_cast<const Step*>(&other);
  return step != nullptr && step->target_ == target_ && step->title_ == title_ && step->description_ == description_;
}

// Built from the same three fields as equals, so equal steps give equal hashes.
std::size_t Tour::Step::hashCode() const noexcept {
  std::size_t hash = target_->hashCode();
  hash = hash * 31 + std::hash<std::string>{}(title_);
  return hash * 31 + std::hash<std::string>{}(description_);
}

std::string Tour::Step::toString() const {
  return "Step[target=" + target_->toString() + ", title=" + title_ + ", description=" + description_ + "]";
}

std::shared_ptr<Tour> Tour::create(std::vector<std::shared_ptr<Step>> steps) {
  for (const auto& step : steps) {
    if (!step) throw core::NullPointerFailure();
  }
  return std::shared_ptr<Tour>(new Tour(std::move(steps)), toolkit::UiDeleter());
}

void Tour::start() {
  // With no steps, goTo(0) would fail its index check, so starting an empty tour does nothing.
  if (!steps_.empty()) goTo(0);
}

void Tour::next() {
  const std::int32_t at = index_.get();
  // With three steps, at 2 gives 3 >= 3 and ends the tour. Before the start at is -1, so the call
  // shows step 0.
  if (at + 1 >= static_cast<std::int32_t>(steps_.size())) {
    clear(true);
  } else {
    goTo(at + 1);
  }
}

void Tour::previous() {
  const std::int32_t at = index_.get();
  // Covers both the first step and a tour that is not showing.
  if (at < 1) return;
  goTo(at - 1);
}

void Tour::goTo(std::int32_t position) {
  Util::requireFxThread();
  // Checked before clear, so a bad position leaves the current step on screen.
  binding::checkIndex(position, static_cast<std::int32_t>(steps_.size()));
  const std::shared_ptr<Step> step = steps_[static_cast<std::size_t>(position)];
  // The old step goes away without the handler being told, as the tour continues. If closing its
  // popover fails, the failure leaves from here with the index at -1 and no new step shown.
  clear(false);
  index_.set(position);
  const bool last = position + 1 == static_cast<std::int32_t>(steps_.size());
  // The buttons live in the step's popover, which the tour owns: they hold it weakly.
  const std::weak_ptr<Tour> self = weak_from_this();
  auto previousButton = Button::create("Previous");
  previousButton->setDisable(position == 0);
  previousButton->setOnAction([self](toolkit::ActionEvent&) {
    // The lock keeps the tour alive during the call, which closes the popover this button sits in.
    if (auto tour = self.lock()) tour->previous();
  });
  auto nextButton = Button::create(last ? "Finish" : "Next");
  nextButton->setOnAction([self](toolkit::ActionEvent&) {
    if (auto tour = self.lock()) tour->next();
  });
  auto closeButton = Button::create("Close");
  closeButton->setOnAction([self](toolkit::ActionEvent&) {
    if (auto tour = self.lock()) tour->clear(true);
  });
  step->target()->pseudoClassStateChanged("tour-target", true);
  auto row = toolkit::HBox::create();
  row->setSpacing(8.0);
  row->getChildren().add(previousButton);
  row->getChildren().add(nextButton);
  row->getChildren().add(closeButton);
  auto column = toolkit::VBox::create();
  column->setSpacing(8.0);
  column->getChildren().add(toolkit::Label::create(step->title()));
  column->getChildren().add(toolkit::Label::create(step->description()));
  column->getChildren().add(row);
  popover_ = Popover::create(step->target(), column, ContentOwnership::Owned);
  // Set before show and meant for a popover that hides without the tour's doing; clear removes it
  // before closing one itself.
  popover_->setOnHidden([self] {
    if (auto tour = self.lock()) tour->clear(true);
  });
  popover_->show();
}

void Tour::clear(bool notify) {
  Util::requireFxThread();
  const std::int32_t at = index_.get();
  const bool active = at >= 0;
  core::FailurePtr failure;
  // The popover is moved out of the member first, so a nested call during the close finds none and
  // does not close it twice.
  if (std::shared_ptr<Popover> popover = std::move(popover_)) {
    popover_ = nullptr;
    // Otherwise the close could run the handler and report the end of the tour during a mere step
    // change.
    popover->setOnHidden(nullptr);
    // A failure is held back until the highlight, the index and the handler are dealt with, and
    // raised last.
    failure = core::failureOf([&] { popover->close(); });
  }
  if (active && static_cast<std::size_t>(at) < steps_.size()) {
    steps_[static_cast<std::size_t>(at)]->target()->pseudoClassStateChanged("tour-target", false);
  }
  // Reset before the handler runs, so a handler that starts the tour again keeps its new index.
  index_.set(-1);
  // A second clear finds the index at -1 and stays silent, so an end is reported once.
  if (notify && active) {
    // The handler is copied, so it may replace onHidden_ while it is running.
    if (const std::function<void()> onHidden = onHidden_) onHidden();
  }
  if (failure) failure->raise();
}

}  // namespace vesk::ui::desktop::kit
