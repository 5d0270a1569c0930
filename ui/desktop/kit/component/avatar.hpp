#pragma once
// dev.vesklanguage.ui.component.Avatar: a round 36 by 36 portrait with its
// text as initials, style class "vesk-avatar". Its picture comes from a
// Picture (picture.hpp): while there is none, or it is still loading, has
// failed or is empty, the initials show; once it is ready, the portrait
// shows it covering the circle, centred and cropped on its longer side.
// The avatar follows a picture that finishes loading without any further
// call; it holds the picture, the picture only a weak way back. UI thread
// only.

#include <memory>
#include <optional>
#include <string>

#include "ui/desktop/kit/component/picture.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/shapes.hpp"

namespace vesk::ui::desktop::kit {

class Avatar final : public ui::toolkit::StackPane {
 public:
  static constexpr std::string_view kSourceKey = "vesk-avatar-source";

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Avatar> create(const std::string& text = {});

  void setText(const std::string& text) { initials_->setText(text); }
  const std::string& getText() const { return initials_->getText(); }
  // The picture to show, or null for none; the same one again changes nothing.
  void setImage(std::shared_ptr<Picture> picture);
  const std::shared_ptr<Picture>& getImage() const noexcept { return picture_; }

  const std::shared_ptr<ui::toolkit::Label>& initials() const noexcept { return initials_; }
  // A circle of radius 18 at (18, 18), filled with the picture once ready.
  const std::shared_ptr<ui::toolkit::Circle>& portrait() const noexcept { return portrait_; }
  // Whether the portrait shows (else the initials do).
  bool showsPortrait() const;

 private:
  explicit Avatar(const std::string& text);
  void wire();
  void updatePortrait();

  std::shared_ptr<ui::toolkit::Label> initials_;
  std::shared_ptr<ui::toolkit::Circle> portrait_;
  std::shared_ptr<Picture> picture_;
  std::shared_ptr<ui::toolkit::InvalidationListener> progressListener_;
};

// Its host-call adapter (ui/desktop/kit/internal/kit_controls.bindings).
struct AvatarCalls {
  static std::shared_ptr<Avatar> create(const std::string* text) {
    return Avatar::create(text == nullptr ? std::string() : *text);
  }
  static void setText(Avatar& self, const std::string* text) { self.setText(text == nullptr ? std::string() : *text); }
};

}  // namespace vesk::ui::desktop::kit
