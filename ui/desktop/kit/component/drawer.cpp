/*
 * Shows a panel on a scrim inside the nearest overlay host, and undoes every step of that when it
 * hides. A set host_ is what marks the drawer as shown: show fills it before attaching anything,
 * and hide does nothing without it. Hiding can be followed by another show, while close hides,
 * releases the panel and is final. The scrim's handlers and the window listener are made once and
 * end up in hide, close or the focus cycling.
 */
#include "ui/desktop/kit/component/drawer.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// Where the panel sits in the scrim, and the offset it is given when it enters.
struct Placement {
  toolkit::Pos alignment;
  double dx;
  double dy;
};

// The offset points towards the panel's own edge: LEFT gives -360 across and TOP gives -240 down.
// RIGHT leaves the switch for the last return, which also covers a value outside the enumeration.
Placement placementOf(toolkit::Side side) {
  switch (side) {
    case toolkit::Side::TOP: return {toolkit::Pos::TOP_CENTER, 0.0, -240.0};
    case toolkit::Side::BOTTOM: return {toolkit::Pos::BOTTOM_CENTER, 0.0, 240.0};
    case toolkit::Side::LEFT: return {toolkit::Pos::CENTER_LEFT, -Drawer::kMaxWidth, 0.0};
    case toolkit::Side::RIGHT: break;
  }
  return {toolkit::Pos::CENTER_RIGHT, Drawer::kMaxWidth, 0.0};
}

}  // namespace

const core::execution::HostClassPtr& Drawer::javaClass() { return KitHostClasses::get().drawer; }

std::shared_ptr<Drawer> Drawer::create(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content,
                                       toolkit::Side side, ContentOwnership ownership) {
  if (!anchor || !content) throw core::NullPointerFailure();
  std::shared_ptr<Drawer> drawer(new Drawer(std::move(anchor), std::move(content), ownership, side),
                                 toolkit::UiDeleter());
  // Wiring needs a finished shared pointer, because weak_from_this is still empty inside the
  // constructor.
  drawer->wire();
  return drawer;
}

Drawer::Drawer(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content,
               ContentOwnership ownership, toolkit::Side side)
    : panel_(std::move(anchor), std::move(content), ownership, "vesk-card"),
      scrim_(toolkit::StackPane::create()),
      side_(side) {
  panel()->setMaxWidth(kMaxWidth);
  scrim_->getChildren().add(panel());
  toolkit::StackPane::setAlignment(panel(), placementOf(side_).alignment);
  scrim_->setStyle("-fx-background-color: -vesk-scrim;");
  scrim_->setFocusTraversable(true);
}

Drawer::~Drawer() = default;

void Drawer::wire() {
  // The handlers hold the drawer weakly: it owns its scrim.
  const std::weak_ptr<Drawer> self = weak_from_this();
  scrim_->setOnMouseClicked([self](toolkit::MouseEvent& event) {
    std::shared_ptr<Drawer> drawer = self.lock();
    // A click on the panel also reaches this handler, but with another target, so comparing the
    // target keeps the drawer open.
    if (drawer && event.getTarget() == drawer->scrim_) drawer->hide();
  });
  // As a filter on the scrim this sees the key before the focused control inside the panel does;
  // consuming it keeps Tab from moving the focus a second time.
  scrim_->addEventFilter(toolkit::KeyEvent::Type::KEY_PRESSED, [self](toolkit::KeyEvent& event) {
    std::shared_ptr<Drawer> drawer = self.lock();
    if (!drawer) return;
    if (event.getCode() == toolkit::KeyCode::ESCAPE) {
      drawer->hide();
      event.consume();
    } else if (event.getCode() == toolkit::KeyCode::TAB) {
      drawer->cycleFocus(event.isShiftDown());
      event.consume();
    }
  });
  panel_.onAnchorLost([self] {
    if (std::shared_ptr<Drawer> drawer = self.lock()) drawer->close();
  });
  // The same listener object is added by show and removed by hide. It fires on any change of the
  // flag, hence the check of the window's state.
  windowListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    std::shared_ptr<Drawer> drawer = self.lock();
    if (!drawer) return;
    std::shared_ptr<toolkit::Window> window = drawer->window_.lock();
    if (window && !window->isShowing()) drawer->hide();
  });
}

