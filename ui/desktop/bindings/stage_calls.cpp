/*
 * Forwards the guest's window, stage and scene calls to the toolkit, adapting what differs between
 * the two sides: guest close handlers become toolkit event handlers, a null title becomes empty
 * text, and new stages are tied to the process's one Platform.
 */
#include "ui/desktop/bindings/stage_calls.hpp"

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/bindings/event_handlers.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::desktop::bindings {

void WindowCalls::hide(toolkit::Window& self) { self.hide(); }

void WindowCalls::setOnCloseRequest(toolkit::Window& self, const std::shared_ptr<binding::HostEventHandler>& handler) {
  // The template argument fixes the event type, so that the handler fits the window's close
  // request.
  self.setOnCloseRequest(eventHandlerOf<toolkit::WindowEvent>(handler));
}

std::shared_ptr<toolkit::Stage> StageCalls::create() { return toolkit::Stage::create(toolkit::Platform::instance()); }

void StageCalls::close(toolkit::Stage& self) { self.close(); }

void StageCalls::setIconified(toolkit::Stage& self, bool iconified) { self.setIconified(iconified); }

void StageCalls::setMinHeight(toolkit::Stage& self, double height) { self.setMinHeight(height); }

void StageCalls::setMinWidth(toolkit::Stage& self, double width) { self.setMinWidth(width); }

void StageCalls::setScene(toolkit::Stage& self, const std::shared_ptr<toolkit::Scene>& scene) { self.setScene(scene); }

void StageCalls::setTitle(toolkit::Stage& self, const std::string* title) { self.setTitle(title ? *title : ""); }

void StageCalls::show(toolkit::Stage& self) { self.show(); }

void StageCalls::toFront(toolkit::Stage& self) { self.toFront(); }

std::shared_ptr<toolkit::Scene> SceneCalls::create(const std::shared_ptr<toolkit::Parent>& root, double width,
                                                   double height) {
  if (!root) throw core::NullPointerFailure();
  return toolkit::Scene::create(root, width, height);
}

std::shared_ptr<toolkit::HostObservableListType> SceneCalls::getStylesheets(toolkit::Scene& self) {
  // The list is a part of the scene, so it is handed out together with a share of the scene.
  // shared_from_this needs a scene that a shared_ptr already owns, as one from create is.
  return toolkit::sharedObservable(self.shared_from_this(), self.getStylesheets());
}

}  // namespace vesk::ui::desktop::bindings
