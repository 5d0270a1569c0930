#include "ui/toolkit/scene.hpp"

#include <QByteArray>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::toolkit {
namespace {

// The text of a data address, or nothing for another address.
std::optional<std::string> dataText(const std::string& address) {
  if (address.rfind("data:", 0) != 0) return std::nullopt;
  const std::size_t comma = address.find(',');
  if (comma == std::string::npos) throw core::InvalidArgumentFailure("malformed data address");
  const std::string header = address.substr(5, comma - 5);
  const QByteArray payload = QByteArray::fromStdString(address.substr(comma + 1));
  const bool base64 = header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0;
  if (base64) {
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw core::InvalidArgumentFailure("malformed base64 in a data address");
    return decoded.decoded.toStdString();
  }
  return QByteArray::fromPercentEncoding(payload).toStdString();
}

void logUnread(const std::string& address, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::WARN, "style sheet left out: " + address.substr(0, 120), failure);
}

}  // namespace

std::shared_ptr<Scene> Scene::create(std::shared_ptr<Node> root, double width, double height, StylesheetLoader loader) {
  return std::shared_ptr<Scene>(new Scene(std::move(root), width, height, std::move(loader)));
}

Scene::Scene(std::shared_ptr<Node> root, double width, double height, StylesheetLoader loader)
    : root_(std::move(root)), width_(width), height_(height), loader_(std::move(loader)) {
  requireUiThread();
  if (!root_) throw core::NullPointerFailure("root");
  if (!root_->getStyleClass().contains("root")) root_->getStyleClass().add(0, "root");
  root_->setStyleListener([this](const std::shared_ptr<Node>& changed) {
    engine_.nodeChanged(changed);
    restyle_.insert_or_assign(changed.get(), changed);
    requestPulse();
  });
  stylesheets_.addChangeListener([this](const ObservableList<std::string>::Change&) { reloadStylesheets(); });
  pulse_ = &Pulse::current();
  root_->setLayoutRootListener([this] { requestPulse(); });
  pulse_->addScene(this);
}

Scene::~Scene() {
  root_->setStyleListener(nullptr);
  root_->setLayoutRootListener(nullptr);
  if (pulse_) pulse_->removeScene(this);
}

void Scene::requestPulse() {
  if (pulse_) pulse_->request();
}

void Scene::restyleAll() {
  restyleAll_ = true;
  restyle_.clear();
  requestPulse();
}

void Scene::setUserAgentStylesheet(std::string_view text) {
  engine_.setUserAgentStylesheet(css::Stylesheet::parse(text));
  restyleAll();
}

void Scene::reloadStylesheets() {
  std::vector<std::shared_ptr<const css::Stylesheet>> sheets;
  for (const std::string& address : stylesheets_) {
    core::FailurePtr failure = core::failureOf([&] {
      std::optional<std::string> text = dataText(address);
      if (!text) {
        if (!loader_) throw core::IoFailure("no loader for style sheet addresses");
        text = loader_(address);
      }
      sheets.push_back(css::Stylesheet::parse(*text));
    });
    if (failure) logUnread(address, failure);
  }
  engine_.setSceneStylesheets(std::move(sheets));
  restyleAll();
}

bool Scene::needsPulse() const { return restyleAll_ || !restyle_.empty() || root_->isNeedsLayout(); }

void Scene::applyCss() {
  std::vector<std::shared_ptr<Node>> tops;
  if (restyleAll_) {
    tops.push_back(root_);
  } else {
    // A changed node under another changed node is restyled with it.
    for (const auto& [address, weak] : restyle_) {
      std::shared_ptr<Node> node = weak.lock();
      if (!node) continue;
      bool covered = false;
      std::shared_ptr<const Node> top = node;
      for (std::shared_ptr<Node> parent = node->getParent(); parent; parent = parent->getParent()) {
        if (restyle_.count(parent.get()) != 0 && restyle_.at(parent.get()).lock() == parent) covered = true;
        top = parent;
      }
      if (!covered && top == root_) tops.push_back(std::move(node));
    }
  }
  restyleAll_ = false;
  restyle_.clear();
  std::vector<std::shared_ptr<Node>> pending(tops.rbegin(), tops.rend());
  while (!pending.empty()) {
    std::shared_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    if (std::shared_ptr<const css::ComputedStyle> style = engine_.computedStyle(node)) node->applyStyle(*style);
    const std::span<const std::shared_ptr<Node>> children = node->childNodes();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

void Scene::layoutPass() {
  if (root_->getWidth() != width_ || root_->getHeight() != height_ || root_->getLayoutX() != 0 ||
      root_->getLayoutY() != 0) {
    root_->resizeRelocate(0, 0, width_, height_);
  }
  root_->layout();
}

std::shared_ptr<const css::ComputedStyle> Scene::computedStyle(const std::shared_ptr<Node>& node) {
  if (!node) return nullptr;
  std::shared_ptr<const Node> top = node;
  while (std::shared_ptr<Node> parent = top->getParent()) top = std::move(parent);
  if (top != root_) return nullptr;
  return engine_.computedStyle(node);
}

}  // namespace vesk::ui::toolkit
