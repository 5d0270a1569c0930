#pragma once
// Controls that show a text of their own: the base `Labeled`, the push
// button and the check box. Each is a stock Qt widget, so that focus,
// keyboard activation and accessibility come with it.
//
// A labeled control may show a graphic, a node of its own placed beside the
// text as the content display says (LEFT: before it, GRAPHIC_ONLY: the
// graphic alone, TEXT_ONLY: the text alone, ...) with the graphic-text gap
// between them; the control's sizes make room for it. The style sets the
// content display, the gap, wrapping, the text alignment and the alignment
// ("-fx-content-display", "-fx-graphic-text-gap", "-fx-wrap-text",
// "-fx-text-alignment", "-fx-alignment"); where it declares one, it wins over
// the value code set, as it does for padding. The alignment places text and
// graphic together in the control's content area (centre-left by default; a
// push button centres them); the text alignment lines up a text's lines.
//
// The text is a property: a program's write and every real change tell its
// listeners at once, an equal write tells nobody, and a new text asks for a
// layout pass (the widget's size hints change with it). Wrapping is a flag
// the subclass shows where its widget can wrap (a label); buttons and check
// boxes keep one line and only remember it. Texts show as written: neither
// markup nor "&" shortcut markers are read from them.
//
// Handlers run inside Qt's callbacks: a failing handler is logged and the
// event loop goes on. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/style_layout.hpp"

namespace vesk::ui::toolkit {

// Where a labeled control's graphic goes with respect to its text.
enum class ContentDisplay : std::uint8_t { TOP, BOTTOM, LEFT, RIGHT, CENTER, GRAPHIC_ONLY, TEXT_ONLY };
using ContentDisplayEnum = ToolkitEnum<ContentDisplay, &HostClasses::contentDisplay>;

// How the lines of a text line up with each other.
enum class TextAlignment : std::uint8_t { LEFT, CENTER, RIGHT, JUSTIFY };
using TextAlignmentEnum = ToolkitEnum<TextAlignment, &HostClasses::textAlignment>;

class Labeled;

// The widget of a labeled control that shows a graphic beside its text: it
// asks its control where the text goes. The control lets go of it before
// the control goes.
class LabeledWidget {
 public:
  void release() noexcept { owner_ = nullptr; }

 protected:
  explicit LabeledWidget(Labeled* owner) : owner_(owner) {}
  ~LabeledWidget() = default;
  Labeled* owner_;
};

class Labeled : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().labeled; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  ~Labeled() override;

  const std::string& getText() const noexcept { return text_.get(); }
  void setText(const std::string& text);
  StringProperty& textProperty() noexcept { return text_; }

  bool isWrapText() const noexcept { return wrapText_.get(); }
  void setWrapText(bool wrap);

  // The graphic: a node that leaves the parent it had, or null for none.
  const std::shared_ptr<Node>& getGraphic() const noexcept { return graphic_; }
  void setGraphic(std::shared_ptr<Node> graphic);
  ContentDisplay getContentDisplay() const noexcept { return contentDisplay_.get(); }
  void setContentDisplay(ContentDisplay display);
  // Pixels between graphic and text (4 by default); negative counts as 0.
  double getGraphicTextGap() const noexcept { return gap_.get(); }
  void setGraphicTextGap(double gap);
  TextAlignment getTextAlignment() const noexcept { return textAlignment_.get(); }
  void setTextAlignment(TextAlignment alignment);
  Pos getAlignment() const noexcept { return alignment_.get(); }
  void setAlignment(Pos alignment);

  void applyStyle(const css::ComputedStyle& style) override;
  std::span<const std::shared_ptr<Node>> childNodes() const override { return graphicSlot_; }

  // For the widget. Whether it shows its text (not with GRAPHIC_ONLY).
  bool showsText() const noexcept { return getContentDisplay() != ContentDisplay::GRAPHIC_ONLY; }
  // The room the graphic takes beside the text, which the widget leaves
  // free around it; none without a graphic (or with TEXT_ONLY, GRAPHIC_ONLY,
  // CENTER or no text).
  QMargins graphicRoom() const;
  // The size of text and graphic together, for a text of size `text`.
  QSize contentSize(QSize text) const;
  // The graphic's box next to the box the text takes in the widget, lined
  // up across it as the text is in its area.
  QRect graphicBox(const QRect& text, Qt::Alignment alignment) const;
  // How the box of the text lines up in the widget's content area.
  virtual Qt::Alignment textBoxAlignment() const;

 protected:
  Labeled(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses);

  // Puts the text into the widget.
  virtual void showText(const QString& text) = 0;
  // Lets the widget wrap its text, where it can.
  virtual void showWrapText(bool) {}
  // Lines the text up in the widget.
  virtual void showTextAlignment(TextAlignment) {}
  // Places the text's box in the widget as textBoxAlignment() says.
  virtual void showContentAlignment(Qt::Alignment) {}
  // The box the widget's text takes now, in the widget; where the graphic
  // goes beside it.
  virtual QRect textBox() const = 0;

