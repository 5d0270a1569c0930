// Keys, clicks and the keyboard focus of nodes.
//
// Qt hands a key to the focused widget and, while widgets leave it unused,
// to each parent in turn; a node's handlers run as it passes the node's
// widget, so a control that takes the key keeps it from the handlers above
// it. Filters need the key before the control: the first node widget that
// sees a key (the focused one, or the nearest node above a focused widget
// of a control's own) is its target. When the nodes from the root down to
// it have filters, they run there, and unless one consumed the key the
// target's widget is handed the key once more, for Qt's delivery up through
// the parents, while the first delivery stops: so no parent on the way is
// filtered again. A key sent to a window with nothing focused goes to its
// scene's root (Node::windowKey), since no widget of the scene would see it.
//
// A handler may let go of its own node: the node is then kept until the
// event loop's next turn, so that nothing runs on a node that is gone.

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QVariant>

#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr const char* kNodeProperty = "vesk-node";

void logHandlerFailure(std::string_view what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, what, failure);
}

// Keeps `node` to the loop's next turn when this is its last pointer.
void keepUntilNextTurn(std::shared_ptr<Node> node) {
  if (node.use_count() != 1 || QCoreApplication::instance() == nullptr) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [kept = std::move(node)] {}, Qt::QueuedConnection);
}

template <class E>
void runHandler(const EventHandler<E>& handler, E& event, std::string_view what) {
  const EventHandler<E> call = handler;  // the handler may replace itself
  if (core::FailurePtr failure = core::failureOf([&] { call(event); })) logHandlerFailure(what, failure);
}

KeyEvent::Type keyTypeOf(const QEvent& event) {
  return event.type() == QEvent::KeyPress ? KeyEvent::Type::KEY_PRESSED : KeyEvent::Type::KEY_RELEASED;
}

MouseButton buttonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::PRIMARY;
    case Qt::MiddleButton: return MouseButton::MIDDLE;
    case Qt::RightButton: return MouseButton::SECONDARY;
    default: return MouseButton::NONE;
  }
}

// The key being handed on for Qt's delivery after the filters saw it.
thread_local const QEvent* routedKey = nullptr;

}  // namespace

KeyCode keyCodeOf(int qtKey) noexcept {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyCode::ENTER;
    case Qt::Key_Escape: return KeyCode::ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KeyCode::TAB;
    case Qt::Key_Space: return KeyCode::SPACE;
    case Qt::Key_Backspace: return KeyCode::BACK_SPACE;
    case Qt::Key_Delete: return KeyCode::DELETE;
    case Qt::Key_Up: return KeyCode::UP;
    case Qt::Key_Down: return KeyCode::DOWN;
    case Qt::Key_Left: return KeyCode::LEFT;
    case Qt::Key_Right: return KeyCode::RIGHT;
    case Qt::Key_Home: return KeyCode::HOME;
    case Qt::Key_End: return KeyCode::END;
    case Qt::Key_PageUp: return KeyCode::PAGE_UP;
    case Qt::Key_PageDown: return KeyCode::PAGE_DOWN;
    default: return KeyCode::UNDEFINED;
  }
}

std::shared_ptr<Node> Node::nodeOf(const QWidget* widget) {
  for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
    const QVariant held = at->property(kNodeProperty);
    if (held.isValid()) {
      if (Node* node = static_cast<Node*>(held.value<void*>())) return node->weak_from_this().lock();
    }
    if (at->isWindow()) break;
  }
  return nullptr;
}

void Node::markWidget() {
  if (widget_ != nullptr) widget_->setProperty(kNodeProperty, QVariant::fromValue(static_cast<void*>(this)));
}

void Node::unmarkWidget() noexcept {
  if (widget_ != nullptr) widget_->setProperty(kNodeProperty, QVariant());
}

KeyEvent Node::keyEventOf(const QEvent& event, std::shared_ptr<Node> target) {
  const auto& key = static_cast<const QKeyEvent&>(event);
  const Qt::KeyboardModifiers held = key.modifiers();
  KeyEvent::Modifiers modifiers{held.testFlag(Qt::ShiftModifier) || key.key() == Qt::Key_Backtab,
                                held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier),
                                held.testFlag(Qt::MetaModifier)};
  return KeyEvent(keyTypeOf(event), key.key(), key.text().toStdString(), modifiers, std::move(target));
}

Node::HandlerId Node::addEventFilter(KeyEvent::Type type, EventHandler<KeyEvent> filter) {
  if (!filter) throw core::NullPointerFailure("filter");
  static HandlerId next = 0;
  input_.filters.push_back({++next, type, std::move(filter)});
  return next;
}

void Node::removeEventFilter(HandlerId id) {
  std::erase_if(input_.filters, [id](const KeyFilter& filter) { return filter.id == id; });
}

void Node::setOnKeyPressed(EventHandler<KeyEvent> handler) { input_.pressed = std::move(handler); }

void Node::setOnKeyReleased(EventHandler<KeyEvent> handler) { input_.released = std::move(handler); }

void Node::setOnMouseClicked(EventHandler<MouseEvent> handler) {
  input_.clicked = std::move(handler);
  input_.clickArmed = false;
}

