#include "ui/toolkit/node.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/style_surface.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::toolkit {

void requireUiThread() {
  if (!onUiThread()) throw core::IllegalStateFailure("toolkit objects are made and used on the UI thread only");
}

// Follows the widget's events that pseudo classes stand for.
class Node::EventStates final : public QObject {
 public:
  explicit EventStates(Node& node) : node_(node) {}

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Enter:
        node_.setEventState("hover", true);
        node_.hoverChanged(true);
        break;
      case QEvent::Leave:
        node_.setEventState("hover", false);
        node_.hoverChanged(false);
        break;
      case QEvent::MouseButtonPress:
        node_.setEventState("pressed", true);
        node_.mousePressed(*event);
        break;
      case QEvent::MouseButtonRelease:
        node_.setEventState("pressed", false);
        node_.mouseReleased(*event);
        break;
      case QEvent::FocusIn:
        node_.setEventState("focused", true);
        node_.focusChanged(true);
        break;
      case QEvent::FocusOut:
        node_.setEventState("focused", false);
        node_.focusChanged(false);
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return node_.keyArrived(*event);
      // A widget inside changed its size hints: the widget's own layout, or
      // the widget of a child node.
      case QEvent::LayoutRequest:
        node_.hintsChanged(true);
        node_.requestLayout();
        break;
      // What the hints are made of.
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::Polish:
      case QEvent::ContentsRectChange: node_.hintsChanged(false); break;
      default: break;
    }
    return false;  // the widget still gets every event
  }

 private:
  Node& node_;
};

