#pragma once
// Buttons that stay down: the toggle button, the radio button and the group
// that lets at most one of its members be selected.
//
// A toggle button (type selector "ToggleButton", style class
// "toggle-button") is a push button with a selected state: each activation
// (a click, the keyboard, fire()) turns it over and then fires the action.
// The ":selected" pseudo class follows the state.
//
// A radio button (type selector "RadioButton", style class "radio-button")
// shows a round mark before its text. In a group an activation only turns it
// on (a selected member stays selected); outside a group it turns it over,
// off as well as on.
//
// A toggle group: selecting a member deselects the one selected before; the
// group's selected toggle follows its members, and reads null when none is
// selected (a click that turns the selected member off leaves none). A
// member that leaves the group while selected stays selected, and the group
// then selects nothing. The group refers to its members without keeping
// them. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::toolkit {

class ToggleGroup;

class ToggleButton : public Button {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().toggleButton; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<ToggleButton> create(const std::string& text = {});
  explicit ToggleButton(const std::string& text);
  ~ToggleButton() override;

  bool isSelected() const noexcept { return selected_.get(); }
  void setSelected(bool selected) { selected_.set(selected); }
  BooleanProperty& selectedProperty() noexcept { return selected_; }
  std::shared_ptr<BooleanProperty> selectedHandle() { return sharedObservable(shared_from_this(), selected_); }

  // The group the button is in, or null; joining one leaves the one before.
  std::shared_ptr<ToggleGroup> getToggleGroup() const { return group_.lock(); }
  void setToggleGroup(const std::shared_ptr<ToggleGroup>& group);

  void fire() override;

 protected:
  ToggleButton(std::string type, std::unique_ptr<QAbstractButton> widget, std::vector<std::string> styleClasses,
               const std::string& text);
  // What one activation does to the state.
  virtual void toggle() { setSelected(!isSelected()); }

 private:
  void watchSelected();

  BooleanProperty selected_;
  std::weak_ptr<ToggleGroup> group_;
};

class RadioButton : public ToggleButton {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().radioButton; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<RadioButton> create(const std::string& text = {});
  explicit RadioButton(const std::string& text);

 protected:
  void toggle() override;
  void showText(const QString& text) override;
  QRect textBox() const override;
  Qt::Alignment textBoxAlignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }

 private:
  class Widget;
};

class ToggleGroup final : public core::execution::HostObject, public std::enable_shared_from_this<ToggleGroup> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().toggleGroup; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The members, in the order they joined (those still there).
  std::vector<std::shared_ptr<ToggleButton>> getToggles() const;
  std::shared_ptr<ToggleButton> getSelectedToggle() const { return selected_.get(); }
  ReferenceProperty<ToggleButton>& selectedToggleProperty() noexcept { return selected_; }
  // Selects `toggle` (a member; null deselects the selected one).
  void selectToggle(const std::shared_ptr<ToggleButton>& toggle);

 private:
  friend class ToggleButton;
  void joined(ToggleButton& toggle);
  void left(ToggleButton& toggle);
  // A member's state changed.
  void memberChanged(ToggleButton& toggle);

  std::vector<ToggleButton*> toggles_;  // each takes itself out as it leaves or goes
  ReferenceProperty<ToggleButton> selected_;
};

}  // namespace vesk::ui::toolkit
