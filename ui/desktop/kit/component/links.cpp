/*
 * Keeps a control's value and a guest callback in step. A link listens to the control's
 * observable; each invalidation reads the value afresh and hands it to the callback stored by the
 * last update(). update() raises a flag around its own write, and the listener stays silent while
 * that flag is up. ValueLink forwards to a SelectionLink built over one property. Once a link is
 * closed, update() and unbind() fail.
 */
#include "ui/desktop/kit/component/links.hpp"

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {
namespace {

void requireOpen(bool closed) {
  if (closed) throw core::IllegalStateFailure("Selection link is closed");
}

// Every value that isn't a string, not just null, becomes the empty text, so the setter needs no
// error path.
std::string textOf(const core::execution::HostValue& value) {
  const auto* text = std::get_if<std::string>(&value.storage());
  return text != nullptr ? *text : std::string();
}

// Only a stored true gives true. Updating a ticked box with null thus finds true != null, calls
// the setter, and writes false.
bool flagOf(const core::execution::HostValue& value) {
  const auto* flag = std::get_if<bool>(&value.storage());
  return flag != nullptr && *flag;
}

}  // namespace

const core::execution::HostClassPtr& SelectionLink::javaClass() { return KitHostClasses::get().selectionLink; }

SelectionLink::SelectionLink(std::shared_ptr<ui::toolkit::Node> node,
                             std::shared_ptr<ui::toolkit::Observable> observable, Reader read, Setter setter,
                             std::function<void()> release)
    : node_(std::move(node)),
      observable_(std::move(observable)),
      read_(std::move(read)),
      setter_(std::move(setter)),
      release_(std::move(release)) {
  Util::requireFxThread();
  if (!node_ || !observable_ || !read_) throw core::NullPointerFailure();
  // The listener captures a bare `this`, so it must leave the observable before the link dies:
  // close() or the destructor sees to that.
  listener_ = ui::toolkit::InvalidationListener::of([this](ui::toolkit::Observable&) { changed(); });
  observable_->addListener(listener_);
}

std::shared_ptr<SelectionLink> SelectionLink::create(std::shared_ptr<ui::toolkit::Node> node,
                                                     std::shared_ptr<ui::toolkit::Observable> observable, Reader read,
                                                     Setter setter, std::function<void()> release) {
  Util::requireFxThread();
  return std::shared_ptr<SelectionLink>(
      new SelectionLink(std::move(node), std::move(observable), std::move(read), std::move(setter), std::move(release)),
      ui::toolkit::UiDeleter());
}

SelectionLink::~SelectionLink() {
  // After close() the listener is already gone. The release isn't run here, so a holder that needs
  // it must call close().
  if (!closed_ && observable_) observable_->removeListener(listener_);
}

void SelectionLink::changed() {
  if (closed_ || synchronizing_ || !callback_) return;
  // The callback may replace or drop itself; it runs to its end.
  const std::shared_ptr<binding::HostConsumer> callback = callback_;
  callback->accept(read_());
}

void SelectionLink::update(const HostValue& value, std::shared_ptr<binding::HostConsumer> callback) {
  Util::requireFxThread();
  requireOpen(closed_);
  if (!callback) throw core::NullPointerFailure();
  // Stored before the comparison, so an update with an equal value still replaces the callback.
  callback_ = std::move(callback);
  const HostValue current = read_();
  if (current == value) return;
  // Covers the invalidation the setter causes. With "a" in the control, update("b") writes "b",
  // and changed() returns early instead of sending "b" back to the guest. The flag is lowered on
  // failure too, or later user changes would go unreported.
  synchronizing_ = true;
  try {
    if (setter_) setter_(value);
  } catch (...) {
    synchronizing_ = false;
    throw;
  }
  synchronizing_ = false;
}

void SelectionLink::unbind() {
  Util::requireFxThread();
  requireOpen(closed_);
  callback_.reset();
}

void SelectionLink::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before the release runs, so a release that calls close() again returns at the check above.
  closed_ = true;
  callback_.reset();
  observable_->removeListener(listener_);
  if (std::function<void()> release = std::move(release_)) release();
}

const core::execution::HostClassPtr& ValueLink::javaClass() { return KitHostClasses::get().valueLink; }

std::shared_ptr<ValueLink> ValueLink::text(const std::shared_ptr<ui::toolkit::TextInputControl>& control) {
  Util::requireFxThread();
  if (!control) throw core::NullPointerFailure();
  auto property = ui::toolkit::sharedObservable(control, control->textProperty());
  return std::make_shared<ValueLink>(SelectionLink::over(
      control, std::move(property), [](const std::string& text) { return text; }, textOf));
}

std::shared_ptr<ValueLink> ValueLink::checked(const std::shared_ptr<ui::toolkit::CheckBox>& box) {
  Util::requireFxThread();
  if (!box) throw core::NullPointerFailure();
  auto property = ui::toolkit::sharedObservable(box, box->selectedProperty());
  return std::make_shared<ValueLink>(SelectionLink::over(
      box, std::move(property), [](bool selected) { return selected; }, flagOf));
}

std::shared_ptr<ValueLink> ValueLink::toggled(const std::shared_ptr<ui::toolkit::ToggleButton>& button) {
  Util::requireFxThread();
  if (!button) throw core::NullPointerFailure();
  return std::make_shared<ValueLink>(SelectionLink::over(
      button, button->selectedHandle(), [](bool selected) { return selected; }, flagOf));
}

}  // namespace vesk::ui::desktop::kit
