/*
 * Keeps the observers of a container and runs them around each in-place change. Subscribing
 * appends an observer to the list in the container's observation slot and answers a handle whose
 * run() takes one entry out again. A mutation first collects a completion from each observer, then
 * performs the change, then hands the completions to afterStateCommit. They are handed over even
 * when the change fails, with its failure passed along to collect theirs.
 */
#include "runtime/values/state/observations.hpp"

#include <exception>
#include <memory>

#include "runtime/values/model/state_access.hpp"

namespace vesk::values {

namespace {

// The failure being handled, as a pointer to the thrown object itself (kept
// alive with it), so that failures attached later travel with it.
core::FailurePtr inFlightFailure() {
  auto thrown = std::make_shared<std::exception_ptr>(std::current_exception());
  try {
    std::rethrow_exception(*thrown);
  } catch (const core::Failure& failure) {
    // Shares ownership with the exception_ptr but points at the failure inside it, so the object
    // lives as long as any copy of this pointer.
    return core::FailurePtr(thrown, &failure);
  } catch (...) {
    return core::currentFailure();
  }
}

template <class Sequence>
void subscribeEach(const Sequence& children, const Ref<ValueObserver>& observer,
                   std::vector<SubscriptionHandle>& handles) {
  for (const Value& child : children) ValueObservations::subscribeTree(child, observer, handles);
}

// The contents whose elements observers subscribe to: the container's own.
// Contents shared with a copy are made its own first; otherwise the elements
// observed would be the ones a later change hands to the copy.
template <class V>
const typename V::Contents& ownContents(V& container) {
  return container.storage().shared() ? container.storage().owned() : container.view();
}

}  // namespace

SubscriptionHandle::SubscriptionHandle(Ref<ContainerValue> container, Ref<ValueObserver> observer)
    : container_(std::move(container)), observer_(std::move(observer)) {
  if (!container_) throw core::NullPointerFailure("container");
  if (!observer_) throw core::NullPointerFailure("observer");
}

// Removes one entry per call. With observers [A, B, A], running a handle of A leaves [B, A], so a
// handle must run once only: a second run would take the entry of A's other subscription.
void SubscriptionHandle::run() const {
  ValueObservations* list = ValueObservations::of(*container_);
  if (!list) return;
  auto& observers = list->observers_;
  for (auto i = observers.begin(); i != observers.end(); ++i) {
    if (*i == observer_) {
      observers.erase(i);
      return;
    }
  }
}

void SubscriptionHandle::forEachChild(const ChildVisitor& visit) const {
  visit(container_.get());
  visit(observer_.get());
}

ValueObservations* ValueObservations::of(const ContainerValue& container) {
  ObservationRecord* record = container.observations();
  if (!record) return nullptr;
  auto* list = dynamic_cast<ValueObservations*>(record);
  if (!list) throw core::IllegalStateFailure("container observations are of an unknown kind");
  return list;
}

SubscriptionHandle ValueObservations::subscribe(const Ref<ContainerValue>& container, Ref<ValueObserver> observer) {
  if (!container) throw core::NullPointerFailure("container");
  if (!observer) throw core::NullPointerFailure("observer");
  ValueObservations* list = of(*container);
  if (!list) {
    // The raw pointer stays valid after the move, because only ownership passes to the container.
    auto made = std::make_unique<ValueObservations>();
    list = made.get();
    container->setObservations(std::move(made));
  }
  list->observers_.push_back(observer);
  return SubscriptionHandle(container, std::move(observer));
}

// The container itself is subscribed before its children, and a container reached twice is
// subscribed twice. For a list holding one inner list at two positions, three handles are added
// and the inner list calls the observer twice per mutation.
void ValueObservations::subscribeTree(const Value& value, const Ref<ValueObserver>& observer,
                                      std::vector<SubscriptionHandle>& handles) {
  ContainerValue* container = ContainerValue::of(value);
  if (!container) return;
  handles.push_back(subscribe(Ref<ContainerValue>(container), observer));
  if (auto* list = value.as<ListValue>()) {
    subscribeEach(ownContents(*list), observer, handles);
  } else if (auto* array = value.as<ArrayValue>()) {
    subscribeEach(ownContents(*array), observer, handles);
  } else if (auto* map = value.as<MapValue>()) {
    for (const auto& entry : ownContents(*map).entries()) subscribeTree(entry.second, observer, handles);
  } else if (auto* stack = value.as<StackValue>()) {
    subscribeEach(ownContents(*stack), observer, handles);
  } else if (auto* queue = value.as<QueueValue>()) {
    subscribeEach(ownContents(*queue), observer, handles);
  } else if (auto* deque = value.as<DequeValue>()) {
    subscribeEach(ownContents(*deque), observer, handles);
  } else if (auto* pair = value.as<PairValue>()) {
    subscribeEach(ownContents(*pair), observer, handles);
  }
}

std::vector<ObservationCompletion> ValueObservations::begin() const {
  // A snapshot: subscriptions made or undone by the observers themselves do
  // not change the notification in progress.
  std::vector<Ref<ValueObserver>> snapshot = observers_;
  std::vector<ObservationCompletion> completions;
  completions.reserve(snapshot.size());
  // A failure here leaves at once: later observers are not asked, and mutation() has not yet run
  // its operation.
  for (const auto& observer : snapshot) completions.push_back(observer->begin());
  return completions;
}

void ValueObservations::complete(const std::vector<ObservationCompletion>& completions,
                                 const core::FailurePtr& failure) {
  std::exception_ptr kept;
  core::Failure* keptObject = nullptr;
  for (const auto& completion : completions) {
    if (!completion) continue;
    try {
      completion();
    } catch (const core::RuntimeFailure& raised) {
      // Any other failure (an error of the host) ends the loop at once.
      if (failure) {
        // A completion may raise the very failure it was given; the identity test keeps a failure
        // from being attached to itself.
        if (&raised != failure.get()) const_cast<core::Failure&>(*failure).addSuppressed(core::currentFailure());
      } else if (!kept) {
        // Without a given failure the first one is kept while the loop goes on. If completions 1
        // and 3 of 3 fail, the failure of 1 is raised at the end with that of 3 suppressed in it.
        kept = std::current_exception();
        keptObject = const_cast<core::RuntimeFailure*>(&raised);
      } else if (&raised != keptObject) {
        keptObject->addSuppressed(core::currentFailure());
      }
    }
  }
  if (kept) std::rethrow_exception(kept);
}

Value ValueObservations::mutation(const Value& receiver, const std::function<Value()>& operation) {
  ContainerValue* container = ContainerValue::of(receiver);
  if (!container) throw core::IllegalStateFailure("observed mutation receiver is not a container");
  std::vector<ObservationCompletion> completions;
  if (ValueObservations* list = of(*container)) completions = list->begin();
  // Empty means no observers. An observer that answered an empty function still counts, and
  // complete() skips it.
  if (completions.empty()) return operation();
  // The action may run long after this call has returned, so it shares ownership of the
  // completions.
  auto shared = std::make_shared<const std::vector<ObservationCompletion>>(std::move(completions));
  Value result;
  try {
    result = operation();
  } catch (...) {
    core::FailurePtr failure = inFlightFailure();
    // Scheduled before the rethrow, so completions that run at once can still attach their
    // failures to the one leaving here.
    afterStateCommit([shared, failure] { complete(*shared, failure); });
    throw;
  }
  afterStateCommit([shared] { complete(*shared, nullptr); });
  return result;
}

// An observer subscribed twice is visited twice, matching the two counted references the list
// holds.
void ValueObservations::forEachChild(const ChildVisitor& visit) const {
  for (const auto& observer : observers_) visit(observer.get());
}

}  // namespace vesk::values
