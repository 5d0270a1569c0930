#pragma once
// The events the toolkit hands to its handlers. A handler that consumes an
// event tells its source not to go on with what it would do by itself: a
// consumed close request leaves the window open.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::ui::toolkit {

class Event {
 public:
  explicit Event(std::string eventType) : eventType_(std::move(eventType)) {}
  virtual ~Event() = default;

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
  ActionEvent() : Event("ACTION") {}
};

class WindowEvent final : public Event {
 public:
  static constexpr std::string_view kCloseRequest = "WINDOW_CLOSE_REQUEST";
  static constexpr std::string_view kShown = "WINDOW_SHOWN";
  static constexpr std::string_view kHidden = "WINDOW_HIDDEN";
  explicit WindowEvent(std::string_view eventType) : Event(std::string(eventType)) {}
};

class DialogEvent final : public Event {
 public:
  static constexpr std::string_view kShown = "DIALOG_SHOWN";
  static constexpr std::string_view kHidden = "DIALOG_HIDDEN";
  explicit DialogEvent(std::string_view eventType) : Event(std::string(eventType)) {}
};

template <class E>
using EventHandler = std::function<void(E&)>;

}  // namespace vesk::ui::toolkit
