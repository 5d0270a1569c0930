#pragma once
// dev.vesklanguage.ui.component.Typography: a label that wraps its text and
// may grow to the full width it is offered, style class "vesk-typography".
// Its text is the label's (getText, setText).
//
// Its context menu offers "Copy" while copyable (the text goes to the
// clipboard as plain text) and "Edit" while editable; with neither there is
// no menu. An edit shows a text field in the label's place with the text
// selected: Enter or the field's losing the focus commits it (the label
// takes the field's text and the edit-commit handler is told once), Escape
// ends it and keeps the old text. Turning editable off leaves an open edit
// open. UI thread only.

#include <memory>
#include <optional>
#include <string>

#include <QMenu>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/toolkit/events.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/menu.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::kit {

class Typography final : public ui::toolkit::Label {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Typography> create(const std::string& text = {});

  bool isCopyable() const noexcept { return copyable_.get(); }
  void setCopyable(bool copyable) { copyable_.set(copyable); }
  bool isEditable() const noexcept { return editable_.get(); }
  void setEditable(bool editable) { editable_.set(editable); }
  // Null clears it.
  void setOnEditCommit(ui::toolkit::EventHandler<ui::toolkit::ActionEvent> handler) {
    onEditCommit_ = std::move(handler);
  }

  // Opens an edit, when editable and none is open.
  void beginEdit();
  // Commits the open edit; nothing without one.
  void commitEdit();
  // Ends the open edit without a commit.
  void cancelEdit();
  bool isEditing() const noexcept { return editing_; }
  // Puts the text on the clipboard.
  void copy();

  const std::shared_ptr<ui::toolkit::Menu>& menu() const noexcept { return menu_; }
  const std::shared_ptr<ui::toolkit::MenuItem>& copyItem() const noexcept { return copyItem_; }
  const std::shared_ptr<ui::toolkit::MenuItem>& editItem() const noexcept { return editItem_; }
  const std::shared_ptr<ui::toolkit::TextField>& editor() const noexcept { return editor_; }

 private:
  explicit Typography(const std::string& text);
  void wire();
  void refreshMenu();
  void finishEdit();

  ui::toolkit::BooleanProperty copyable_{false};
  ui::toolkit::BooleanProperty editable_{false};
  std::shared_ptr<ui::toolkit::MenuItem> copyItem_;
  std::shared_ptr<ui::toolkit::MenuItem> editItem_;
  std::shared_ptr<ui::toolkit::Menu> menu_;
  std::shared_ptr<ui::toolkit::TextField> editor_;
  std::shared_ptr<ui::toolkit::Node> savedGraphic_;
  std::optional<ui::toolkit::ContentDisplay> savedDisplay_;
  ui::toolkit::EventHandler<ui::toolkit::ActionEvent> onEditCommit_;
  bool editing_ = false;
  bool cancelling_ = false;
};

}  // namespace vesk::ui::desktop::kit
