#pragma once
// Observation of containers changed in place.
//
// A container value (array, list, map, set, stack, queue, deque, pair,
// string builder) may carry a list of observers. Every mutating intrinsic
// runs inside ValueObservations::mutation: the receiver's observers are
// called before the change, each answering a completion, and the
// completions run once the change has committed (at once outside a state
// transaction, after the outermost commit inside one, never after a
// rollback). The field observations build the observers and decide what a
// completion reports; this layer only fixes when they run.

#include <functional>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

// What runs after a mutation; an empty function does nothing.
using ObservationCompletion = std::function<void()>;

// One observer. It is a heap object because it may hold closures: every
// subscription holds it by a counted reference, which the collector sees
// through the containers' observer lists. An observer that holds guest
// values reports them through forEachChild (and drops them in dropChildren).
class ValueObserver : public HeapObject {
 public:
  // Called at the start of each mutation of a container it observes.
  virtual ObservationCompletion begin() = 0;
};

// Undoes one subscription: removes the first entry of the observer from the
// list it was added to. Holds the container, which the collector sees
// through forEachChild of whoever keeps the handle.
class SubscriptionHandle {
 public:
  SubscriptionHandle(Ref<ContainerValue> container, Ref<ValueObserver> observer);
  void run() const;
  const Ref<ContainerValue>& container() const noexcept { return container_; }
  void forEachChild(const ChildVisitor& visit) const;

 private:
  Ref<ContainerValue> container_;
  Ref<ValueObserver> observer_;
};

// The observer list of one container, in subscription order; the same
// observer appears once per subscription.
class ValueObservations final : public ObservationRecord {
 public:
  // The container's list, or nullptr before its first subscription.
  static ValueObservations* of(const ContainerValue& container);

  // Appends `observer` to the container's list (made on first use).
  static SubscriptionHandle subscribe(const Ref<ContainerValue>& container, Ref<ValueObserver> observer);
  // Subscribes `observer` to every container reachable from `value`: list
  // and array elements, map values (never keys), stack, queue and deque
  // elements head to tail, a pair's first then second; sets and builders
  // have no children, and objects, enums and scalars end the walk.
  static void subscribeTree(const Value& value, const Ref<ValueObserver>& observer,
                            std::vector<SubscriptionHandle>& handles);

  // Runs `operation`, which changes the container `receiver`, inside the
  // observation protocol and answers its result. A receiver that is not a
  // container is an internal error; an observer failure stops the mutation.
  static Value mutation(const Value& receiver, const std::function<Value()>& operation);

  // Calls the observers of a snapshot of the list, in order.
  std::vector<ObservationCompletion> begin() const;
  // Runs every completion. Run-time failures are attached to `failure` when
  // one is given, else the first is raised after the last completion with the
  // later ones attached; any other failure ends the loop at once.
  static void complete(const std::vector<ObservationCompletion>& completions, const core::FailurePtr& failure);

  std::size_t size() const noexcept { return observers_.size(); }
  void forEachChild(const ChildVisitor& visit) const override;
  void dropChildren() override { observers_.clear(); }

 private:
  friend class SubscriptionHandle;
  std::vector<Ref<ValueObserver>> observers_;
};

}  // namespace vesk::values
