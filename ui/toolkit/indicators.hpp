#pragma once
// Controls that only show something: the separator line, the progress
// indicator and the icon. UI thread only.
//
// - Separator: a line across its parent, type selector "Separator", style
//   class "separator", with ":horizontal" or ":vertical". The line is a
//   part of its own, style class "line", which draws what its style gives
//   it (a border on one side, by default): across the separator's whole
//   length, its own thickness centred in it. A horizontal separator
//   stretches to any width and keeps the line's height; a vertical one the
//   other way round.
// - ProgressIndicator: type selector "ProgressIndicator", style class
//   "progress-indicator". Progress runs from 0 to 1 (more counts as done);
//   a negative progress, INDETERMINATE_PROGRESS or NaN, means busy without
//   a known end, shown by the ":indeterminate" pseudo class and a moving bar.
//   The progress bar (progress_bar.hpp) is one of its kind.
// - FontIcon: an icon named by a literal ("mdi2r-refresh") at a square size
//   in pixels (16 by default), type selector "FontIcon", style class
//   "font-icon". A literal "mdi2<letter>-<name>" is the picture <name>.svg of
//   the icon set in icons/mdi, drawn inside the insets in the icon colour
//   ("-fx-icon-color"), else the text fill, else the palette's text colour;
//   a literal of no picture takes the room its size asks for and draws
//   nothing there.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QProgressBar>
#include <QWidget>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class Separator : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().separator; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<Separator> create(Orientation orientation = Orientation::HORIZONTAL);
  explicit Separator(Orientation orientation);
  ~Separator() override;

  Orientation getOrientation() const noexcept { return orientation_; }
  void setOrientation(Orientation orientation);
  // The line part.
  const std::shared_ptr<StackPane>& line() const noexcept { return line_; }

  std::span<const std::shared_ptr<Node>> childNodes() const override { return parts_; }
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;
  void layoutChildren() override;

 private:
  void showOrientation();

  Orientation orientation_ = Orientation::HORIZONTAL;
  std::shared_ptr<StackPane> line_;
  std::vector<std::shared_ptr<Node>> parts_;
};

class ProgressIndicator : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().progressIndicator; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double INDETERMINATE_PROGRESS = -1.0;

  static std::shared_ptr<ProgressIndicator> create(double progress = INDETERMINATE_PROGRESS);
  explicit ProgressIndicator(double progress);

  double getProgress() const noexcept { return progress_.get(); }
  // NaN is held as INDETERMINATE_PROGRESS, so that writing it twice is one change.
  void setProgress(double progress);
  Property<double>& progressProperty() noexcept { return progress_; }
  bool isIndeterminate() const noexcept { return progress_.get() < 0.0; }

 protected:
  // For kinds of indicator that draw themselves on a widget of their own.
  ProgressIndicator(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses,
                    double progress);

 private:
  // The stock bar, for the indicator's own widget; null for other kinds.
  QProgressBar* bar() const { return qobject_cast<QProgressBar*>(widget()); }
  void showProgress();

  Property<double> progress_{INDETERMINATE_PROGRESS};
};

class FontIcon : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().fontIcon; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr int DEFAULT_ICON_SIZE = 16;

  static std::shared_ptr<FontIcon> create(const std::string& literal = {});
  explicit FontIcon(const std::string& literal);
  ~FontIcon() override;

  const std::string& getIconLiteral() const noexcept { return literal_; }
  void setIconLiteral(std::string literal);
  int getIconSize() const noexcept { return size_; }
  // Negative sizes count as 0.
  void setIconSize(int size);
  // Whether the literal names a picture of the icon set.
  bool drawsPicture() const;
  // The colour the picture is drawn in, as its style last gave it.
  std::optional<std::int32_t> iconColor() const noexcept { return iconColor_; }

  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;

 private:
  class Picture;
  Picture& picture() const;

  std::string literal_;
  int size_ = DEFAULT_ICON_SIZE;
  std::optional<std::int32_t> iconColor_;
};

// The resource path of an icon literal's picture (":/vesk/ui/toolkit/mdi/
// refresh.svg"), or empty for a literal of another form.
std::string iconPicturePath(const std::string& literal);

}  // namespace vesk::ui::toolkit
