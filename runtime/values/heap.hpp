#pragma once
// The guest heap: reference-counted heap values and the cycle collector.
//
// Memory rules of the runtime:
//  - Every guest heap value derives from HeapObject and is held through
//    Ref<T> (or a Value). Counts are plain integers: they change only on the
//    thread that holds the execution lock, which orders them.
//  - A thread that does not hold the lock never changes a count. When it
//    drops a guest value it hands the release to the release queue
//    (GuestHeap::deferRelease, done by Ref/Value automatically once the lock
//    discipline is on); the lock holder drains the queue at its safe points.
//  - Strings, which reach binding threads, keep atomic counts of their own
//    (see the text runtime) and are outside this heap.
//  - Cycles (objects that observe each other, closures capturing their
//    owner, UI state) are freed by a synchronous trial-deletion collector
//    that the lock holder runs at named safe points. Its roots are implicit:
//    anything held from outside the heap graph (value stacks, frames, state
//    cells held by transactions, host handles, pending releases) keeps a
//    count that the graph does not explain, so it survives trial deletion.
//    The release queue is drained before every collection.
//  - Host objects that guest objects own (a guest object's shell) may hold
//    guest values in turn (a shell's public fields hold other guest objects
//    and function objects over guest functions). The heap graph cannot see
//    those references; the run's HostReferences (carried by its execution
//    state, handed to the collection by the lock holder) reports them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk::values {

class HeapObject;
struct HeapState;

// Visits the heap objects that one heap object holds a counted reference to,
// once per reference held.
using ChildVisitor = std::function<void(HeapObject*)>;

// What the collector learns of the references that host objects owned by a
// heap object hold back into the heap. A collection asks it once for every
// heap object that holds host objects (holdsHostObjects()) and uses the
// answer throughout, so the answer may not change during one collection.
class HostReferences {
 public:
  virtual ~HostReferences() = default;
  // Visits, once per counted reference, the heap objects that the host
  // objects `owner` holds keep alive on its behalf alone: only references
  // that nothing outside `owner` can reach (a host object that host code
  // holds too, or that another object holds, reports none), or trial
  // deletion would free what is still in use. Runs on the lock holder; it
  // neither runs guest code nor changes a count.
  virtual void forEachChild(const HeapObject& owner, const ChildVisitor& visit) const = 0;
};

class HeapObject {
 public:
  HeapObject() noexcept;
  HeapObject(const HeapObject&) = delete;
  HeapObject& operator=(const HeapObject&) = delete;
  virtual ~HeapObject();

  std::uint32_t referenceCount() const noexcept { return refs_; }

  // The heap objects this one holds, once per counted reference. Objects
  // that cannot take part in a cycle (kinds that never hold a heap object,
  // objects of acyclic layouts) answer false from mayHoldChildren() and are
  // neither listed as possible roots nor walked by the collector. The answer
  // may change between collections, never during one.
  virtual void forEachChild(const ChildVisitor& visit) const { (void)visit; }
  virtual bool mayHoldChildren() const noexcept { return true; }
  // Drops every counted reference to children (the collector calls it on
  // garbage before deleting it, so a cycle is taken apart without recursion),
  // those its host objects hold included.
  virtual void dropChildren() {}
  // Whether it holds host objects, which HostReferences may find heap
  // objects in.
  bool holdsHostObjects() const noexcept { return holdsHost_; }

 protected:
  void setHoldsHostObjects(bool holds) noexcept { holdsHost_ = holds; }

 private:
  friend class GuestHeap;
  template <class T>
  friend class Ref;
  friend class Value;

  void retain() noexcept { ++refs_; }
  void release() noexcept;

  enum class Colour : std::uint8_t { BLACK, GRAY, WHITE, PURPLE };
  std::uint32_t refs_ = 0;
  Colour colour_ = Colour::BLACK;
  bool buffered_ = false;
  bool dying_ = false;
  // Already taken off the live count (freed while listed as a possible root).
  bool uncounted_ = false;
  bool holdsHost_ = false;
};

// An intrusive counted pointer to a heap object.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* object) noexcept : object_(object) {
    if (object_) static_cast<HeapObject*>(object_)->retain();
  }
  Ref(const Ref& other) noexcept : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
  noexcept : Ref(static_cast<T*>(other.get())) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& other)
  noexcept : object_(static_cast<T*>(other.detach())) {}
  ~Ref() { reset(); }

  Ref& operator=(const Ref& other) noexcept {
    Ref(other).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }

  void reset() noexcept {
    if (T* object = std::exchange(object_, nullptr)) static_cast<HeapObject*>(object)->release();
  }
  void swap(Ref& other) noexcept { std::swap(object_, other.object_); }
  // Gives up the reference without releasing it.
  T* detach() noexcept { return std::exchange(object_, nullptr); }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  bool operator==(const Ref& other) const noexcept { return object_ == other.object_; }
  bool operator==(std::nullptr_t) const noexcept { return object_ == nullptr; }

 private:
  T* object_ = nullptr;
};

template <class T, class... A>
Ref<T> makeRef(A&&... arguments) {
  return Ref<T>(new T(std::forward<A>(arguments)...));
}

// The process's one guest heap.
class GuestHeap {
 public:
  // Heap objects alive now (made and not yet freed).
  static std::int64_t liveObjects() noexcept;

  // Marks the calling thread as holding (or no longer holding) the execution
  // lock; the interpreter's lock calls these. Nested holds count.
  static void enterLock() noexcept;
  static void exitLock() noexcept;
  static bool holdsLock() noexcept;
  // The calling thread's holds (0 when it holds none).
  static int lockDepth() noexcept;
  // With the discipline on, a release on a thread that does not hold the
  // lock is queued instead of performed. Off until a run turns it on, so
  // single-threaded tools and tests release at once.
  static void setLockDiscipline(bool enabled) noexcept;
  static bool lockDiscipline() noexcept;

  // Queues the release of one count of `object` (thread-safe).
  static void deferRelease(HeapObject* object);
  // Releases everything queued so far; lock holder only.
  static std::size_t drainReleases();
  static std::size_t pendingReleases();

  // Drains the release queue and frees every garbage cycle; lock holder
  // only. Answers the number of objects freed by trial deletion. `hosts`
  // (the run's, may be absent) reports what host objects hold; without it a
  // cycle through a host object is not found.
  static std::size_t collectCycles(const HostReferences* hosts = nullptr);
  // A named safe point: collects when the buffer of possible cycle roots has
  // grown past the threshold and past the number of objects the last
  // collection walked and kept. Answers whether a collection ran.
  static bool safePoint(const HostReferences* hosts = nullptr);
  // Sets the threshold (10,000 until set) and forgets what the last
  // collection kept, so that the next safe point past `possibleRoots`
  // collects.
  static void setCollectionThreshold(std::size_t possibleRoots) noexcept;
  static std::size_t possibleRoots() noexcept;

 private:
  friend class HeapObject;
  static void decrement(HeapObject* object) noexcept;
  static void freeDying(HeapState& heap) noexcept;
  static void sweepDeadRoots(HeapState& heap) noexcept;
};

}  // namespace vesk::values