Node::Node(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : type_(std::move(type)) {
  requireUiThread();
  if (!widget) throw core::NullPointerFailure("widget");
  widget_ = widget.release();
  markWidget();
  // The filter is a child of the widget and goes with it.
  stateFilter_ = new EventStates(*this);
  stateFilter_->setParent(widget_);
  widget_->installEventFilter(stateFilter_);
  surface_ = new StyleSurface(*this, *widget_);
  styleClass_.addAll(std::move(styleClasses));
  styleClass_.addChangeListener([this](const ObservableList<std::string>::Change&) { styleChanged(); });
  watchTransforms();
  watchShowing();
}

// Qt may still be delivering to the widget; the event loop deletes it
// afterwards. Without an application there is no loop, and nothing will
// deliver again.
Node::~Node() { dropWidget(QCoreApplication::instance() == nullptr); }

SignalReceiver::SignalReceiver(Node& node) : object_(new QObject(node.widget())) {
  object_->setObjectName(QStringLiteral("vesk-signal-receiver"));
}

SignalReceiver::~SignalReceiver() { delete object_.data(); }

// The toolkit's exit: the loop has ended.
void Node::releaseQt() noexcept { dropWidget(true); }

void Node::dropWidget(bool now) noexcept {
  if (widget_ == nullptr) return;
  releaseDropFilter();
  unmarkWidget();
  // The filter points back at this node: it must not see another event.
  if (stateFilter_ != nullptr) {
    widget_->removeEventFilter(stateFilter_);
    delete stateFilter_.data();
  }
  delete surface_.data();  // it points back at this node too
  widget_->hide();
  widget_->setParent(nullptr);
  if (now) {
    delete widget_.data();
  } else {
    widget_->deleteLater();
  }
}

const css::PaintedStyle& Node::paintedStyle() const noexcept {
  static const css::PaintedStyle kDefaults;
  return surface_ != nullptr ? surface_->style() : kDefaults;
}

bool Node::applyPaintedStyle(css::PaintedStyle style) {
  return surface_ != nullptr && surface_->apply(std::move(style));
}

std::shared_ptr<Node> Node::getParent() const {
  if (partOf_ != nullptr) return partOf_->weak_from_this().lock();
  return parent_.lock();
}

bool Node::isSelfOrAncestor(const Node* node) const {
  if (node == this) return true;
  for (std::shared_ptr<Node> step = getParent(); step; step = step->getParent()) {
    if (step.get() == node) return true;
  }
  return false;
}

void Node::adoptPart(Node& part, bool widgetInside) {
  part.partOf_ = this;
  part.layout_.parent = this;
  if (QWidget* shown = part.widget(); widgetInside && shown != nullptr && widget_ != nullptr) {
    shown->setParent(widget_);
    showChildWidget(part, true);
  }
  // Taken in later than the node's making, it reaches the scene and its style.
  part.setSceneTree(getScene());
  part.styleChanged();
}

void Node::releasePart(Node& part) noexcept {
  if (part.partOf_ != this) return;
  part.parentShows_ = false;
  part.partOf_ = nullptr;
  part.layout_.parent = nullptr;
  if (QWidget* shown = part.widget(); shown != nullptr && shown->parentWidget() == widget_) shown->setParent(nullptr);
}

std::shared_ptr<ReferenceProperty<Node>> Node::parentProperty() {
  return sharedObservable(shared_from_this(), parentProperty_);
}

std::shared_ptr<ReferenceProperty<Scene>> Node::sceneProperty() { return sharedObservable(shared_from_this(), scene_); }

std::shared_ptr<ObservableMap> Node::propertiesHandle() { return sharedObservable(shared_from_this(), properties_); }

void Node::setSceneTree(const std::shared_ptr<Scene>& scene) {
  if (scene_.refersTo(scene)) return;
  // Keeps the node (and so its children) while listeners run.
  const std::shared_ptr<Node> self = weak_from_this().lock();
  // A focus owner that leaves its scene owns the focus there no more.
  if (const std::shared_ptr<Scene> old = scene_.get(); old && self && old->focusOwner_.refersTo(self)) {
    old->focusOwner_.set(nullptr);
  }
  scene_.set(scene);
  // A listener may have moved the node meanwhile: its children follow
  // where it is now.
  const std::shared_ptr<Scene> now = scene_.get();
  const std::vector<std::shared_ptr<Node>> children(childNodes().begin(), childNodes().end());
  for (const std::shared_ptr<Node>& child : children) {
    if (child->getParent().get() == this) child->setSceneTree(now);
  }
}

void Node::releaseChild(const std::shared_ptr<Node>&) {}

std::shared_ptr<const css::StyleNode> Node::parent() const { return getParent(); }

void Node::setId(std::string id) {
  if (id == id_) return;
  id_ = std::move(id);
  styleChanged();
}

void Node::setStyle(std::string style) {
  if (style == style_) return;
  style_ = std::move(style);
  styleChanged();
}

void Node::pseudoClassStateChanged(std::string_view name, bool active) {
  const auto found = codeStates_.find(name);
  if (active == (found != codeStates_.end())) return;
  if (active) {
    codeStates_.emplace(name);
  } else {
    codeStates_.erase(found);
  }
  styleChanged();
}

void Node::setEventState(const char* name, bool active) {
  const bool had = eventStates_.count(name) != 0;
  if (active == had) return;
  if (active) {
    eventStates_.emplace(name);
  } else {
    eventStates_.erase(name);
  }
  styleChanged();
}

void Node::setDisable(bool disable) {
  if (disable == disabled_) return;
  disabled_ = disable;
  if (widget_ != nullptr) widget_->setEnabled(!disable);
  styleChanged();
}

void Node::setAccessibleText(std::optional<std::string> text) {
  if (text == accessibleText_) return;
  accessibleText_ = std::move(text);
  if (widget_ != nullptr)
    widget_->setAccessibleName(accessibleText_ ? QString::fromStdString(*accessibleText_) : QString());
}

void Node::setOpaque(bool opaque) {
  if (widget_ != nullptr) widget_->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

bool Node::isOpaque() const { return widget_ != nullptr && widget_->testAttribute(Qt::WA_OpaquePaintEvent); }

bool Node::hasPseudoClass(std::string_view name) const {
  if (name == "disabled") {
    // A disabled pane disables everything in it.
    for (const Node* at = this; at != nullptr; at = at->getParent().get()) {
      if (at->disabled_) return true;
    }
    return false;
  }
  return codeStates_.find(name) != codeStates_.end() || eventStates_.find(name) != eventStates_.end();
}

void Node::styleChanged() {
  std::shared_ptr<Node> self = weak_from_this().lock();
  if (!self) return;  // still being made
  for (std::shared_ptr<Node> at = self; at; at = at->getParent()) {
    if (at->styleListener_) {
      const StyleListener listener = at->styleListener_;
      listener(self);
      return;
    }
  }
}

// ---- Panes.

Pane::Pane(std::string type, std::vector<std::string> styleClasses)
    : Region(std::move(type), makeWidget<QWidget>(), std::move(styleClasses)), children_(rules()) {
  children_.addChangeListener([this](const ObservableList<std::shared_ptr<Node>>::Change& change) {
    // A widget given a parent is on top of its siblings, so appending keeps
    // the stacking order, and so does a removal; restacking each time would
    // make filling a pane quadratic.
    using Kind = ObservableList<std::shared_ptr<Node>>::Change::Kind;
    const bool appended = change.kind == Kind::ADDED && change.to == children_.items().size();
    if (!appended && change.kind != Kind::REMOVED) restack();
    requestLayout();
  });
}

void Pane::releaseChild(const std::shared_ptr<Node>& child) { children_.remove(child); }

Pane::~Pane() {
  // Children that outlive the pane keep their widgets.
  for (const std::shared_ptr<Node>& child : children_) {
    child->orphan();
    if (QWidget* widget = child->widget()) widget->setParent(nullptr);
  }
}

ObservableList<std::shared_ptr<Node>>::Rules Pane::rules() {
  ObservableList<std::shared_ptr<Node>>::Rules rules;
  rules.check = [this](std::span<const std::shared_ptr<Node>> incoming, std::size_t replacing,
                       const ObservableListBase<std::shared_ptr<Node>>& list) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      const std::shared_ptr<Node>& child = incoming[i];
      if (!child) throw core::NullPointerFailure("child");
      if (list.addsTwice(incoming, i, replacing)) {
        throw core::InvalidArgumentFailure("Children: duplicate children added: parent = " +
                                           std::string(typeSelector()));
      }
      if (isSelfOrAncestor(child.get())) {
        throw core::InvalidArgumentFailure("Children: cycle detected: parent = " + std::string(typeSelector()));
      }
    }
  };
  rules.added = [this](const std::shared_ptr<Node>& child) {
    const NodeOrientation before = child->getEffectiveNodeOrientation();
    if (std::shared_ptr<Node> old = child->getParent(); old && old.get() != this) old->releaseChild(child);
    child->setParentNode(shared_from_this());
    if (QWidget* widget = child->widget()) {
      widget->setParent(this->widget());
      child->placeWidget();
      showChildWidget(*child, true);
    }
    if (child->getEffectiveNodeOrientation() != before) child->orientationChanged();
    child->styleChanged();
  };
  rules.removed = [this](const std::shared_ptr<Node>& child) {
    if (child->getParent().get() != this) return;
    child->setParentNode(nullptr);
    if (QWidget* widget = child->widget()) {
      showChildWidget(*child, false);
      widget->setParent(nullptr);
    }
  };
  return rules;
}

void Pane::restack() {
  for (const std::shared_ptr<Node>& child : children_) {
    if (QWidget* widget = child->widget()) widget->raise();
  }
}

}  // namespace vesk::ui::toolkit
