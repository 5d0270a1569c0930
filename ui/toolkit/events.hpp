#pragma once
// The events the toolkit hands to its handlers. A handler that consumes an
// event tells its source not to go on with what it would do by itself: a
// consumed close request leaves the window open. Events are host objects of
// their logical classes (host_classes.hpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::toolkit {

class Event : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().event; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  explicit Event(std::string eventType) : eventType_(std::move(eventType)) {}

  const std::string& eventType() const noexcept { return eventType_; }
  void consume() noexcept { consumed_ = true; }
  bool isConsumed() const noexcept { return consumed_; }

 private:
  std::string eventType_;
  bool consumed_ = false;
};

// A button's press or a text field's Enter.
class ActionEvent final : public Event {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().actionEvent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  ActionEvent() : Event("ACTION") {}
};

class WindowEvent final : public Event {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().windowEvent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr std::string_view kCloseRequest = "WINDOW_CLOSE_REQUEST";
  static constexpr std::string_view kShown = "WINDOW_SHOWN";
  static constexpr std::string_view kHidden = "WINDOW_HIDDEN";
  explicit WindowEvent(std::string_view eventType) : Event(std::string(eventType)) {}
};

class DialogEvent final : public Event {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().dialogEvent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr std::string_view kShown = "DIALOG_SHOWN";
  static constexpr std::string_view kHidden = "DIALOG_HIDDEN";
  explicit DialogEvent(std::string_view eventType) : Event(std::string(eventType)) {}
};

class Node;

// The keys handlers tell apart by name; any other key is UNDEFINED and
// answers its Qt key code (getQtKey).
enum class KeyCode : std::uint8_t {
  UNDEFINED,
  ENTER,
  ESCAPE,
  TAB,
  SPACE,
  BACK_SPACE,
  DELETE,
  UP,
  DOWN,
  LEFT,
  RIGHT,
  HOME,
  END,
  PAGE_UP,
  PAGE_DOWN
};

// The name of a key for Qt's key code: Shift+Tab, which Qt calls Backtab,
// is TAB with Shift held; the keypad's Enter is ENTER.
KeyCode keyCodeOf(int qtKey) noexcept;

// A key pressed or released while the focus is in a scene. Filters see it
// from the scene's root down to the target, the node that has the focus
// (the root when nothing has); handlers see it as it rises from the target
// through the nodes whose controls left it unused. A consumed event goes
// no further, and the control it was meant for does not see it.
class KeyEvent final : public Event {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().keyEvent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  enum class Type : std::uint8_t { KEY_PRESSED, KEY_RELEASED };

  struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
  };

  KeyEvent(Type type, int qtKey, std::string text, Modifiers modifiers, std::shared_ptr<Node> target)
      : Event(type == Type::KEY_PRESSED ? "KEY_PRESSED" : "KEY_RELEASED"),
        type_(type),
        qtKey_(qtKey),
        code_(keyCodeOf(qtKey)),
        text_(std::move(text)),
        modifiers_(modifiers),
        target_(std::move(target)) {}

  Type getType() const noexcept { return type_; }
  KeyCode getCode() const noexcept { return code_; }
  int getQtKey() const noexcept { return qtKey_; }
  // The text the key types; empty for keys that type none.
  const std::string& getText() const noexcept { return text_; }
  bool isShiftDown() const noexcept { return modifiers_.shift; }
  bool isControlDown() const noexcept { return modifiers_.control; }
  bool isAltDown() const noexcept { return modifiers_.alt; }
  bool isMetaDown() const noexcept { return modifiers_.meta; }
  const std::shared_ptr<Node>& getTarget() const noexcept { return target_; }

 private:
  Type type_;
  int qtKey_;
  KeyCode code_;
  std::string text_;
  Modifiers modifiers_;
  std::shared_ptr<Node> target_;
};

enum class MouseButton : std::uint8_t { NONE, PRIMARY, MIDDLE, SECONDARY };

// A click: the button pressed and released over the same node. Its target
// is the innermost node under the pointer that takes the mouse (a
// mouse-transparent node is looked through); its position is in the
// coordinates of the node whose handler gets it.
class MouseEvent final : public Event {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().mouseEvent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  MouseEvent(MouseButton button, int clickCount, double x, double y, std::shared_ptr<Node> target)
      : Event("MOUSE_CLICKED"), button_(button), clickCount_(clickCount), x_(x), y_(y), target_(std::move(target)) {}

  MouseButton getButton() const noexcept { return button_; }
  int getClickCount() const noexcept { return clickCount_; }
  double getX() const noexcept { return x_; }
  double getY() const noexcept { return y_; }
  const std::shared_ptr<Node>& getTarget() const noexcept { return target_; }

 private:
  MouseButton button_;
  int clickCount_;
  double x_;
  double y_;
  std::shared_ptr<Node> target_;
};

template <class E>
using EventHandler = std::function<void(E&)>;

}  // namespace vesk::ui::toolkit
