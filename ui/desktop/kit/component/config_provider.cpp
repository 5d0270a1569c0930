/*
 * Styles and lays out a provider node, and carries theme text from other threads over to the UI
 * thread. Changes to the theme text, the configuration or the parent chain end in refreshStyle,
 * which swaps the configuration's sheet when needed and rewrites the inline style. Text from
 * another thread is parked by publishTheme, taken by drain and set through setThemeCss. The mutex
 * guards pending_ and closed_ and is released before calls that can lead back to isClosed, which
 * locks it again.
 */
#include "ui/desktop/kit/component/config_provider.hpp"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/stylesheet_loader.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::desktop::kit {
namespace {

constexpr std::string_view kResourceFolder = "dev/vesklanguage/ui/component";

// Empty text counts as blank as well; refreshStyle turns the "themed" pseudo-class off for it.
bool blankCss(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// Base64 keeps the sheet's quotes, braces and line breaks out of the URL: "a{}" becomes
// "data:text/css;base64,YXt9". Equal text gives an equal URL, so an installed sheet can later be
// found and removed by value.
std::string configSheetUrl(const std::string& css) {
  const QByteArray bytes(css.data(), static_cast<qsizetype>(css.size()));
  return "data:text/css;base64," + bytes.toBase64().toStdString();
}

// Removes the first entry equal to `url`.
void removeProviderSheet(toolkit::ObservableList<std::string>& sheets, const std::string& url) { sheets.remove(url); }

}  // namespace

const core::execution::HostClassPtr& ConfigProvider::javaClass() { return KitHostClasses::get().configProvider; }

std::string ConfigProvider::Publication::toString() const {
  return "Publication[epoch=" + std::to_string(epoch) + ", css=" + css + "]";
}

std::string ConfigProvider::stylesheetUrl(const std::string& name) {
  const std::optional<std::string> address = toolkit::stylesheetResource(name, kResourceFolder);
  if (!address) throw core::NullPointerFailure("Stylesheet resource not found: " + name);
  return "qrc" + *address;
}

ConfigProvider::ConfigProvider(ContentOwnership ownership) : ownership_(ownership) {}

std::shared_ptr<ConfigProvider> ConfigProvider::create(ContentOwnership ownership) {
  // start() calls shared_from_this(), which needs an owning shared pointer, so the wiring cannot
  // move into the constructor.
  std::shared_ptr<ConfigProvider> provider(new ConfigProvider(ownership), toolkit::UiDeleter());
  provider->start();
  return provider;
}

std::shared_ptr<ConfigProvider> ConfigProvider::create(std::shared_ptr<toolkit::Node> content,
                                                       ContentOwnership ownership) {
  std::shared_ptr<ConfigProvider> provider = create(ownership);
  provider->setContent(std::move(content));
  return provider;
}

ConfigProvider::~ConfigProvider() = default;

void ConfigProvider::start() {
  getStyleClass().add("vesk-root");
  // Must come before the connection starts, whose first refreshStyle appends the configuration's
  // sheet behind this one.
  getStylesheets().add(stylesheetUrl("components.css"));
  // The listeners hold the provider weakly: the provider owns them.
  const std::weak_ptr<ConfigProvider> self =
      std::static_pointer_cast<ConfigProvider>(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
  themeListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    if (std::shared_ptr<ConfigProvider> provider = self.lock()) provider->refreshStyle();
  });
  themeCss_.addListener(themeListener_);
  sceneListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    if (std::shared_ptr<ConfigProvider> provider = self.lock()) provider->refreshSubscription();
  });
  sceneProperty()->addListener(sceneListener_);
  // The chain followed begins at this node, so a setConfig on this very provider also reaches
  // refreshStyle through the connection.
  connection_ =
      std::make_unique<ConfigurationConnection>(std::static_pointer_cast<toolkit::Node>(shared_from_this()), [self] {
        if (auto provider = self.lock()) provider->refreshStyle();
      });
  connection_->start();
}

