#include "ui/toolkit/labeled.hpp"

#include <QCheckBox>
#include <QFontMetrics>
#include <QObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "runtime/core/base/failure.hpp"

#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/css/css_value.hpp"

namespace vesk::ui::toolkit {

void reportCallbackFailure(const char* what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, what, failure);
}

Labeled::Labeled(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : Control(std::move(type), std::move(widget), std::move(styleClasses)) {
  // Registered first, so the widget shows the text before anyone else hears of it.
  text_.addListener(InvalidationListener::of([this](Observable&) {
    if (this->widget() == nullptr) return;
    showTextNow();
    requestLayout();
  }));
}

Labeled::~Labeled() {
  if (auto* content = dynamic_cast<LabeledWidget*>(widget())) content->release();
  // A graphic that outlives the control keeps its widget.
  if (graphic_) {
    graphic_->orphan();
    if (QWidget* shown = graphic_->widget()) shown->setParent(nullptr);
  }
}

void Labeled::setText(const std::string& text) { text_.set(text); }

void Labeled::showTextNow() { showText(showsText() ? QString::fromStdString(text_.get()) : QString()); }

// Each setter shows a change of the value in force, whoever made it.
void Labeled::setWrapText(bool wrap) {
  if (wrapText_.setCode(wrap)) showWrap();
}

void Labeled::showWrap() {
  if (widget() == nullptr) return;
  showWrapText(wrapText_.get());
  requestLayout();
}

void Labeled::setContentDisplay(ContentDisplay display) {
  if (contentDisplay_.setCode(display)) showContentDisplay();
}

void Labeled::showContentDisplay() {
  if (widget() == nullptr) return;
  showTextNow();
  contentChanged();
}

void Labeled::setGraphicTextGap(double gap) {
  if (gap_.setCode(std::isfinite(gap) ? std::max(0.0, gap) : 0.0)) contentChanged();
}

void Labeled::setTextAlignment(TextAlignment alignment) {
  if (textAlignment_.setCode(alignment)) showAlignment();
}

void Labeled::showAlignment() {
  if (widget() == nullptr) return;
  showTextAlignment(textAlignment_.get());
  contentChanged();
}

void Labeled::setAlignment(Pos alignment) {
  if (alignment_.setCode(alignment)) showPlacement();
}

void Labeled::showPlacement() {
  if (widget() == nullptr) return;
  showContentAlignment(textBoxAlignment());
  contentChanged();
}

Qt::Alignment Labeled::textBoxAlignment() const {
  const Pos alignment = getAlignment();
  const Qt::Alignment across = hposOf(alignment) == HPos::LEFT    ? Qt::AlignLeft
                               : hposOf(alignment) == HPos::RIGHT ? Qt::AlignRight
                                                                  : Qt::AlignHCenter;
  const Qt::Alignment down = vposOf(alignment) == VPos::TOP      ? Qt::AlignTop
                             : vposOf(alignment) == VPos::BOTTOM ? Qt::AlignBottom
                                                                 : Qt::AlignVCenter;
  return across | down;
}

namespace {

std::optional<ContentDisplay> contentDisplayOf(const css::Value* value) {
  static constexpr std::array<std::pair<std::string_view, ContentDisplay>, 7> kNames{{
      {"top", ContentDisplay::TOP},
      {"bottom", ContentDisplay::BOTTOM},
      {"left", ContentDisplay::LEFT},
      {"right", ContentDisplay::RIGHT},
      {"center", ContentDisplay::CENTER},
      {"graphic-only", ContentDisplay::GRAPHIC_ONLY},
      {"text-only", ContentDisplay::TEXT_ONLY},
  }};
  return css::keywordIn(value, kNames);
}

std::optional<TextAlignment> textAlignmentOf(const css::Value* value) {
  static constexpr std::array<std::pair<std::string_view, TextAlignment>, 4> kNames{{
      {"left", TextAlignment::LEFT},
      {"center", TextAlignment::CENTER},
      {"right", TextAlignment::RIGHT},
      {"justify", TextAlignment::JUSTIFY},
  }};
  return css::keywordIn(value, kNames);
}

std::optional<bool> flagOf(const css::Value* value) {
  static constexpr std::array<std::pair<std::string_view, bool>, 2> kNames{{{"true", true}, {"false", false}}};
  return css::keywordIn(value, kNames);
}

int whole(double value) { return static_cast<int>(std::ceil(std::max(0.0, value))); }

}  // namespace

void Labeled::applyStyle(const css::ComputedStyle& style) {
  Control::applyStyle(style);
  if (wrapText_.setStyle(flagOf(style.value("-fx-wrap-text")))) showWrap();
  if (contentDisplay_.setStyle(contentDisplayOf(style.value("-fx-content-display")))) showContentDisplay();
  std::optional<double> gap = styleLength(style, "-fx-graphic-text-gap", paintedStyle().font.size);
  if (gap) gap = std::max(0.0, *gap);
  if (gap_.setStyle(gap)) contentChanged();
  if (textAlignment_.setStyle(textAlignmentOf(style.value("-fx-text-alignment")))) showAlignment();
  if (alignment_.setStyle(styleAlignment(style))) showPlacement();
}

void Labeled::setGraphic(std::shared_ptr<Node> graphic) {
  if (graphic == graphic_) return;
  if (graphic) {
    if (isSelfOrAncestor(graphic.get())) throw core::InvalidArgumentFailure("graphic: cycle detected");
  }
  if (std::shared_ptr<Node> old = std::exchange(graphic_, nullptr)) {
    graphicSlot_.clear();
    old->setParentNode(nullptr);
    if (QWidget* shown = old->widget()) {
      showChildWidget(*old, false);
      shown->setParent(nullptr);
    }
  }
  if (graphic) {
    if (std::shared_ptr<Node> parent = graphic->getParent()) parent->releaseChild(graphic);
    graphic_ = graphic;
    graphicSlot_.assign(1, graphic);
    graphic->setParentNode(shared_from_this());
    if (QWidget* shown = graphic->widget(); shown != nullptr && widget() != nullptr) {
      shown->setParent(widget());
      graphic->placeWidget();
      showChildWidget(*graphic, getContentDisplay() != ContentDisplay::TEXT_ONLY);
    }
    graphic->styleChanged();
  }
  contentChanged();
}

void Labeled::releaseChild(const std::shared_ptr<Node>& child) {
  if (child == graphic_) setGraphic(nullptr);
}

bool Labeled::hasRoom() const {
  return graphic_ && graphic_->isManaged() && getContentDisplay() != ContentDisplay::TEXT_ONLY;
}

QMargins Labeled::graphicRoom() const {
  if (!hasRoom() || !showsText() || text_.get().empty()) return {};
  const int width = whole(graphic_->prefWidth(-1));
  const int height = whole(graphic_->prefHeight(-1));
  const int gap = whole(getGraphicTextGap());
  switch (getContentDisplay()) {
    case ContentDisplay::LEFT: return {width + gap, 0, 0, 0};
    case ContentDisplay::RIGHT: return {0, 0, width + gap, 0};
    case ContentDisplay::TOP: return {0, height + gap, 0, 0};
    case ContentDisplay::BOTTOM: return {0, 0, 0, height + gap};
    default: return {};
  }
}

QSize Labeled::contentSize(QSize text) const {
  if (!hasRoom()) return text;
  const QSize graphic(whole(graphic_->prefWidth(-1)), whole(graphic_->prefHeight(-1)));
  if (!showsText() || text_.get().empty()) return graphic;
  const QMargins room = graphicRoom();
  switch (getContentDisplay()) {
    case ContentDisplay::LEFT:
    case ContentDisplay::RIGHT:
      return {text.width() + room.left() + room.right(), std::max(text.height(), graphic.height())};
    case ContentDisplay::TOP:
    case ContentDisplay::BOTTOM:
      return {std::max(text.width(), graphic.width()), text.height() + room.top() + room.bottom()};
    default: return text.expandedTo(graphic);
  }
}

QRect Labeled::graphicBox(const QRect& text, Qt::Alignment alignment) const {
  if (!graphic_) return {};
  const int width = whole(graphic_->prefWidth(-1));
  const int height = whole(graphic_->prefHeight(-1));
  const int gap = whole(getGraphicTextGap());
  // Lined up across the text as the text is in its area.
  const int alongX = (alignment & Qt::AlignLeft)    ? text.left()
                     : (alignment & Qt::AlignRight) ? text.left() + text.width() - width
                                                    : text.left() + (text.width() - width) / 2;
  const int alongY = text.top() + (text.height() - height) / 2;
  ContentDisplay display = getContentDisplay();
  if (!showsText() || text_.get().empty()) display = ContentDisplay::CENTER;
  switch (display) {
    case ContentDisplay::LEFT: return {text.left() - gap - width, alongY, width, height};
    case ContentDisplay::RIGHT: return {text.left() + text.width() + gap, alongY, width, height};
    case ContentDisplay::TOP: return {alongX, text.top() - gap - height, width, height};
    case ContentDisplay::BOTTOM: return {alongX, text.top() + text.height() + gap, width, height};
    default: return {alongX, alongY, width, height};
  }
}

void Labeled::layoutChildren() {
  if (!graphic_ || widget() == nullptr) return;
  showChildWidget(*graphic_, getContentDisplay() != ContentDisplay::TEXT_ONLY);
  if (!graphic_->isManaged()) return;
  const QRect box = graphicBox(textBox(), textBoxAlignment());
  graphic_->resizeRelocate(box.x(), box.y(), box.width(), box.height());
}

void Labeled::contentChanged() {
  requestLayout();
  if (QWidget* shown = widget()) {
    shown->updateGeometry();
    shown->update();
  }
}

// With a graphic the widget's hints count the graphic's size as it is now,
// which changes without the control asking for a layout of its own.
double Labeled::computeMinWidth(double height) const {
  if (!graphic_ || widget() == nullptr) return Control::computeMinWidth(height);
  return widget()->minimumSizeHint().width() + horizontalInsets();
}

double Labeled::computeMinHeight(double width) const {
  if (!graphic_ || widget() == nullptr) return Control::computeMinHeight(width);
  return widget()->minimumSizeHint().height() + verticalInsets();
}

double Labeled::computePrefWidth(double height) const {
  if (!graphic_ || widget() == nullptr) return Control::computePrefWidth(height);
  return widget()->sizeHint().width() + horizontalInsets();
}

double Labeled::computePrefHeight(double width) const {
  if (!graphic_ || widget() == nullptr) return Control::computePrefHeight(width);
  if (width >= 0 && widget()->hasHeightForWidth()) {
    return widget()->heightForWidth(static_cast<int>(std::lround(width))) + verticalInsets();
  }
  return widget()->sizeHint().height() + verticalInsets();
}

ButtonBase::ButtonBase(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : Labeled(std::move(type), std::move(widget), std::move(styleClasses)) {
  armed_.addListener(InvalidationListener::of([this](Observable&) { pseudoClassStateChanged("armed", armed_.get()); }));
  // The user holds the button down with the mouse or the space key; Qt
  // also lets go of it when the mouse leaves it while pressed.
  QObject::connect(button(), &QAbstractButton::pressed, receiver_.get(), [this] { arm(); });
  QObject::connect(button(), &QAbstractButton::released, receiver_.get(), [this] { disarm(); });
}

// ---- Button.

// The push button, which draws its text beside the room of its graphic.
class Button::Widget final : public QPushButton, public LabeledWidget {
 public:
  explicit Widget(Button* owner) : LabeledWidget(owner) {}

  QSize sizeHint() const override {
    if (!hasGraphic()) return QPushButton::sizeHint();
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize text = textSize();
    if (text.isEmpty()) option.text.clear();
    const QSize content = owner_->contentSize(text);
    option.rect.setSize(content);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
  }
  QSize minimumSizeHint() const override { return hasGraphic() ? sizeHint() : QPushButton::minimumSizeHint(); }

  // Where the style puts the label, less the graphic's room: the text lines
  // up there as the button's alignment says.
  QRect textBox() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (owner_ != nullptr) area = area.marginsRemoved(owner_->graphicRoom());
    return QStyle::alignedRect(layoutDirection(), alignment(), textSize().boundedTo(area.size()), area);
  }

 protected:
  // The button's face is its style's box, which the style surface has
  // painted by now; only the label goes over it, never the platform's bevel,
  // which would hide the box's colours. The label lines up in what is left
  // beside the graphic as the button's alignment says.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (option.text.isEmpty()) return;
    option.rect = textBox();
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
  }

 private:
  bool hasGraphic() const { return owner_ != nullptr && owner_->getGraphic() != nullptr; }
  Qt::Alignment alignment() const { return owner_ != nullptr ? owner_->textBoxAlignment() : Qt::AlignCenter; }
  QSize textSize() const {
    if (text().isEmpty()) return {0, 0};
    return fontMetrics().size(Qt::TextShowMnemonic, text());
  }
};

