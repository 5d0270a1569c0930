/*
 * Implements a separator line, a progress display and an icon drawn from an SVG picture. All three
 * are controls whose setters update stored state and then refresh style states, widget or layout
 * as that state requires. The separator lays out an inner pane as its line, and progress flows
 * from a property through a listener into a Qt progress bar. The icon turns its literal into a
 * resource path, loads the picture and recolors it when painting.
 */
#include "ui/toolkit/indicators.hpp"

#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {

// ---- Separator.

std::shared_ptr<Separator> Separator::create(Orientation orientation) {
  return std::shared_ptr<Separator>(new Separator(orientation), UiDeleter());
}

// The line must exist before it is adopted here; the destructor releases it again, as the
// counterpart to adoptPart.
Separator::Separator(Orientation orientation)
    : Control("Separator", makeWidget<QWidget>(), {"separator"}),
      orientation_(orientation),
      line_(StackPane::create()),
      parts_{line_} {
  line_->getStyleClass().add("line");
  adoptPart(*line_);
  // Called directly because setOrientation returns early for the value already stored, which would
  // leave both style states unset.
  showOrientation();
}

Separator::~Separator() { releasePart(*line_); }

void Separator::setOrientation(Orientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  showOrientation();
  requestLayout();
}

// Sets both states each time, so after a change the old one is switched off and exactly one is on.
void Separator::showOrientation() {
  const bool horizontal = orientation_ == Orientation::HORIZONTAL;
  pseudoClassStateChanged("horizontal", horizontal);
  pseudoClassStateChanged("vertical", !horizontal);
}

// The separator draws its own box (it has no stock widget): its padding and
// border are insets, as a plain region's are.
void Separator::applyStyle(const css::ComputedStyle& style) { Region::applyStyle(style); }

double Separator::computeMinWidth(double height) const { return computePrefWidth(height); }
double Separator::computeMinHeight(double width) const { return computePrefHeight(width); }
double Separator::computePrefWidth(double) const { return line_->prefWidth(-1) + horizontalInsets(); }
double Separator::computePrefHeight(double) const { return line_->prefHeight(-1) + verticalInsets(); }

// The separator may stretch without limit along its orientation, while across it the preferred
// size is also the maximum.
double Separator::computeMaxWidth(double height) const {
  return orientation_ == Orientation::HORIZONTAL ? std::numeric_limits<double>::max() : prefWidth(height);
}

double Separator::computeMaxHeight(double width) const {
  return orientation_ == Orientation::VERTICAL ? std::numeric_limits<double>::max() : prefHeight(width);
}

void Separator::layoutChildren() {
  const double x = snappedLeftInset();
  const double y = snappedTopInset();
  // Insets larger than the control would give a negative size, so the content area stops at zero.
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  if (orientation_ == Orientation::HORIZONTAL) {
    const double thickness = std::min(height, line_->prefHeight(width));
    // Centers the line and rounds the offset to a whole unit: with a height of 10 and a thickness
    // of 3, 3.5 becomes 4. The thickness was capped above, so the offset is not negative.
    line_->resizeRelocate(x, y + std::round((height - thickness) / 2), width, thickness);
  } else {
    const double thickness = std::min(width, line_->prefWidth(height));
    line_->resizeRelocate(x + std::round((width - thickness) / 2), y, thickness, height);
  }
}

// ---- ProgressIndicator.

namespace {
// The Qt bar counts in whole numbers, so progress from 0 to 1 is shown in thousandths.
constexpr int kSteps = 1000;
}

std::shared_ptr<ProgressIndicator> ProgressIndicator::create(double progress) {
  return std::shared_ptr<ProgressIndicator>(new ProgressIndicator(progress), UiDeleter());
}

ProgressIndicator::ProgressIndicator(double progress)
    : ProgressIndicator("ProgressIndicator", makeWidget<QProgressBar>(), {"progress-indicator"}, progress) {}

// Shared by the public indicator and by types that bring their own widget. The null tests on bar()
// let the style states work without a progress bar.
ProgressIndicator::ProgressIndicator(std::string type, std::unique_ptr<QWidget> widget,
                                     std::vector<std::string> styleClasses, double progress)
    : Control(std::move(type), std::move(widget), std::move(styleClasses)) {
  if (QProgressBar* shown = bar()) shown->setTextVisible(false);
  progress_.addListener(InvalidationListener::of([this](Observable&) { showProgress(); }));
  // setProgress reaches the widget only through the listener, so this call shows the starting
  // state without depending on a notification.
  showProgress();
  setProgress(progress);
}

void ProgressIndicator::setProgress(double progress) {
  // NaN is replaced before it is stored: it would pass through std::min unchanged, and rounding it
  // to an integer gives no defined value.
  progress_.set(std::isnan(progress) ? INDETERMINATE_PROGRESS : progress);
}

void ProgressIndicator::showProgress() {
  const bool indeterminate = isIndeterminate();
  if (QProgressBar* shown = bar()) {
    if (indeterminate) {
      // An empty range is Qt's busy bar.
      shown->setRange(0, 0);
    } else {
      // The range comes first because the bar may still have the empty busy range, and
      // QProgressBar ignores a value outside its range.
      shown->setRange(0, kSteps);
      // The cap applies to the display alone: 0.25 shows 250 and 1.7 shows 1000, while the
      // property keeps 1.7.
      shown->setValue(static_cast<int>(std::lround(std::min(progress_.get(), 1.0) * kSteps)));
    }
  }
  pseudoClassStateChanged("indeterminate", indeterminate);
  pseudoClassStateChanged("determinate", !indeterminate);
}

