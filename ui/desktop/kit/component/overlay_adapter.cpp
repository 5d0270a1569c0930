/*
 * Ties one popup of a chosen kind to an anchor node and keeps it shown or hidden as `open_` asks.
 * Setters store the wanted state and call reconcile, which compares it with the popup; scene and
 * window listeners call it again when the anchor moves or its window shows. The popup in `popup_`
 * is replaced when its content, text, side, steps or, except for a tour, its window change.
 * `changing_` marks changes made here, so that onHidden reports just the closes that came from
 * elsewhere.
 */
#include "ui/desktop/kit/component/overlay_adapter.hpp"

#include <QString>

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The side a name stands for, upper-cased without regard to the locale.
ui::toolkit::Side sideNamed(const std::string* name) {
  if (name == nullptr) throw core::NullPointerFailure();
  // "left" and "Left" both give LEFT. Nothing is trimmed, so " left" fails, as does "middle",
  // whose message ends in "Side.MIDDLE".
  const std::string upper = QString::fromStdString(*name).toUpper().toStdString();
  if (upper == "TOP") return toolkit::Side::TOP;
  if (upper == "BOTTOM") return toolkit::Side::BOTTOM;
  if (upper == "LEFT") return toolkit::Side::LEFT;
  if (upper == "RIGHT") return toolkit::Side::RIGHT;
  throw core::InvalidArgumentFailure("No enum constant javafx.geometry.Side." + upper);
}

std::optional<std::string> textOf(const std::string* text) {
  // Keeps a null text apart from an empty one; createPopup passes a missing text on as a null
  // pointer.
  if (text == nullptr) return std::nullopt;
  return *text;
}

}  // namespace

const core::execution::HostClassPtr& OverlayAdapter::javaClass() { return KitHostClasses::get().overlayAdapter; }

OverlayAdapter::OverlayAdapter(Kind kind, std::optional<std::string> text, std::optional<toolkit::Side> side)
    : kind_(kind), text_(std::move(text)), side_(side) {
  getStyleClass().add("vesk-overlay-anchor");
}

OverlayAdapter::~OverlayAdapter() = default;

std::shared_ptr<OverlayAdapter> OverlayAdapter::make(Kind kind, std::optional<std::string> text,
                                                     std::optional<toolkit::Side> side) {
  std::shared_ptr<OverlayAdapter> adapter(new OverlayAdapter(kind, std::move(text), side), toolkit::UiDeleter());
  // wire() needs shared_from_this, so it has to wait until the shared_ptr above owns the adapter.
  adapter->wire();
  return adapter;
}

std::shared_ptr<OverlayAdapter> OverlayAdapter::modal(const std::string* title) {
  return make(Kind::MODAL, textOf(title), std::nullopt);
}
std::shared_ptr<OverlayAdapter> OverlayAdapter::drawer(const std::string* side) {
  // A drawer is the one kind created with a side, which createPopup relies on when it reads
  // `side_`. An unknown or null name fails before an adapter is made.
  return make(Kind::DRAWER, std::nullopt, sideNamed(side));
}
std::shared_ptr<OverlayAdapter> OverlayAdapter::popover() { return make(Kind::POPOVER, std::nullopt, std::nullopt); }
std::shared_ptr<OverlayAdapter> OverlayAdapter::tooltip(const std::string* text) {
  return make(Kind::TOOLTIP, textOf(text), std::nullopt);
}
std::shared_ptr<OverlayAdapter> OverlayAdapter::popconfirm(const std::string* question) {
  return make(Kind::POPCONFIRM, textOf(question), std::nullopt);
}
std::shared_ptr<OverlayAdapter> OverlayAdapter::tour() { return make(Kind::TOUR, std::nullopt, std::nullopt); }

