#pragma once
// dev.vesklanguage.ui.component.Tag: a small coloured label with an optional
// close button "×", style class "vesk-tag". A click on the close button
// fires a "VESK_TAG_CLOSE" event at the tag, then runs the close action, if
// any; the tag neither hides nor removes itself. UI thread only.
//
// The toolkit's nodes have no visibility of their own: a tag that is not
// closable has its label alone as child, so the button neither shows nor
// takes room; a closable one has the label, then the button.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Tag final : public ui::toolkit::HBox {
 public:
  static constexpr std::string_view kCloseEvent = "VESK_TAG_CLOSE";
  using Action = std::function<void()>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Tag> create(const std::string& text = {});

  const std::string& getText() const noexcept { return label_->getText(); }
  void setText(const std::string& text) { label_->setText(text); }
  bool isClosable() const noexcept { return closable_.get(); }
  void setClosable(bool closable) { closable_.set(closable); }
  ui::toolkit::BooleanProperty& closableProperty() noexcept { return closable_; }

  // The action a close click runs after the event; null removes it.
  void setOnClose(Action action) { onClose_ = std::move(action); }
  // Handlers of the events fired at the tag, told in the order added.
  void addEventHandler(std::string_view eventType, ui::toolkit::EventHandler<ui::toolkit::Event> handler);

  const std::shared_ptr<ui::toolkit::Label>& label() const noexcept { return label_; }
  const std::shared_ptr<ui::toolkit::Button>& closeButton() const noexcept { return closeButton_; }

 private:
  explicit Tag(const std::string& text);
  void wire();
  void closeClicked();
  void showClosable();

  std::shared_ptr<ui::toolkit::Label> label_;
  std::shared_ptr<ui::toolkit::Button> closeButton_;
  ui::toolkit::BooleanProperty closable_{false};
  std::shared_ptr<ui::toolkit::InvalidationListener> closableListener_;
  Action onClose_;
  std::vector<std::pair<std::string, ui::toolkit::EventHandler<ui::toolkit::Event>>> handlers_;
};

}  // namespace vesk::ui::desktop::kit
