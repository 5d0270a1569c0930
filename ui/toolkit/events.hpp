#pragma once
// The events the toolkit hands to its handlers. A handler that consumes an
// event tells its source not to go on with what it would do by itself: a
// consumed close request leaves the window open. Events are host objects of
// their logical classes (host_classes.hpp).

#include <functional>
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

template <class E>
using EventHandler = std::function<void(E&)>;

}  // namespace vesk::ui::toolkit
