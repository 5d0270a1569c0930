#include "ui/desktop/kit/component/checkbox.hpp"

#include <QCheckBox>
#include <QSignalBlocker>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Checkbox::javaClass() { return KitHostClasses::get().checkbox; }

std::shared_ptr<Checkbox> Checkbox::create(const std::string& text) {
  return std::shared_ptr<Checkbox>(new Checkbox(text), toolkit::UiDeleter());
}

Checkbox::Checkbox(const std::string& text) : CheckBox(text) {
  getStyleClass().add("vesk-checkbox");
  indeterminate_.addListener(toolkit::InvalidationListener::of([this](toolkit::Observable&) {
    pseudoClassStateChanged("indeterminate", indeterminate_.get());
    showMark();
  }));
  // Registered after the toolkit's own: a toggle ends the partial mark, and
  // a program's write of the selection keeps it.
  selectedProperty().addListener(toolkit::InvalidationListener::of([this](toolkit::Observable&) { showMark(); }));
  if (auto* box = qobject_cast<QCheckBox*>(widget()); box != nullptr) {
    // From a partial mark Qt moves to a full one, which it does not count as
    // a toggle: the click toggles the selection here.
    QObject::connect(box, &QCheckBox::clicked, receiver_.get(), [this] {
      if (!indeterminate_.get()) return;
      if (core::FailurePtr failure = core::failureOf([&] {
            indeterminate_.set(false);
            setSelected(!isSelected());
          })) {
        toolkit::reportCallbackFailure("check box listener failed", failure);
      }
    });
  }
}

// Qt counts a partial mark as checked: it is shown with the box's signals
// held, so that it never reads as a change of the selection.
void Checkbox::showMark() {
  auto* box = qobject_cast<QCheckBox*>(widget());
  if (box == nullptr) return;
  const QSignalBlocker quiet(box);
  if (indeterminate_.get()) {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
  } else {
    box->setCheckState(isSelected() ? Qt::Checked : Qt::Unchecked);
    box->setTristate(false);
  }
}

}  // namespace vesk::ui::desktop::kit
