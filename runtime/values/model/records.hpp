#pragma once
// The guest value records: containers, enum values, class and field values,
// interceptor contexts, ranges, opaque host values and resources, and native
// iterators. Objects and closures have headers of their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/model/state_access.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

// The text form of any value, in UTF-8: "Void" for the absent value, the
// text itself for a string, Java's number texts, and the value's own form
// for the rest ("null", "Option.Some(1)", "[1, 2]").
std::string textForm(const Value& value);

// Observation record of a container (observers subscribed to it). Made by the
// observation layer on the first subscription; observers may be closures, so
// the record reports what it holds to the collector.
class ObservationRecord {
 public:
  virtual ~ObservationRecord() = default;
  virtual void forEachChild(const ChildVisitor& visit) const = 0;
  virtual void dropChildren() = 0;
};

// Base of the nine containers: their contents live in a storage that every
// read and write reaches through the thread's state transaction.
class ContainerValue : public HeapValue {
 public:
  // The container a value holds, or nullptr when it holds none.
  static ContainerValue* of(const Value& value) noexcept {
    HeapValue* heap = value.heap();
    if (!heap) return nullptr;
    switch (heap->heapKind()) {
      case HeapKind::ARRAY:
      case HeapKind::LIST:
      case HeapKind::MAP:
      case HeapKind::SET:
      case HeapKind::STACK:
      case HeapKind::QUEUE:
      case HeapKind::DEQUE:
      case HeapKind::PAIR:
      case HeapKind::BUILDER: return static_cast<ContainerValue*>(heap);
      default: return nullptr;
    }
  }

  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  ObservationRecord* observations() const noexcept { return observations_.get(); }
  // Installs the record made by the first subscription (once).
  void setObservations(std::unique_ptr<ObservationRecord> record);

  void forEachChild(const ChildVisitor& visit) const override;
  void dropChildren() override;
  // A container whose type a cell of an acyclic layout names as its own
  // holds only values that cannot close a cycle (copies of value objects of
  // acyclic layouts, scalars, strings, containers of such): until the next
  // layout change (the epoch the mark was made in), and while nobody
  // observes it, the collector neither lists it nor its contents as possible
  // roots nor walks them.
  void markAcyclic(std::uint64_t epoch) noexcept;
  bool mayHoldChildren() const noexcept override {
    return acyclicEpoch_ != detail::layoutEpoch.load(std::memory_order_relaxed) || observations_;
  }

 protected:
  ContainerValue(HeapKind kind, core::ir::CoreTypePtr type);
  virtual const StorageBase& storageBase() const = 0;
  virtual void forEachStorageChild(const ChildVisitor& visit) const = 0;
  virtual void dropStorage() = 0;

 private:
  core::ir::CoreTypePtr type_;
  std::unique_ptr<ObservationRecord> observations_;
  std::uint64_t acyclicEpoch_ = 0;
};

template <HeapKind K, class C>
class CollectionValue final : public ContainerValue {
 public:
  static constexpr HeapKind kKind = K;
  using Contents = C;
  // "type" when the type is absent.
  CollectionValue(core::ir::CoreTypePtr type, C contents = C())
      : ContainerValue(K, std::move(type)), storage_(std::move(contents)) {}
  // Over the buffer of another value of the same kind (copy-on-write).
  CollectionValue(core::ir::CoreTypePtr type, const Ref<Buffer<C>>& shared)
      : ContainerValue(K, std::move(type)), storage_(shared) {}

  Storage<C>& storage() noexcept { return storage_; }
  const Storage<C>& storage() const noexcept { return storage_; }
  // What the current thread reads, and what it may change.
  const C& view() const { return storage_.view(); }
  C& write() { return storage_.write(); }

  std::string toString() const override;

 protected:
  const StorageBase& storageBase() const override { return storage_; }
  void forEachStorageChild(const ChildVisitor& visit) const override { storage_.forEachChild(visit); }
  void dropStorage() override { storage_.dropChildren(); }

