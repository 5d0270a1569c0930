/*
 * Shows wrapped text that can be copied or edited in place through a context menu. An edit swaps a
 * text field in as the label's graphic, and finishEdit() puts back the graphic and display mode
 * saved by beginEdit(). Enter, Escape and loss of focus can all end the same edit, so editing_ is
 * cleared before the field is taken out and later arrivals find nothing to do.
 */
#include "ui/desktop/kit/component/typography.hpp"

#include <limits>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/clipboard.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

const core::execution::HostClassPtr& Typography::javaClass() { return KitHostClasses::get().typography; }

std::shared_ptr<Typography> Typography::create(const std::string& text) {
  std::shared_ptr<Typography> made(new Typography(text), toolkit::UiDeleter());
  // The handlers need a weak pointer to the label, which exists only after the shared_ptr has been
  // made.
  made->wire();
  return made;
}

Typography::Typography(const std::string& text)
    : Label(text),
      copyItem_(toolkit::MenuItem::create("Copy")),
      editItem_(toolkit::MenuItem::create("Edit")),
      menu_(toolkit::Menu::create()),
      editor_(toolkit::TextField::create()) {
  setWrapText(true);
  setMaxWidth(std::numeric_limits<double>::max());
  getStyleClass().add("vesk-typography");
  menu_->getItems().setAll({copyItem_, editItem_});
}

void Typography::wire() {
  const std::weak_ptr<Typography> weak = std::static_pointer_cast<Typography>(shared_from_this());
  copyItem_->setOnAction([weak](toolkit::ActionEvent&) {
    if (auto label = weak.lock()) label->copy();
  });
  editItem_->setOnAction([weak](toolkit::ActionEvent&) {
    if (auto label = weak.lock()) label->beginEdit();
  });
  editor_->setOnAction([weak](toolkit::ActionEvent&) {
    if (auto label = weak.lock()) label->commitEdit();
  });
  editor_->setOnKeyPressed([weak](toolkit::KeyEvent& event) {
    if (event.getCode() != toolkit::KeyCode::ESCAPE) return;
    auto label = weak.lock();
    if (!label) return;
    // Set before the edit ends, so that a focus loss caused by taking the field away is not read
    // as a commit.
    label->cancelling_ = true;
    label->cancelEdit();
    event.consume();
  });
  editor_->focusedProperty()->addListener(toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    auto label = weak.lock();
    if (!label) return;
    // Runs on gaining focus as well as on losing it; both clear cancelling_, so a mark left by an
    // earlier Escape does not reach past the next focus change.
    if (!label->editor_->isFocused() && label->editing_ && !label->cancelling_) label->commitEdit();
    label->cancelling_ = false;
  }));
  const auto refresh = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto label = weak.lock()) label->refreshMenu();
  });
  copyable_.addListener(refresh);
  editable_.addListener(refresh);
  // The listeners fire only on later changes, so the starting state is applied by hand: both flags
  // are false and no menu is set.
  refreshMenu();
}

void Typography::refreshMenu() {
  copyItem_->setVisible(copyable_.get());
  editItem_->setVisible(editable_.get());
  setContextMenu(copyable_.get() || editable_.get() ? menu_ : nullptr);
}

// Takes the label's own text, so during an open edit it copies the old text and not what is being
// typed.
void Typography::copy() { toolkit::Clipboard::putString(getText()); }

void Typography::beginEdit() {
  // A second call during an edit would save the editor itself as the graphic to restore.
  if (!editable_.get() || editing_) return;
  editing_ = true;
  savedGraphic_ = getGraphic();
  savedDisplay_ = getContentDisplay();
  editor_->setText(getText());
  setGraphic(editor_);
  // Hides the label's text, so that the field alone is seen.
  setContentDisplay(toolkit::ContentDisplay::GRAPHIC_ONLY);
  editor_->requestFocus();
  editor_->selectAll();
}

void Typography::commitEdit() {
  if (!editing_) return;
  const std::string text = editor_->getText();
  // The edit is closed before the text is set and the handler runs, so a handler may begin a new
  // edit, and a focus loss on the way cannot commit twice.
  finishEdit();
  setText(text);
  if (onEditCommit_) {
    // The handler may replace itself: it runs from a copy.
    const toolkit::EventHandler<toolkit::ActionEvent> handler = onEditCommit_;
    toolkit::ActionEvent event;
    handler(event);
  }
}

void Typography::cancelEdit() {
  if (editing_) finishEdit();
}

void Typography::finishEdit() {
  // Must come first: setGraphic() can take the focus from the field, and its listener commits
  // while editing_ is true.
  editing_ = false;
  setGraphic(savedGraphic_);
  setContentDisplay(savedDisplay_.value_or(toolkit::ContentDisplay::LEFT));
  savedGraphic_.reset();
  savedDisplay_.reset();
}

}  // namespace vesk::ui::desktop::kit
