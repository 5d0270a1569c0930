#include "runtime/values/heap.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <unordered_map>

namespace vesk::values {

// Everything below is used by the lock holder only, except the release queue
// (its own mutex), the live count and the discipline flag (atomics).
struct HeapState {
  std::vector<HeapObject*> roots;
  // How many of `roots` are dead: taken apart when their count fell to zero
  // and waiting in the buffer to be deleted.
  std::size_t deadRoots = 0;
  std::vector<HeapObject*> dying;
  bool freeing = false;
  // A safe point collects once the buffer of possible roots holds
  // `threshold` objects, or as many as the last collection found alive in
  // the subgraphs it walked, whichever is more (see safePoint).
  std::size_t threshold = 10000;
  std::size_t lastSurvivors = 0;
};

namespace {

// The heap's own records are never destroyed: a guest value that outlives
// static destruction (held by a detached thread or another static) still
// finds them when it is released, and what the buffer of possible roots holds
// at exit (dead objects waiting for the next collection among them) stays
// reachable instead of being dropped with the buffer. They are constant
// initialised, so the safe points on every take and release of the
// execution lock reach them without a guard.
union HeapStorage {
  HeapState heap;
  constexpr HeapStorage() : heap() {}
  ~HeapStorage() {}  // never destroys the records
};
constinit HeapStorage storage;

HeapState& state() { return storage.heap; }

std::atomic<bool> discipline{false};

// The live count, kept per thread: each thread adds the objects it makes and
// takes off the ones it frees in a tally of its own, so that making and
// freeing an object is a plain load and store, not an atomic
// read-modify-write; liveObjects() sums the tallies. A tally outlives its
// thread: when the thread ends it is handed to the next thread that needs
// one, with its count (the sum stays right, whichever thread frees what).
struct LiveTally {
  std::atomic<std::int64_t> count{0};
  std::atomic<bool> taken{true};
  LiveTally* next = nullptr;
};
// Every tally ever made, newest first; never freed.
std::atomic<LiveTally*> tallies{nullptr};

// What the heap knows of the calling thread: how many holds of the execution
// lock it has (only the holder changes counts) and its live tally.
struct ThreadRecord {
  int lockDepth = 0;
  LiveTally* tally = nullptr;
};
constinit thread_local ThreadRecord threadRecord;

// Hands the thread's tally on when the thread ends.
struct TallyRelease {
  ~TallyRelease() {
    if (LiveTally* tally = std::exchange(threadRecord.tally, nullptr))
      tally->taken.store(false, std::memory_order_release);
  }
};

[[gnu::noinline]] LiveTally& takeTally() {
  static thread_local TallyRelease release;
  (void)release;
  for (LiveTally* tally = tallies.load(std::memory_order_acquire); tally; tally = tally->next) {
    bool free = false;
    if (!tally->taken.load(std::memory_order_relaxed) &&
        tally->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
      return *(threadRecord.tally = tally);
    }
  }
  auto* tally = new LiveTally;
  tally->next = tallies.load(std::memory_order_relaxed);
  while (!tallies.compare_exchange_weak(tally->next, tally, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return *(threadRecord.tally = tally);
}

inline void tallyLive(std::int64_t change) noexcept {
  LiveTally* tally = threadRecord.tally;
  if (!tally) [[unlikely]] {
    try {
      tally = &takeTally();
    } catch (...) {
      std::abort();  // out of memory for a few bytes, once per thread
    }
  }
  // Only this thread writes its tally; readers load it.
  tally->count.store(tally->count.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
}

std::mutex& queueMutex() {
  static std::mutex& mutex = *new std::mutex;
  return mutex;
}
std::vector<HeapObject*>& releaseQueue() {
  static std::vector<HeapObject*>& queue = *new std::vector<HeapObject*>;
  return queue;
}
// The queue's length, written under its mutex and read without it by the
// safe points, which run on every take and release of the execution lock.
// A safe point that reads 0 while another thread is queueing leaves that
// release to the next one, as it would had it taken the mutex first.
std::atomic<std::size_t> queuedReleases{0};

bool traced(const HeapObject* object) { return object->mayHoldChildren(); }

// Dead objects listed in the buffer of possible roots are normally deleted by
// the next collection, but a guest loop that makes no host call reaches no
// safe point: its short-lived values (a closure per iteration, a class
// literal) would pile up in the buffer until the loop ends. Once they make up
// half of the buffer they are deleted here and the buffer keeps the live
// rest, in order; the sweep's cost is paid for by the dead it frees.
constexpr std::size_t kDeadRootsSwept = 1024;

}  // namespace

HeapObject::HeapObject() noexcept { tallyLive(1); }

HeapObject::~HeapObject() {
  if (!uncounted_) tallyLive(-1);
}

void HeapObject::release() noexcept {
  if (discipline.load(std::memory_order_relaxed) && threadRecord.lockDepth == 0) {
    try {
      GuestHeap::deferRelease(this);
    } catch (...) {
      // Out of memory while queueing: keeping the object alive is the only
      // safe choice off the lock.
    }
    return;
  }
  GuestHeap::decrement(this);
}

std::int64_t GuestHeap::liveObjects() noexcept {
  std::int64_t live = 0;
  for (LiveTally* tally = tallies.load(std::memory_order_acquire); tally; tally = tally->next) {
    live += tally->count.load(std::memory_order_relaxed);
  }
  return live;
}

void GuestHeap::enterLock() noexcept { ++threadRecord.lockDepth; }
void GuestHeap::exitLock() noexcept {
  if (threadRecord.lockDepth > 0) --threadRecord.lockDepth;
}
bool GuestHeap::holdsLock() noexcept { return threadRecord.lockDepth > 0; }
int GuestHeap::lockDepth() noexcept { return threadRecord.lockDepth; }
void GuestHeap::setLockDiscipline(bool enabled) noexcept { discipline.store(enabled); }
bool GuestHeap::lockDiscipline() noexcept { return discipline.load(); }

void GuestHeap::deferRelease(HeapObject* object) {
  std::lock_guard lock(queueMutex());
  releaseQueue().push_back(object);
  queuedReleases.store(releaseQueue().size(), std::memory_order_release);
}

std::size_t GuestHeap::pendingReleases() {
  std::lock_guard lock(queueMutex());
  return releaseQueue().size();
}

std::size_t GuestHeap::drainReleases() {
  std::size_t drained = 0;
  for (;;) {
    std::vector<HeapObject*> batch;
    {
      std::lock_guard lock(queueMutex());
      batch.swap(releaseQueue());
      queuedReleases.store(0, std::memory_order_release);
    }
    if (batch.empty()) return drained;
    drained += batch.size();
    for (HeapObject* object : batch) decrement(object);
  }
}

void GuestHeap::decrement(HeapObject* object) noexcept {
  if (--object->refs_ > 0) {
    if (!object->dying_ && traced(object) && object->colour_ != HeapObject::Colour::PURPLE) {
      object->colour_ = HeapObject::Colour::PURPLE;
      if (!object->buffered_) {
        object->buffered_ = true;
        state().roots.push_back(object);
      }
    }
    return;
  }
  if (object->dying_) return;
  // Free iteratively: a destructor that drops the last reference to a long
  // chain must not recurse once per element.
  HeapState& heap = state();
  heap.dying.push_back(object);
  if (heap.freeing) return;
  heap.freeing = true;
  for (;;) {
    freeDying(heap);
    if (heap.deadRoots < kDeadRootsSwept || heap.deadRoots * 2 < heap.roots.size()) break;
    sweepDeadRoots(heap);
  }
  heap.freeing = false;
}

void GuestHeap::freeDying(HeapState& heap) noexcept {
  while (!heap.dying.empty()) {
    HeapObject* next = heap.dying.back();
    heap.dying.pop_back();
    if (next->buffered_) {
      // Still listed as a possible root: take it apart now, free its memory
      // when the collector walks the list.
      next->colour_ = HeapObject::Colour::BLACK;
      next->dying_ = true;
      next->uncounted_ = true;
      tallyLive(-1);
      next->dropChildren();
      ++heap.deadRoots;
    } else {
      delete next;
    }
  }
}

// Deletes the dead objects of the buffer in place. A destructor may list a
// new possible root (appended past the ones walked) or a new dying object
// (left to the caller's loop), so the buffer is walked by index.
void GuestHeap::sweepDeadRoots(HeapState& heap) noexcept {
  const std::size_t listed = heap.roots.size();
  heap.deadRoots = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < listed; ++i) {
    HeapObject* root = heap.roots[i];
    if (root->dying_ && root->uncounted_ && root->refs_ == 0) {
      root->buffered_ = false;
      delete root;
    } else {
      heap.roots[kept++] = root;
    }
  }
  heap.roots.erase(heap.roots.begin() + static_cast<std::ptrdiff_t>(kept),
                   heap.roots.begin() + static_cast<std::ptrdiff_t>(listed));
}

std::size_t GuestHeap::collectCycles(const HostReferences* hosts) {
  drainReleases();
  HeapState& heap = state();
  std::vector<HeapObject*> roots;
  roots.swap(heap.roots);
  heap.deadRoots = 0;
  using Colour = HeapObject::Colour;
  std::vector<HeapObject*> stack;

  // An object's children: those of the heap graph, then those its host
  // objects hold, asked of `hosts` once per object, so that every phase
  // walks the same graph.
  std::unordered_map<const HeapObject*, std::vector<HeapObject*>> hostChildren;
  auto children = [&](HeapObject* object, const ChildVisitor& visit) {
    object->forEachChild(visit);
    if (!hosts || !object->holdsHost_) return;
    auto [entry, fresh] = hostChildren.try_emplace(object);
    if (fresh) hosts->forEachChild(*object, [&held = entry->second](HeapObject* child) { held.push_back(child); });
    for (HeapObject* child : entry->second) visit(child);
  };

  // Mark: trial-delete the references inside the subgraphs of the roots.
  std::vector<HeapObject*> candidates;
  candidates.reserve(roots.size());
  std::size_t walked = 0;
  for (HeapObject* root : roots) {
    if (root->colour_ == Colour::PURPLE && root->refs_ > 0) {
      candidates.push_back(root);
      if (root->colour_ == Colour::GRAY) continue;
      root->colour_ = Colour::GRAY;
      ++walked;
      stack.push_back(root);
      while (!stack.empty()) {
        HeapObject* current = stack.back();
        stack.pop_back();
        children(current, [&](HeapObject* child) {
          if (!traced(child)) return;
          --child->refs_;
          if (child->colour_ != Colour::GRAY) {
            child->colour_ = Colour::GRAY;
            ++walked;
            stack.push_back(child);
          }
        });
      }
    } else {
      root->buffered_ = false;
      if (root->colour_ == Colour::BLACK && root->refs_ == 0) delete root;
    }
  }

  // Scan: what is still counted from outside turns black again, with its
  // subgraph's counts restored; the rest is white.
  std::vector<HeapObject*> blacks;
  for (HeapObject* root : candidates) {
    stack.push_back(root);
    while (!stack.empty()) {
      HeapObject* current = stack.back();
      stack.pop_back();
      if (current->colour_ != Colour::GRAY) continue;
      if (current->refs_ > 0) {
        current->colour_ = Colour::BLACK;
        blacks.push_back(current);
        while (!blacks.empty()) {
          HeapObject* live = blacks.back();
          blacks.pop_back();
          children(live, [&](HeapObject* child) {
            if (!traced(child)) return;
            ++child->refs_;
            if (child->colour_ != Colour::BLACK) {
              child->colour_ = Colour::BLACK;
              blacks.push_back(child);
            }
          });
        }
      } else {
        current->colour_ = Colour::WHITE;
        children(current, [&](HeapObject* child) {
          if (traced(child)) stack.push_back(child);
        });
      }
    }
  }

  // Collect the white objects.
  std::vector<HeapObject*> whites;
  for (HeapObject* root : candidates) {
    root->buffered_ = false;
    if (root->colour_ != Colour::WHITE) continue;
    root->colour_ = Colour::BLACK;
    whites.push_back(root);
    stack.push_back(root);
    while (!stack.empty()) {
      HeapObject* current = stack.back();
      stack.pop_back();
      children(current, [&](HeapObject* child) {
        if (traced(child) && child->colour_ == Colour::WHITE && !child->buffered_) {
          child->colour_ = Colour::BLACK;
          whites.push_back(child);
          stack.push_back(child);
        }
      });
    }
  }
  // Undo the trial deletion so every count is real again, guard the garbage
  // against being freed while it is taken apart, then drop the references it
  // holds (which also releases what it held outside the cycle) and free it.
  for (HeapObject* white : whites) {
    children(white, [](HeapObject* child) {
      if (traced(child)) ++child->refs_;
    });
  }
  for (HeapObject* white : whites) {
    white->dying_ = true;
    ++white->refs_;
  }
  heap.lastSurvivors = walked - whites.size();
  for (HeapObject* white : whites) white->dropChildren();
  for (HeapObject* white : whites) delete white;
  return whites.size();
}

// A collection walks the subgraphs of its possible roots, and in a program
// with a large long-lived graph (a window's views and their state) those are
// mostly the same live objects every time: a read of a field retains and
// releases its holder, which lists it again. So the buffer must grow with
// what the last collection found alive before the next one runs: each
// possible root then pays for about one object walked, whatever the size of
// the graph, and the garbage cycles waiting for a collection stay in
// proportion to the live part of the heap.
bool GuestHeap::safePoint(const HostReferences* hosts) {
  if (queuedReleases.load(std::memory_order_acquire) > 0) drainReleases();
  const HeapState& heap = state();
  if (heap.roots.size() < std::max(heap.threshold, heap.lastSurvivors)) return false;
  collectCycles(hosts);
  return true;
}

void GuestHeap::setCollectionThreshold(std::size_t possibleRoots) noexcept {
  state().threshold = possibleRoots;
  state().lastSurvivors = 0;
}
std::size_t GuestHeap::possibleRoots() noexcept { return state().roots.size(); }

}  // namespace vesk::values
