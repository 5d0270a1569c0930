#pragma once
// The scene graph: facade nodes, each owning one QWidget. Nodes are shared;
// the widget goes when the node does (deleted through the event loop, never
// while Qt may still deliver to it). A node has at most one parent: a pane
// (pane.hpp), a scroll pane (scroll_pane.hpp), a split pane or a labeled
// control (as its graphic), which takes it from the parent it had; or it is
// a part of the control that made it (a tab pane's header, a separator's
// line), for good. Its parent and its scene are properties that tell of
// each move; a node also carries a property map (observable_map.hpp) where
// code keeps what it remembers about the node.
//
// Style: a node answers what the style engine asks (its type, id, style
// classes, pseudo classes, parent, inline style). Pseudo classes come from
// the widget's own events (hover, pressed, focused, disabled) and from code;
// every change of these answers is reported to the style listener of the
// nearest ancestor that has one (the scene's root), with the node it reached.
//
// Layout: every node takes part in the toolkit's layout protocol (its
// minimum, preferred and maximum sizes for a given extent of the other
// dimension, -1 for none; its content bias; `resizeRelocate` by its parent's
// layout pass; the managed flag). A plain node answers from its widget's size
// hints; regions, panes and controls (region.hpp, pane.hpp) answer their
// own. `requestLayout` marks the node and its ancestors; the scene's pulse
// (pulse.hpp) lays out what is marked once per event-loop turn.
//
// Transforms (node_transform.cpp): the opacity, translation and scale of a
// node change where and how it is drawn, never its layout slot: layout still
// places and sizes the untransformed box. The translation offsets the widget
// from its slot; an opacity below 1 or a scale other than 1 draws a snapshot
// of the widget (with everything in it) faded and scaled about its centre in
// its place, while the live widget keeps its slot and takes the input.
//
// Showing: a visible node's widget shows while its parent shows it; an
// invisible one's is hidden, though it keeps its layout slot unless it is
// also unmanaged. A mouse-transparent node and everything in it let the
// mouse through to what lies beneath.
//
// Input (node_input.cpp): key filters and handlers and click handlers, with
// the events of events.hpp, and the keyboard focus: whether Tab reaches the
// node, whether it has the focus, and its scene's focus owner.
//
// Bounds (node_bounds.cpp): a node's local box is (0, 0, width, height); it
// converts to its scene's coordinates (where its widget is drawn, scrolled
// and translated) and to the screen's.
//
// Host objects: a node is the host object that stands for it (host_classes.hpp),
// of the host class of its most derived type; the pointer that holds the node
// is the host object pointer, with one count between them. The host object
// is a virtual base, so a node may also be a host resource (a closeable kit
// control) and stay one host object.
//
// Everything here runs on the UI thread: made elsewhere, a node fails. Nodes
// are made with UiDeleter (ui_owned.hpp), so the last pointer to one may go
// on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/css/computed_style.hpp"
#include "ui/toolkit/css/painted_style.hpp"
#include "ui/toolkit/css/style_node.hpp"
#include "ui/toolkit/events.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/observable_map.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::toolkit {

// Fails unless the caller is on the toolkit's UI thread.
void requireUiThread();

class DragEvent;
class Pane;
class Scene;
class ScrollPane;
class SplitPane;
class StyleSurface;
class TransformEffect;

