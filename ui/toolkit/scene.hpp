#pragma once
// A scene: the root of a node tree, its size, its style sheets and the style
// engine that styles its nodes. The root answers to the style class "root";
// every style change of a node in the tree restyles that node and what is
// under it, and a change of the scene's sheets restyles everything.
//
// Style sheets are named by address, as the guest adds them. The scene reads
// data addresses ("data:text/css;base64,..." and "data:text/css,...")
// itself and asks its loader for any other; a sheet that cannot be read is
// logged and left out, and the scene goes on.
//
// Each pulse (pulse.hpp) hands every node whose style may have changed its
// computed style, then sizes the root to the scene and lays out what asked
// for it. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QPointer>

#include "ui/toolkit/css/computed_style.hpp"
#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pulse.hpp"

namespace vesk::ui::toolkit {

class Scene {
 public:
  // The text of the sheet at `address`; fails when there is none.
  using StylesheetLoader = std::function<std::string(const std::string& address)>;

  static std::shared_ptr<Scene> create(std::shared_ptr<Node> root, double width, double height,
                                       StylesheetLoader loader = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::shared_ptr<Node>& getRoot() const noexcept { return root_; }
  double getWidth() const noexcept { return width_; }
  double getHeight() const noexcept { return height_; }
  ObservableList<std::string>& getStylesheets() noexcept { return stylesheets_; }

  // The sheet below every other: the toolkit's look and the theme's variables.
  void setUserAgentStylesheet(std::string_view text);

  // The node's style as of now; null for a node outside this scene.
  std::shared_ptr<const css::ComputedStyle> computedStyle(const std::shared_ptr<Node>& node);
  // How many node styles were computed, for checks that a change restyled
  // no more than it reached.
  std::uint64_t styleComputations() const noexcept { return engine_.computations(); }

 private:
  friend class Pulse;
  Scene(std::shared_ptr<Node> root, double width, double height, StylesheetLoader loader);
  void reloadStylesheets();
  void restyleAll();
  void requestPulse();
  // The pulse's passes.
  void applyCss();
  void layoutPass();
  bool needsPulse() const;

  std::shared_ptr<Node> root_;
  double width_;
  double height_;
  StylesheetLoader loader_;
  ObservableList<std::string> stylesheets_;
  css::StyleEngine engine_;
  QPointer<Pulse> pulse_;
  // Nodes whose style changed since the last style pass, by address; each
  // entry's weak reference tells whether it is still that node.
  std::map<const Node*, std::weak_ptr<Node>> restyle_;
  bool restyleAll_ = true;
};

}  // namespace vesk::ui::toolkit
