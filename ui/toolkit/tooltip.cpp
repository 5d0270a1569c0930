#include "ui/toolkit/tooltip.hpp"

#include <QString>
#include <QWidget>

#include <utility>

#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

std::shared_ptr<Tooltip> Tooltip::create(const std::string& text) { return std::make_shared<Tooltip>(text); }

void Control::setTooltip(std::shared_ptr<Tooltip> tooltip) {
  requireUiThread();
  if (tooltip == tooltip_) return;
  if (tooltip_) tooltip_->textProperty().removeListener(tooltipText_);
  tooltip_ = std::move(tooltip);
  const auto show = [this] {
    if (widget() != nullptr) widget()->setToolTip(tooltip_ ? QString::fromStdString(tooltip_->getText()) : QString());
  };
  if (tooltip_) {
    if (!tooltipText_) tooltipText_ = InvalidationListener::of([show](Observable&) { show(); });
    tooltip_->textProperty().addListener(tooltipText_);
  }
  show();
}

// A tool tip that outlives the control no longer tells it of its text.
Control::~Control() {
  if (tooltip_) tooltip_->textProperty().removeListener(tooltipText_);
}

}  // namespace vesk::ui::toolkit
