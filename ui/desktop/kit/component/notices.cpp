/*
 * Shows toasts and cards as entries in a stack per layer, and takes them away again. Each show
 * builds the node, wraps it in an entry, gives the entry to the frame and adds the node to the
 * stack, which joins the frame with its first notice. Every way of closing runs through the
 * entry's close(), which hands over to endNotice for the shared clean-up. The layers hold the
 * frame weakly, so showing fails once it is gone, while closing still works.
 */
#include "ui/desktop/kit/component/notices.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/label.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The stack of a layer: spacing 8, at its preferred size where the frame
// aligns it.
std::shared_ptr<toolkit::VBox> noticeStack(toolkit::Pos alignment, double maxWidth) {
  std::shared_ptr<toolkit::VBox> stack = toolkit::VBox::create();
  stack->setSpacing(8.0);
  stack->setAlignment(alignment);
  // A maxWidth of 0 means no limit is set, as for toasts; the card layer passes 320.
  if (maxWidth > 0.0) stack->setMaxWidth(maxWidth);
  return stack;
}

std::shared_ptr<App> frameOf(const std::weak_ptr<App>& app) {
  // The returned pointer also keeps the frame alive for the rest of the caller's show.
  std::shared_ptr<App> frame = app.lock();
  if (!frame) throw core::IllegalStateFailure("Component root is closed");
  return frame;
}

// Puts the stack into its frame when it is not there, aligned by `alignment`.
void enterFrame(App& frame, const std::shared_ptr<toolkit::VBox>& stack, toolkit::Pos alignment) {
  // The notices of a layer share one stack, so it already has a parent when a second one is shown.
  if (stack->getParent()) return;
  frame.getChildren().add(stack);
  frame.setChildAlignment(stack, alignment);
}

// Takes `node` out of the stack, and the stack out of its frame once empty.
void leaveStack(const std::weak_ptr<App>& app, const std::shared_ptr<toolkit::VBox>& stack,
                const std::shared_ptr<toolkit::Node>& node) {
  stack->getChildren().remove(node);
  if (!stack->getChildren().empty()) return;
  // A frame that is gone has nothing left to remove the stack from, so unlike in frameOf this is
  // no failure.
  if (std::shared_ptr<App> frame = app.lock())
    frame->getChildren().remove(std::static_pointer_cast<toolkit::Node>(stack));
}

// The end of a shown notice, on its first close: its motion ends, its node
// leaves the stack, the frame lets go of it, and its callback runs once. The
// notice stays alive, held by `notice`, until all of it ran.
void endNotice(const std::shared_ptr<Handle>& notice, Motion& motion, const std::weak_ptr<App>& app,
               const std::shared_ptr<toolkit::VBox>& stack, const std::shared_ptr<toolkit::Node>& node,
               std::function<void()>& onClose) {
  // `motion` and `onClose` are parts of the entry itself. Without `notice` holding the entry, the
  // release below could destroy them while they are still in use.
  motion.close();
  leaveStack(app, stack, node);
  if (std::shared_ptr<App> frame = app.lock()) frame->release(notice);
  // Taken out of the entry before it runs, so the entry no longer holds what the action captured.
  // The node has left the stack by now: with two toasts shown, the action of the first to close
  // sees getVisibleCount() return 1.
  const std::function<void()> callback = std::exchange(onClose, nullptr);
  if (callback) callback();
}

}  // namespace

// One shown toast.
class Message::Entry final : public Handle, public std::enable_shared_from_this<Message::Entry> {
 public:
  Entry(std::shared_ptr<Motion> motion, std::shared_ptr<toolkit::Timeline> timer, std::shared_ptr<toolkit::Label> label,
        std::function<void()> onClose, std::shared_ptr<Message> layer)
      : motion_(std::move(motion)),
        timer_(std::move(timer)),
        label_(std::move(label)),
        onClose_(std::move(onClose)),
        layer_(std::move(layer)) {}

  void close() override {
    Util::requireFxThread();
    if (closed_) return;
    // Set before the clean-up, so a close called again from the on-close action returns at once.
    closed_ = true;
    // A close by handle or frame can come before the time is up; the timer must not fire for a
    // toast that is gone.
    timer_->stop();
    timer_->setOnFinished(nullptr);
    // The pointer from shared_from_this() is a temporary that lives until endNotice returns, which
    // keeps this entry alive throughout.
    endNotice(shared_from_this(), *motion_, layer_->app_, layer_->stack_, label_, onClose_);
  }

  bool isClosed() const noexcept { return closed_; }
  const std::shared_ptr<toolkit::Label>& label() const noexcept { return label_; }

 private:
  std::shared_ptr<Motion> motion_;
  std::shared_ptr<toolkit::Timeline> timer_;
  std::shared_ptr<toolkit::Label> label_;
  std::function<void()> onClose_;
  // Held strongly, since close() needs the layer's app_ and stack_ even if nobody else keeps the
  // layer.
  std::shared_ptr<Message> layer_;
  bool closed_ = false;
};

// One shown card.
class Notification::Entry final : public Handle, public std::enable_shared_from_this<Notification::Entry> {
 public:
  Entry(std::shared_ptr<Motion> motion, std::shared_ptr<toolkit::VBox> card, std::function<void()> onClose,
        std::shared_ptr<Notification> layer)
      : motion_(std::move(motion)), card_(std::move(card)), onClose_(std::move(onClose)), layer_(std::move(layer)) {}