 private:
  Storage<C> storage_;
};

using ArrayValue = CollectionValue<HeapKind::ARRAY, ListContents>;
using ListValue = CollectionValue<HeapKind::LIST, ListContents>;
using MapValue = CollectionValue<HeapKind::MAP, MapContents>;
using SetValue = CollectionValue<HeapKind::SET, SetContents>;
// Head first; a stack's top is the head.
using StackValue = CollectionValue<HeapKind::STACK, DequeContents>;
using QueueValue = CollectionValue<HeapKind::QUEUE, DequeContents>;
using DequeValue = CollectionValue<HeapKind::DEQUE, DequeContents>;
// Slot 0 the first element, slot 1 the second.
using PairValue = CollectionValue<HeapKind::PAIR, PairContents>;

// A string builder: a growable UTF-16 buffer in a storage.
class BuilderValue final : public ContainerValue {
 public:
  static constexpr HeapKind kKind = HeapKind::BUILDER;
  // "type" when the type is absent.
  BuilderValue(core::ir::CoreTypePtr type, std::u16string_view text);

  // The text the current thread sees, as a new string.
  GuestString value() const;
  // The buffer to change (a transaction's private copy inside one).
  GuestStringBuilder& writable() { return storage_.write(); }
  Storage<BuilderContents>& storage() noexcept { return storage_; }
  std::string toString() const override;

 protected:
  const StorageBase& storageBase() const override { return storage_; }
  void forEachStorageChild(const ChildVisitor& visit) const override { storage_.forEachChild(visit); }
  void dropStorage() override { storage_.dropChildren(); }

 private:
  Storage<BuilderContents> storage_;
};

// Whose annotations a reflected value resolves, and whether that is frozen.
class ReflectionBinding {
 public:
  ReflectionBinding(const AnnotationRuntime* annotations, bool frozen) noexcept
      : annotations_(annotations), frozen_(frozen) {}
  const AnnotationRuntime* annotations() const noexcept { return annotations_; }
  bool frozen() const noexcept { return frozen_; }
  // This binding when frozen, else a frozen one over the same annotations
  // ("annotations" when there are none).
  ReflectionBinding snapshot() const;
  bool operator==(const ReflectionBinding&) const noexcept = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  const AnnotationRuntime* annotations_;
  bool frozen_;
};

class ClassValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::CLASS;
  // "type", then "reflectedType".
  ClassValue(core::ir::CoreTypePtr type, core::ir::CoreTypePtr reflectedType, std::optional<ReflectionBinding> binding);
  // "annotations" when absent; a new unfrozen binding over them.
  static Ref<ClassValue> over(core::ir::CoreTypePtr type, core::ir::CoreTypePtr reflectedType,
                              const AnnotationRuntime* annotations);

  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const core::ir::CoreTypePtr& reflectedType() const noexcept { return reflectedType_; }
  const std::optional<ReflectionBinding>& binding() const noexcept { return binding_; }
  bool sameRecord(const ClassValue& other) const;
  std::size_t recordHash() const noexcept;
  bool mayHoldChildren() const noexcept override { return false; }
  // The display name of the reflected type from the binding's annotations.
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  core::ir::CoreTypePtr reflectedType_;
  std::optional<ReflectionBinding> binding_;
};

class FieldKey;

// What the maker of a field list keeps about one listed field, shared by the
// Field values listed from it and their snapshots. Opaque here; it must be
// immutable, or safe for any thread to read and fill.
class FieldRecord {
 public:
  virtual ~FieldRecord() = default;
};

class FieldValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::FIELD;
  // "type", "ownerType", "fieldType" when absent, then "field index must not be negative".
  FieldValue(core::ir::CoreTypePtr type, core::ir::CoreTypePtr ownerType, core::ids::DefinitionOccurrenceId owner,
             std::string name, std::int32_t index, core::ir::CoreTypePtr fieldType,
             std::optional<ReflectionBinding> binding, std::shared_ptr<const FieldRecord> record = nullptr);

  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const core::ir::CoreTypePtr& ownerType() const noexcept { return ownerType_; }
  const core::ids::DefinitionOccurrenceId& owner() const noexcept { return owner_; }
  const std::string& name() const noexcept { return name_; }
  std::int32_t index() const noexcept { return index_; }
  const core::ir::CoreTypePtr& fieldType() const noexcept { return fieldType_; }
  const std::optional<ReflectionBinding>& binding() const noexcept { return binding_; }
  // The maker's record of the field, or nullptr. Not part of the value:
  // equality and hash ignore it.
  const FieldRecord* record() const noexcept { return record_.get(); }

  FieldKey key() const;
  // The same field with a frozen binding; "binding" when it has none.
  Ref<FieldValue> snapshot() const;

  bool sameRecord(const FieldValue& other) const;
  std::size_t recordHash() const noexcept;
  bool mayHoldChildren() const noexcept override { return false; }
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  core::ir::CoreTypePtr ownerType_;
  core::ids::DefinitionOccurrenceId owner_;
  std::string name_;
  std::int32_t index_;
  core::ir::CoreTypePtr fieldType_;
  std::optional<ReflectionBinding> binding_;
  std::shared_ptr<const FieldRecord> record_;
};

class FieldContextValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::FIELD_CONTEXT;
  // "type", then "field".
  FieldContextValue(core::ir::CoreTypePtr type, Ref<FieldValue> field);
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const Ref<FieldValue>& field() const noexcept { return field_; }
  bool sameRecord(const FieldContextValue& other) const;
  std::size_t recordHash() const noexcept;
  bool mayHoldChildren() const noexcept override { return false; }
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  Ref<FieldValue> field_;
};

class FunctionCompletionValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::FUNCTION_COMPLETION;
  // "type".
  FunctionCompletionValue(core::ir::CoreTypePtr type, bool succeeded);
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  bool succeeded() const noexcept { return succeeded_; }
  bool sameRecord(const FunctionCompletionValue& other) const;
  std::size_t recordHash() const noexcept;
  bool mayHoldChildren() const noexcept override { return false; }
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  bool succeeded_;
};

// What the maker of a parameter value keeps about the parameter's callable,
// shared by the values made for it. Opaque here; it must be immutable.
class ParameterRecord {
 public:
  virtual ~ParameterRecord() = default;
};

// One parameter of a guest callable: the callable's occurrence, the
// parameter's position among its declared parameters, its name and its
// declared type.
class ParameterValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::PARAMETER;
  // "type", "parameterType", then "parameter index must not be negative".
  ParameterValue(core::ir::CoreTypePtr type, core::ids::DefinitionOccurrenceId callable, std::int32_t index,
                 std::string name, core::ir::CoreTypePtr parameterType,
                 std::shared_ptr<const ParameterRecord> record = nullptr);

  // std.core.Parameter of the parameter's type.
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const core::ids::DefinitionOccurrenceId& callable() const noexcept { return callable_; }
  std::int32_t index() const noexcept { return index_; }
  const std::string& name() const noexcept { return name_; }
  const core::ir::CoreTypePtr& parameterType() const noexcept { return parameterType_; }
  // The maker's record, or nullptr. Not part of the value: equality and
  // hash ignore it.
  const ParameterRecord* record() const noexcept { return record_.get(); }

  bool sameRecord(const ParameterValue& other) const;
  std::size_t recordHash() const noexcept;
  bool mayHoldChildren() const noexcept override { return false; }
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  core::ids::DefinitionOccurrenceId callable_;
  std::int32_t index_;
  std::string name_;
  core::ir::CoreTypePtr parameterType_;
  std::shared_ptr<const ParameterRecord> record_;
};

class ParameterContextValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::PARAMETER_CONTEXT;
  // "type", then "parameter".
  ParameterContextValue(core::ir::CoreTypePtr type, Ref<ParameterValue> parameter);
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const Ref<ParameterValue>& parameter() const noexcept { return parameter_; }
  bool sameRecord(const ParameterContextValue& other) const;
  std::size_t recordHash() const noexcept;
  bool mayHoldChildren() const noexcept override { return false; }
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  Ref<ParameterValue> parameter_;
};

class EnumValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::ENUM;
  // "type" when absent, then "variant key must not be blank"; every payload
  // element is copied (value semantics), so the payload never shares a
  // mutable value with the caller. (An element the caller gave up and
  // nobody else holds is its own copy, see copy(Value&&).) The payload is
  // never written afterwards, so an enum value is its own copy.
  EnumValue(core::ids::DefinitionId definition, core::ir::CoreTypePtr type, std::string enumName,
            std::string variantKey, std::vector<Value> payload, const AnnotationRuntime* annotations);

  const core::ids::DefinitionId& definition() const noexcept { return definition_; }
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const std::string& enumName() const noexcept { return enumName_; }
  const std::string& variantKey() const noexcept { return variantKey_; }
  // The payload as stored; hand elements out only as copies (field()).
  const std::vector<Value>& payload() const noexcept { return payload_; }
  const AnnotationRuntime* annotations() const noexcept { return annotations_; }

  // A copy of payload element `index`; outside the payload an index failure.
  Value field(std::int32_t index) const;
  // Same definition, type, variant key and equal payloads.
  bool sameValue(const EnumValue& other) const;
  // 31-polynomial over definition, type and variant key (not the payload).
  std::int32_t hashCode() const noexcept;
  // 31 * hashCode() + the ordered hash of the payload from 0.
  std::int32_t valueHash() const;
  // "Option.None", "Option.Some(1)"; an absent element reads "Void".
  std::string toString() const override;

  void forEachChild(const ChildVisitor& visit) const override;
  void dropChildren() override { payload_.clear(); }

 private:
  core::ids::DefinitionId definition_;
  core::ir::CoreTypePtr type_;
  std::string enumName_;
  std::string variantKey_;
  std::vector<Value> payload_;
  const AnnotationRuntime* annotations_;
};

class RangeValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::RANGE;
  // "type" when absent. A zero step is refused by the range intrinsic.
  RangeValue(core::ir::CoreTypePtr type, std::int32_t start, std::int32_t end, std::int32_t step);

  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  std::int32_t start() const noexcept { return start_; }
  std::int32_t end() const noexcept { return end_; }
  std::int32_t step() const noexcept { return step_; }
  // The element count; above 2147483647 an arithmetic-overflow failure.
  std::int32_t size() const;

  class Iterator {
   public:
    explicit Iterator(const RangeValue& range) noexcept
        : end_(range.end_), step_(range.step_), current_(range.start_) {}
    bool hasNext() const noexcept;
    // Answers the current value and advances; an advance that would leave
    // 32 bits exhausts the iterator instead.
    std::int32_t next() noexcept;

   private:
    std::int32_t end_;
    std::int32_t step_;
    std::int32_t current_;
    bool exhausted_ = false;
  };
  Iterator iterator() const noexcept { return Iterator(*this); }

  bool mayHoldChildren() const noexcept override { return false; }
  // "RangeValue[type=..., start=0, end=10, step=1]"
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  std::int32_t start_;
  std::int32_t end_;
  std::int32_t step_;
};

