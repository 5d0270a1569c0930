/*
 * Draws a numbered row of step labels from a list of titles and a current index. One listener
 * watches both the list and the index, and refresh answers a notification by building the whole
 * row anew, arrows included. An index left past the end by removed titles is first pulled back
 * through store, the same range check that setCurrentStep goes through.
 */
#include "ui/desktop/kit/component/steps.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Steps::javaClass() { return KitHostClasses::get().steps; }

std::shared_ptr<Steps> Steps::create(std::vector<std::string> titles) {
  std::shared_ptr<Steps> steps(new Steps(), toolkit::UiDeleter());
  steps->wire(std::move(titles));
  return steps;
}

Steps::Steps() {
  setSpacing(8.0);
  getStyleClass().add("vesk-steps");
}

// Kept apart from the constructor because shared_from_this needs the owning pointer that create
// makes first. The control owns the listener through refresher_, so the lambda holds only a weak
// pointer; a strong one would be a cycle that keeps the control alive.
void Steps::wire(std::vector<std::string> titles) {
  std::weak_ptr<Steps> weak = std::static_pointer_cast<Steps>(shared_from_this());
  refresher_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto self = weak.lock()) self->refresh();
  });
  steps_.addListener(refresher_);
  currentStep_.addListener(refresher_);
  steps_.addAll(std::move(titles));
  refresh();
}

void Steps::setCurrentStep(std::int32_t index) {
  // With no steps, store would still accept 0, so a caller's 0 has to be refused here.
  if (steps_.empty()) throw core::IndexOutOfRangeFailure("Index out of range: " + std::to_string(index));
  store(index);
}

void Steps::store(std::int32_t index) {
  // With three steps 0 to 2 pass; with none only 0 does, which refresh stores once the last title
  // is gone.
  if (index < 0 || (steps_.empty() && index != 0) || (!steps_.empty() && index >= steps_.size())) {
    throw core::IndexOutOfRangeFailure("Index out of range: " + std::to_string(index));
  }
  currentStep_.set(index);
}

std::vector<std::shared_ptr<toolkit::Label>> Steps::stepLabels() const {
  std::vector<std::shared_ptr<toolkit::Label>> labels;
  const auto children = childNodes();
  // Labels and arrows alternate, so step labels sit at even positions: three steps give five
  // children, with labels at 0, 2 and 4.
  for (std::size_t i = 0; i < children.size(); i += 2) {
    labels.push_back(std::static_pointer_cast<toolkit::Label>(children[i]));
  }
  return labels;
}

void Steps::refresh() {
  const std::int32_t count = steps_.size();
  // Storing a pulled-back step runs this again, nested; the outer run then
  // draws the same labels.
  if (count <= currentStep_.get()) store(std::max(0, count - 1));
  // Read only after the pull-back: with step 2 of three current, removing one title leaves a count
  // of 2 and stores 1.
  const std::int32_t current = currentStep_.get();
  std::vector<std::shared_ptr<toolkit::Node>> labels;
  // Three steps need 5 nodes; for none, the clamp keeps -1 from becoming a huge unsigned size.
  labels.reserve(static_cast<std::size_t>(std::max(0, 2 * count - 1)));
  for (std::int32_t i = 0; i < count; ++i) {
    if (i >= 1) labels.push_back(toolkit::Label::create("\u2192"));
    auto label = toolkit::Label::create(std::to_string(i + 1) + ". " + steps_.at(static_cast<std::size_t>(i)));
    label->getStyleClass().add(i < current    ? "vesk-step-complete"
                               : i == current ? "vesk-step-current"
                                              : "vesk-step-waiting");
    labels.push_back(std::move(label));
  }
  getChildren().setAll(std::move(labels));
}

}  // namespace vesk::ui::desktop::kit
