#include "ui/toolkit/toggle_button.hpp"

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace vesk::ui::toolkit {

namespace {

std::shared_ptr<ToggleButton> sharedToggle(ToggleButton& toggle) {
  return std::static_pointer_cast<ToggleButton>(toggle.shared_from_this());
}

}  // namespace

// ---- ToggleButton.

std::shared_ptr<ToggleButton> ToggleButton::create(const std::string& text) {
  return std::shared_ptr<ToggleButton>(new ToggleButton(text), UiDeleter());
}

ToggleButton::ToggleButton(const std::string& text) : Button("ToggleButton", {"toggle-button"}, text) {
  watchSelected();
}

ToggleButton::ToggleButton(std::string type, std::unique_ptr<QAbstractButton> widget,
                           std::vector<std::string> styleClasses, const std::string& text)
    : Button(std::move(type), std::move(widget), std::move(styleClasses), text) {
  watchSelected();
}

ToggleButton::~ToggleButton() {
  if (std::shared_ptr<ToggleGroup> group = group_.lock()) group->left(*this);
}

void ToggleButton::watchSelected() {
  selected_.addListener(InvalidationListener::of([this](Observable&) {
    const bool selected = selected_.get();
    if (QAbstractButton* shown = button(); shown != nullptr && shown->isCheckable() && shown->isChecked() != selected)
      shown->setChecked(selected);
    pseudoClassStateChanged("selected", selected);
    if (std::shared_ptr<ToggleGroup> group = group_.lock()) group->memberChanged(*this);
  }));
}

void ToggleButton::setToggleGroup(const std::shared_ptr<ToggleGroup>& group) {
  std::shared_ptr<ToggleGroup> old = group_.lock();
  if (old == group) return;
  if (old) old->left(*this);
  group_ = group;
  if (group) group->joined(*this);
}

void ToggleButton::fire() {
  if (!isActive()) return;
  toggle();
  fireAction();
}

// ---- RadioButton.

// The radio button's widget: its mark follows the selected state, which
// only the control changes (a click goes through fire()).
class RadioButton::Widget final : public QRadioButton {
 public:
  Widget() {
    setCheckable(true);
    // Qt makes the radio buttons of one parent widget exclusive; here only
    // a group does that.
    setAutoExclusive(false);
  }

 protected:
  void nextCheckState() override {}
};

std::shared_ptr<RadioButton> RadioButton::create(const std::string& text) {
  return std::shared_ptr<RadioButton>(new RadioButton(text), UiDeleter());
}

RadioButton::RadioButton(const std::string& text)
    : ToggleButton("RadioButton", (requireUiThread(), std::make_unique<Widget>()), {"radio-button"}, text) {
  setAlignment(Pos::CENTER_LEFT);
}

void RadioButton::toggle() {
  if (getToggleGroup() == nullptr || !isSelected()) setSelected(!isSelected());
}

void RadioButton::showText(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  button()->setText(escaped);
}

// The radio button draws its text itself, after its mark; a graphic goes
// beside that box.
QRect RadioButton::textBox() const {
  QStyleOptionButton option;
  option.initFrom(button());
  option.text = button()->text();
  return button()->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button());
}

// ---- ToggleGroup.

std::vector<std::shared_ptr<ToggleButton>> ToggleGroup::getToggles() const {
  std::vector<std::shared_ptr<ToggleButton>> members;
  members.reserve(toggles_.size());
  for (ToggleButton* each : toggles_) members.push_back(sharedToggle(*each));
  return members;
}

void ToggleGroup::selectToggle(const std::shared_ptr<ToggleButton>& toggle) {
  if (toggle) {
    if (toggle->getToggleGroup().get() != this) return;
    toggle->setSelected(true);
  } else if (std::shared_ptr<ToggleButton> selected = selected_.get()) {
    selected->setSelected(false);
  }
}

void ToggleGroup::joined(ToggleButton& toggle) {
  toggles_.push_back(&toggle);
  if (toggle.isSelected()) memberChanged(toggle);
}

void ToggleGroup::left(ToggleButton& toggle) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), &toggle), toggles_.end());
  // Only while the toggle is alive can the property tell of it; one that
  // goes is forgotten quietly.
  if (selected_.get().get() == &toggle) selected_.set(nullptr);
}

void ToggleGroup::memberChanged(ToggleButton& toggle) {
  if (toggle.isSelected()) {
    // The group refers to the new one before the others turn off, so that
    // it tells of one change.
    selected_.set(sharedToggle(toggle));
    for (ToggleButton* each : std::vector<ToggleButton*>(toggles_))
      if (each != &toggle && each->isSelected()) each->setSelected(false);
  } else if (selected_.get().get() == &toggle) {
    selected_.set(nullptr);
  }
}

}  // namespace vesk::ui::toolkit
