#pragma once
// The scene graph: facade nodes, each owning one QWidget. Nodes are shared;
// the widget goes when the node does (deleted through the event loop, never
// while Qt may still deliver to it). A pane's children are an observable
// list: adding a node makes the pane its parent (taking it from its old one),
// a node is in a pane at most once, and the list's order is the stacking
// order (the last child is on top).
//
// Style: a node answers what the style engine asks (its type, id, style
// classes, pseudo classes, parent, inline style). Pseudo classes come from
// the widget's own events (hover, pressed, focused, disabled) and from code;
// every change of these answers is reported to the style listener of the
// nearest ancestor that has one (the scene's root), with the node it reached.
//
// Everything here runs on the UI thread: made elsewhere, a node fails.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "ui/toolkit/css/painted_style.hpp"
#include "ui/toolkit/css/style_node.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

// Fails unless the caller is on the toolkit's UI thread.
void requireUiThread();

class Pane;
class StyleSurface;

class Node : public css::StyleNode, public std::enable_shared_from_this<Node> {
 public:
  using StyleListener = std::function<void(const std::shared_ptr<Node>& changed)>;

  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The widget; null once Qt deleted it (with a window that went away).
  QWidget* widget() const noexcept { return widget_.data(); }

  std::shared_ptr<Pane> getParent() const;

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

  // Told of every style change of this node and of its descendants that
  // have no listener of their own nearer to them.
  void setStyleListener(StyleListener listener) { styleListener_ = std::move(listener); }

  // The style the node paints with, as its scene last applied it (the
  // defaults before that); insets() gives its padding and border widths.
  const css::PaintedStyle& paintedStyle() const noexcept;
  // For the scene: takes the node's newly computed style and schedules a
  // repaint; false when nothing changed.
  bool applyPaintedStyle(css::PaintedStyle style);

  // For the style engine.
  std::string_view typeSelector() const override { return type_; }
  std::string_view id() const override { return id_; }
  const std::vector<std::string>& styleClasses() const override { return styleClass_.items(); }
  bool hasPseudoClass(std::string_view name) const override;
  std::shared_ptr<const css::StyleNode> parent() const override;
  const std::vector<std::shared_ptr<const css::Stylesheet>>& stylesheets() const override { return noSheets_; }
  std::string_view inlineStyle() const override { return style_; }

 protected:
  // `type` is the name type selectors match; `widget` is the node's own,
  // made with makeWidget.
  Node(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses = {});
  void styleChanged();
  // A new widget for a node, made only on the UI thread.
  template <class W>
  static std::unique_ptr<W> makeWidget() {
    requireUiThread();
    return std::make_unique<W>();
  }

 private:
  friend class Pane;
  class EventStates;

  void setEventState(const char* name, bool active);

  std::string type_;
  QPointer<QWidget> widget_;
  QPointer<QObject> stateFilter_;   // the widget's child: goes with it
  QPointer<StyleSurface> surface_;  // the widget's child too
  std::weak_ptr<Pane> parent_;
  std::string id_;
  std::string style_;
  ObservableList<std::string> styleClass_;
  std::set<std::string, std::less<>> codeStates_;
  std::set<std::string, std::less<>> eventStates_;
  bool disabled_ = false;
  StyleListener styleListener_;
  std::vector<std::shared_ptr<const css::Stylesheet>> noSheets_;
};

class Pane : public Node {
 public:
  static std::shared_ptr<Pane> create();
  ~Pane() override;

  ObservableList<std::shared_ptr<Node>>& getChildren() noexcept { return children_; }

 protected:
  explicit Pane(std::string type, std::vector<std::string> styleClasses = {});

 private:
  ObservableList<std::shared_ptr<Node>>::Rules rules();
  void restack();

  ObservableList<std::shared_ptr<Node>> children_;
};

// Panes that differ, so far, in the type selector they answer to.
class StackPane final : public Pane {
 public:
  static std::shared_ptr<StackPane> create();
  StackPane() : Pane("StackPane") {}
};
class HBox final : public Pane {
 public:
  static std::shared_ptr<HBox> create();
  HBox() : Pane("HBox") {}
};
class VBox final : public Pane {
 public:
  static std::shared_ptr<VBox> create();
  VBox() : Pane("VBox") {}
};

}  // namespace vesk::ui::toolkit
