/*
 * Implements the controls that report a state: a dismissible alert, a result page, a progress bar
 * with checked input, a placeholder of bars and a busy overlay. Several of them rely on fixed
 * child positions, so that content can be replaced by index while its neighbours stay. A missing
 * content node becomes an empty pane, which keeps those positions filled. Parts that should take
 * no room are removed from the children or from layout instead of just being hidden.
 */
#include "ui/desktop/kit/component/status_controls.hpp"

#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

// Gives callers a node in every case: a null turns into a new empty pane, so code that replaces a
// child by index always finds one there.
std::shared_ptr<toolkit::Node> nodeOrEmpty(std::shared_ptr<toolkit::Node> node) {
  if (node) return node;
  return toolkit::StackPane::create();
}

// ---- Alert.

const core::execution::HostClassPtr& Alert::javaClass() { return KitHostClasses::get().alert; }

std::shared_ptr<Alert> Alert::create(const std::string& title, std::shared_ptr<toolkit::Node> content) {
  std::shared_ptr<Alert> alert(new Alert(title, nodeOrEmpty(std::move(content))), toolkit::UiDeleter());
  alert->wire();
  return alert;
}

Alert::Alert(const std::string& title, std::shared_ptr<toolkit::Node> content)
    : body_(toolkit::VBox::create()), title_(toolkit::Label::create(title)), closeButton_(Button::create("\u00d7")) {
  setSpacing(12);
  getStyleClass().add("vesk-card");
  body_->setSpacing(4);
  // The title is child 0 and the content child 1; setContent() counts on this order.
  body_->getChildren().addAll({title_, std::move(content)});
}

void Alert::wire() {
  getChildren().addAll({body_, closeButton_});
  // The body takes the spare width, which pushes the close button to the far end of the row.
  setHgrow(body_, toolkit::Priority::ALWAYS);
  const std::weak_ptr<Alert> weak = std::static_pointer_cast<Alert>(shared_from_this());
  // The alert owns the button and the button keeps this handler, so a strong capture would be a
  // cycle that never frees the alert.
  closeButton_->setOnAction([weak](toolkit::ActionEvent&) {
    if (const auto alert = weak.lock()) alert->dismiss();
  });
}

void Alert::setContent(std::shared_ptr<toolkit::Node> content) {
  auto& children = body_->getChildren();
  children.set(1, nodeOrEmpty(std::move(content)));
}

void Alert::setClosable(bool closable) {
  // closable_ mirrors whether the button is a child. Returning on an unchanged value keeps a
  // second setClosable(true) from adding the same node twice.
  if (closable == closable_) return;
  closable_ = closable;
  // The button is a child only while it shows, so that it takes no room otherwise.
  auto& children = getChildren();
  if (closable) {
    children.add(closeButton_);
  } else {
    children.remove(closeButton_);
  }
}

void Alert::dismiss() {
  if (dismissed_) return;
  dismissed_ = true;
  // Comes before the resize: while the alert is managed, its parent's next layout pass would give
  // it a size again.
  setManaged(false);
  // Out of layout, it keeps the box it had: it shrinks to nothing in its place.
  resizeRelocate(getLayoutX(), getLayoutY(), 0, 0);
}

// ---- Result.

const core::execution::HostClassPtr& Result::javaClass() { return KitHostClasses::get().result; }

std::shared_ptr<Result> Result::create(const std::string& title, const std::string& description,
                                       const std::vector<std::shared_ptr<toolkit::Node>>& actions) {
  std::shared_ptr<Result> result(new Result(title, description), toolkit::UiDeleter());
  result->setActions(actions);
  return result;
}

Result::Result(const std::string& title, const std::string& description)
    : title_(toolkit::Label::create(title)), description_(toolkit::Label::create(description)) {
  setSpacing(12);
  setAlignment(toolkit::Pos::CENTER);
  title_->setStyle("-fx-font-size: 24px; -fx-font-weight: bold;");
  description_->setWrapText(true);
}

// Builds the whole list before touching the children, so a null action fails with the old ones
// still in place. The title and description lead the list on every call, and an empty list of
// actions leaves just these two.
void Result::setActions(const std::vector<std::shared_ptr<toolkit::Node>>& actions) {
  std::vector<std::shared_ptr<toolkit::Node>> children{title_, description_};
  for (const auto& action : actions) {
    if (!action) throw core::NullPointerFailure("action");
    children.push_back(action);
  }
  getChildren().setAll(std::move(children));
}

// ---- Progress.

const core::execution::HostClassPtr& Progress::javaClass() { return KitHostClasses::get().progress; }

std::shared_ptr<Progress> Progress::create(double progress) {
  std::shared_ptr<Progress> made(new Progress(progress), toolkit::UiDeleter());
  wire(made);
  return made;
}

void Progress::setFraction(double fraction) {
  // The finite test is what catches NaN, for which both comparisons are false. The bounds 0 and 1
  // themselves are accepted.
  if (!std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0) {
    throw core::InvalidArgumentFailure(kFractionRange);
  }
  setProgress(fraction);
}