std::shared_ptr<OverlayAdapter> OverlayAdapter::self() {
  return std::static_pointer_cast<OverlayAdapter>(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
}

void OverlayAdapter::wire() {
  // The listeners hold the adapter weakly: it owns them.
  const std::weak_ptr<OverlayAdapter> weak = self();
  // Attached by observeWindow to the showing property of the current window, so an overlay opened
  // early appears once that window shows.
  reconcileListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto adapter = weak.lock()) adapter->reconcile();
  });
  // Attached by sceneChanged to the window property of the current scene, since a scene can get
  // its window later or change it.
  windowListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto adapter = weak.lock()) {
      adapter->observeWindow();
      adapter->reconcile();
    }
  });
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>& old,
             const std::shared_ptr<toolkit::Scene>& now) {
        if (auto adapter = weak.lock()) adapter->sceneChanged(old, now);
      });
  // The one listener that stays attached from creation until close(); the other two are moved
  // along as scene and window change.
  sceneProperty()->addListener(sceneListener_);
}

// A popup is opened only when the adapter is in a scene whose followed window is showing.
// `window_` is weak, so a destroyed window counts as none.
bool OverlayAdapter::anchored() const {
  const std::shared_ptr<toolkit::Window> window = window_.lock();
  return getScene() != nullptr && window != nullptr && window->isShowing();
}

// Gives the popup of whatever kind as its common base, or null while there is none.
std::shared_ptr<core::execution::HostObject> OverlayAdapter::popupObject() const {
  return std::visit(
      [](const auto& popup) -> std::shared_ptr<core::execution::HostObject> {
        if constexpr (std::is_same_v<std::decay_t<decltype(popup)>, std::monostate>) {
          return nullptr;
        } else {
          return popup;
        }
      },
      popup_);
}

bool OverlayAdapter::isShowing() const {
  if (const auto* modal = std::get_if<std::shared_ptr<Modal>>(&popup_)) return (*modal)->isShowing();
  if (const auto* drawer = std::get_if<std::shared_ptr<Drawer>>(&popup_)) return (*drawer)->isShowing();
  if (const auto* popover = std::get_if<std::shared_ptr<Popover>>(&popup_)) return (*popover)->isShowing();
  if (const auto* tooltip = std::get_if<std::shared_ptr<KitTooltip>>(&popup_)) return (*tooltip)->isShowing();
  // A confirmation is shown, hidden and closed through the popover it wraps, here and in the
  // methods below.
  if (const auto* confirm = std::get_if<std::shared_ptr<Popconfirm>>(&popup_)) {
    return (*confirm)->popover()->isShowing();
  }
  // A tour has no showing flag here: an index of 0 or more means it is at a step, a negative one
  // that it isn't running.
  if (const auto* tour = std::get_if<std::shared_ptr<Tour>>(&popup_)) return (*tour)->getIndex() >= 0;
  return false;
}

void OverlayAdapter::showPopup() {
  if (const auto* modal = std::get_if<std::shared_ptr<Modal>>(&popup_)) return (*modal)->show();
  if (const auto* drawer = std::get_if<std::shared_ptr<Drawer>>(&popup_)) return (*drawer)->show();
  if (const auto* popover = std::get_if<std::shared_ptr<Popover>>(&popup_)) return (*popover)->show();
  if (const auto* tooltip = std::get_if<std::shared_ptr<KitTooltip>>(&popup_)) return (*tooltip)->show();
  if (const auto* confirm = std::get_if<std::shared_ptr<Popconfirm>>(&popup_)) return (*confirm)->popover()->show();
  if (const auto* tour = std::get_if<std::shared_ptr<Tour>>(&popup_)) return (*tour)->start();
}

// Hides the popup but keeps the object, so a later reconcile can show it again. discard() closes
// it instead, and disposePopup also lets go of it.
void OverlayAdapter::dismiss() {
  if (const auto* modal = std::get_if<std::shared_ptr<Modal>>(&popup_)) return (*modal)->hide();
  if (const auto* drawer = std::get_if<std::shared_ptr<Drawer>>(&popup_)) return (*drawer)->hide();
  if (const auto* popover = std::get_if<std::shared_ptr<Popover>>(&popup_)) return (*popover)->hide();
  if (const auto* tooltip = std::get_if<std::shared_ptr<KitTooltip>>(&popup_)) return (*tooltip)->hide();
  if (const auto* confirm = std::get_if<std::shared_ptr<Popconfirm>>(&popup_)) return (*confirm)->popover()->hide();
  if (const auto* tour = std::get_if<std::shared_ptr<Tour>>(&popup_)) return (*tour)->clear(true);
}

