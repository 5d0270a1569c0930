/*
 * Extends the toolkit's button with an icon in a square holder, an icon-only mode, pseudo classes
 * for styling and a press animation. Plain setters act directly, while changes of the loading
 * flag, the text and the armed state come in through listeners that wire() registers. iconSize_
 * and iconOnly_ hold the settings that later steps read again, such as when a new icon is built or
 * text is shown. The icon checks its literal against the picture files before it takes it.
 */
#include "ui/desktop/kit/component/button.hpp"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {
namespace {

bool isBlank(const std::string& text) {
  // An empty string counts as blank, as all_of is true for an empty range. The parameter is
  // unsigned char because isspace is undefined for negative values, which plain char can give for
  // non-ASCII bytes.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void requirePicture(const std::string& literal) {
  const std::string path = toolkit::iconPicturePath(literal);
  if (path.empty() || !QFile::exists(QString::fromStdString(path))) {
    throw core::InvalidArgumentFailure("Unknown icon literal: " + literal);
  }
}

}  // namespace

// ---- Icon.

const core::execution::HostClassPtr& Icon::javaClass() { return KitHostClasses::get().icon; }

std::shared_ptr<Icon> Icon::create(const std::string& literal) {
  if (!literal.empty()) requirePicture(literal);
  return std::shared_ptr<Icon>(new Icon(literal), toolkit::UiDeleter());
}

Icon::Icon(const std::string& literal) : FontIcon(literal) { getStyleClass().add("vesk-icon"); }

void Icon::setIconLiteral(std::string literal) {
  // The check runs before the base class sees the literal, so a failure changes nothing.
  if (!literal.empty()) requirePicture(literal);
  FontIcon::setIconLiteral(std::move(literal));
}

// ---- Button.

const core::execution::HostClassPtr& Button::javaClass() { return KitHostClasses::get().button; }

std::shared_ptr<Button> Button::create(const std::string& text) {
  std::shared_ptr<Button> button(new Button(text), toolkit::UiDeleter());
  button->wire();
  return button;
}

Button::Button(const std::string& text)
    : toolkit::Button(text), holder_(toolkit::StackPane::create()), tooltip_(toolkit::Tooltip::create(text)) {
  getStyleClass().add("vesk-button");
  holder_->getStyleClass().add(std::string(kIconKey));
  applyIconSize();
}

Button::~Button() = default;

// Runs after construction, since shared_from_this() does not work in the constructor. The factory
// of a subclass has to call it as well: without it motion_ stays null, and both the press listener
// and close() use it unchecked.
void Button::wire() {
  std::weak_ptr<Button> weak = std::static_pointer_cast<Button>(shared_from_this());
  loadingListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto button = weak.lock()) button->pseudoClassStateChanged("loading", button->loading_.get());
  });
  loading_.addListener(loadingListener_);
  textListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto button = weak.lock()) button->tooltip_->setText(button->getText());
  });
  textProperty().addListener(textListener_);
  // Press feedback: 97 % while armed, through the kit's motion (at once
  // where motion is off or the button is in no scene).
  motion_ = std::make_unique<Motion>(shared_from_this());
  armedListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto button = weak.lock()) {
      // Both axes get the same target, so the button keeps its proportions; releasing it animates
      // back to 1.0.
      const double scale = button->isArmed() ? 0.97 : 1.0;
      button->motion_->animate(Motion::SHORT, {toolkit::KeyValue(button->scaleXProperty(), scale, Motion::ease()),
                                               toolkit::KeyValue(button->scaleYProperty(), scale, Motion::ease())});
    }
  });
  armedProperty().addListener(armedListener_);
}

void Button::setIconLiteral(const std::string* literal) {
  const std::string text = literal == nullptr ? std::string() : *literal;
  // The text last applied is compared, not the icon. On a new button nothing is remembered yet, so
  // even an empty literal runs through once and sets the gap.
  const core::execution::HostValue* remembered = getProperties().find(kIconKey);
  if (remembered != nullptr) {
    if (const std::string* previous = remembered->getIf<std::string>(); previous != nullptr && *previous == text)
      return;
  }
  // The icon is built before anything changes: a literal without picture
  // fails here and the button stays as it was.
  std::shared_ptr<Icon> icon = isBlank(text) ? nullptr : Icon::create(text);
  getProperties().put(kIconKey, core::execution::HostValue(text));
  icon_ = std::move(icon);
  holder_->getChildren().clear();
  if (icon_) {
    holder_->getChildren().add(icon_);
    // A new icon does not know the button's size yet; a size set while there was no icon is
    // applied to it here.
    applyIconSize();
  }
  // Without an icon the button has no graphic, and the holder waits unused for the next one.
  setGraphic(icon_ ? holder_ : nullptr);
  setGraphicTextGap(8.0);
}

void Button::setIconSize(int size) {
  iconSize_ = std::max(size, 1);
  applyIconSize();
}

void Button::applyIconSize() {
  if (icon_) icon_->setIconSize(iconSize_);
  // The default size 18 gives a holder of 20 by 20. Minimum, preferred and maximum are equal, so
  // layout can neither stretch nor shrink it.
  const double side = iconSize_ + 2;
  holder_->setMinSize(side, side);
  holder_->setPrefSize(side, side);
  holder_->setMaxSize(side, side);
}

void Button::setIconOnly(bool iconOnly) {
  // Only a real change shows the text again. iconOnly_ is set first because showText() reads it.
  // The steps below run on every call, also with an unchanged mode, so that the accessible text is
  // refreshed.
  if (iconOnly != iconOnly_) {
    iconOnly_ = iconOnly;
    showTextNow();
    contentChanged();
  }
  setContentDisplay(iconOnly ? toolkit::ContentDisplay::GRAPHIC_ONLY : toolkit::ContentDisplay::LEFT);
  setTooltip(iconOnly ? tooltip_ : nullptr);
  // A copy of the text now: the guest sets the text before this on every update.
  setAccessibleText(iconOnly ? std::optional<std::string>(getText()) : std::nullopt);
  pseudoClassStateChanged("icon-only", iconOnly);
}

void Button::showText(const QString& text) { toolkit::Button::showText(iconOnly_ ? QString() : text); }

// The pseudo class is the only place where this state is kept; the button has no field for it.
void Button::setSelected(bool selected) { pseudoClassStateChanged("selected", selected); }

void Button::fire() {
  if (loading_.get()) return;
  toolkit::Button::fire();
}

void Button::close() { motion_->close(); }

}  // namespace vesk::ui::desktop::kit