  void close() override {
    Util::requireFxThread();
    if (closed_) return;
    closed_ = true;
    // A card has no timer to stop; the rest of its end is the same as a toast's.
    endNotice(shared_from_this(), *motion_, layer_->app_, layer_->stack_, card_, onClose_);
  }

 private:
  std::shared_ptr<Motion> motion_;
  std::shared_ptr<toolkit::VBox> card_;
  std::function<void()> onClose_;
  std::shared_ptr<Notification> layer_;
  bool closed_ = false;
};

const core::execution::HostClassPtr& Message::javaClass() { return KitHostClasses::get().message; }

std::shared_ptr<Message> Message::create(const std::shared_ptr<App>& app) {
  std::shared_ptr<Message> layer(new Message());
  layer->app_ = app;
  layer->stack_ = noticeStack(toolkit::Pos::TOP_CENTER, 0.0);
  return layer;
}

std::shared_ptr<Handle> Message::show(std::string text, toolkit::Duration duration, std::function<void()> onClose) {
  Util::requireFxThread();
  std::shared_ptr<toolkit::Label> label = toolkit::Label::create(text);
  label->getStyleClass().add("vesk-message");
  // One key frame without values makes the timeline a plain timer: it animates nothing and
  // finishes after `duration`.
  std::shared_ptr<toolkit::Timeline> timer = toolkit::Timeline::create({toolkit::KeyFrame(duration, {})});
  auto motion = std::make_shared<Motion>(label);
  auto entry = std::make_shared<Entry>(motion, timer, label, std::move(onClose), shared_from_this());
  // Fails when the frame is gone. Nothing has been added anywhere yet, so the new entry is simply
  // dropped and `onClose` doesn't run.
  std::shared_ptr<App> frame = frameOf(app_);
  // From here the frame keeps the entry alive, so the caller may ignore the returned handle.
  frame->own(entry);
  enterFrame(*frame, stack_, toolkit::Pos::TOP_CENTER);
  stack_->getChildren().add(label);
  motion->enter(0.0, -12.0);
  const std::weak_ptr<Entry> weak = entry;
  // The entry owns the timer and the timer its handler, so a strong capture would form a cycle.
  timer->setOnFinished([weak](toolkit::ActionEvent&) {
    if (std::shared_ptr<Entry> shown = weak.lock()) shown->close();
  });
  // Started last, when the handler is set and the label is in the stack for close() to remove.
  timer->play();
  return entry;
}

std::shared_ptr<Handle> Message::show(std::string text, toolkit::Duration duration) {
  return show(std::move(text), duration, nullptr);
}

std::shared_ptr<Handle> Message::success(std::string text) {
  return show(std::move(text), toolkit::Duration(3000.0), nullptr);
}

// The stack's children are the labels of the open toasts: show adds one and close removes it at
// once, so the count needs no field of its own.
std::int32_t Message::getVisibleCount() const { return stack_->getChildren().size(); }

const core::execution::HostClassPtr& Notification::javaClass() { return KitHostClasses::get().notification; }

std::shared_ptr<Notification> Notification::create(const std::shared_ptr<App>& app) {
  std::shared_ptr<Notification> layer(new Notification());
  layer->app_ = app;
  // TOP_LEFT aligns the cards inside the stack; show places the stack itself at the frame's
  // TOP_RIGHT.
  layer->stack_ = noticeStack(toolkit::Pos::TOP_LEFT, 320.0);
  return layer;
}

std::shared_ptr<Handle> Notification::show(std::string title, std::shared_ptr<toolkit::Node> content,
                                           std::function<void()> onClose) {
  Util::requireFxThread();
  // Checked before anything is built, so a failed call leaves the layer and the frame unchanged.
  if (!content) throw core::NullPointerFailure();
  std::shared_ptr<Button> close = Button::create("×");
  std::shared_ptr<toolkit::VBox> card = toolkit::VBox::create();
  card->setSpacing(8.0);
  card->getChildren().add(toolkit::Label::create(title));
  card->getChildren().add(std::move(content));
  card->getChildren().add(close);
  card->setMaxWidth(320.0);
  card->getStyleClass().add("vesk-card");
  auto motion = std::make_shared<Motion>(card);
  auto entry = std::make_shared<Entry>(motion, card, std::move(onClose), shared_from_this());
  std::shared_ptr<App> frame = frameOf(app_);
  frame->own(entry);
  const std::weak_ptr<Entry> weak = entry;
  // The entry holds the card, the card the button and the button this handler, so the entry is
  // captured weakly to avoid a cycle.
  close->setOnAction([weak](toolkit::ActionEvent&) {
    if (std::shared_ptr<Entry> shown = weak.lock()) shown->close();
  });
  enterFrame(*frame, stack_, toolkit::Pos::TOP_RIGHT);
  stack_->getChildren().add(card);
  motion->enter(28.0, 0.0);
  return entry;
}

std::shared_ptr<Handle> Notification::show(std::string title, std::shared_ptr<toolkit::Node> content) {
  return show(std::move(title), std::move(content), nullptr);
}

}  // namespace vesk::ui::desktop::kit
