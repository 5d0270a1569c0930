/*
 * Ties a node tree to the style engine, the sheet list and the shared pulse. Changes are recorded
 * rather than acted on at once: the root's listeners feed the styler or ask for a pulse, and new
 * sheets mark the tree as changed through its root. Styling and layoutPass then run from the
 * pulse.
 */
#include "ui/toolkit/scene.hpp"

#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/user_agent_sheet.hpp"

namespace vesk::ui::toolkit {

std::shared_ptr<Scene> Scene::create(std::shared_ptr<Node> root, double width, double height, StylesheetLoader loader) {
  std::shared_ptr<Scene> scene(new Scene(std::move(root), width, height, std::move(loader)), UiDeleter());
  // rootOf_ needs the owning shared pointer, which does not exist yet while the constructor runs.
  scene->root_->rootOf_ = scene;
  if (!scene->root_->getParent()) scene->root_->setSceneTree(scene);
  return scene;
}

Scene::Scene(std::shared_ptr<Node> root, double width, double height, StylesheetLoader loader)
    : root_(std::move(root)),
      width_(width),
      height_(height),
      stylesheets_([this] { reloadStylesheets(); }, std::move(loader)) {
  requireUiThread();
  if (!root_) throw core::NullPointerFailure("root");
  if (!root_->getStyleClass().contains("root")) root_->getStyleClass().add(0, "root");
  root_->setStyleListener([this](const std::shared_ptr<Node>& changed) { styler_.changed(changed); });
  engine_.setUserAgentStylesheet(userAgentStylesheet());
  // requestPulse drops its request while pulse_ is null, so pulse_ is set before the layout
  // listener and the first styler change can ask for one.
  pulse_ = &Pulse::current();
  root_->setLayoutRootListener([this] { requestPulse(); });
  pulse_->addScene(this);
  styler_.changed(root_);
}

Scene::~Scene() {
  // The tree's nodes read no scene from now on, which tells no one.
  if (root_->rootOf_.lock() == nullptr) root_->rootOf_.reset();
  root_->setStyleListener(nullptr);
  root_->setLayoutRootListener(nullptr);
  releaseQt();
}

void Scene::releaseQt() noexcept {
  if (pulse_) pulse_->removeScene(this);
  // The cleared pointer makes a later call, such as the destructor's, do nothing.
  pulse_ = nullptr;
}

void Scene::requestPulse() {
  if (pulse_) pulse_->request();
}

void Scene::setUserAgentStylesheet(std::string_view text) {
  engine_.setUserAgentStylesheet(css::Stylesheet::parse(text));
  styler_.changed(root_);
}

void Scene::reloadStylesheets() {
  engine_.setSceneStylesheets(stylesheets_.sheets());
  styler_.changed(root_);
}

void Scene::resize(double width, double height) {
  requireUiThread();
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  root_->requestLayout();
}

bool Scene::needsPulse() const { return styler_.hasPending() || root_->isNeedsLayout(); }

void Scene::setSizeToRoot(std::function<void(double width, double height)> resized) {
  requireUiThread();
  sizeToRoot_ = std::move(resized);
  root_->requestLayout();
}

void Scene::layoutPass() {
  if (sizeToRoot_) {
    // The width is asked first, unconstrained, and the height then for that rounded width.
    // Rounding up, 120.3 to 121, keeps the root from getting less than it prefers.
    const double width = std::ceil(root_->prefWidth(-1));
    const double height = std::ceil(root_->prefHeight(width));
    if (width != width_ || height != height_) {
      // Stored before the callback, so a resize to the same size made from inside it returns at
      // once.
      width_ = width;
      height_ = height;
      // The copy stays alive even if the callback replaces sizeToRoot_ through setSizeToRoot.
      const std::function<void(double, double)> resized = sizeToRoot_;
      resized(width, height);
    }
  }
  if (root_->getWidth() != width_ || root_->getHeight() != height_ || root_->getLayoutX() != 0 ||
      root_->getLayoutY() != 0) {
    root_->resizeRelocate(0, 0, width_, height_);
  }
  root_->layout();
}

std::shared_ptr<const css::ComputedStyle> Scene::computedStyle(const std::shared_ptr<Node>& node) {
  if (!node) return nullptr;
  // Climbs to the topmost ancestor, so a node in a detached subtree or under another root gets
  // null.
  std::shared_ptr<const Node> top = node;
  while (std::shared_ptr<Node> parent = top->getParent()) top = std::move(parent);
  if (top != root_) return nullptr;
  return engine_.computedStyle(node);
}

}  // namespace vesk::ui::toolkit
