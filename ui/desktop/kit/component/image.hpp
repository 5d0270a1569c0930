#pragma once
// dev.vesklanguage.ui.component.Image: a picture named by its source,
// style class "vesk-image". It loads only while it is in a scene (leaving
// the scene cancels the load and clears the view; coming back loads anew),
// through the picture loader's image policy (picture.hpp): off the UI
// thread, with its limits, the end delivered through run-later. A load
// replaced or cancelled never touches the control. The picture is scaled
// to the content box keeping its ratio, never cropped; its preferred height
// follows the width given (never enlarged beyond the picture's own). A
// failed load shows "Image unavailable", centred at its preferred size but
// outside the stack's layout. A click on a loaded, previewable picture
// opens the preview: a modal titled "Image" anchored here, owning a view of
// the picture within 80 % of the window. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop/kit/component/modal.hpp"
#include "ui/desktop/kit/component/picture.hpp"
#include "ui/toolkit/image_view.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

class Image final : public ui::toolkit::StackPane {
 public:
  static constexpr std::string_view kUnavailable = "Image unavailable";

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Loads are handed over through the process's toolkit, or through `post`.
  static std::shared_ptr<Image> create(std::optional<std::string> source = std::nullopt);
  static std::shared_ptr<Image> create(std::optional<std::string> source, Picture::Post post);
  // Shows `image` as it is, with no source.
  static std::shared_ptr<Image> create(std::shared_ptr<ui::toolkit::Image> image);

  const std::optional<std::string>& getSource() const noexcept { return source_; }
  // The same source again does nothing; another reloads while in a scene.
  void setSource(std::optional<std::string> source);
  bool isPreviewable() const noexcept { return previewable_; }
  void setPreviewable(bool previewable) { previewable_ = previewable; }
  // Fails "Image must be attached to a scene" outside a scene, "Image is
  // not loaded" before the picture has loaded or after it failed.
  std::shared_ptr<Modal> showPreview();

  // Whether the picture has loaded (a loaded picture with a size).
  bool isLoaded() const;
  // The picture loading or loaded, if any.
  const std::shared_ptr<Picture>& picture() const noexcept { return picture_; }
  const std::shared_ptr<ui::toolkit::ImageView>& view() const noexcept { return view_; }
  const std::shared_ptr<ui::toolkit::Label>& unavailableLabel() const noexcept { return unavailable_; }
  // The previews shown and not yet hidden.
  const std::vector<std::shared_ptr<Modal>>& previews() const noexcept { return previews_; }

  std::optional<ui::toolkit::Orientation> getContentBias() const override {
    return ui::toolkit::Orientation::HORIZONTAL;
  }

 protected:
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;

 private:
  explicit Image(Picture::Post post);
  void wire();
  void load();
  void cancel();
  void finished(const std::shared_ptr<Picture>& picture);
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& old, const std::shared_ptr<ui::toolkit::Scene>& now);
  // The picture's width and height once it has loaded, else 0.
  double pictureWidth() const;
  double pictureHeight() const;

  Picture::Post post_;
  std::shared_ptr<ui::toolkit::ImageView> view_;
  std::shared_ptr<ui::toolkit::Label> unavailable_;
  std::optional<std::string> source_;
  bool previewable_ = false;
  std::shared_ptr<Picture> picture_;
  std::shared_ptr<ui::toolkit::InvalidationListener> progressListener_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
  // The previews shown, each held until it is hidden.
  std::vector<std::shared_ptr<Modal>> previews_;
};

// Its host-call adapter (ui/desktop/kit/internal/kit_display.bindings).
struct ImageCalls {
  static std::shared_ptr<Image> create() { return Image::create(); }
  static std::shared_ptr<Image> create(const std::string* source) {
    return Image::create(source == nullptr ? std::nullopt : std::optional<std::string>(*source));
  }
  static std::shared_ptr<Image> create(std::shared_ptr<ui::toolkit::Image> image) {
    return Image::create(std::move(image));
  }
  static std::optional<std::string> getSource(Image& self) { return self.getSource(); }
  static void setPreviewable(Image& self, bool previewable) { self.setPreviewable(previewable); }
  static void setSource(Image& self, const std::string* source) {
    self.setSource(source == nullptr ? std::nullopt : std::optional<std::string>(*source));
  }
  static std::shared_ptr<Modal> showPreview(Image& self) { return self.showPreview(); }
};

}  // namespace vesk::ui::desktop::kit
