/*
 * Follows a node's parent chain and reports when the configuration that applies there may have
 * changed, and mirrors an anchor's theme and configuration into a separate target. One set of
 * listeners is shared by the whole chain; a parent change detaches it everywhere and walks the
 * chain afresh. ThemeConnection joins the theme texts itself and leaves the configuration to an
 * inner ConfigurationConnection, whose change action resolves at the anchor and sets the result on
 * the target.
 */
#include "ui/desktop/kit/component/configuration_connection.hpp"

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

ConfigurationConnection::ConfigurationConnection(const std::shared_ptr<ui::toolkit::Node>& node,
                                                 std::function<void()> onChange)
    : node_(Util::requireNode(node)), onChange_(std::move(onChange)) {
  // The listeners capture a bare this, and the nodes may outlive the connection, so the destructor
  // has to detach them.
  parentListener_ = ui::toolkit::ReferenceProperty<ui::toolkit::Node>::ChangeListener::of(
      [this](ui::toolkit::ReferenceProperty<ui::toolkit::Node>&, const std::shared_ptr<ui::toolkit::Node>&,
             const std::shared_ptr<ui::toolkit::Node>&) { rewire(); });
  configListener_ = ui::toolkit::InvalidationListener::of([this](ui::toolkit::Observable&) {
    if (onChange_) onChange_();
  });
  propertyListener_ = ui::toolkit::MapChangeListener::of([this](const ui::toolkit::MapChangeListener::Change& change) {
    // Node properties hold other entries too; only a change under the preferences key matters
    // here.
    if (change.key == KitEnvironment::preferencesKey() && onChange_) onChange_();
  });
}

ConfigurationConnection::~ConfigurationConnection() { detach(); }

void ConfigurationConnection::start() {
  if (started_) return;
  started_ = true;
  rewire();
}

void ConfigurationConnection::close() {
  if (!started_) return;
  // Cleared before rewire, which then only detaches and does not run the change action.
  started_ = false;
  rewire();
}

void ConfigurationConnection::detach() {
  for (const Watched& each : watched_) {
    std::shared_ptr<ui::toolkit::Node> node = each.node.lock();
    // The source pointer points into the node itself, so it may be used only while the lock holds
    // the node.
    if (!node) continue;
    node->parentProperty()->removeListener(parentListener_);
    node->getProperties().removeListener(propertyListener_);
    if (each.source != nullptr) each.source->configProperty().removeListener(configListener_);
  }
  watched_.clear();
}

void ConfigurationConnection::rewire() {
  detach();
  if (!started_) return;
  for (std::shared_ptr<ui::toolkit::Node> at = node_.lock(); at; at = at->getParent()) attach(at);
  if (onChange_) onChange_();
}

void ConfigurationConnection::attach(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto* source = dynamic_cast<ConfigurationSource*>(node.get());
  // Nodes that are no source are watched as well, since they can be moved or carry preferences.
  watched_.push_back({node, source});
  node->parentProperty()->addListener(parentListener_);
  node->getProperties().addListener(propertyListener_);
  if (source != nullptr) source->configProperty().addListener(configListener_);
}

ComponentConfigPtr ConfigurationConnection::resolve(const std::shared_ptr<ui::toolkit::Node>& node) {
  std::shared_ptr<const Preferences> preferences;
  ComponentConfigPtr config;
  // Two searches share one walk, and each keeps its nearest hit; a source with a null
  // configuration does not end the search. Preferences of size 16 on the node below a provider
  // with size 12 and radius 4 give size 16 and radius 4.
  for (std::shared_ptr<ui::toolkit::Node> at = node; at; at = at->getParent()) {
    if (!preferences) preferences = KitEnvironment::preferencesOf(*at);
    if (!config) {
      if (auto* source = dynamic_cast<ConfigurationSource*>(at.get())) config = source->configProperty().get();
    }
  }
  if (!config) config = ComponentConfig::defaults();
  if (!preferences) return config;
  return std::make_shared<ComponentConfig>(preferences->fontFamily(), preferences->fontSize(), config->density(),
                                           config->radius(), preferences->motionEnabled(), config->locale());
}

ThemeConnection::ThemeConnection(const std::shared_ptr<ui::toolkit::Node>& source,
                                 std::shared_ptr<ConfigurationSource> target)
    : source_(Util::requireNode(source)), target_(std::move(target)), connection_(source, [this] {
        // If the anchor is gone, the lock yields null and the target receives the defaults.
        if (target_) target_->setConfig(ConfigurationConnection::resolve(source_.lock()));
      }) {
  if (!target_) throw core::NullPointerFailure();
  themeListener_ = ui::toolkit::InvalidationListener::of([this](ui::toolkit::Observable&) { refresh(); });
}

ThemeConnection::~ThemeConnection() { unwire(); }

void ThemeConnection::unwire() {
  for (const Provider& each : providers_) {
    if (each.node.lock()) each.source->themeCssProperty().removeListener(themeListener_);
  }
  providers_.clear();
}

void ThemeConnection::connect() {
  if (!providers_.empty()) return;
  for (std::shared_ptr<ui::toolkit::Node> at = source_.lock(); at; at = at->getParent()) {
    auto* source = dynamic_cast<ConfigurationSource*>(at.get());
    if (source == nullptr) continue;
    providers_.push_back({at, source});
    source->themeCssProperty().addListener(themeListener_);
  }
  // The target gets its theme text first; starting the connection then sets the configuration.
  refresh();
  connection_.start();
}

void ThemeConnection::refresh() {
  std::string css;
  // The list runs from the anchor outwards, so it is read backwards: outer "-c: blue" and inner
  // "-c: red" give "-c: blue;-c: red;", where the later, nearer declaration wins.
  for (auto each = providers_.rbegin(); each != providers_.rend(); ++each) {
    if (each->node.lock()) css += each->source->themeCssProperty().get() + ";";
  }
  target_->setThemeCss(css);
}

void ThemeConnection::close() {
  // Empties the list that connect() checks, so a later connect() gathers the sources again.
  unwire();
  connection_.close();
}

}  // namespace vesk::ui::desktop::kit