// Leaves `popup_` set. When the anchor leaves its scene, sceneChanged can call this and
// disposePopup then calls it again on the same popup, so a popup's close must bear a second call.
void OverlayAdapter::discard() {
  std::visit(
      [](const auto& popup) {
        if constexpr (std::is_same_v<std::decay_t<decltype(popup)>, std::shared_ptr<Popconfirm>>) {
          popup->popover()->close();
        } else if constexpr (!std::is_same_v<std::decay_t<decltype(popup)>, std::monostate>) {
          popup->close();
        }
      },
      popup_);
}

// Null removes the handler. The visit runs one branch only, so `onHidden` is moved at most once.
void OverlayAdapter::setHidden(Callback onHidden) {
  std::visit(
      [&](const auto& popup) {
        if constexpr (std::is_same_v<std::decay_t<decltype(popup)>, std::shared_ptr<Popconfirm>>) {
          popup->popover()->setOnHidden(std::move(onHidden));
        } else if constexpr (!std::is_same_v<std::decay_t<decltype(popup)>, std::monostate>) {
          popup->setOnHidden(std::move(onHidden));
        }
      },
      popup_);
}

// Does nothing when the popup already matches, so it can be called after any change. If `open_` is
// set but the window isn't showing, the wish stays stored and a listener brings it back here.
void OverlayAdapter::reconcile() {
  if (std::holds_alternative<std::monostate>(popup_) || closed_) return;
  changing_ = true;
  // The failure is caught so that `changing_` is reset before it goes on; a flag left set would
  // make onHidden ignore every later close.
  core::FailurePtr failure = core::failureOf([&] {
    if (!open_) {
      dismiss();
    } else if (!isShowing() && anchored()) {
      showPopup();
    }
  });
  changing_ = false;
  if (failure) failure->raise();
}

void OverlayAdapter::observeWindow() {
  const std::shared_ptr<toolkit::Scene> scene = getScene();
  const std::shared_ptr<toolkit::Window> window = scene ? scene->getWindow() : nullptr;
  const std::shared_ptr<toolkit::Window> followed = window_.lock();
  // Comparing windows isn't enough: if the followed window was destroyed and there is no new one,
  // both are null while `showing_` is still set. The second test lets that case through to the
  // clean-up.
  if (window == followed && (window != nullptr) == (showing_ != nullptr)) return;
  if (showing_) {
    // A popup belongs to the window it was made for, except a tour, which is built from its steps
    // and kept across windows.
    if (kind_ != Kind::TOUR) disposePopup();
    showing_->removeListener(reconcileListener_);
    showing_ = nullptr;
  }
  window_ = window;
  if (window) {
    showing_ = window->showingProperty();
    showing_->addListener(reconcileListener_);
  }
  // Moving from one window to another disposes the popup above and makes a new one here. `open_`
  // is untouched, so the caller's reconcile shows it again.
  if (window && std::holds_alternative<std::monostate>(popup_) && anchor_ && kind_ != Kind::TOUR) createPopup();
}

void OverlayAdapter::sceneChanged(const std::shared_ptr<toolkit::Scene>& old,
                                  const std::shared_ptr<toolkit::Scene>& now) {
  // The window listener moves to the new scene first; left on the old one, it would react to a
  // window the adapter no longer stands in.
  if (old) old->windowProperty()->removeListener(windowListener_);
  if (now) now->windowProperty()->addListener(windowListener_);
  // A popup that shows closes itself when its anchor leaves the scene, and
  // reports it, before the adapter lets go of it; a tooltip goes silently.
  if (!now && kind_ != Kind::TOOLTIP && isShowing()) {
    if (const auto* tour = std::get_if<std::shared_ptr<Tour>>(&popup_)) {
      (*tour)->clear(true);
    } else {
      // `changing_` is not set here, so the popup's report reaches onHidden, which clears `open_`
      // and runs the guest's callback. disposePopup would remove the handler and close it
      // silently.
      discard();
    }
  }
  observeWindow();
  reconcile();
}

