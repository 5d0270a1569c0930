#pragma once
// dev.vesklanguage.ui.component.Affix: keeps its pinned node (its only
// child) at the top of a scroll pane's viewport. While the affix itself is
// in view the pinned node sits in its place; once the content has scrolled
// the affix's top above the viewport's, the pinned node is moved down by
// that distance (its vertical translation), and so stays at the viewport's
// top. The affix keeps its own place and size in the layout.
//
// A child's widget is clipped by its parent's, so while the pinned node is
// moved down its widget is lifted out of the affix's into the viewport's, at
// the same place in the scene and above the content; at translation 0 it
// goes back. The position is recomputed on every scroll, every change of
// the viewport, every layout of the affix and every change of its scene; an
// affix outside the scroll pane's scene leaves the node at 0.
//
// Closing removes the listener from the scroll pane and puts the node back
// at 0 for good. UI thread only.
//
// FeedbackAdapter$AffixHost: the scroll pane that carries an affix and its
// content. Its content is a column (a VBox): first the affix, over a slot
// pane that holds the pinned node, then the scrolled content; the column
// fits the scroll pane's width.

#include <memory>

#include <QPointer>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/scroll_pane.hpp"

class QWidget;

namespace vesk::ui::desktop::kit {

class Affix final : public ui::toolkit::StackPane, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The scroll pane is followed, not owned (it usually holds the affix);
  // a null one fails with a NullPointerFailure. A null pinned node counts as
  // an empty pane.
  static std::shared_ptr<Affix> create(const std::shared_ptr<ui::toolkit::ScrollPane>& scrollPane,
                                       std::shared_ptr<ui::toolkit::Node> pinned);
  ~Affix() override;

  void close() override;
  bool isClosed() const noexcept { return closed_; }
  const std::shared_ptr<ui::toolkit::Node>& pinned() const noexcept { return pinned_; }
  // Whether the pinned node's widget is in the viewport's rather than the affix's.
  bool isLifted() const noexcept { return !lifted_.isNull(); }

 protected:
  void layoutChildren() override;
  void placeChildWidget(ui::toolkit::Node& child, QWidget& widget) override;

 private:
  Affix(const std::shared_ptr<ui::toolkit::ScrollPane>& scrollPane, std::shared_ptr<ui::toolkit::Node> pinned);
  void wire();
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& old, const std::shared_ptr<ui::toolkit::Scene>& now);
  void position();
  // The widget the scroll pane shows its content in, when the affix's is in it.
  QWidget* viewportAbove() const;
  void land(QWidget& widget);

  std::weak_ptr<ui::toolkit::ScrollPane> scrollPane_;
  std::shared_ptr<ui::toolkit::Node> pinned_;
  std::shared_ptr<ui::toolkit::InvalidationListener> positionListener_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
  QPointer<QWidget> lifted_;  // the viewport holding the pinned widget, while it does
  bool listening_ = false;
  bool closed_ = false;
};

class AffixHost final : public ui::toolkit::ScrollPane, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<AffixHost> create();
  ~AffixHost() override;

  // The pinned node goes into the slot, the content below the affix; a null
  // node counts as an empty pane.
  void content(std::shared_ptr<ui::toolkit::Node> fixed, std::shared_ptr<ui::toolkit::Node> content);
  void close() override;

  const std::shared_ptr<ui::toolkit::StackPane>& slot() const noexcept { return slot_; }
  const std::shared_ptr<Affix>& affix() const noexcept { return affix_; }
  const std::shared_ptr<ui::toolkit::VBox>& column() const noexcept { return column_; }

 private:
  AffixHost() = default;
  void wire();

  std::shared_ptr<ui::toolkit::StackPane> slot_;
  std::shared_ptr<Affix> affix_;
  std::shared_ptr<ui::toolkit::VBox> column_;
};

}  // namespace vesk::ui::desktop::kit