void Drawer::collectFocusable(const std::shared_ptr<toolkit::Node>& node,
                              std::vector<std::shared_ptr<toolkit::Node>>& into) {
  if (!node->isVisible() || node->isDisable()) return;
  if (node->isFocusTraversable()) into.push_back(node);
  for (const std::shared_ptr<toolkit::Node>& child : node->childNodes()) collectFocusable(child, into);
}

// Focus stays within the panel by wrapping at both ends; with no candidate it goes to the scrim,
// which can still receive Escape.
void Drawer::cycleFocus(bool backwards) {
  std::vector<std::shared_ptr<toolkit::Node>> candidates;
  collectFocusable(panel(), candidates);
  if (candidates.empty()) {
    scrim_->requestFocus();
    return;
  }
  const std::shared_ptr<toolkit::Scene> scene = scrim_->getScene();
  const std::shared_ptr<toolkit::Node> owner = scene ? scene->getFocusOwner() : nullptr;
  const auto found = std::find(candidates.begin(), candidates.end(), owner);
  const long n = static_cast<long>(candidates.size());
  const long at = found == candidates.end() ? -1 : static_cast<long>(found - candidates.begin());
  // With three candidates, forwards from 2 gives 0 and backwards from 0 gives 2. A focus outside
  // the panel counts as -1, which leads to the first candidate forwards and the last one
  // backwards.
  const long target = backwards ? (at < 1 ? n - 1 : at - 1) : (at + 1) % n;
  candidates[static_cast<std::size_t>(target)]->requestFocus();
}

void Drawer::show() {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Drawer is closed");
  if (host_) return;
  std::shared_ptr<OverlayHost> host = OverlayHost::nearest(panel_.anchor());
  const std::shared_ptr<toolkit::Scene> scene = panel_.anchor()->getScene();
  const std::shared_ptr<toolkit::Window> window = scene ? scene->getWindow() : nullptr;
  // The checks up to here change no member, so a failure needs no undoing.
  if (!window || !window->isShowing()) throw core::IllegalStateFailure("Drawer requires a visible window");
  previousFocus_ = scene->getFocusOwner();
  window_ = window;
  // Set before the steps that may fail, because hide returns at once without a host and could not
  // undo them.
  host_ = std::move(host);
  core::FailurePtr failure = core::failureOf([&] {
    panel_.connect();
    showing_ = window->showingProperty();
    showing_->addListener(windowListener_);
    host_->overlayLayer()->getChildren().add(scrim_);
    const Placement placement = placementOf(side_);
    panel_.enter(placement.dx, placement.dy);
    std::vector<std::shared_ptr<toolkit::Node>> candidates;
    collectFocusable(panel(), candidates);
    if (candidates.empty()) {
      scrim_->requestFocus();
    } else {
      candidates.front()->requestFocus();
    }
  });
  // hide takes back whatever was attached and also runs the hidden callback; only then does the
  // failure go on to the caller.
  if (failure) {
    hide();
    failure->raise();
  }
}

void Drawer::hide() {
  Util::requireFxThread();
  if (!host_) return;
  // The host moves to a local first, so a nested hide during the steps below finds none and
  // returns, and isShowing is already false in the callback.
  const std::shared_ptr<OverlayHost> host = std::move(host_);
  host_ = nullptr;
  host->overlayLayer()->getChildren().remove(scrim_);
  panel_.disconnect();
  if (showing_) showing_->removeListener(windowListener_);
  showing_ = nullptr;
  window_.reset();
  const std::shared_ptr<toolkit::Node> focus = previousFocus_.lock();
  previousFocus_.reset();
  // The earlier focus owner is held weakly and gets the focus back only if it still exists and is
  // still in a scene.
  if (focus && focus->getScene()) focus->requestFocus();
  // Running a copy lets the callback replace itself through setOnHidden while it runs.
  if (const std::function<void()> onHidden = onHidden_) onHidden();
}

void Drawer::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before hiding, so a hidden callback that calls close returns at once, and one that calls
  // show fails.
  closed_ = true;
  hide();
  // The failure is held back so that the scrim still lets go of the panel before it is raised.
  core::FailurePtr failure = core::failureOf([&] { panel_.close(); });
  scrim_->getChildren().clear();
  if (failure) failure->raise();
}

}  // namespace vesk::ui::desktop::kit