  void layoutChildren() override;
  // With a graphic the widget's size hint counts the graphic as it is now.
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;

  // The widget's content changed with the graphic's place: its hints, its
  // layout and its painting follow.
  void contentChanged();
  // Puts the text into the widget again, for a subclass whose showText()
  // decides differently now.
  void showTextNow();

  SignalReceiver receiver_{*this};

 private:
  void releaseChild(const std::shared_ptr<Node>& child) override;
  // The widget follows the value in force.
  void showWrap();
  void showContentDisplay();
  void showAlignment();
  void showPlacement();
  bool hasRoom() const;

  StringProperty text_;
  // Each the style's while it sets one, else code's (style_layout.hpp).
  StyledValue<bool> wrapText_{false};
  StyledValue<ContentDisplay> contentDisplay_{ContentDisplay::LEFT};
  StyledValue<double> gap_{4.0};
  StyledValue<TextAlignment> textAlignment_{TextAlignment::LEFT};
  StyledValue<Pos> alignment_{Pos::CENTER_LEFT};
  std::shared_ptr<Node> graphic_;
  std::vector<std::shared_ptr<Node>> graphicSlot_;  // the graphic, or nothing
};

// The buttons: labeled controls that the user activates. The action
// handler gets one ActionEvent per activation, whether by mouse, by keyboard
// or by a program's fire(); a disabled button ignores fire().
class ButtonBase : public Labeled {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().buttonBase; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Null clears it.
  void setOnAction(EventHandler<ActionEvent> handler) { onAction_ = std::move(handler); }
  const EventHandler<ActionEvent>& getOnAction() const noexcept { return onAction_; }
  // Activates the button as a click would.
  virtual void fire() = 0;

  // Armed while the user holds it pressed (the mouse on it, or the space
  // key down), shown by the ":armed" pseudo class.
  bool isArmed() const noexcept { return armed_.get(); }
  // Follow it only: the button sets it.
  BooleanProperty& armedProperty() noexcept { return armed_; }
  std::shared_ptr<BooleanProperty> armedHandle() { return sharedObservable(shared_from_this(), armed_); }
  void arm() { armed_.set(true); }
  void disarm() { armed_.set(false); }

 protected:
  ButtonBase(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses);
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  // Whether the button and every pane it is in are enabled.
  bool isActive() const { return widget() != nullptr && widget()->isEnabled(); }
  // Runs the handler, once.
  void fireAction();

 private:
  EventHandler<ActionEvent> onAction_;
  BooleanProperty armed_;
};

// A push button: type selector "Button", style class "button". Its text,
// with the graphic beside it, is centred unless its alignment says otherwise.
class Button : public ButtonBase {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().button; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Button> create(const std::string& text = {});
  explicit Button(const std::string& text);

  void fire() override;

 protected:
  // A push button of another type selector and style classes (a link's).
  Button(std::string type, std::vector<std::string> styleClasses, const std::string& text);
  void showText(const QString& text) override;
  QRect textBox() const override;

 private:
  class Widget;
};

// A link: type selector "Hyperlink", style class "hyperlink"; a button
// drawn as its text alone, under a pointing hand. Its first activation
// marks it visited, shown by the ":visited" pseudo class.
class Hyperlink final : public Button {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().hyperlink; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Hyperlink> create(const std::string& text = {});
  explicit Hyperlink(const std::string& text);

  bool isVisited() const noexcept { return visited_; }
  void setVisited(bool visited);
  void fire() override;

 private:
  bool visited_ = false;
};

// A check box: type selector "CheckBox", style class "check-box". Its mark
// and text keep to the left of the box whatever its alignment. The
// selected property follows the box both ways, and the ":selected" pseudo
// class follows the property, so that a sheet can restyle a checked box.
// A click turns the mark over and then fires the action; so does fire().
class CheckBox : public ButtonBase {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().checkBox; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<CheckBox> create(const std::string& text = {});
  explicit CheckBox(const std::string& text);

  bool isSelected() const noexcept { return selected_.get(); }
  void setSelected(bool selected) { selected_.set(selected); }
  BooleanProperty& selectedProperty() noexcept { return selected_; }
  // The partial mark, shown over whatever the selected flag holds
  // (":indeterminate"); the user's toggle, or fire(), turns the selected
  // flag over and ends it, while a program's write of the selection keeps it.
  bool isIndeterminate() const noexcept { return indeterminate_.get(); }
  void setIndeterminate(bool indeterminate) { indeterminate_.set(indeterminate); }
  BooleanProperty& indeterminateProperty() noexcept { return indeterminate_; }

  void fire() override;

 protected:
  void showText(const QString& text) override;
  QRect textBox() const override;
  Qt::Alignment textBoxAlignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }

 private:
  QAbstractButton* box() const { return button(); }
  // The box shows the mark the two flags make.
  void showMark();

  BooleanProperty selected_;
  BooleanProperty indeterminate_;
};

// Logs a failure that reached a Qt callback, which must not let it through.
void reportCallbackFailure(const char* what, const core::FailurePtr& failure);

}  // namespace vesk::ui::toolkit
