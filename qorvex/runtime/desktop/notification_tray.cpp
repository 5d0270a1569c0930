#include "qorvex/runtime/desktop/notification_tray.hpp"

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/platform.hpp"

namespace qorvex::runtime {

using vesk::core::IllegalStateFailure;

// UI thread only.
struct WindowsTray::Widgets {
  std::unique_ptr<QMenu> menu;
  QSystemTrayIcon* icon = nullptr;  // a child of the application

  void remove() {
    if (icon != nullptr) {
      icon->hide();
      delete icon;
      icon = nullptr;
    }
    menu.reset();
  }
};

namespace {

// The client's picture: a filled disc with the initial, drawn at 64 pixels
// and scaled by the notification area.
QIcon clientIcon() {
  QPixmap picture(64, 64);
  if (picture.isNull()) return {};
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x25, 0x63, 0xEB));
  painter.drawEllipse(2, 2, 60, 60);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(38);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Q"));
  painter.end();
  return QIcon(picture);
}

// A failing callback stays here: it is logged and the icon goes on.
void guarded(const WindowsTray::Action& action) {
  if (vesk::core::FailurePtr failure = vesk::core::failureOf(action)) {
    vesk::log::DependencyLogProvider::instance()
        .getLogger("qorvex.runtime.tray")
        ->logEvent(vesk::log::DependencyLogLevel::ERROR, "tray action failed", failure);
  }
}

}  // namespace

WindowsTray::WindowsTray(std::shared_ptr<vesk::ui::toolkit::Platform> platform, Action show, Action exit,
                         Availability available)
    : platform_(std::move(platform)), widgets_(std::make_shared<Widgets>()) {
  if (!platform_) throw vesk::core::NullPointerFailure("platform");
  if (!show) throw vesk::core::NullPointerFailure("show");
  if (!exit) throw vesk::core::NullPointerFailure("exit");
  if (!available) available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  platform_->runAndWait([&, widgets = widgets_] {
    if (!available()) throw IllegalStateFailure("无法创建 Windows 托盘图标");
    QIcon picture = clientIcon();
    if (picture.isNull()) throw IllegalStateFailure("无法加载 Qorvex CLI 图标");
    widgets->menu = std::make_unique<QMenu>();
    QObject::connect(widgets->menu->addAction(QStringLiteral("打开 Qorvex CLI")), &QAction::triggered,
                     [show](bool) { guarded(show); });
    QObject::connect(widgets->menu->addAction(QStringLiteral("退出")), &QAction::triggered,
                     [exit](bool) { guarded(exit); });
    widgets->icon = new QSystemTrayIcon(picture, QCoreApplication::instance());
    widgets->icon->setObjectName(QString::fromLatin1(kObjectName));
    widgets->icon->setToolTip(QStringLiteral("Qorvex CLI"));
    // The menu opens on the secondary button by itself; a plain click shows
    // the window.
    widgets->icon->setContextMenu(widgets->menu.get());
    QObject::connect(widgets->icon, &QSystemTrayIcon::activated, [show](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) guarded(show);
    });
    widgets->icon->show();
  });
  // The widgets go with the application when the toolkit ends before close.
  platform_->addExitHook([widgets = widgets_] { widgets->remove(); });
}

WindowsTray::~WindowsTray() {
  try {
    close();
  } catch (const vesk::core::Failure&) {
    // The toolkit has ended, and its exit removed the icon.
  }
}

void WindowsTray::close() {
  auto remove = [widgets = widgets_] { widgets->remove(); };
  if (platform_->isFxApplicationThread()) {
    remove();
  } else {
    platform_->runAndWait(remove);
  }
}

ToolkitNotificationArea::ToolkitNotificationArea(std::shared_ptr<vesk::ui::toolkit::Platform> platform)
    : platform_(std::move(platform)) {
  if (!platform_) throw vesk::core::NullPointerFailure("platform");
}

std::unique_ptr<NotificationArea::Icon> ToolkitNotificationArea::attach(std::function<void()> show,
                                                                        std::function<void()> exit) {
  return std::make_unique<WindowsTray>(platform_, std::move(show), std::move(exit));
}

}  // namespace qorvex::runtime
