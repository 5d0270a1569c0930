#pragma once
// Field observations of one guest object.
//
// The record lives in the object's observer slot, made by the first
// subscription and kept for the object's life. Each subscription is told of
// every read of a field it covers (by the field's index in the layout it was
// made for) and of every change. A change is a field write whose new value
// differs under guest value equality from the old one, or an in-place
// mutation of a container held, at any depth, by the field: every array,
// list, map, pair, stack, queue and deque reachable from a field is watched
// (deep tracking) while some subscription covers the field, and watched anew
// each time the field changes, so a container the field no longer holds goes
// quiet.
//
// Everything runs on the thread holding the execution lock, after the state
// commit of the access that caused it (at once outside a transaction). A
// notification goes to a snapshot of the subscriptions, so a callback may
// subscribe or close freely: one closed meanwhile no longer accepts, one
// added is served from the next notification on.
//
// Memory: the object holds the record, the record its subscriptions and the
// deep-tracking registrations; subscriptions and watchers hold the object.
// Every one of these references is reported to the cycle collector.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/values/heap.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/state/observations.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

class FieldObservations final : public FieldObservationRecord {
 public:
  // A field as seen through one layout of the object.
  struct Site {
    FieldKey field;
    AggregateInfoPtr view;
    bool operator==(const Site& other) const { return field == other.field && view == other.view; }
    // "Site[field=<key>, view=<name>]"
    std::string toString() const;
  };

  // One change of a field, by its index in the subscriber's layout.
  struct Change {
    std::int32_t field = 0;
    Value previous;
    Value current;
    // "Change[field=1, previous=<value>, current=<value>]"
    std::string toString() const;
  };

  // What a subscription calls. Handlers that hold guest values report them.
  class Handlers {
   public:
    virtual ~Handlers() = default;
    virtual void read(std::int32_t field) = 0;
    virtual void changed(const Change& change) = 0;
    virtual void forEachChild(const ChildVisitor& visit) const { (void)visit; }
    virtual void dropChildren() {}
  };

  class Subscription final : public HeapObject {
   public:
    const std::optional<FieldKey>& field() const noexcept { return field_; }
    const AggregateInfoPtr& info() const noexcept { return info_; }
    bool closed() const noexcept { return closed_; }
    // Ends the subscription: it leaves its record, whose deep tracking is
    // redone without it, and no handler of it runs again. A second close
    // does nothing.
    void close();

    void forEachChild(const ChildVisitor& visit) const override;
    void dropChildren() override;

   private:
    friend class FieldObservations;
    Subscription(Ref<ObjectValue> object, std::optional<FieldKey> field, AggregateInfoPtr info,
                 std::unique_ptr<Handlers> handlers);

    Ref<ObjectValue> object_;
    std::optional<FieldKey> field_;
    AggregateInfoPtr info_;
    std::unique_ptr<Handlers> handlers_;
    bool closed_ = false;
  };

  explicit FieldObservations(ObjectValue& object) noexcept : object_(&object) {}

  // The record in the slot of `object`, made on first use. An illegal-state
  // failure when the slot holds a record of another kind.
  static FieldObservations& of(ObjectValue& object);

  // A new subscription, last in order. With `field` it covers that field
  // only; without, every field of `info`, which is the layout its indexes
  // refer to. The covered fields are bound (deep tracking) at once.
  // Null-pointer failures "info" and "handlers".
  Ref<Subscription> subscribe(std::optional<FieldKey> field, AggregateInfoPtr info, std::unique_ptr<Handlers> handlers);

  // The change steps: binds the field again, reads its current value and,
  // when that differs from `previous`, calls changed().
  void reportChange(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous);

  // FieldObservationRecord
  // Calls the read handlers of the accepting subscriptions in order; the
  // first failure leaves at once.
  void read(const FieldKey& field, const AggregateInfoPtr& view) override;
  // (Re)establishes deep tracking of one field.
  void bind(const FieldKey& field, const AggregateInfoPtr& view) override;
  // Calls the change handlers of the accepting subscriptions in order, each
  // with copies of its own; every one runs, the first failure is raised at
  // the end with the later ones attached as suppressed.
  void changed(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous,
               const Value& current) override;
  // The change steps of a field write (reportChange).
  void written(ObjectValue& object, const FieldKey& field, const AggregateInfoPtr& view,
               const Value& previous) override;
  // The same with the field's current value known.
  void stored(ObjectValue& object, const FieldKey& field, const AggregateInfoPtr& view, const Value& previous,
              const Value& current) override;
  void forEachChild(const ChildVisitor& visit) const override;
  void dropChildren() override;

  std::size_t subscriptionCount() const noexcept { return subscriptions_.size(); }
  // Sites with live deep-tracking registrations.
  std::size_t trackedSites() const noexcept { return tracked_.size(); }

 private:
  // The site is named by its parts, which the callers hold.
  bool accepts(const Subscription& subscription, const FieldKey& field, const AggregateInfoPtr& view) const;
  // Bind with the field's current value already read.
  void bind(const FieldKey& field, const AggregateInfoPtr& view, const Value& value);
  // The change steps with the current value read; the caller keeps the
  // object alive.
  void report(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous, const Value& current);
  // changed() without taking a count of the object, which the caller holds.
  void deliver(const FieldKey& field, const AggregateInfoPtr& view, const Value& previous, const Value& current);
  // The index of the field in the subscription's layout.
  static std::int32_t indexOf(const Subscription& subscription, const FieldKey& field);
  void remove(const Subscription& subscription);
  void rebindAll();

  // The record never outlives the object whose slot holds it.
  ObjectValue* object_;
  std::vector<Ref<Subscription>> subscriptions_;
  std::vector<std::pair<Site, std::vector<SubscriptionHandle>>> tracked_;
};

}  // namespace vesk::values