// ---- FontIcon.

std::shared_ptr<FontIcon> FontIcon::create(const std::string& literal) {
  return std::shared_ptr<FontIcon>(new FontIcon(literal), UiDeleter());
}

// Turns "mdi2a-account" into ":/vesk/ui/toolkit/mdi/account.svg". A literal of another form gives
// an empty string, which the caller treats as no picture. The minimum length of 7 guarantees a
// name of at least one character.
std::string iconPicturePath(const std::string& literal) {
  // "mdi2" and the name's first letter, "-", the name.
  if (literal.size() < 7 || literal.compare(0, 4, "mdi2") != 0 || literal[5] != '-') return {};
  const std::string name = literal.substr(6);
  if (literal[4] != name[0]) return {};
  for (char c : name) {
    // Dots and slashes are refused, so the name stays a single file name inside the icon
    // directory.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return {};
  }
  return ":/vesk/ui/toolkit/mdi/" + name + ".svg";
}

// The icon's widget: the picture of its literal, filled with the text fill.
class FontIcon::Picture final : public QWidget {
 public:
  explicit Picture(FontIcon* icon) : icon_(icon) {}
  void release() noexcept { icon_ = nullptr; }

  void show(const std::string& literal) {
    const QString path = QString::fromStdString(iconPicturePath(literal));
    if (path.isEmpty() || !QFile::exists(path)) {
      renderer_.reset();
    } else {
      renderer_ = std::make_unique<QSvgRenderer>(path);
      // A file that cannot be read as SVG is dropped, so a renderer that is present always has
      // something to draw.
      if (!renderer_->isValid()) renderer_.reset();
    }
    update();
  }
  bool hasPicture() const noexcept { return renderer_ != nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (icon_ == nullptr || renderer_ == nullptr || icon_->size_ <= 0) return;
    const css::PaintedStyle& style = icon_->paintedStyle();
    const css::Insets insets = style.insets();
    const int size = icon_->size_;
    const qreal ratio = devicePixelRatioF();
    // The image has device pixels but is drawn in logical units: size 16 at ratio 2 gives 32 x 32
    // pixels, addressed as 0 to 16.
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      QPainter mask(&image);
      renderer_->render(&mask, QRectF(0, 0, size, size));
      // From here on, painting keeps only the coverage of what is already there, so the fill
      // replaces the picture's colors and keeps its shape. It must therefore follow the rendering.
      mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
      // The icon color wins over the text fill, and the palette is the last resort. The test is
      // for presence, so a stored color of 0 still counts.
      const std::optional<std::int32_t> fill = icon_->iconColor_ ? icon_->iconColor_ : style.textFill;
      mask.fillRect(QRectF(0, 0, size, size),
                    fill ? RegionPainter::toColor(*fill) : palette().color(QPalette::WindowText));
    }
    // The mask painter has ended with its block, so the image is finished before it is drawn.
    QPainter painter(this);
    painter.drawImage(QPointF(std::lround(insets.left), std::lround(insets.top)), image);
  }

 private:
  FontIcon* icon_;
  std::unique_ptr<QSvgRenderer> renderer_;
};

FontIcon::FontIcon(const std::string& literal)
    : Control("FontIcon", (requireUiThread(), std::make_unique<Picture>(this)), {"font-icon"}), literal_(literal) {
  picture().show(literal_);
}

FontIcon::~FontIcon() {
  // The widget may already be gone; if not, it forgets the icon, so a later paint returns at once.
  if (widget() != nullptr) picture().release();
}

void FontIcon::applyStyle(const css::ComputedStyle& style) {
  Control::applyStyle(style);
  const css::Value* value = style.value("-fx-icon-color");
  std::optional<std::int32_t> color;
  // A missing property or one with several parts leaves the color empty, which returns painting to
  // the text fill.
  if (value != nullptr && value->size() == 1) color = css::colorOf(value->front());
  if (color == iconColor_) return;
  iconColor_ = color;
  if (widget() != nullptr) widget()->update();
}

FontIcon::Picture& FontIcon::picture() const { return *static_cast<Picture*>(widget()); }

bool FontIcon::drawsPicture() const { return widget() != nullptr && picture().hasPicture(); }

// No layout is requested, because the control's size comes from the icon size and not from the
// picture.
void FontIcon::setIconLiteral(std::string literal) {
  literal_ = std::move(literal);
  if (widget() != nullptr) picture().show(literal_);
}

void FontIcon::setIconSize(int size) {
  // Clamps before comparing, so setting -5 on an icon of size 0 changes nothing.
  size = std::max(size, 0);
  if (size == size_) return;
  size_ = size;
  if (widget() != nullptr) widget()->update();
  requestLayout();
}

double FontIcon::computeMinWidth(double height) const { return computePrefWidth(height); }
double FontIcon::computeMinHeight(double width) const { return computePrefHeight(width); }
// The size counts even when the literal has no picture, so such an icon still keeps its space.
double FontIcon::computePrefWidth(double) const { return size_ + horizontalInsets(); }
double FontIcon::computePrefHeight(double) const { return size_ + verticalInsets(); }

}  // namespace vesk::ui::toolkit
