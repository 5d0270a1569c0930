/*
 * Shows one link per item, scrolls a pane to an item's target node and marks the link of the
 * section at the viewport's top. A click runs through follow() and scrollTo() to the pane's scroll
 * value; changes of that value come back through updateActive(), which sets activeItem_, and that
 * in turn rebuilds the links. The pane is listened to only while the anchor is in a scene. wire()
 * has to run right after construction, since the other methods rely on the pane and listeners it
 * stores.
 */
#include "ui/desktop/kit/component/anchor.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/timeline.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The top of `target` in the coordinates of `content`.
double topIn(const toolkit::Node& target, const toolkit::Node& content) {
  // Going through the scene lets the target sit at any depth in the content. Both nodes must be in
  // the same scene, which the callers check first: with the content's top at -200 and the target
  // at 100, the result is 300.
  const toolkit::Point scene = target.localToScene(0.0, 0.0);
  return content.sceneToLocal(scene.x, scene.y).y;
}

// How far the content reaches below the viewport.
double overflowOf(const toolkit::ScrollPane& pane, const toolkit::Node& content) {
  // Negative when the content is shorter than the viewport (300 in 500 gives -200), so each caller
  // sets its own lower bound.
  return content.getLayoutBounds().getHeight() - pane.getViewportBounds().getHeight();
}

}  // namespace

const core::execution::HostClassPtr& Anchor::javaClass() { return KitHostClasses::get().anchor; }

std::shared_ptr<Anchor> Anchor::create(std::shared_ptr<toolkit::ScrollPane> scrollPane) {
  if (!scrollPane) throw core::NullPointerFailure();
  std::shared_ptr<Anchor> anchor(new Anchor(), toolkit::UiDeleter());
  anchor->wire(std::move(scrollPane));
  return anchor;
}

Anchor::Anchor() {
  setSpacing(4.0);
  getStyleClass().add("vesk-anchor");
}

void Anchor::wire(std::shared_ptr<toolkit::ScrollPane> scrollPane) {
  auto self = std::static_pointer_cast<Anchor>(shared_from_this());
  motion_ = std::make_unique<Motion>(self);
  // Stored before any listener exists, so that storing it runs nothing.
  scrollPane_.set(std::move(scrollPane));
  std::weak_ptr<Anchor> weak = self;
  rebuilder_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto anchor = weak.lock()) anchor->rebuild();
  });
  items_.addListener(rebuilder_);
  paneListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto anchor = weak.lock()) anchor->paneChanged();
  });
  scrollPane_.addListener(paneListener_);
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](auto&, const std::shared_ptr<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>& scene) {
        if (auto anchor = weak.lock()) anchor->sceneChanged(scene);
      });
  sceneProperty()->addListener(sceneListener_);
  // The active style is given only when a link is made, so a new active item needs a rebuild as
  // well.
  activeItem_.addListener(rebuilder_);
  // Only created here; listenTo() attaches it once the anchor is in a scene.
  positionListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto anchor = weak.lock()) anchor->updateActive();
  });
}

void Anchor::setScrollPane(std::shared_ptr<toolkit::ScrollPane> scrollPane) {
  // The other methods dereference the stored pane without a check, so null must not get in.
  if (!scrollPane) throw core::NullPointerFailure();
  scrollPane_.set(std::move(scrollPane));
}

void Anchor::scrollTo(const std::shared_ptr<Item>& item) {
  if (!item) throw core::NullPointerFailure();
  const std::shared_ptr<toolkit::ScrollPane>& pane = scrollPane_.get();
  const std::shared_ptr<toolkit::Node>& content = pane->getContent();
  const std::shared_ptr<toolkit::Scene> scene = item->target()->getScene();
  if (!content || !scene || scene != content->getScene()) {
    throw core::IllegalStateFailure("Target must belong to the scroll content");
  }
  // At least 1, so that content that fits divides to a top of 0.
  const double range = std::max(overflowOf(*pane, *content), 1.0);
  // Content of 2000 in a viewport of 500 gives a range of 1500: a target at 600 scrolls to 0.4,
  // while one at 1800 would give 1.2 and is clamped to 1, the end.
  pane->setVvalue(std::clamp(topIn(*item->target(), *content) / range, 0.0, 1.0));
  // Set after the scrolling, because setVvalue() can run updateActive(), which may choose another
  // item: the target at 1800 never reaches the viewport's top.
  activeItem_.set(item);
}

// Lets scrollTo() check the item and find the end value, then puts the pane back and animates from
// there. An item that scrollTo() rejects throws before anything has moved.
void Anchor::follow(const std::shared_ptr<Item>& item) {
  const std::shared_ptr<toolkit::ScrollPane> pane = scrollPane_.get();
  const double from = pane->getVvalue();
  scrollTo(item);
  const double to = pane->getVvalue();
  pane->setVvalue(from);
  motion_->animate(Motion::LONG, {toolkit::KeyValue(pane->vvalueProperty(), to, Motion::ease())});
}