class Node : public css::StyleNode,
             public virtual core::execution::HostObject,
             public UiOwned,
             public std::enable_shared_from_this<Node> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().node; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using StyleListener = std::function<void(const std::shared_ptr<Node>& changed)>;

  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The widget; null once Qt deleted it (with a window that went away).
  QWidget* widget() const noexcept { return widget_.data(); }

  // For the parent or window that holds the child's widget: whether it shows
  // it (a labeled control hides its graphic with TEXT_ONLY, say). The widget
  // shows while both the holder and the child's visible flag say so.
  static void showChildWidget(Node& child, bool shown);

  // The pane (or scroll pane) the node is in.
  std::shared_ptr<Node> getParent() const;
  // Whether `node` is this node or one of its ancestors: a node that cannot
  // go under this one, since the tree would then hold a cycle.
  bool isSelfOrAncestor(const Node* node) const;
  // The scene the node is in: the one it is the root of, or its parent's.
  std::shared_ptr<Scene> getScene() const { return scene_.get(); }
  // Both as properties, sharing the node's ownership; they tell their
  // listeners when the node moves (a move between parents tells of the
  // parent and the scene going, then of the new ones).
  std::shared_ptr<ReferenceProperty<Node>> parentProperty();
  std::shared_ptr<ReferenceProperty<Scene>> sceneProperty();

  // The node's own map of what code keeps about it (observable_map.hpp).
  ObservableMap& getProperties() noexcept { return properties_; }
  // The map as host code holds it, sharing the node's ownership.
  std::shared_ptr<ObservableMap> propertiesHandle();

  const std::string& getId() const noexcept { return id_; }
  void setId(std::string id);
  const std::string& getStyle() const noexcept { return style_; }
  void setStyle(std::string style);
  ObservableList<std::string>& getStyleClass() noexcept { return styleClass_; }
  // Sets or clears a pseudo class of code's own (":themed", ":selected").
  void pseudoClassStateChanged(std::string_view name, bool active);
  // Disables the node and everything in it.
  void setDisable(bool disable);
  bool isDisable() const noexcept { return disabled_; }
  // The text assistive technology reads for the node instead of what it
  // shows; none (the default) lets the widget's own text be read.
  const std::optional<std::string>& getAccessibleText() const noexcept { return accessibleText_; }
  void setAccessibleText(std::optional<std::string> text);
  // Whether the node shows (true by default), as a value and as a property
  // sharing the node's ownership, which may be bound (Property::bind).
  bool isVisible() const noexcept { return visible_.get(); }
  void setVisible(bool visible) { visible_.set(visible); }
  std::shared_ptr<BooleanProperty> visibleProperty();
  // Whether the pointer is over the node (":hover"), as a value and a
  // property sharing the node's ownership; the node sets it.
  bool isHover() const noexcept { return hover_.get(); }
  std::shared_ptr<BooleanProperty> hoverProperty();
  // A mouse-transparent node and its descendants take no mouse input: it
  // reaches whatever lies under them.
  void setMouseTransparent(bool transparent);
  bool isMouseTransparent() const;

  // ---- Input (node_input.cpp). Handlers that fail are logged; the event goes
  // on as though they had not consumed it.
  using HandlerId = std::uint64_t;
  // Key filters see a key event on its way down from the root to the target,
  // before the target's control; each is told in the order added.
  HandlerId addEventFilter(KeyEvent::Type type, EventHandler<KeyEvent> filter);
  void removeEventFilter(HandlerId id);
  // The handler of key presses (releases) rising from the target; null clears it.
  void setOnKeyPressed(EventHandler<KeyEvent> handler);
  void setOnKeyReleased(EventHandler<KeyEvent> handler);
  // The handler of clicks on the node or on anything in it that left the
  // mouse to its parents; null clears it.
  void setOnMouseClicked(EventHandler<MouseEvent> handler);

  // Drops on the node (drag_drop.cpp): the handler of drags over it, which
  // accepts what it would take, and of the drops it accepted; null clears
  // one. Setting either lets the widget take drops.
  void setOnDragOver(EventHandler<DragEvent> handler);
  void setOnDragDropped(EventHandler<DragEvent> handler);

  // Whether Tab and Shift+Tab move the focus onto the node: controls that
  // take the keyboard start so, panes do not.
  bool isFocusTraversable() const;
  void setFocusTraversable(bool traversable);
  // Whether the node's widget has the keyboard focus, as Qt tells it.
  bool isFocused() const noexcept { return focused_.get(); }
  std::shared_ptr<BooleanProperty> focusedProperty();
  // Makes the node its scene's focus owner and gives its widget the keyboard
  // focus, which its window shows focused once it is active; nothing once
  // Qt deleted the widget.
  void requestFocus();
  // The node that owns `widget`: the one whose widget it is or holds it
  // (the nearest one up its parents); null for a widget of no node.
  static std::shared_ptr<Node> nodeOf(const QWidget* widget);
  // For a window that got a key with no widget of its scene focused: the
  // root's filters and handler see it; true when one consumed it.
  static bool windowKey(Node& root, QEvent& event);

  // ---- Bounds (node_bounds.cpp).
  Bounds getBoundsInLocal() const noexcept { return {0.0, 0.0, getWidth(), getHeight()}; }
  Bounds getLayoutBounds() const noexcept { return getBoundsInLocal(); }
  // A box of the node's coordinates in its scene's, and back; a node in no
  // scene converts within its topmost ancestor.
  Bounds localToScene(const Bounds& local) const;
  Point localToScene(double x, double y) const;
  Point sceneToLocal(double x, double y) const;
  // The box on the screen, where Qt's windows are; none while the node is in
  // no scene shown by a window.
  std::optional<Bounds> localToScreen(const Bounds& local) const;
  // An opaque node paints every pixel of its area itself (an opaque
  // background, say), so Qt paints nothing beneath it; a pane that scrolls
  // its children (Pane::scrollChildren) then moves what it painted instead
  // of painting it again. Off by default.
  void setOpaque(bool opaque);
  bool isOpaque() const;

  // Told of every style change of this node and of its descendants that
  // have no listener of their own nearer to them.
  void setStyleListener(StyleListener listener) { styleListener_ = std::move(listener); }

  // The style the node paints with, as its scene last applied it (the
  // defaults before that); insets() gives its padding and border widths.
  const css::PaintedStyle& paintedStyle() const noexcept;
  // For the scene: takes the node's newly computed style and schedules a
  // repaint; false when nothing changed.
  bool applyPaintedStyle(css::PaintedStyle style);

  // ---- Transforms (node_transform.cpp). Each property tells its listeners of
  // real changes only. The opacity multiplies the one the style paints with
  // and is drawn clamped to 0..1; the scale pivots on the centre of the box.
  double getOpacity() const noexcept { return transforms_.opacity.get(); }
  void setOpacity(double value) { transforms_.opacity.set(value); }
  double getTranslateX() const noexcept { return transforms_.translateX.get(); }
  void setTranslateX(double value) { transforms_.translateX.set(value); }
  double getTranslateY() const noexcept { return transforms_.translateY.get(); }
  void setTranslateY(double value) { transforms_.translateY.set(value); }
  double getScaleX() const noexcept { return transforms_.scaleX.get(); }
  void setScaleX(double value) { transforms_.scaleX.set(value); }
  double getScaleY() const noexcept { return transforms_.scaleY.get(); }
  void setScaleY(double value) { transforms_.scaleY.set(value); }
  // The properties themselves, sharing the node's ownership (an animation
  // that writes one keeps the node alive while it runs).
  std::shared_ptr<Property<double>> opacityProperty();
  std::shared_ptr<Property<double>> translateXProperty();
  std::shared_ptr<Property<double>> translateYProperty();
  std::shared_ptr<Property<double>> scaleXProperty();
  std::shared_ptr<Property<double>> scaleYProperty();

  // For the style engine.
  std::string_view typeSelector() const override { return type_; }
  std::string_view id() const override { return id_; }
  const std::vector<std::string>& styleClasses() const override { return styleClass_.items(); }
  bool hasPseudoClass(std::string_view name) const override;
  std::shared_ptr<const css::StyleNode> parent() const override;
  const std::vector<std::shared_ptr<const css::Stylesheet>>& stylesheets() const override { return noSheets_; }
  std::string_view inlineStyle() const override { return style_; }

  // ---- Layout (layout.cpp). Sizes for the other dimension's extent, -1 for none.
  virtual double minWidth(double height) const;
  virtual double minHeight(double width) const;
  virtual double prefWidth(double height) const;
  virtual double prefHeight(double width) const;
  virtual double maxWidth(double height) const;
  virtual double maxHeight(double width) const;
  // HORIZONTAL when the height depends on the width; none when neither depends on the other.
  virtual std::optional<Orientation> getContentBias() const;
  // A node that is not managed is left where it is by its parent's layout
  // and takes no part in its parent's sizes.
  bool isManaged() const noexcept { return managed_.get(); }
  void setManaged(bool managed) { managed_.set(managed); }
  // The flag as a property sharing the node's ownership, which may be bound.
  std::shared_ptr<BooleanProperty> managedProperty();
  // Sizes the node and moves it within its parent; its parent's layout pass calls this.
  void resizeRelocate(double x, double y, double width, double height);
  double getLayoutX() const noexcept { return layout_.x; }
  double getLayoutY() const noexcept { return layout_.y; }
  double getWidth() const noexcept { return layout_.width; }
  double getHeight() const noexcept { return layout_.height; }
  NodeOrientation getNodeOrientation() const noexcept { return layout_.orientation; }
  void setNodeOrientation(NodeOrientation orientation);
  // LEFT_TO_RIGHT or RIGHT_TO_LEFT: the first set orientation from here up.
  NodeOrientation getEffectiveNodeOrientation() const;
  // Marks the node and its ancestors for the next layout pass.
  void requestLayout();
  bool isNeedsLayout() const noexcept { return layout_.needsLayout; }
  // Lays out this node and every marked node under it, now.
  void layout();
  // Told when a layout request reaches this node with no parent above it (the scene's root).
  void setLayoutRootListener(std::function<void()> listener) { layout_.rootListener = std::move(listener); }
  // The nodes laid out under this one, managed or not.
  virtual std::span<const std::shared_ptr<Node>> childNodes() const { return {}; }
  // The scene's pulse hands the node its newly computed style, before layout.
  virtual void applyStyle(const css::ComputedStyle& style);

 protected:
  // Sizes and positions the managed children; called by `layout` when marked.
  virtual void layoutChildren() {}
  // Puts a child's widget where the child's layout bounds say, mirrored in a
  // right-to-left node.
  virtual void placeChildWidget(Node& child, QWidget& widget);
  // The geometry that rule gives a child's widget.
  QRect childWidgetRect(const Node& child) const;
  // The preferred size the node's hints take from its widget, which is
  // there: the widget's size hint, unless the node knows a better one.
  virtual QSize widgetSizeHint() const;

  // `type` is the name type selectors match; `widget` is the node's own,
  // made with makeWidget.
  Node(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses = {});
  void styleChanged();
  // Takes `part` in as a part of this node, for good: made with the node
  // and kept by it (a field), it is in the node as a child is, its widget in
  // the node's, from the node's constructor on. The node lists it among its
  // childNodes and lets go of it with releasePart before the node goes.
  // Without `widgetInside` the part's widget stays apart (the node draws the
  // part itself, from its style).
  void adoptPart(Node& part, bool widgetInside = true);
  void releasePart(Node& part) noexcept;

  // A new widget for a node, made only on the UI thread.
  template <class W>
  static std::unique_ptr<W> makeWidget() {
    requireUiThread();
    return std::make_unique<W>();
  }

 private:
  friend class Labeled;
  friend class ItemView;
  friend class Pane;
  friend class Scene;
  friend class ScrollPane;
  friend class SplitPane;
  friend class StackPane;
  friend class StyleSurface;
  class EventStates;
  struct KeyFilter {
    HandlerId id;
    KeyEvent::Type type;
    EventHandler<KeyEvent> filter;
  };
  struct InputHandlers {
    std::vector<KeyFilter> filters;
    EventHandler<KeyEvent> pressed;
    EventHandler<KeyEvent> released;
    EventHandler<MouseEvent> clicked;
    // A press reached the node, whose release makes a click.
    bool clickArmed = false;
  };

  // The widget's hints as last read. They hold until the node's real
  // changes: its widget's font, style, polish or contents margins change, its
  // widget (or, for its children, its parent's widget) reports new hints, it
  // asks for a layout for a reason of its own, or it moves to another parent.
  // A parent's resize alone keeps them.
  struct Hints {
    bool valid = false;
    int prefWidth = 0;
    int prefHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool heightForWidth = false;
  };
  struct LayoutState {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool needsLayout = true;
    bool performingLayout = false;
    NodeOrientation orientation = NodeOrientation::INHERIT;
    std::function<void()> rootListener;
    // The parent as `parent_` holds it, for the passes' walks: a parent
    // lets go of its children before it goes.
    Node* parent = nullptr;
    mutable Hints hints;
  };
  struct Transforms {
    Property<double> opacity{1.0};
    Property<double> translateX{0.0};
    Property<double> translateY{0.0};
    Property<double> scaleX{1.0};
    Property<double> scaleY{1.0};
  };

  class DropFilter;
  // The drop handlers' filter on the widget, made when first needed.
  DropFilter* dropFilter();
  void releaseDropFilter() noexcept;

  void setEventState(const char* name, bool active);
  // The widget shows while the parent shows it and the node is visible.
  void applyWidgetShown();
  void watchShowing();
  // Input (node_input.cpp): what EventStates hands on. True when a handler
  // consumed the event.
  bool keyHandled(QEvent& event);
  void mousePressed(QEvent& event);
  void mouseReleased(QEvent& event);
  void focusChanged(bool focused);
  void hoverChanged(bool hover);
  // The filters of every node from the root down to this one; true when one
  // consumed the event.
  bool filterKey(KeyEvent& event);
  // Whether a filter of that type is on this node or above it.
  bool hasKeyFilters(KeyEvent::Type type) const;
  // A key reaching the widget: filtered first when it is the target, then
  // this node's handler.
  bool keyArrived(QEvent& event);
  static KeyEvent keyEventOf(const QEvent& event, std::shared_ptr<Node> target);
  // Tells the widget its node, for nodeOf; and takes that back.
  void markWidget();
  void unmarkWidget() noexcept;
  // Marks the node and its ancestors for the next layout pass, its hints kept.
  void markForLayout();
  // The widget's hints (with `children`, those of the children's widgets too)
  // may have changed: they are read again.
  void hintsChanged(bool children);
  void setParentNode(const std::shared_ptr<Node>& parent);
  // The parent goes (its destructor lets go of the node), telling no one:
  // nothing may run on a parent in its destructor, and it was out of every
  // scene already (a scene keeps its root, and the root its tree).
  void orphan() noexcept;
  // The node and everything under it are now in `scene`.
  void setSceneTree(const std::shared_ptr<Scene>& scene);
  const Hints& hints() const;
  // The node's parent lets go of `child`, which moves to another parent.
  virtual void releaseChild(const std::shared_ptr<Node>& child);
  void releaseQt() noexcept override;
  // Takes the widget's filter and surface away and deletes the widget: at
  // once, or through the event loop.
  void dropWidget(bool now) noexcept;
  void placeWidget();
  void placeChildWidgets();
  // The effective orientation changed: mirrored placements follow it down.
  void orientationChanged();
  // Follows the transform properties (node_transform.cpp).
  void watchTransforms();
  std::shared_ptr<Property<double>> shared(Property<double>& property);
  // Draws the widget through a snapshot while its opacity (with the style's)
  // or its scale is not the identity's, and live otherwise.
  void updateEffect();

  std::string type_;
  QPointer<QWidget> widget_;
  QPointer<QObject> stateFilter_;   // the widget's child: goes with it
  QPointer<StyleSurface> surface_;  // the widget's child too
  std::weak_ptr<Node> parent_;
  // The node this one is a part of (adoptPart), which outlives the link.
  Node* partOf_ = nullptr;
  ReferenceProperty<Node> parentProperty_;
  ReferenceProperty<Scene> scene_;
  // The scene the node is the root of.
  std::weak_ptr<Scene> rootOf_;
  ObservableMap properties_;
  std::string id_;
  std::string style_;
  std::optional<std::string> accessibleText_;
  ObservableList<std::string> styleClass_;
  std::set<std::string, std::less<>> codeStates_;
  std::set<std::string, std::less<>> eventStates_;
  bool disabled_ = false;
  // What a stack pane holding the node places it by, the pane's own
  // alignment when none.
  std::optional<Pos> stackAlignment_;
  Insets stackMargin_;
  BooleanProperty visible_{true};
  BooleanProperty managed_{true};
  BooleanProperty focused_;
  BooleanProperty hover_;
  bool parentShows_ = false;
  InputHandlers input_;
  StyleListener styleListener_;
  std::vector<std::shared_ptr<const css::Stylesheet>> noSheets_;
  LayoutState layout_;
  Transforms transforms_;
  QPointer<TransformEffect> effect_;  // owned by the widget while set on it
  QPointer<DropFilter> dropFilter_;   // the widget's child
};

// Receives the signals of a control's widget: a member of the control, made
// once the node has its widget. While Qt lives it goes with the control and
// takes the connections along, so that no signal reaches a control that is
// gone, though the widget lives on until the event loop deletes it. It is a
// child of the widget, so the toolkit's exit deletes it with the widget, and
// a control let go after the exit, on whatever thread, touches no Qt object.
class SignalReceiver {
 public:
  explicit SignalReceiver(Node& node);
  ~SignalReceiver();
  SignalReceiver(const SignalReceiver&) = delete;
  SignalReceiver& operator=(const SignalReceiver&) = delete;

  // The context object of the control's connections; null once the exit
  // deleted it.
  QObject* get() const noexcept { return object_.data(); }

 private:
  QPointer<QObject> object_;
};

}  // namespace vesk::ui::toolkit
