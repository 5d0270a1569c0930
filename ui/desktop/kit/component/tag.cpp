/*
 * Builds a small label whose close button joins the children only while the closable property is
 * true. A click on the button goes through closeClicked, which tells the registered handlers first
 * and then runs the close action. Both callbacks hold the tag weakly, since the tag itself owns
 * the button and the listener.
 */
#include "ui/desktop/kit/component/tag.hpp"

#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Tag::javaClass() { return KitHostClasses::get().tag; }

std::shared_ptr<Tag> Tag::create(const std::string& text) {
  std::shared_ptr<Tag> tag(new Tag(text), toolkit::UiDeleter());
  tag->wire();
  return tag;
}

Tag::Tag(const std::string& text)
    : label_(toolkit::Label::create(text)), closeButton_(toolkit::Button::create("\u00d7")) {
  getStyleClass().add("vesk-tag");
}

void Tag::wire() {
  getChildren().add(label_);
  std::weak_ptr<Tag> weak = std::static_pointer_cast<Tag>(shared_from_this());
  closeButton_->setOnAction([weak](toolkit::ActionEvent&) {
    // The action may drop the tag from its view: it lives to the end.
    if (auto tag = weak.lock()) tag->closeClicked();
  });
  closableListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto tag = weak.lock()) tag->showClosable();
  });
  closable_.addListener(closableListener_);
}

void Tag::addEventHandler(std::string_view eventType, toolkit::EventHandler<toolkit::Event> handler) {
  if (!handler) throw core::NullPointerFailure();
  handlers_.emplace_back(std::string(eventType), std::move(handler));
}

// A handler that throws ends the click there: later handlers and the close action do not run.
void Tag::closeClicked() {
  toolkit::Event event{std::string(kCloseEvent)};
  // Handlers may add handlers: the ones registered now are told.
  const auto handlers = handlers_;
  for (const auto& [type, handler] : handlers) {
    if (type == kCloseEvent) handler(event);
  }
  // Runs a copy, so the action may replace or clear itself through setOnClose while it is running.
  if (const Action action = onClose_) action();
}

void Tag::showClosable() {
  auto& children = getChildren();
  // Compares against the actual children, so a repeated notification neither adds the button twice
  // nor removes an absent one.
  const bool shown = children.contains(closeButton_);
  if (closable_.get() && !shown) children.add(closeButton_);
  if (!closable_.get() && shown) children.remove(closeButton_);
}

}  // namespace vesk::ui::desktop::kit