void ConfigProvider::setChildAlignment(const std::shared_ptr<toolkit::Node>& child, toolkit::Pos alignment) {
  // The key is weak and compared by ownership, so an entry keeps no child alive; a second call for
  // the same child replaces its alignment.
  aligned_[child] = alignment;
  requestLayout();
}

void ConfigProvider::layoutChildren() {
  // The base class places all children first; the loop then overrides the placement of managed
  // children that have an alignment of their own.
  StackPane::layoutChildren();
  const double left = snappedLeftInset();
  const double top = snappedTopInset();
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  for (const std::shared_ptr<toolkit::Node>& child : childNodes()) {
    if (!child->isManaged()) continue;
    auto found = aligned_.find(child);
    if (found == aligned_.end()) continue;
    // The height is asked for at the width just chosen, so a child whose height depends on its
    // width is measured correctly. With left 10, width 200 and a preferred width of 81, a centred
    // child gets x = 10 + round(59.5) = 70.
    const double w = std::min({width, child->prefWidth(-1), child->maxWidth(-1)});
    const double h = std::min({height, child->prefHeight(w), child->maxHeight(w)});
    const toolkit::HPos hpos = toolkit::hposOf(found->second);
    const toolkit::VPos vpos = toolkit::vposOf(found->second);
    const double x = hpos == toolkit::HPos::LEFT    ? left
                     : hpos == toolkit::HPos::RIGHT ? left + width - w
                                                    : left + std::round((width - w) / 2.0);
    const double y = vpos == toolkit::VPos::TOP      ? top
                     : vpos == toolkit::VPos::BOTTOM ? top + height - h
                                                     : top + std::round((height - h) / 2.0);
    child->resizeRelocate(x, y, w, h);
  }
}

void ConfigProvider::setContent(std::shared_ptr<toolkit::Node> node) {
  Util::requireFxThread();
  // Null is let through on a closed provider because closeProvider sets closed_ first and then
  // clears the content by this method.
  if (isClosed() && node) throw core::IllegalStateFailure("Component scope is closed");
  if (node == content_) return;
  std::shared_ptr<toolkit::Node> removed = std::move(content_);
  // Cleared before the old tree is removed and closed, so content_ no longer names that node if
  // either step fails.
  content_ = nullptr;
  if (removed) {
    getChildren().remove(removed);
    if (ownership_ == ContentOwnership::Owned) Util::closeTree(removed);
  }
  content_ = std::move(node);
  // Index 0 puts the content before the other children, such as the separately aligned ones.
  if (content_) getChildren().add(0, content_);
}

void ConfigProvider::setConfig(ConfigPtr config) {
  Util::requireFxThread();
  if (isClosed()) throw core::IllegalStateFailure("Component scope is closed");
  config_.set(std::move(config));
}

ConfigProvider::ConfigPtr ConfigProvider::getEffectiveConfig() const {
  return ConfigurationConnection::resolve(
      std::const_pointer_cast<toolkit::Node>(std::static_pointer_cast<const toolkit::Node>(shared_from_this())));
}

void ConfigProvider::setThemeCss(const std::string& css) {
  Util::requireFxThread();
  themeCss_.set(css);
}

void ConfigProvider::refreshStyle() {
  if (isClosed()) return;
  ConfigPtr config = getEffectiveConfig();
  // An equal configuration keeps its installed sheet and that sheet's place in the list; the
  // inline style below is rewritten either way, since the theme text may have changed alone.
  if (!appliedConfig_ || !config->equals(*appliedConfig_)) {
    if (configSheet_) removeProviderSheet(getStylesheets(), *configSheet_);
    std::string url = configSheetUrl(config->stylesheet());
    getStylesheets().add(url);
    configSheet_ = std::move(url);
    appliedConfig_ = config;
  }
  setStyle(themeCss_.get() + config->toCss());
  pseudoClassStateChanged("themed", !blankCss(themeCss_.get()));
}

