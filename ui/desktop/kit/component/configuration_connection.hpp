#pragma once
// Following the component configuration that applies at a node.
//
// ConfigurationConnection resolves the effective configuration of a node and,
// once started, listens to every place along the node's parent chain from
// which it can come: a parent change anywhere on the chain rewires the chain
// and runs the change action once; a configuration set on a configuration
// source of the chain, or preferences stored on or taken from a node of the
// chain, run the change action without rewiring.
//
// ThemeConnection carries the theme and the configuration of an anchor over
// to a configuration source that is not below it (the one inside an overlay
// window): the theme texts of the sources above the anchor, outermost first,
// and the anchor's resolved configuration.
//
// UI thread only. Both hold the nodes they follow weakly (a control owns its
// connections, and its ancestors own it); a node that is gone is no longer
// followed. The listeners of a connection go with it.

#include <functional>
#include <memory>
#include <vector>

#include "ui/desktop/kit/component/component_config.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_map.hpp"

namespace vesk::ui::desktop::kit {

class ConfigurationConnection final {
 public:
  // A null node fails with a message-less NullPointerFailure. Nothing is
  // wired until start().
  ConfigurationConnection(const std::shared_ptr<ui::toolkit::Node>& node, std::function<void()> onChange);
  ~ConfigurationConnection();
  ConfigurationConnection(const ConfigurationConnection&) = delete;
  ConfigurationConnection& operator=(const ConfigurationConnection&) = delete;

  // Wires the chain and runs the change action, unless started already.
  void start();
  // Detaches from the chain and, when started, attaches to the node's
  // current chain and runs the change action.
  void rewire();
  // Detaches, when started; a connection may start again.
  void close();
  bool started() const noexcept { return started_; }

  // The effective configuration of the node: font family, font size and
  // motion from the nearest preferences at or above it, density, radius
  // and locale from the nearest configuration source above it that has a
  // configuration, else from the defaults. A null node resolves to the
  // defaults.
  static ComponentConfigPtr resolve(const std::shared_ptr<ui::toolkit::Node>& node);

 private:
  struct Watched {
    std::weak_ptr<ui::toolkit::Node> node;
    ConfigurationSource* source;  // while `node` lives
  };
  void attach(const std::shared_ptr<ui::toolkit::Node>& node);
  void detach();

  std::weak_ptr<ui::toolkit::Node> node_;
  std::function<void()> onChange_;
  std::vector<Watched> watched_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Node>::ChangeListener> parentListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> configListener_;
  std::shared_ptr<ui::toolkit::MapChangeListener> propertyListener_;
  bool started_ = false;
};

class ThemeConnection final {
 public:
  // A null source or target fails with a message-less NullPointerFailure.
  // Nothing is wired until connect().
  ThemeConnection(const std::shared_ptr<ui::toolkit::Node>& source, std::shared_ptr<ConfigurationSource> target);
  ~ThemeConnection();
  ThemeConnection(const ThemeConnection&) = delete;
  ThemeConnection& operator=(const ThemeConnection&) = delete;

  // Finds the configuration sources from the anchor up, listens to their
  // theme texts, refreshes the target's theme and starts following the
  // anchor's configuration into the target. Once connected, does nothing.
  void connect();
  // Gives the target the theme texts of the sources found, outermost first,
  // each followed by ";" ("" for none).
  void refresh();
  // Stops listening and following; the connection may connect again.
  void close();

 private:
  struct Provider {
    std::weak_ptr<ui::toolkit::Node> node;
    ConfigurationSource* source;  // while `node` lives
  };
  void unwire();

  std::weak_ptr<ui::toolkit::Node> source_;
  std::shared_ptr<ConfigurationSource> target_;
  std::vector<Provider> providers_;
  std::shared_ptr<ui::toolkit::InvalidationListener> themeListener_;
  ConfigurationConnection connection_;
};

}  // namespace vesk::ui::desktop::kit
