#pragma once
// The kit's button and icon.
//
// dev.vesklanguage.ui.component.Icon: an icon-set icon ("mdi2r-refresh")
// with style class "vesk-icon". A literal without a picture in the icon set
// fails "Unknown icon literal: " and the literal.
//
// dev.vesklanguage.ui.component.Button: a push button, style class
// "vesk-button", whose graphic is a fixed square holder ("vesk-button-icon")
// around its icon, so buttons with and without icons line up. It has an
// icon-only mode (the text becomes tool tip and accessible text), a
// "selected" and a "loading" state as pseudo classes (a loading button
// ignores clicks, keys and fire()), and shrinks to 97 % while armed through
// the kit's motion. The last literal applied stays in the node's property
// map under "vesk-button-icon", so a repeated literal changes nothing.
// UI thread only.

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/tooltip.hpp"

namespace vesk::ui::desktop::kit {

class Icon final : public ui::toolkit::FontIcon {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // An empty literal makes an icon without picture.
  static std::shared_ptr<Icon> create(const std::string& literal = {});
  // Fails as the header says; the icon keeps its literal then.
  void setIconLiteral(std::string literal);

 private:
  explicit Icon(const std::string& literal);
};

class Button : public ui::toolkit::Button, public interpreter::HostResource {
 public:
  static constexpr int kDefaultIconSize = 18;
  static constexpr std::string_view kIconKey = "vesk-button-icon";

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Button> create(const std::string& text = {});
  ~Button() override;

  // Null counts as empty, and a blank literal shows no icon. A literal that
  // fails leaves the button as it was.
  void setIconLiteral(const std::string* literal);
  // Sizes below 1 count as 1; the holder is a square of the size plus 2.
  void setIconSize(int size);
  int getIconSize() const noexcept { return iconSize_; }
  void setIconOnly(bool iconOnly);
  void setSelected(bool selected);
  bool isLoading() const noexcept { return loading_.get(); }
  void setLoading(bool loading) { loading_.set(loading); }
  ui::toolkit::BooleanProperty& loadingProperty() noexcept { return loading_; }

  // The action, unless loading.
  void fire() override;
  // Closes the motion, which stops a running press animation. Idempotent.
  void close() override;

  const std::shared_ptr<Icon>& icon() const noexcept { return icon_; }
  const std::shared_ptr<ui::toolkit::StackPane>& iconHolder() const noexcept { return holder_; }
  // Bound to the text for the button's life; installed in icon-only mode.
  const std::shared_ptr<ui::toolkit::Tooltip>& tooltip() const noexcept { return tooltip_; }

 protected:
  explicit Button(const std::string& text);
  // Wires the listeners that need the button's own pointer.
  void wire();
  // In icon-only mode no text is shown, whatever content display the
  // stylesheets give the button (the kit's own sheet sets one for every
  // button, and a sheet's value wins over code's).
  void showText(const QString& text) override;

 private:
  void applyIconSize();

  std::shared_ptr<Icon> icon_;
  std::shared_ptr<ui::toolkit::StackPane> holder_;
  std::shared_ptr<ui::toolkit::Tooltip> tooltip_;
  std::unique_ptr<Motion> motion_;
  ui::toolkit::BooleanProperty loading_{false};
  int iconSize_ = kDefaultIconSize;
  bool iconOnly_ = false;
  std::shared_ptr<ui::toolkit::InvalidationListener> loadingListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> textListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> armedListener_;
};

}  // namespace vesk::ui::desktop::kit