void ConfigProvider::publishTheme(std::string css) {
  // Read before the lock and compared again under it: a scene change, clear or close that slips in
  // between moves the epoch, and the text is dropped.
  const std::int64_t epoch = epoch_.load();
  if (toolkit::onUiThread()) {
    {
      std::lock_guard guard(lock_);
      if (closed_ || epoch_.load() != epoch) return;
      // Drops an older parked text, which a drain still in the queue would otherwise apply over
      // this newer one.
      pending_.reset();
    }
    setThemeCss(css);
    return;
  }
  bool schedule = false;
  {
    std::lock_guard guard(lock_);
    if (closed_ || epoch_.load() != epoch) return;
    // A parked text already has a drain queued, so a newer one just replaces it: "a", "b" and "c"
    // handed in before the drain runs cost one drain, which applies "c".
    schedule = !pending_.has_value();
    pending_ = Publication{epoch, std::move(css)};
  }
  if (!schedule) return;
  // The drain holds the provider weakly: a provider let go meanwhile drains nothing.
  const std::weak_ptr<ConfigProvider> self =
      std::static_pointer_cast<ConfigProvider>(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
  toolkit::Platform::instance().runLater([self] {
    if (std::shared_ptr<ConfigProvider> provider = self.lock()) provider->drain();
  });
}

void ConfigProvider::drain() {
  std::optional<Publication> taken;
  {
    std::lock_guard guard(lock_);
    taken = std::move(pending_);
    // A moved-from optional still holds a value; without the reset, publishTheme would take it for
    // a parked text and queue no further drain.
    pending_.reset();
    if (closed_ || !taken || taken->epoch != epoch_.load()) return;
  }
  setThemeCss(taken->css);
}

std::optional<ConfigProvider::Publication> ConfigProvider::pendingPublication() const {
  std::lock_guard guard(lock_);
  return pending_;
}

void ConfigProvider::refreshSubscription() {
  std::lock_guard guard(lock_);
  // Text parked at epoch 4 no longer matches once this makes it 5, even if a drain has already
  // taken it but not yet compared.
  epoch_.fetch_add(1);
  pending_.reset();
}

void ConfigProvider::clearTheme() {
  Util::requireFxThread();
  if (isClosed()) throw core::IllegalStateFailure("Component scope is closed");
  // Comes before the clearing, so that no text parked earlier can bring the old theme back
  // afterwards.
  refreshSubscription();
  setThemeCss(std::string());
}

void ConfigProvider::setStylesheet(std::optional<std::string> name) {
  Util::requireFxThread();
  std::optional<std::string> url;
  // Resolved before anything is removed: an unknown name throws here and leaves the current user
  // sheet in place.
  if (name) url = stylesheetUrl(*name);
  if (url == userSheet_) return;
  if (userSheet_) removeProviderSheet(getStylesheets(), *userSheet_);
  userSheet_ = std::move(url);
  if (userSheet_) getStylesheets().add(*userSheet_);
}

bool ConfigProvider::isClosed() const {
  std::lock_guard guard(lock_);
  return closed_;
}

void ConfigProvider::close() { closeProvider(); }

void ConfigProvider::closeProvider() {
  Util::requireFxThread();
  {
    std::lock_guard guard(lock_);
    if (closed_) return;
    // Set first, so a repeated close returns early, refreshStyle does nothing from here on and new
    // publications are refused.
    closed_ = true;
    epoch_.fetch_add(1);
    pending_.reset();
  }
  // A failure while disconnecting is held back until the content has been dropped, then raised to
  // the caller.
  core::FailurePtr stopping = core::failureOf([&] {
    if (connection_) connection_->close();
  });
  setContent(nullptr);
  if (stopping) stopping->raise();
}

}  // namespace vesk::ui::desktop::kit
