#pragma once
// Links between a control's user-editable value and a guest binding, in
// both directions and without echoes: the guest pushes its value with
// update() on every widget update, which writes the control only when the
// value differs and does not report that write back; every other change of
// the control's value reaches the callback the last update gave.
//
// SelectionLink (dev.vesklanguage.ui.component.SelectionLink) works over any
// observable of a control with a reader of its value and a setter;
// ValueLink (dev.vesklanguage.ui.component.ValueLink) over a writable
// property. Values cross as host values. Both are closeable host resources.
// UI thread only; off it every operation fails "JavaFX application thread
// required". A selection link made with create() may be let go on any
// thread: it ends on the UI thread (ui_owned.hpp), where its listener leaves
// the control's observable.

#include <functional>
#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/text_input.hpp"
#include "ui/toolkit/toggle_button.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class SelectionLink final : public interpreter::HostResource, public ui::toolkit::UiOwned {
 public:
  using HostValue = core::execution::HostValue;
  using Reader = std::function<HostValue()>;
  using Setter = std::function<void(const HostValue&)>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null node or observable, or no reader, fails with a message-less
  // NullPointerFailure. The release runs once, when the link closes; none
  // does nothing.
  static std::shared_ptr<SelectionLink> create(std::shared_ptr<ui::toolkit::Node> node,
                                               std::shared_ptr<ui::toolkit::Observable> observable, Reader read,
                                               Setter setter, std::function<void()> release = {});
  // The same, for a link whose last holder lets go of it on the UI thread.
  SelectionLink(std::shared_ptr<ui::toolkit::Node> node, std::shared_ptr<ui::toolkit::Observable> observable,
                Reader read, Setter setter, std::function<void()> release = {});
  ~SelectionLink() override;

  // The link over a property of the node: reads and writes its value
  // through `toHost` and `fromHost`.
  template <class T, class ToHost, class FromHost>
  static std::shared_ptr<SelectionLink> over(std::shared_ptr<ui::toolkit::Node> node,
                                             std::shared_ptr<ui::toolkit::Property<T>> property, ToHost toHost,
                                             FromHost fromHost) {
    ui::toolkit::Property<T>* held = property.get();
    return create(
        std::move(node), std::move(property), [held, toHost] { return HostValue(toHost(held->get())); },
        [held, fromHost](const HostValue& value) { held->set(fromHost(value)); });
  }

  // Takes `callback` as the receiver of the user's changes, then writes
  // `value` into the control unless the control holds an equal value (by
  // host equality; the host null equals only itself). The write is not
  // reported; a failing setter fails the update with the callback kept.
  // Fails "Selection link is closed" once closed, and with a message-less
  // NullPointerFailure for no callback.
  void update(const HostValue& value, std::shared_ptr<binding::HostConsumer> callback);
  // Forgets the callback: the user's changes are no longer reported.
  void unbind();
  // Stops listening and runs the release; a second close does nothing.
  void close() override;
  std::shared_ptr<ui::toolkit::Node> node() const { return node_; }

 private:
  void changed();
  void releaseQt() noexcept override {}

  std::shared_ptr<ui::toolkit::Node> node_;
  std::shared_ptr<ui::toolkit::Observable> observable_;
  Reader read_;
  Setter setter_;
  std::function<void()> release_;
  std::shared_ptr<ui::toolkit::InvalidationListener> listener_;
  std::shared_ptr<binding::HostConsumer> callback_;
  bool synchronizing_ = false;
  bool closed_ = false;
};

class ValueLink final : public interpreter::HostResource {
 public:
  using HostValue = core::execution::HostValue;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit ValueLink(std::shared_ptr<SelectionLink> link) : link_(std::move(link)) {}

  // The link of a text input's text (a null written is the empty text).
  static std::shared_ptr<ValueLink> text(const std::shared_ptr<ui::toolkit::TextInputControl>& control);
  // The link of a check box's selection (a null written is false).
  static std::shared_ptr<ValueLink> checked(const std::shared_ptr<ui::toolkit::CheckBox>& box);
  // The link of a toggle button's selection (a null written is false).
  static std::shared_ptr<ValueLink> toggled(const std::shared_ptr<ui::toolkit::ToggleButton>& button);

  void update(const HostValue& value, std::shared_ptr<binding::HostConsumer> callback) {
    link_->update(value, std::move(callback));
  }
  void unbind() { link_->unbind(); }
  void close() override { link_->close(); }
  std::shared_ptr<ui::toolkit::Node> node() const { return link_->node(); }

 private:
  std::shared_ptr<SelectionLink> link_;
};

}  // namespace vesk::ui::desktop::kit