void Anchor::rebuild() {
  std::vector<std::shared_ptr<toolkit::Node>> links;
  links.reserve(items_.items().size());
  std::weak_ptr<Anchor> weak = std::static_pointer_cast<Anchor>(shared_from_this());
  for (const std::shared_ptr<Item>& item : items_) {
    // Thrown before setAll(), so a null item leaves the links shown so far in place.
    if (!item) throw core::NullPointerFailure();
    auto link = toolkit::Hyperlink::create(item->text());
    // The anchor holds its links as children, so a strong pointer to it here would form a cycle.
    link->setOnAction([weak, item](toolkit::ActionEvent&) {
      if (auto anchor = weak.lock()) anchor->follow(item);
    });
    // Compares pointers, not equals(): of two equal but separate items only the active object is
    // marked.
    if (item == activeItem_.get()) link->getStyleClass().add(std::string(kActive));
    links.push_back(std::move(link));
  }
  getChildren().setAll(std::move(links));
}

// The viewport's bounds count as the position too: they change when the
// pane is first laid out (the anchor may join a scene before the sections
// it names do) and whenever it is resized, which moves what is at the top.
void Anchor::listenTo(const std::shared_ptr<toolkit::ScrollPane>& pane) {
  // Remembered separately because scrollPane_ already names the new pane when paneChanged() has to
  // detach from the old one.
  listened_ = pane;
  listened_->vvalueProperty()->addListener(positionListener_);
  listened_->viewportBoundsProperty()->addListener(positionListener_);
}

void Anchor::stopListening() {
  if (listened_) {
    listened_->vvalueProperty()->removeListener(positionListener_);
    listened_->viewportBoundsProperty()->removeListener(positionListener_);
  }
  listened_.reset();
}

void Anchor::paneChanged() {
  if (attached_) {
    stopListening();
    listenTo(scrollPane_.get());
  }
  rebuild();
}

void Anchor::sceneChanged(const std::shared_ptr<toolkit::Scene>& scene) {
  // Detaching first keeps a move between two scenes from adding the listeners twice.
  if (attached_) stopListening();
  attached_ = scene != nullptr;
  if (attached_) {
    listenTo(scrollPane_.get());
    // The pane may have scrolled while nothing listened.
    updateActive();
  }
}

// Chooses the lowest target that has reached the viewport's top, whatever the order of the items;
// on equal tops the earlier item stays. At a value of 0.4 and an overflow of 1500 the offset is
// 600, so of targets at 0, 600 and 900 the one at 600 wins.
void Anchor::updateActive() {
  const std::shared_ptr<toolkit::ScrollPane>& pane = scrollPane_.get();
  const std::shared_ptr<toolkit::Node>& content = pane->getContent();
  if (!content || !content->getScene()) return;
  const std::shared_ptr<toolkit::Scene> scene = content->getScene();
  const double offset = pane->getVvalue() * std::max(overflowOf(*pane, *content), 0.0);
  std::shared_ptr<Item> kept;
  double keptTop = 0.0;
  for (const std::shared_ptr<Item>& item : items_) {
    if (!item || item->target()->getScene() != scene) continue;
    const double top = topIn(*item->target(), *content);
    // Sections that start below the viewport's top, beyond a pixel, wait.
    if (top > offset + 1.0) continue;
    if (!kept || top > keptTop) {
      kept = item;
      keptTop = top;
    }
  }
  // If no section has reached the top, the last active item stays. An unchanged item is not set
  // again.
  if (kept && kept != activeItem_.get()) activeItem_.set(kept);
}

const core::execution::HostClassPtr& AnchorItem::javaClass() { return KitHostClasses::get().anchorItem; }

AnchorItem::AnchorItem(const std::string* text, std::shared_ptr<toolkit::Node> target)
    : text_(text != nullptr ? *text : throw core::NullPointerFailure()), target_(std::move(target)) {
  if (!target_) throw core::NullPointerFailure();
}

// Equal means the same text and the very same target node, not merely a similar one.
bool AnchorItem::equals(const core::execution::HostObject& other) const noexcept {
  const auto* item = dynamic_cast<const AnchorItem*>(&other);
  return item != nullptr && item->text_ == text_ && item->target_ == target_;
}

// Uses the same two fields as equals(), so that equal items hash alike; the two methods have to
// change together.
std::size_t AnchorItem::hashCode() const noexcept {
  return std::hash<std::string>()(text_) * 31 + std::hash<const void*>()(target_.get());
}

std::string AnchorItem::toString() const { return "Item[text=" + text_ + ", target=" + target_->toString() + "]"; }

}  // namespace vesk::ui::desktop::kit
