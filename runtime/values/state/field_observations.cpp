#include "runtime/values/state/field_observations.hpp"

#include <algorithm>
#include <exception>
#include <new>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::values {

namespace {

// Watches the containers held by one field of an observed object. Before
// each in-place mutation it keeps a copy of the field's value; once the
// mutation has committed it reports the field as changed against that copy.
class FieldTracker final : public ValueObserver {
 public:
  FieldTracker(Ref<ObjectValue> object, FieldKey field, AggregateInfoPtr view)
      : object_(std::move(object)), field_(std::move(field)), view_(std::move(view)) {}

  ObservationCompletion begin() override {
    if (!object_) return nullptr;
    Value previous = copy(object_->rawField(field_, view_));
    return [object = object_, field = field_, view = view_, previous = std::move(previous)] {
      FieldObservations::of(*object).reportChange(field, view, previous);
    };
  }

  void forEachChild(const ChildVisitor& visit) const override {
    if (object_) visit(object_.get());
  }
  void dropChildren() override { object_.reset(); }

 private:
  Ref<ObjectValue> object_;
  FieldKey field_;
  AggregateInfoPtr view_;
};

// The subscriptions of a record as a notification starts, each held until
// it ends; the usual few on the stack, so that a notification allocates
// nothing. Only the places taken are made and torn down.
class Snapshot {
 public:
  using Entry = Ref<FieldObservations::Subscription>;
  explicit Snapshot(const std::vector<Entry>& subscriptions) : size_(subscriptions.size()) {
    if (size_ <= kInline) {
      for (std::size_t i = 0; i < size_; ++i) new (&inline_[i]) Entry(subscriptions[i]);
    } else {
      spilled_ = subscriptions;
    }
  }
  ~Snapshot() {
    if (size_ <= kInline) {
      for (std::size_t i = 0; i < size_; ++i) inline_[i].~Entry();
    }
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  const Entry* begin() const noexcept { return size_ <= kInline ? inline_ : spilled_.data(); }
  const Entry* end() const noexcept { return begin() + size_; }

 private:
  static constexpr std::size_t kInline = 4;
  std::size_t size_;
  union {
    Entry inline_[kInline];
  };
  std::vector<Entry> spilled_;
};

}  // namespace

std::string FieldObservations::Site::toString() const {
  return "Site[field=" + field.toString() + ", view=" + (view ? view->toString() : std::string("null")) + "]";
}

std::string FieldObservations::Change::toString() const {
  return "Change[field=" + std::to_string(field) + ", previous=" + textForm(previous) +
         ", current=" + textForm(current) + "]";
}

FieldObservations::Subscription::Subscription(Ref<ObjectValue> object, std::optional<FieldKey> field,
                                              AggregateInfoPtr info, std::unique_ptr<Handlers> handlers)
    : object_(std::move(object)), field_(std::move(field)), info_(std::move(info)), handlers_(std::move(handlers)) {}

void FieldObservations::Subscription::close() {
  if (closed_) return;
  closed_ = true;
  // Kept until the record is done with this subscription. The handlers stay:
  // a handler may be the one closing it, and they go with the subscription.
  Ref<Subscription> self(this);
  if (Ref<ObjectValue> object = std::move(object_)) {
    FieldObservations& record = of(*object);
    record.remove(*this);
    record.rebindAll();
  }
}

void FieldObservations::Subscription::forEachChild(const ChildVisitor& visit) const {
  if (object_) visit(object_.get());
  if (handlers_) handlers_->forEachChild(visit);
}

void FieldObservations::Subscription::dropChildren() {
  object_.reset();
  if (handlers_) handlers_->dropChildren();
}

FieldObservations& FieldObservations::of(ObjectValue& object) {
  if (FieldObservationRecord* record = object.observations()) {
    auto* observations = dynamic_cast<FieldObservations*>(record);
    if (!observations) throw core::IllegalStateFailure("object observations are of an unknown kind");
    return *observations;
  }
  auto made = std::make_unique<FieldObservations>(object);
  FieldObservations& record = *made;
  object.setObservations(std::move(made));
  return record;
}

Ref<FieldObservations::Subscription> FieldObservations::subscribe(std::optional<FieldKey> field, AggregateInfoPtr info,
                                                                  std::unique_ptr<Handlers> handlers) {
  if (!info) throw core::NullPointerFailure("info");
  if (!handlers) throw core::NullPointerFailure("handlers");
  Ref<Subscription> subscription(new Subscription(Ref<ObjectValue>(object_), field, info, std::move(handlers)));
  subscriptions_.push_back(subscription);
  if (field) {
    bind(*field, info);
  } else {
    for (const FieldPlan& plan : info->fields()) bind(plan.key(), info);
  }
  return subscription;
}

bool FieldObservations::accepts(const Subscription& subscription, const FieldKey& field,
                                const AggregateInfoPtr& view) const {
  if (subscription.closed()) return false;
  if (subscription.field()) return *subscription.field() == field;
  // One layout maps every field to its own cell.
  if (subscription.info() == view) return true;
  return object_->state().sameLocation(view, subscription.info(), object_->type(), field);
}

std::int32_t FieldObservations::indexOf(const Subscription& subscription, const FieldKey& field) {
  // The plan's key is its owner's representative and its name.
  for (const FieldPlan& plan : subscription.info()->fields()) {
    if (plan.name() == field.name() && plan.owner().representative() == field.owner()) return plan.index();
  }
  throw core::IllegalStateFailure("observed field is absent from its layout: " + field.toString());
}

void FieldObservations::remove(const Subscription& subscription) {
  auto found = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                            [&](const Ref<Subscription>& entry) { return entry.get() == &subscription; });
  if (found != subscriptions_.end()) subscriptions_.erase(found);
}