std::shared_ptr<Button> Button::create(const std::string& text) {
  return std::shared_ptr<Button>(new Button(text), UiDeleter());
}

Button::Button(const std::string& text) : Button("Button", {"button"}, text) {}

Button::Button(std::string type, std::vector<std::string> styleClasses, const std::string& text)
    : ButtonBase(std::move(type), (requireUiThread(), std::make_unique<Widget>(this)), std::move(styleClasses)) {
  // Qt's default and auto-default buttons take Enter from any field in the
  // window; a button here answers only to its own activation.
  static_cast<QPushButton*>(button())->setAutoDefault(false);
  setAlignment(Pos::CENTER);
  // A click goes through fire(), as a program's does, so that a button that
  // refuses some activations refuses clicks too.
  QObject::connect(button(), &QAbstractButton::clicked, receiver_.get(), [this] { fire(); });
  setText(text);
}

void ButtonBase::fireAction() {
  if (!onAction_) return;
  // The handler may replace itself or drop the button: it runs from a copy.
  const EventHandler<ActionEvent> handler = onAction_;
  if (core::FailurePtr failure = core::failureOf([&] {
        ActionEvent event;
        handler(event);
      })) {
    reportCallbackFailure("button action failed", failure);
  }
}

namespace {

// Qt reads "&" in a button's text as a shortcut marker; ours is shown as written.
QString literal(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

}  // namespace

void Button::showText(const QString& text) { button()->setText(literal(text)); }

QRect Button::textBox() const {
  const auto* shown = dynamic_cast<const Widget*>(widget());
  return shown != nullptr ? shown->textBox() : QRect();
}

void Button::fire() {
  if (isActive()) fireAction();
}

// ---- Hyperlink.

std::shared_ptr<Hyperlink> Hyperlink::create(const std::string& text) {
  return std::shared_ptr<Hyperlink>(new Hyperlink(text), UiDeleter());
}

Hyperlink::Hyperlink(const std::string& text) : Button("Hyperlink", {"hyperlink"}, text) {
  if (QWidget* shown = widget()) shown->setCursor(Qt::PointingHandCursor);
}

void Hyperlink::setVisited(bool visited) {
  if (visited == visited_) return;
  visited_ = visited;
  pseudoClassStateChanged("visited", visited);
}

void Hyperlink::fire() {
  if (!isActive()) return;
  setVisited(true);
  fireAction();
}

// ---- CheckBox.

std::shared_ptr<CheckBox> CheckBox::create(const std::string& text) {
  return std::shared_ptr<CheckBox>(new CheckBox(text), UiDeleter());
}

CheckBox::CheckBox(const std::string& text) : ButtonBase("CheckBox", makeWidget<QCheckBox>(), {"check-box"}) {
  selected_.addListener(InvalidationListener::of([this](Observable&) {
    const bool selected = selected_.get();
    if (QAbstractButton* shown = box(); shown != nullptr && shown->isChecked() != selected) {
      shown->setChecked(selected);
    }
    // A program's write of the selection keeps the partial mark.
    if (indeterminate_.get()) showMark();
    pseudoClassStateChanged("selected", selected);
  }));
  indeterminate_.addListener(InvalidationListener::of([this](Observable&) {
    pseudoClassStateChanged("indeterminate", indeterminate_.get());
    showMark();
  }));
  // The user's click; a program's write comes back here with the value the
  // property already holds, which changes nothing.
  QObject::connect(box(), &QAbstractButton::toggled, receiver_.get(), [this](bool checked) {
    if (core::FailurePtr failure = core::failureOf([&] { selected_.set(checked); })) {
      reportCallbackFailure("check box listener failed", failure);
    }
  });
  // Qt tells of the click after the toggle, so the handler sees the new
  // mark. From a partial mark Qt moves to a full one, which it does not
  // count as a toggle: the click turns the selection over here.
  QObject::connect(box(), &QAbstractButton::clicked, receiver_.get(), [this] {
    if (indeterminate_.get()) {
      if (core::FailurePtr failure = core::failureOf([&] {
            indeterminate_.set(false);
            setSelected(!isSelected());
          })) {
        reportCallbackFailure("check box listener failed", failure);
      }
    }
    fireAction();
  });
  setText(text);
}

void CheckBox::fire() {
  if (!isActive()) return;
  const bool turned = !isSelected();
  setIndeterminate(false);
  setSelected(turned);
  fireAction();
}

// Qt counts a partial mark as checked: it is shown with the box's signals
// held, so that it never reads as a change of the selection.
void CheckBox::showMark() {
  auto* shown = static_cast<QCheckBox*>(box());
  if (shown == nullptr) return;
  const QSignalBlocker quiet(shown);
  if (indeterminate_.get()) {
    shown->setTristate(true);
    shown->setCheckState(Qt::PartiallyChecked);
  } else {
    shown->setCheckState(isSelected() ? Qt::Checked : Qt::Unchecked);
    shown->setTristate(false);
  }
}

void CheckBox::showText(const QString& text) { box()->setText(literal(text)); }

// The check box draws its text itself, after its mark; a graphic goes beside
// that box.
QRect CheckBox::textBox() const {
  QStyleOptionButton option;
  option.initFrom(box());
  option.text = box()->text();
  return box()->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box());
}

}  // namespace vesk::ui::toolkit
