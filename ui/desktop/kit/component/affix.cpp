/*
 * Holds a node at the top of a scroll pane's viewport by translating it and moving its Qt widget
 * between two parents. Scrolling, viewport changes, layouts and scene changes all lead to
 * position(), which works out the translation in scene coordinates; placeChildWidget() then reads
 * that translation to choose the parent widget. Both classes are set up by wire(), which create()
 * calls once a shared_ptr owns the object. AffixHost is a scroll pane that builds an affix over
 * itself and swaps the nodes around it.
 */
#include "ui/desktop/kit/component/affix.hpp"

#include <QWidget>

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/status_controls.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

// ---- The affix.

const core::execution::HostClassPtr& Affix::javaClass() { return KitHostClasses::get().affix; }

std::shared_ptr<Affix> Affix::create(const std::shared_ptr<toolkit::ScrollPane>& scrollPane,
                                     std::shared_ptr<toolkit::Node> pinned) {
  if (!scrollPane) throw core::NullPointerFailure("scrollPane");
  // A null pinned node is replaced here, so pinned_ can be used without a check everywhere else.
  std::shared_ptr<Affix> affix(new Affix(scrollPane, nodeOrEmpty(std::move(pinned))), toolkit::UiDeleter());
  affix->wire();
  return affix;
}

Affix::Affix(const std::shared_ptr<toolkit::ScrollPane>& scrollPane, std::shared_ptr<toolkit::Node> pinned)
    : scrollPane_(scrollPane), pinned_(std::move(pinned)) {}

Affix::~Affix() {
  // A lifted widget would otherwise go with the viewport.
  if (QWidget* widget = pinned_->widget(); widget != nullptr && isLifted()) land(*widget);
}

void Affix::wire() {
  getChildren().add(pinned_);
  // The affix owns both listeners, so a strong pointer captured in them would make it own itself
  // and never be destroyed.
  const std::weak_ptr<Affix> weak = std::static_pointer_cast<Affix>(shared_from_this());
  positionListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto affix = weak.lock()) affix->position();
  });
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>& old,
             const std::shared_ptr<toolkit::Scene>& now) {
        if (const auto affix = weak.lock()) affix->sceneChanged(old, now);
      });
  sceneProperty()->addListener(sceneListener_);
}

// Listens to the scroll pane only while the affix is in a scene. `listening_` keeps the listeners
// from being added twice: a move from one scene to another removes and adds them again, and
// leaving a scene only removes them.
void Affix::sceneChanged(const std::shared_ptr<toolkit::Scene>& old, const std::shared_ptr<toolkit::Scene>& now) {
  const std::shared_ptr<toolkit::ScrollPane> scrollPane = scrollPane_.lock();
  if (old && listening_ && scrollPane) {
    scrollPane->vvalueProperty()->removeListener(positionListener_);
    scrollPane->viewportBoundsProperty()->removeListener(positionListener_);
    listening_ = false;
  }
  if (!closed_ && now && !listening_ && scrollPane) {
    // The viewport's bounds change with the scrolling too, and with the
    // content's and the viewport's sizes, which keep the value.
    scrollPane->vvalueProperty()->addListener(positionListener_);
    scrollPane->viewportBoundsProperty()->addListener(positionListener_);
    listening_ = true;
  }
  position();
}

void Affix::layoutChildren() {
  // The base class lays out first, so that position() measures the new place and has the last word
  // on the widget's geometry.
  StackPane::layoutChildren();
  position();
}

void Affix::position() {
  if (closed_) return;
  const std::shared_ptr<toolkit::ScrollPane> scrollPane = scrollPane_.lock();
  const std::shared_ptr<toolkit::Scene> scene = getScene();
  if (scene && scrollPane && scrollPane->getScene() == scene) {
    // The viewport shows the content from its offset on: its top in the
    // scene is the content's less that (non-positive) offset.
    const std::shared_ptr<toolkit::Node>& content = scrollPane->getContent();
    if (!content) return;
    const double viewportTop = content->localToScene(0.0, 0.0).y - scrollPane->getViewportBounds().getMinY();
    const double affixTop = localToScene(0.0, 0.0).y;
    // With the viewport at 40 in the scene and the content scrolled by 120, the content's top is
    // at -80 and viewportTop is -80 + 120 = 40. An affix 50 into the content is at -30, so the
    // node moves down by 70. While the affix is still below the viewport's top the difference is
    // negative and becomes 0.
    pinned_->setTranslateY(std::max(0.0, viewportTop - affixTop));
  } else {
    pinned_->setTranslateY(0.0);
  }
  // The affix may have moved in the viewport with the translation unchanged.
  if (QWidget* widget = pinned_->widget()) placeChildWidget(*pinned_, *widget);
}

