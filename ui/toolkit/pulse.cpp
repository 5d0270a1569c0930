/*
 * Gathers requests for work into one posted event and, when it arrives, runs hooks, styles and
 * layouts over the registered scenes. `request` is the single way in, and `pending_` keeps it to
 * one event in flight. `event` takes the posted event and calls `run`, which asks for another
 * pulse if a scene still needs one. Hooks and scenes may come and go while a pulse runs, so `run`
 * mostly works on copies.
 */
#include "ui/toolkit/pulse.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <algorithm>
#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr const char* kObjectName = "vesk-toolkit-pulse";

QEvent::Type pulseEventType() {
  // Each registration hands out a new number, so it is done once; otherwise `event` would not
  // recognise what `request` posted.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void logFailure(std::string_view what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, std::string(what), failure);
}

}  // namespace

Pulse& Pulse::current() {
  requireUiThread();
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) throw core::IllegalStateFailure("the toolkit's pulse needs the running application");
  // Looked up under the application rather than kept in a static, so a later application gets a
  // pulse of its own instead of a dangling pointer.
  if (auto* found = dynamic_cast<Pulse*>(
          application->findChild<QObject*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly))) {
    return *found;
  }
  auto* pulse = new Pulse();
  pulse->setObjectName(QString::fromLatin1(kObjectName));
  pulse->setParent(application);  // goes with the application
  return *pulse;
}

void Pulse::request() {
  if (pending_) return;
  pending_ = true;
  // Low priority lets events already posted at normal priority go first, so that their changes
  // share this pulse. Qt owns the event once posted.
  QCoreApplication::postEvent(this, new QEvent(pulseEventType()), Qt::LowEventPriority);
}

std::uint64_t Pulse::addAnimationHook(Hook hook) {
  if (!hook) throw core::NullPointerFailure("hook");
  animationHooks_.emplace_back(nextHook_, std::move(hook));
  request();
  // Both kinds of hook draw on one counter, so an id is in one list at most: an animation hook
  // gets 1, a paint hook then 2, and `removeHook(1)` leaves the second alone.
  return nextHook_++;
}

std::uint64_t Pulse::addPaintHook(Hook hook) {
  if (!hook) throw core::NullPointerFailure("hook");
  paintHooks_.emplace_back(nextHook_, std::move(hook));
  request();
  return nextHook_++;
}

void Pulse::removeHook(std::uint64_t id) {
  const auto matches = [id](const auto& entry) { return entry.first == id; };
  std::erase_if(animationHooks_, matches);
  std::erase_if(paintHooks_, matches);
}

void Pulse::addScene(Scene* scene) {
  // The pointer is not owned; a scene must be taken out before it is destroyed.
  scenes_.push_back(scene);
  request();
}

void Pulse::removeScene(Scene* scene) { std::erase(scenes_, scene); }

bool Pulse::registered(const Scene* scene) const {
  // Compares the pointer without following it, so it can be asked about a scene that is already
  // gone.
  return std::find(scenes_.begin(), scenes_.end(), scene) != scenes_.end();
}

bool Pulse::event(QEvent* event) {
  if (event->type() != pulseEventType()) return QObject::event(event);
  // Nothing thrown may reach the event loop.
  if (core::FailurePtr failure = core::failureOf([this] { run(); })) logFailure("toolkit pulse failed", failure);
  return true;
}

void Pulse::runHooks(const std::vector<std::pair<std::uint64_t, Hook>>& hooks) {
  for (const auto& [id, hook] : hooks) {
    if (core::FailurePtr failure = core::failureOf(hook)) logFailure("toolkit pulse hook failed", failure);
  }
}

void Pulse::run() {
  // Cleared before anything runs: a request made during the pulse then posts a new event instead
  // of being swallowed.
  pending_ = false;
  ++pulses_;
  // Runs over a copy, since a hook may add or remove hooks. One removed during the round still
  // gets its turn; one added waits for the next pulse.
  runHooks(std::vector(animationHooks_));
  // A hook or a pass may close a scene: each is looked up again before use.
  const std::vector<Scene*> scenes = scenes_;
  for (Scene* scene : scenes) {
    if (!registered(scene)) continue;
    if (core::FailurePtr failure = core::failureOf([scene] { scene->applyCss(); })) {
      logFailure("style pass failed", failure);
    }
  }
  // Starts once every scene has had its style pass, as layout measures with the computed styles.
  for (Scene* scene : scenes) {
    if (!registered(scene)) continue;
    if (core::FailurePtr failure = core::failureOf([scene] { scene->layoutPass(); })) {
      logFailure("layout pass failed", failure);
    }
  }
  runHooks(std::vector(paintHooks_));
  // Reads the live list, so scenes added during the pulse count too. One request serves them all.
  for (Scene* scene : scenes_) {
    if (scene->needsPulse()) {
      request();
      break;
    }
  }
}

}  // namespace vesk::ui::toolkit