bool Node::filterKey(KeyEvent& event) {
  std::vector<std::shared_ptr<Node>> path;
  for (std::shared_ptr<Node> at = shared_from_this(); at; at = at->getParent()) path.push_back(at);
  for (auto each = path.rbegin(); each != path.rend(); ++each) {
    // A filter may add or take out filters: those of now are told.
    std::vector<KeyFilter> filters;
    for (const KeyFilter& filter : (*each)->input_.filters) {
      if (filter.type == event.getType()) filters.push_back(filter);
    }
    for (const KeyFilter& filter : filters) {
      runHandler(filter.filter, event, "key filter failed");
      if (event.isConsumed()) return true;
    }
  }
  return false;
}

bool Node::hasKeyFilters(KeyEvent::Type type) const {
  for (const Node* at = this; at != nullptr; at = at->layout_.parent) {
    for (const KeyFilter& filter : at->input_.filters) {
      if (filter.type == type) return true;
    }
  }
  return false;
}

bool Node::keyArrived(QEvent& event) {
  if (routedKey == &event || widget_ == nullptr || !hasKeyFilters(keyTypeOf(event))) return keyHandled(event);
  std::shared_ptr<Node> self = shared_from_this();
  KeyEvent keyEvent = keyEventOf(event, self);
  if (!filterKey(keyEvent)) {
    const QEvent* outer = routedKey;
    routedKey = &event;
    QCoreApplication::sendEvent(widget_, &event);
    routedKey = outer;
  }
  keepUntilNextTurn(std::move(self));
  // Accepted, so that the first delivery goes no further.
  event.accept();
  return true;
}

bool Node::windowKey(Node& root, QEvent& event) {
  std::shared_ptr<Node> self = root.shared_from_this();
  KeyEvent keyEvent = keyEventOf(event, self);
  bool consumed = root.filterKey(keyEvent);
  if (!consumed) {
    const EventHandler<KeyEvent>& handler =
        keyTypeOf(event) == KeyEvent::Type::KEY_PRESSED ? root.input_.pressed : root.input_.released;
    if (handler) runHandler(handler, keyEvent, "key handler failed");
    consumed = keyEvent.isConsumed();
  }
  keepUntilNextTurn(std::move(self));
  return consumed;
}

bool Node::keyHandled(QEvent& event) {
  const KeyEvent::Type type = keyTypeOf(event);
  const EventHandler<KeyEvent>& handler = type == KeyEvent::Type::KEY_PRESSED ? input_.pressed : input_.released;
  if (!handler) return false;
  std::shared_ptr<Node> self = weak_from_this().lock();
  if (!self) return false;
  std::shared_ptr<Node> target = nodeOf(QApplication::focusWidget());
  KeyEvent keyEvent = keyEventOf(event, target ? std::move(target) : self);
  runHandler(handler, keyEvent, "key handler failed");
  keepUntilNextTurn(std::move(self));
  if (!keyEvent.isConsumed()) return false;
  event.accept();
  return true;
}

void Node::mousePressed(QEvent&) { input_.clickArmed = static_cast<bool>(input_.clicked); }

void Node::mouseReleased(QEvent& event) {
  if (!input_.clickArmed || widget_ == nullptr) return;
  input_.clickArmed = false;
  const auto& mouse = static_cast<const QMouseEvent&>(event);
  const QPointF at = mouse.position();
  if (!widget_->rect().contains(at.toPoint())) return;  // released elsewhere: no click
  std::shared_ptr<Node> self = weak_from_this().lock();
  if (!self) return;
  std::shared_ptr<Node> target;
  if (QWidget* under = widget_->childAt(at.toPoint())) target = nodeOf(under);
  MouseEvent click(buttonOf(mouse.button()), 1, at.x(), at.y(), target ? std::move(target) : self);
  runHandler(input_.clicked, click, "mouse handler failed");
  keepUntilNextTurn(std::move(self));
}

void Node::focusChanged(bool focused) {
  std::shared_ptr<Node> self = weak_from_this().lock();
  if (!self) return;
  if (focused) {
    if (std::shared_ptr<Scene> scene = getScene()) scene->focusOwner_.set(self);
  }
  focused_.set(focused);
  keepUntilNextTurn(std::move(self));
}

std::shared_ptr<BooleanProperty> Node::hoverProperty() { return sharedObservable(shared_from_this(), hover_); }

void Node::hoverChanged(bool hover) {
  std::shared_ptr<Node> self = weak_from_this().lock();
  if (!self) return;
  hover_.set(hover);
  keepUntilNextTurn(std::move(self));
}

std::shared_ptr<BooleanProperty> Node::focusedProperty() { return sharedObservable(shared_from_this(), focused_); }

bool Node::isFocusTraversable() const { return widget_ != nullptr && (widget_->focusPolicy() & Qt::TabFocus) != 0; }

void Node::setFocusTraversable(bool traversable) {
  if (widget_ == nullptr) return;
  const int policy = widget_->focusPolicy();
  widget_->setFocusPolicy(
      static_cast<Qt::FocusPolicy>(traversable ? (policy | Qt::TabFocus) : (policy & ~Qt::TabFocus)));
}

void Node::requestFocus() {
  if (std::shared_ptr<Scene> scene = getScene()) scene->focusOwner_.set(shared_from_this());
  if (widget_ != nullptr) widget_->setFocus(Qt::OtherFocusReason);
}

void Node::setMouseTransparent(bool transparent) {
  if (widget_ != nullptr) widget_->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

bool Node::isMouseTransparent() const {
  return widget_ != nullptr && widget_->testAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace vesk::ui::toolkit