void OverlayAdapter::createPopup() {
  // These kinds wrap a content node, so without one there is no popup yet; `open_` is kept and
  // setContent tries again. Tooltips and confirmations need just their text.
  if (kind_ != Kind::TOOLTIP && kind_ != Kind::POPCONFIRM && !content_) return;
  const std::shared_ptr<OverlayAdapter> anchor = self();
  switch (kind_) {
    case Kind::MODAL:
      // The same content node goes to each replacement popup, so it must outlive the one being
      // closed.
      popup_ = Modal::create(anchor, text_ ? &*text_ : nullptr, content_, ContentOwnership::External);
      break;
    case Kind::DRAWER: popup_ = Drawer::create(anchor, content_, *side_, ContentOwnership::External); break;
    case Kind::POPOVER: popup_ = Popover::create(anchor, content_, ContentOwnership::External); break;
    case Kind::TOOLTIP: popup_ = KitTooltip::create(anchor, text_ ? &*text_ : nullptr); break;
    case Kind::POPCONFIRM: {
      // The adapter owns the popup and the popup this action, so a strong capture would form a
      // cycle.
      const std::weak_ptr<OverlayAdapter> weak = anchor;
      popup_ = Popconfirm::create(anchor, text_ ? &*text_ : nullptr, [weak] {
        std::shared_ptr<OverlayAdapter> adapter = weak.lock();
        if (!adapter) return;
        // Read at the moment of confirmation.
        if (const Callback action = adapter->confirmed_) action();
      });
      break;
    }
    // A tour is made in setTourSteps, which also sets its hidden handler.
    case Kind::TOUR: return;
  }
  const std::weak_ptr<OverlayAdapter> weak = anchor;
  // Set on each new popup, since disposePopup removed the handler from the last one.
  setHidden([weak] {
    if (auto adapter = weak.lock()) adapter->onHidden();
  });
}

void OverlayAdapter::disposePopup() {
  if (std::holds_alternative<std::monostate>(popup_)) return;
  changing_ = true;
  core::FailurePtr failure = core::failureOf([&] {
    // Removed before the close, so that replacing a popup is not reported to the guest as the user
    // closing it.
    setHidden(nullptr);
    discard();
  });
  // Emptied even when the close failed, so createPopup can put a new popup in place; the failure
  // is raised afterwards.
  popup_ = std::monostate();
  changing_ = false;
  if (failure) failure->raise();
}

void OverlayAdapter::onHidden() {
  // Closes made by reconcile, unbindOpen or disposePopup arrive with `changing_` set and are not
  // reported.
  if (changing_ || closed_) return;
  // Cleared before the callback runs, so a reconcile from inside it doesn't open the popup again.
  open_ = false;
  // The guest's callback may update the adapter again: it runs on a copy.
  if (const Callback onClosed = onClosed_) onClosed();
}

void OverlayAdapter::setOpen(bool open, Callback onClosed) {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Overlay is closed");
  if (!onClosed) throw core::NullPointerFailure();
  // Stored before reconcile, so a popup shown by this call already has its callback. Each call
  // replaces the previous one.
  onClosed_ = std::move(onClosed);
  bound_ = true;
  open_ = open;
  reconcile();
}

void OverlayAdapter::unbindOpen() {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Overlay is closed");
  // Without an earlier setOpen the popup is left as it is, even if it is showing.
  if (!bound_) return;
  bound_ = false;
  // The callback goes before the popup is hidden, so the guest hears nothing of this close. The
  // popup object stays for a later setOpen.
  onClosed_ = nullptr;
  open_ = false;
  changing_ = true;
  core::FailurePtr failure = core::failureOf([&] { dismiss(); });
  changing_ = false;
  if (failure) failure->raise();
}

void OverlayAdapter::setContent(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content) {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Overlay is closed");
  if (!anchor) throw core::NullPointerFailure();
  // Nodes are compared by identity. Passing the same pair again keeps an open popup open instead
  // of closing and rebuilding it.
  if (anchor == anchor_ && content == content_) return;
  // A tour's popup and children come from its steps alone.
  if (kind_ == Kind::TOUR) {
    anchor_ = std::move(anchor);
    content_ = std::move(content);
    return;
  }
  // The old popup is closed while its anchor and content are still in place, before either is
  // replaced.
  disposePopup();
  anchor_ = std::move(anchor);
  content_ = std::move(content);
  // The anchor becomes the only child; the content is handed to the popup by createPopup. Null
  // content is allowed and leaves the kinds that need it without a popup.
  getChildren().setAll({anchor_});
  createPopup();
  reconcile();
}

