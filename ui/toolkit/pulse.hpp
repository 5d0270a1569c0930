#pragma once
// The pulse: the toolkit's once-per-turn pass over what changed. A change that
// needs it (a style change, a layout request reaching a scene's root, a new
// sheet) asks for a pulse; the first ask of a turn posts one low-priority
// event, later ones find it on its way. The pulse then runs, in order, the
// animation hooks, each scene's style pass (every node whose style may have
// changed gets its computed style), each scene's layout pass, and the paint
// hooks. What the pulse itself marks again is left to the next pulse, which
// it asks for. Nothing here runs a nested event loop.
//
// There is one pulse per Qt application, made on first use and gone with it.
// A failing hook or pass is logged and the pulse goes on. UI thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QObject>

namespace vesk::ui::toolkit {

class Scene;

class Pulse final : public QObject {
 public:
  using Hook = std::function<void()>;

  // The pulse of the running application. Fails off the UI thread or without an application.
  static Pulse& current();

  // Asks for a pulse in a coming turn of the event loop.
  void request();
  bool isPending() const noexcept { return pending_; }
  // How many pulses have run.
  std::uint64_t pulses() const noexcept { return pulses_; }

  // Hooks run by every pulse, animations first and painting last, in the
  // order they were added; the answer takes the hook out again.
  std::uint64_t addAnimationHook(Hook hook);
  std::uint64_t addPaintHook(Hook hook);
  void removeHook(std::uint64_t id);

 protected:
  bool event(QEvent* event) override;

 private:
  friend class Scene;
  Pulse() = default;
  void addScene(Scene* scene);
  void removeScene(Scene* scene);
  void run();
  void runHooks(const std::vector<std::pair<std::uint64_t, Hook>>& hooks);
  bool registered(const Scene* scene) const;

  bool pending_ = false;
  std::uint64_t pulses_ = 0;
  std::uint64_t nextHook_ = 1;
  std::vector<std::pair<std::uint64_t, Hook>> animationHooks_;
  std::vector<std::pair<std::uint64_t, Hook>> paintHooks_;
  std::vector<Scene*> scenes_;
};

}  // namespace vesk::ui::toolkit