// Takes the parent of the content's widget as the viewport. The ancestor test matters to
// placeChildWidget() too, since QWidget::mapTo() requires an ancestor of the widget it is called
// on.
QWidget* Affix::viewportAbove() const {
  const std::shared_ptr<toolkit::ScrollPane> scrollPane = scrollPane_.lock();
  if (!scrollPane || !scrollPane->getContent()) return nullptr;
  const QWidget* content = scrollPane->getContent()->widget();
  QWidget* viewport = content != nullptr ? content->parentWidget() : nullptr;
  QWidget* own = widget();
  return viewport != nullptr && own != nullptr && viewport->isAncestorOf(own) ? viewport : nullptr;
}

void Affix::placeChildWidget(toolkit::Node& child, QWidget& widget) {
  QRect rect = childWidgetRect(child);
  QWidget* own = this->widget();
  QWidget* viewport = !closed_ && child.getTranslateY() > 0.0 ? viewportAbove() : nullptr;
  if (viewport == nullptr) {
    if (isLifted()) land(widget);
    widget.setGeometry(rect);
    return;
  }
  if (widget.parentWidget() != viewport) {
    // setParent() hides the widget, so its state is read first and restored after. isHidden() is
    // used because isVisible() would also be false when merely an ancestor is hidden.
    const bool shown = !widget.isHidden();
    widget.setParent(viewport);
    if (shown) widget.show();
    lifted_ = viewport;
  }
  // `rect` is relative to the affix's widget, but the lifted widget's geometry is relative to the
  // viewport.
  rect.moveTopLeft(own->mapTo(viewport, rect.topLeft()));
  widget.setGeometry(rect);
  widget.raise();
}

void Affix::land(QWidget& widget) {
  // Cleared before the early return, so isLifted() is false afterwards even when there is no affix
  // widget to go back to.
  lifted_.clear();
  QWidget* own = this->widget();
  if (own == nullptr || widget.parentWidget() == own) return;
  const bool shown = !widget.isHidden();
  widget.setParent(own);
  if (shown) widget.show();
}

void Affix::close() {
  if (closed_) return;
  Util::requireFxThread();
  // Set before the final placement: placeChildWidget() then looks for no viewport and lands a
  // lifted widget. position() does nothing from here on, which is why the placement below is
  // called directly.
  closed_ = true;
  if (const std::shared_ptr<toolkit::ScrollPane> scrollPane = scrollPane_.lock(); scrollPane && listening_) {
    scrollPane->vvalueProperty()->removeListener(positionListener_);
    scrollPane->viewportBoundsProperty()->removeListener(positionListener_);
  }
  listening_ = false;
  pinned_->setTranslateY(0.0);
  if (QWidget* widget = pinned_->widget()) placeChildWidget(*pinned_, *widget);
}

// ---- The affix host.

const core::execution::HostClassPtr& AffixHost::javaClass() { return KitHostClasses::get().affixHost; }

std::shared_ptr<AffixHost> AffixHost::create() {
  std::shared_ptr<AffixHost> host(new AffixHost(), toolkit::UiDeleter());
  host->wire();
  return host;
}

// The affix refers back to this host only weakly, so the chain from host to column to affix is no
// ownership cycle.
void AffixHost::wire() {
  slot_ = toolkit::StackPane::create();
  affix_ = Affix::create(std::static_pointer_cast<toolkit::ScrollPane>(shared_from_this()), slot_);
  column_ = toolkit::VBox::create();
  column_->getChildren().add(affix_);
  setFitToWidth(true);
  setContent(column_);
}

AffixHost::~AffixHost() {
  // The viewport goes with the scroll pane; the pinned widget goes back first.
  if (affix_) (void)core::failureOf([this] { affix_->close(); });
}

// The slot stays the affix's pinned node for good and only its child is swapped. setAll() replaces
// the whole column, so the affix is listed again, first.
void AffixHost::content(std::shared_ptr<toolkit::Node> fixed, std::shared_ptr<toolkit::Node> content) {
  slot_->getChildren().setAll({nodeOrEmpty(std::move(fixed))});
  column_->getChildren().setAll({affix_, nodeOrEmpty(std::move(content))});
}

// The host itself goes on scrolling and content() still swaps nodes, but the slot now scrolls away
// with the rest.
void AffixHost::close() { affix_->close(); }

}  // namespace vesk::ui::desktop::kit