void OverlayAdapter::rebuild() {
  // With no popup there is nothing to replace: the new text or side is already stored, and the
  // next createPopup reads it.
  if (kind_ == Kind::TOUR || std::holds_alternative<std::monostate>(popup_)) return;
  disposePopup();
  createPopup();
  // `open_` survives the replacement, so a popup that was showing appears again with the new
  // value.
  reconcile();
}

void OverlayAdapter::setText(const std::string* text) {
  Util::requireFxThread();
  std::optional<std::string> value = textOf(text);
  // Null and empty texts differ here, so going from one to the other rebuilds the popup.
  if (value == text_) return;
  text_ = std::move(value);
  rebuild();
}

void OverlayAdapter::setSide(const std::string* side) {
  Util::requireFxThread();
  // The name is resolved before anything changes, so a bad one leaves the current side and popup
  // alone. "right" after "RIGHT" is no change.
  const toolkit::Side value = sideNamed(side);
  if (side_ == value) return;
  side_ = value;
  rebuild();
}

void OverlayAdapter::setTourSteps(std::vector<std::string> titles, std::vector<std::string> descriptions,
                                  std::vector<std::shared_ptr<toolkit::Node>> targets) {
  Util::requireFxThread();
  if (kind_ != Kind::TOUR) throw core::IllegalStateFailure("Not a tour");
  // The three lists are read by the same index below: 2 titles, 2 descriptions and 1 target would
  // run past the targets, so unequal lengths fail here.
  if (titles.size() != descriptions.size() || titles.size() != targets.size()) {
    throw core::InvalidArgumentFailure("Tour steps differ");
  }
  // Texts are compared by value and targets by identity, so repeating the same steps doesn't
  // restart a running tour.
  if (titles == tourTitles_ && descriptions == tourDescriptions_ && targets == tourTargets_) return;
  // All targets are checked before any state changes, so a null one leaves the earlier tour whole.
  for (const auto& target : targets) {
    if (!target) throw core::NullPointerFailure();
  }
  tourTitles_ = std::move(titles);
  tourDescriptions_ = std::move(descriptions);
  tourTargets_ = std::move(targets);
  // The old tour is closed before its targets move into the new row.
  disposePopup();
  auto row = toolkit::HBox::create();
  row->setSpacing(12.0);
  // The adapter shows the targets themselves, side by side in step order, in place of a single
  // anchor.
  for (const auto& target : tourTargets_) row->getChildren().add(target);
  getChildren().setAll({row});
  std::vector<std::shared_ptr<Tour::Step>> steps;
  for (std::size_t i = 0; i < tourTitles_.size(); ++i) {
    steps.push_back(std::make_shared<Tour::Step>(tourTargets_[i], tourTitles_[i], tourDescriptions_[i]));
  }
  std::shared_ptr<Tour> made = Tour::create(std::move(steps));
  const std::weak_ptr<OverlayAdapter> weak = self();
  made->setOnHidden([weak] {
    if (auto adapter = weak.lock()) adapter->onHidden();
  });
  popup_ = std::move(made);
  // If the tour was open, the new one starts from here once the window is showing; the old tour's
  // position is not carried over.
  reconcile();
}

void OverlayAdapter::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set first, so any listener or popup callback that still arrives finds reconcile and onHidden
  // doing nothing.
  closed_ = true;
  sceneProperty()->removeListener(sceneListener_);
  // Mirrors sceneChanged: the window listener is attached to the current scene only, so this is
  // the one place to take it off.
  if (const std::shared_ptr<toolkit::Scene> scene = getScene())
    scene->windowProperty()->removeListener(windowListener_);
  if (showing_) showing_->removeListener(reconcileListener_);
  showing_ = nullptr;
  window_.reset();
  onClosed_ = nullptr;
  confirmed_ = nullptr;
  // Done last because it can raise a failure; by now the listeners are detached and the guest's
  // callbacks are gone.
  disposePopup();
}

}  // namespace vesk::ui::desktop::kit