void Progress::setWork(int completed, int total) {
  // Requiring a total of at least 1 rules out a division by zero, and the other two tests keep the
  // quotient within 0 to 1. No work at all, 0 of 0, is therefore refused.
  if (total < 1 || completed < 0 || completed > total) throw core::InvalidArgumentFailure(kWorkRange);
  // Both casts precede the division: 3 of 4 gives 0.75, where integer division would give 0.
  setProgress(static_cast<double>(completed) / static_cast<double>(total));
}

// ---- Skeleton.

namespace {

// A placeholder bar; the last one of a skeleton is at most a share of the
// skeleton's width.
class SkeletonBar final : public toolkit::Region {
 public:
  static std::shared_ptr<SkeletonBar> create(bool last) {
    return std::shared_ptr<SkeletonBar>(new SkeletonBar(last), toolkit::UiDeleter());
  }

 protected:
  // Worked out from the parent's width when asked, so the short bar follows the skeleton as it is
  // resized. Other bars, and a bar that has no parent yet, use the region's normal maximum.
  double computeMaxWidth(double height) const override {
    const auto skeleton = getParent();
    if (!last_ || !skeleton) return Region::computeMaxWidth(height);
    return Skeleton::kLastLineShare * skeleton->getWidth();
  }

 private:
  explicit SkeletonBar(bool last) : Region("Region", makeWidget<QWidget>()), last_(last) {
    setMinHeight(16);
    setPrefHeight(16);
    setStyle("-fx-background-color: -vesk-divider; -fx-background-radius: 4;");
  }

  // Fixed at construction: a bar cannot become or stop being the last one, so a new line count
  // needs new bars.
  bool last_;
};

}  // namespace

const core::execution::HostClassPtr& Skeleton::javaClass() { return KitHostClasses::get().skeleton; }

std::shared_ptr<Skeleton> Skeleton::create(int lines) {
  // Checked here as well as in setLines(), so a bad count fails before a skeleton is made.
  if (lines < 1) throw core::InvalidArgumentFailure(kNoLines);
  std::shared_ptr<Skeleton> skeleton(new Skeleton(), toolkit::UiDeleter());
  skeleton->setLines(lines);
  return skeleton;
}

Skeleton::Skeleton() { setSpacing(10); }

void Skeleton::setLines(int lines) {
  if (lines < 1) throw core::InvalidArgumentFailure(kNoLines);
  if (getLines() == lines) return;
  std::vector<std::shared_ptr<toolkit::Node>> bars;
  // Counting from 1 makes line == lines true for the final bar alone. With 3 lines the bars get
  // false, false, true; with 1 line the single bar is the short one. Bars are all made anew
  // because growing from 3 to 4 would otherwise leave a short bar in third place.
  for (int line = 1; line <= lines; ++line) bars.push_back(SkeletonBar::create(line == lines));
  getChildren().setAll(std::move(bars));
}

// ---- Spin.

const core::execution::HostClassPtr& Spin::javaClass() { return KitHostClasses::get().spin; }

std::shared_ptr<Spin> Spin::create(std::shared_ptr<toolkit::Node> content) {
  std::shared_ptr<Spin> spin(new Spin(), toolkit::UiDeleter());
  spin->wire(nodeOrEmpty(std::move(content)));
  return spin;
}

Spin::Spin()
    : overlay_(toolkit::StackPane::create()),
      indicator_(toolkit::ProgressIndicator::create(toolkit::ProgressIndicator::INDETERMINATE_PROGRESS)) {
  // The stock busy bar asks for more room than the indicator may take.
  indicator_->setMinSize(0, 0);
  indicator_->setMaxSize(kIndicatorSize, kIndicatorSize);
  overlay_->getChildren().add(indicator_);
}

void Spin::wire(std::shared_ptr<toolkit::Node> content) {
  // The content is the first child added and so sits at index 0, where setContent() replaces it;
  // the overlay is added behind it and never shifts it.
  getChildren().add(std::move(content));
  const std::weak_ptr<Spin> weak = std::static_pointer_cast<Spin>(shared_from_this());
  spinning_.addListener(toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto spin = weak.lock()) spin->showSpinning();
  }));
}

void Spin::setContent(std::shared_ptr<toolkit::Node> content) { getChildren().set(0, nodeOrEmpty(std::move(content))); }

void Spin::showSpinning() {
  // The overlay is a child only while spinning, so that it neither shows nor takes part in layout otherwise.
  auto& children = getChildren();
  // Compares the wanted state with the actual children, so a repeated notification changes
  // nothing: the overlay is not added twice, nor removed when absent.
  const bool shown = children.contains(overlay_);
  if (spinning_.get() && !shown) children.add(overlay_);
  if (!spinning_.get() && shown) children.remove(overlay_);
}

}  // namespace vesk::ui::desktop::kit