// A host object returned by a host call.
class OpaqueValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::OPAQUE;
  // "type", "value", then "displayName" (blank allowed, absent not).
  OpaqueValue(Value owner, core::ir::CoreTypePtr type, HostObject value, std::string displayName,
              AggregateInfoPtr info);
  // Host objects of a value-category type compare by the host's own
  // equality; give it here (identity when not given).
  using HostEquality = bool (*)(const HostObject&, const HostObject&);
  using HostHash = std::int32_t (*)(const HostObject&);
  void setHostEquality(HostEquality equality, HostHash hash) noexcept {
    hostEquality_ = equality;
    hostHash_ = hash;
  }

  const Value& owner() const noexcept { return owner_; }
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const HostObject& value() const noexcept { return value_; }
  const std::string& displayName() const noexcept { return displayName_; }
  const AggregateInfoPtr& info() const noexcept { return info_; }

  bool sameValue(const OpaqueValue& other) const;
  std::int32_t valueHash() const;
  // A new wrapper around the same host object.
  Ref<OpaqueValue> copy() const;

  void forEachChild(const ChildVisitor& visit) const override { visitValue(owner_, visit); }
  // A dead value that is still listed as a possible root keeps its memory
  // until the next collection, so the host object (a large body, say) goes
  // here, before the owner whose memory it may view.
  void dropChildren() override {
    value_.reset();
    owner_ = Value();
  }
  std::string toString() const override { return displayName_; }

 private:
  bool valueCategory() const noexcept;
  Value owner_;
  core::ir::CoreTypePtr type_;
  HostObject value_;
  std::string displayName_;
  AggregateInfoPtr info_;
  HostEquality hostEquality_ = nullptr;
  HostHash hostHash_ = nullptr;
};

// An owned or borrowed host resource registered in the run's resource scope
// (the interpreter's implementation).
class ManagedResource {
 public:
  virtual ~ManagedResource() = default;
  // The host object; fails once the resource is closed.
  virtual HostObject hostValue() const = 0;
};
using ManagedResourcePtr = std::shared_ptr<ManagedResource>;

class OpaqueResource final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::RESOURCE;
  // "type", "resource", "displayName"; `host` is taken from the resource now.
  OpaqueResource(core::ir::CoreTypePtr type, ManagedResourcePtr resource, Value owner, std::string displayName,
                 AggregateInfoPtr info);

  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  const ManagedResourcePtr& resource() const noexcept { return resource_; }
  const Value& owner() const noexcept { return owner_; }
  const HostObject& host() const noexcept { return host_; }
  const std::string& displayName() const noexcept { return displayName_; }
  const AggregateInfoPtr& info() const noexcept { return info_; }

  void forEachChild(const ChildVisitor& visit) const override { visitValue(owner_, visit); }
  // As for OpaqueValue: a dead value still listed as a possible root gives
  // back its host object and record now, before the owner that lends them.
  void dropChildren() override {
    host_.reset();
    resource_.reset();
    owner_ = Value();
  }
  std::string toString() const override { return displayName_; }

 private:
  core::ir::CoreTypePtr type_;
  ManagedResourcePtr resource_;
  Value owner_;
  HostObject host_;
  std::string displayName_;
  AggregateInfoPtr info_;
};

// The host side of a native iterator.
class HostIterator {
 public:
  virtual ~HostIterator() = default;
  virtual bool hasNext() = 0;
  virtual Value next() = 0;
  // Guest values the iterator holds (a snapshot of elements, say).
  virtual void forEachChild(const ChildVisitor& visit) const { (void)visit; }
  virtual void dropChildren() {}
};

class NativeIteratorValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::NATIVE_ITERATOR;
  // "elementType", then "iterator" when absent. The type is
  // std.core.NativeIterator<elementType>, IDENTITY, non-null.
  NativeIteratorValue(core::ir::CoreTypePtr elementType, std::unique_ptr<HostIterator> iterator);

  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  bool active() const noexcept { return active_; }
  // Asks the host iterator; a "no" makes the value inactive for good.
  bool hasNext();
  Value next();

  void forEachChild(const ChildVisitor& visit) const override { iterator_->forEachChild(visit); }
  void dropChildren() override { iterator_->dropChildren(); }
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
  std::unique_ptr<HostIterator> iterator_;
  bool active_ = true;
};

// Failures of live state: retained state that cannot be carried over, or a
// callback from a foreign thread during a migration.
VESK_FAILURE_KIND(StateMigrationFailure, core::RuntimeFailure, "java.lang.RuntimeException");
// A migration that has to wait for a later revision.
VESK_FAILURE_KIND(StateMigrationPending, StateMigrationFailure, "java.lang.RuntimeException");

}  // namespace vesk::values
