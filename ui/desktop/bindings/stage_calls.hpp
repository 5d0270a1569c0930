#pragma once
// The desktop module's calls of windows and scenes: the window of the
// process's one toolkit, texts that cross as host strings (null for none)
// and close-request handlers that are guest functions.

#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

struct WindowCalls {
  static void hide(toolkit::Window& self);
  // A null handler clears it.
  static void setOnCloseRequest(toolkit::Window& self, const std::shared_ptr<binding::HostEventHandler>& handler);
};

struct StageCalls {
  // A hidden window of `Platform::instance()`, which closes it at its exit.
  static std::shared_ptr<toolkit::Stage> create();
  static void close(toolkit::Stage& self);
  static void setIconified(toolkit::Stage& self, bool iconified);
  static void setMinHeight(toolkit::Stage& self, double height);
  static void setMinWidth(toolkit::Stage& self, double width);
  static void setScene(toolkit::Stage& self, const std::shared_ptr<toolkit::Scene>& scene);
  // A null title is the empty one.
  static void setTitle(toolkit::Stage& self, const std::string* title);
  static void show(toolkit::Stage& self);
  static void toFront(toolkit::Stage& self);
};

struct SceneCalls {
  // A null root fails with NullPointerFailure, as the host's does.
  static std::shared_ptr<toolkit::Scene> create(const std::shared_ptr<toolkit::Parent>& root, double width,
                                                double height);
  // The scene's own list of style sheet addresses, held as the scene is.
  static std::shared_ptr<toolkit::HostObservableListType> getStylesheets(toolkit::Scene& self);
};

}  // namespace vesk::ui::desktop::bindings
