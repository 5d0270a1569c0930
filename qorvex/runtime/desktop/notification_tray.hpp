#pragma once
// The client's icon in the desktop's notification area. A click on it calls
// `show`; its menu has "打开 Qorvex CLI" (show) and "退出" (exit). The icon and
// its menu live on the toolkit's UI thread, which also runs both callbacks.

#include <functional>
#include <memory>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace vesk::ui::toolkit {
class Platform;
}

namespace qorvex::runtime {

class WindowsTray final : public NotificationArea::Icon {
 public:
  using Action = std::function<void()>;
  // Whether the desktop has a notification area; asked on the UI thread.
  using Availability = std::function<bool()>;

  // Adds the icon and returns once it is shown. Fails with "无法创建 Windows 托盘图标"
  // when the desktop has no notification area (common on Linux: the client
  // then runs without an icon), with "无法加载 Qorvex CLI 图标" when the picture
  // cannot be made, and when the toolkit does not run. Not on the UI thread.
  WindowsTray(std::shared_ptr<vesk::ui::toolkit::Platform> platform, Action show, Action exit,
              Availability available = nullptr);
  // Removes the icon. When the toolkit exits first, its exit removes the icon.
  ~WindowsTray() override;

  WindowsTray(const WindowsTray&) = delete;
  WindowsTray& operator=(const WindowsTray&) = delete;

  // Removes the icon before it returns; idempotent. Not from `show` or `exit`.
  void close() override;

  // The icon's object name; it is a child of the Qt application.
  static constexpr const char* kObjectName = "qorvex-tray";

 private:
  struct Widgets;

  std::shared_ptr<vesk::ui::toolkit::Platform> platform_;
  std::shared_ptr<Widgets> widgets_;  // made, touched and destroyed on the UI thread
};

// The notification area of the toolkit's desktop.
class ToolkitNotificationArea final : public NotificationArea {
 public:
  explicit ToolkitNotificationArea(std::shared_ptr<vesk::ui::toolkit::Platform> platform);
  std::unique_ptr<Icon> attach(std::function<void()> show, std::function<void()> exit) override;

 private:
  std::shared_ptr<vesk::ui::toolkit::Platform> platform_;
};

}  // namespace qorvex::runtime
