#pragma once
// A scene: the root of a node tree, its size, its style sheets and the style
// engine that styles its nodes. The root answers to the style class "root";
// every style change of a node in the tree restyles that node and what is
// under it, and a change of the scene's sheets restyles everything.
//
// Style sheets are named by address, as the guest adds them, with what they
// import (stylesheet_loader.hpp). The scene reads data addresses and
// compiled-in resources itself and asks its loader for any other; a sheet
// that cannot be read is logged and left out, and the scene goes on. Below
// them all lies the toolkit's user-agent sheet (user_agent_sheet.hpp) unless
// one is set; the sheets of a parent (Parent::getStylesheets) come above them
// for the parent's own subtree.
//
// Each pulse (pulse.hpp) restyles the nodes a style change reached
// (scene_styler.hpp: each gets its computed and painted style, and repaints
// when the painted one differs), then sizes the root to the scene and lays
// out what asked for it. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "ui/toolkit/css/computed_style.hpp"
#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/scene_styler.hpp"
#include "ui/toolkit/stylesheet_loader.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::toolkit {

class Window;

class Scene final : public core::execution::HostObject, public UiOwned, public std::enable_shared_from_this<Scene> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().scene; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  // The text of the sheet at `address`; fails when there is none.
  using StylesheetLoader = StylesheetReader;

  static std::shared_ptr<Scene> create(std::shared_ptr<Node> root, double width, double height,
                                       StylesheetLoader loader = nullptr);
  ~Scene() override;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::shared_ptr<Node>& getRoot() const noexcept { return root_; }
  // The window showing the scene, as a value and as a property sharing the
  // scene's ownership; null while no window holds it.
  std::shared_ptr<Window> getWindow() const { return window_.get(); }
  std::shared_ptr<ReferenceProperty<Window>> windowProperty() { return sharedObservable(shared_from_this(), window_); }
  double getWidth() const noexcept { return width_; }
  double getHeight() const noexcept { return height_; }
  // The window holding the scene sizes it; the next pulse lays the root out
  // to the new size.
  void resize(double width, double height);
  // A scene sized by its root instead (a popup's): each layout pass first
  // takes the root's preferred size as the scene's and tells `resized` of a
  // new one, for the window to follow. Null ends it.
  void setSizeToRoot(std::function<void(double width, double height)> resized);
  ObservableList<std::string>& getStylesheets() noexcept { return stylesheets_.addresses(); }

  // The sheet below every other: the toolkit's look and the theme's variables.
  void setUserAgentStylesheet(std::string_view text);

  // Brings the styles of every node a change reached up to date now, rather
  // than at the next pulse; each node whose painted style differs schedules
  // its repaint. The pulse runs this before its layout pass.
  void applyCss() { styler_.applyCss(); }
  // How many styles were handed to nodes.
  std::uint64_t styleApplications() const noexcept { return styler_.applications(); }

  // The node's style as of now; null for a node outside this scene.
  std::shared_ptr<const css::ComputedStyle> computedStyle(const std::shared_ptr<Node>& node);
  // How many node styles were computed, for checks that a change restyled
  // no more than it reached.
  std::uint64_t styleComputations() const noexcept { return engine_.computations(); }

  // The node of the scene that has the keyboard focus, or had it last while
  // its window was active, or asked for it last (Node::requestFocus); none
  // before any did, and once it left the scene.
  std::shared_ptr<Node> getFocusOwner() const { return focusOwner_.get(); }
  std::shared_ptr<ReferenceProperty<Node>> focusOwnerProperty() {
    return sharedObservable(shared_from_this(), focusOwner_);
  }

 private:
  friend class FloatingWindow;
  friend class Node;
  friend class Pulse;
  friend class Stage;
  Scene(std::shared_ptr<Node> root, double width, double height, StylesheetLoader loader);
  void reloadStylesheets();
  void requestPulse();
  // The pulse's passes.
  void layoutPass();
  bool needsPulse() const;

  void releaseQt() noexcept override;

  std::shared_ptr<Node> root_;
  double width_;
  double height_;
  StylesheetList stylesheets_;
  css::StyleEngine engine_;
  QPointer<Pulse> pulse_;
  ReferenceProperty<Window> window_;
  ReferenceProperty<Node> focusOwner_;
  std::function<void(double, double)> sizeToRoot_;
  SceneStyler styler_{engine_, root_, [this] { requestPulse(); }};
};

}  // namespace vesk::ui::toolkit
