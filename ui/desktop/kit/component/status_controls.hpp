#pragma once
// The kit's status controls (package dev.vesklanguage.ui.component), each a
// plain toolkit layout or control whose look comes from the kit's sheets.
// UI thread only.
//
// - Alert: a card ("vesk-card", an HBox with spacing 12) of a body (a VBox
//   with spacing 4 holding the title label and the content, growing to take
//   the width) and the close button, a kit Button "×". The button shows and
//   takes room only while the alert is closable; pressing it dismisses the
//   alert: it leaves the layout at once, for good, and tells no one.
// - Result: a centred VBox (spacing 12) of a bold 24 px title, a wrapping
//   description, then the action nodes.
// - Progress: a progress bar whose setters check their values; progress -1
//   (the default) is the toolkit's indeterminate state.
// - Skeleton: a VBox (spacing 10) of placeholder bars in the divider colour,
//   one per line, the last at 65 % of the width.
// - Spin: a StackPane of the content and, while spinning, an overlay with a
//   36 px busy indicator centred over it.

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/progress_bar.hpp"

namespace vesk::ui::desktop::kit {

class Button;

class Alert final : public ui::toolkit::HBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null content node counts as an empty pane.
  static std::shared_ptr<Alert> create(const std::string& title, std::shared_ptr<ui::toolkit::Node> content);

  void setTitle(const std::string& title) { title_->setText(title); }
  const std::string& getTitle() const noexcept { return title_->getText(); }
  // Replaces the body's content.
  void setContent(std::shared_ptr<ui::toolkit::Node> content);
  void setClosable(bool closable);
  bool isClosable() const noexcept { return closable_; }
  // Takes the alert out of sight and out of layout for good.
  void dismiss();
  bool isDismissed() const noexcept { return dismissed_; }

  const std::shared_ptr<ui::toolkit::VBox>& body() const noexcept { return body_; }
  const std::shared_ptr<ui::toolkit::Label>& title() const noexcept { return title_; }
  const std::shared_ptr<Button>& closeButton() const noexcept { return closeButton_; }

 private:
  Alert(const std::string& title, std::shared_ptr<ui::toolkit::Node> content);
  void wire();

  std::shared_ptr<ui::toolkit::VBox> body_;
  std::shared_ptr<ui::toolkit::Label> title_;
  std::shared_ptr<Button> closeButton_;
  bool closable_ = true;
  bool dismissed_ = false;
};

class Result final : public ui::toolkit::VBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Result> create(const std::string& title, const std::string& description,
                                        const std::vector<std::shared_ptr<ui::toolkit::Node>>& actions = {});

  void setTitle(const std::string& title) { title_->setText(title); }
  void setDescription(const std::string& description) { description_->setText(description); }
  // Title and description first, then the actions in order.
  void setActions(const std::vector<std::shared_ptr<ui::toolkit::Node>>& actions);

  const std::shared_ptr<ui::toolkit::Label>& title() const noexcept { return title_; }
  const std::shared_ptr<ui::toolkit::Label>& description() const noexcept { return description_; }

 private:
  Result(const std::string& title, const std::string& description);

  std::shared_ptr<ui::toolkit::Label> title_;
  std::shared_ptr<ui::toolkit::Label> description_;
};

class Progress final : public ui::toolkit::ProgressBar {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr const char* kFractionRange = "fraction must be between zero and one";
  static constexpr const char* kWorkRange = "work must satisfy zero <= completed <= positive total";

  static std::shared_ptr<Progress> create(double progress = INDETERMINATE_PROGRESS);

  // A finite fraction from 0 to 1, else it fails and the progress stays.
  void setFraction(double fraction);
  // completed / total for 0 <= completed <= total and total >= 1, else it fails.
  void setWork(int completed, int total);

 private:
  using ProgressBar::ProgressBar;
  friend class ui::toolkit::ProgressBar;
};

class Skeleton final : public ui::toolkit::VBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr const char* kNoLines = "At least one line is required";
  static constexpr double kLastLineShare = 0.65;

  // Fails below one line.
  static std::shared_ptr<Skeleton> create(int lines);
  // Rebuilds the bars when the count differs; fails below one line and keeps them.
  void setLines(int lines);
  int getLines() const noexcept { return static_cast<int>(childNodes().size()); }

 private:
  Skeleton();
};

class Spin final : public ui::toolkit::StackPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double kIndicatorSize = 36.0;

  // A null content node counts as an empty pane.
  static std::shared_ptr<Spin> create(std::shared_ptr<ui::toolkit::Node> content);

  bool isSpinning() const noexcept { return spinning_.get(); }
  void setSpinning(bool spinning) { spinning_.set(spinning); }
  ui::toolkit::BooleanProperty& spinningProperty() noexcept { return spinning_; }
  // Replaces the content, below the overlay.
  void setContent(std::shared_ptr<ui::toolkit::Node> content);

  const std::shared_ptr<ui::toolkit::StackPane>& overlay() const noexcept { return overlay_; }
  const std::shared_ptr<ui::toolkit::ProgressIndicator>& indicator() const noexcept { return indicator_; }

 private:
  Spin();
  void wire(std::shared_ptr<ui::toolkit::Node> content);
  void showSpinning();

  ui::toolkit::BooleanProperty spinning_{false};
  std::shared_ptr<ui::toolkit::StackPane> overlay_;
  std::shared_ptr<ui::toolkit::ProgressIndicator> indicator_;
};

// A null node as the controls take it: an empty pane.
std::shared_ptr<ui::toolkit::Node> nodeOrEmpty(std::shared_ptr<ui::toolkit::Node> node);

}  // namespace vesk::ui::desktop::kit