void FieldObservations::rebindAll() {
  std::vector<Site> sites;
  sites.reserve(tracked_.size());
  for (const auto& entry : tracked_) sites.push_back(entry.first);
  for (const Site& site : sites) bind(site.field, site.view);
}

void FieldObservations::bind(const FieldKey& field, const AggregateInfoPtr& view) { bind(field, view, Value()); }

void FieldObservations::bind(const FieldKey& field, const AggregateInfoPtr& view, const Value& known) {
  if (!tracked_.empty()) {
    auto found = std::find_if(tracked_.begin(), tracked_.end(), [&](const auto& entry) {
      return entry.first.view == view && entry.first.field == field;
    });
    if (found != tracked_.end()) {
      std::vector<SubscriptionHandle> previous = std::move(found->second);
      tracked_.erase(found);
      for (const SubscriptionHandle& handle : previous) handle.run();
    }
  }
  bool covered = std::any_of(subscriptions_.begin(), subscriptions_.end(), [&](const Ref<Subscription>& subscription) {
    return accepts(*subscription, field, view);
  });
  if (!covered) return;
  Value value = known.isAbsent() ? object_->rawField(field, view) : known;
  if (!ContainerValue::of(value)) return;  // scalars and objects hold nothing to watch
  auto tracker = makeRef<FieldTracker>(Ref<ObjectValue>(object_), field, view);
  std::vector<SubscriptionHandle> handles;
  ValueObservations::subscribeTree(value, tracker, handles);
  if (!handles.empty()) tracked_.emplace_back(Site{field, view}, std::move(handles));
}

void FieldObservations::reportChange(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous) {
  // The record stays in the object's slot, but a handler may drop the last
  // other reference to the object.
  Ref<ObjectValue> keep(object_);
  // Binding does not change the field: its value is read once for both.
  report(field, view, previous, object_->rawField(field, view));
}

void FieldObservations::report(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous,
                               const Value& current) {
  bind(field, view, current);
  if (!equal(previous, current)) deliver(field, view, previous, current);
}

void FieldObservations::written(ObjectValue& object, const FieldKey& field, const AggregateInfoPtr& view,
                                const Value& previous) {
  (void)object;  // the record's own
  reportChange(field, view, previous);
}

void FieldObservations::stored(ObjectValue& object, const FieldKey& field, const AggregateInfoPtr& view,
                               const Value& previous, const Value& current) {
  (void)object;  // the record's own
  Ref<ObjectValue> keep(object_);
  report(field, view, previous, current);
}

void FieldObservations::read(const FieldKey& field, const AggregateInfoPtr& view) {
  Ref<ObjectValue> keep(object_);
  const Snapshot snapshot(subscriptions_);
  for (const Ref<Subscription>& subscription : snapshot) {
    if (!accepts(*subscription, field, view)) continue;
    subscription->handlers_->read(indexOf(*subscription, field));
  }
}

void FieldObservations::changed(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous,
                                const Value& current) {
  Ref<ObjectValue> keep(object_);
  deliver(field, view, previous, current);
}

void FieldObservations::deliver(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous,
                                const Value& current) {
  Value before = copy(previous);
  Value after = copy(current);
  const Snapshot snapshot(subscriptions_);
  std::exception_ptr first;
  core::Failure* firstObject = nullptr;
  for (const Ref<Subscription>& subscription : snapshot) {
    if (!accepts(*subscription, field, view)) continue;
    Change change{indexOf(*subscription, field), copy(before), copy(after)};
    try {
      subscription->handlers_->changed(change);
    } catch (const core::Failure& failure) {
      if (!first) {
        first = std::current_exception();
        firstObject = const_cast<core::Failure*>(&failure);
      } else if (&failure != firstObject) {
        firstObject->addSuppressed(core::currentFailure());
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void FieldObservations::forEachChild(const ChildVisitor& visit) const {
  for (const auto& subscription : subscriptions_) visit(subscription.get());
  for (const auto& entry : tracked_) {
    for (const SubscriptionHandle& handle : entry.second) handle.forEachChild(visit);
  }
}

void FieldObservations::dropChildren() {
  subscriptions_.clear();
  tracked_.clear();
}

}  // namespace vesk::values
