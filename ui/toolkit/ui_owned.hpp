#pragma once
// Facades that own Qt objects (nodes, scenes, windows, alerts) and how they
// end. Qt objects are touched on the UI thread only, yet the last pointer to
// a facade may go anywhere: the guest's collector, a task, the end of a run.
// Such a facade is made with UiDeleter, which ends it on the UI thread: there
// at once, from any other thread through the toolkit's queue (an end that
// runs even once the toolkit exits). When the toolkit exits, the Qt objects of
// every facade still alive are released on the UI thread before the Qt
// application goes; a facade let go after that ends where it is let go,
// touching nothing of Qt.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace vesk::ui::toolkit {

class UiLife;

class UiOwned {
 public:
  UiOwned(const UiOwned&) = delete;
  UiOwned& operator=(const UiOwned&) = delete;

  // Ends `object` as the header says.
  static void dispose(UiOwned* object) noexcept;

 protected:
  // On the UI thread: the facade joins the toolkit life of its thread.
  UiOwned();
  virtual ~UiOwned();

  // The toolkit's exit, on the UI thread while Qt still lives: deletes the Qt
  // objects the facade owns, so that its destructor finds none of them.
  virtual void releaseQt() noexcept = 0;

 private:
  friend class UiLife;
  std::shared_ptr<UiLife> life_;
};

// The deleter of a facade's shared pointer.
struct UiDeleter {
  void operator()(UiOwned* object) const noexcept { UiOwned::dispose(object); }
};

// One life of the toolkit's UI thread, as the Platform runs it.
class UiLife {
 public:
  // Queues an action on the UI thread that runs even after the event loop
  // ended, up to `close`.
  using Post = std::function<void(std::function<void()>)>;

  // On the UI thread once Qt exists: the facades made on this thread from
  // now on join the life begun.
  static std::shared_ptr<UiLife> begin(Post post);

  // On the UI thread once the event loop ended, before the queue is emptied
  // for the last time: a facade let go on another thread from now on waits
  // for `release` and ends there.
  void close();
  // On the UI thread after the last queued actions ran, while Qt lives:
  // releases the Qt objects of every facade still alive and ends the life.
  void release();

  explicit UiLife(Post post) : post_(std::move(post)) {}

 private:
  friend class UiOwned;
  enum class Phase : unsigned char { RUNNING, CLOSING, RELEASED };

  void join(UiOwned* object);
  void leave(UiOwned* object);
  // Ends `object`, let go on another thread than the UI thread.
  void disposeElsewhere(UiOwned* object);

  Post post_;
  std::mutex mutex_;
  std::condition_variable released_;
  Phase phase_ = Phase::RUNNING;
  std::unordered_set<UiOwned*> alive_;
};

}  // namespace vesk::ui::toolkit
