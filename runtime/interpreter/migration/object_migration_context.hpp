#pragma once
// One guest object carried to a new layout inside one state transaction: the
// source view it had when the move began, the staged target view, a snapshot
// of the previous field values, and the record of what was consumed and
// written, which the commit checks for coverage.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter::migration {

// Field keys in the order they were first added.
class FieldKeySet {
 public:
  bool add(const values::FieldKey& key);
  bool contains(const values::FieldKey& key) const { return members_.contains(key); }
  bool empty() const noexcept { return order_.empty(); }
  const std::vector<values::FieldKey>& keys() const noexcept { return order_; }

 private:
  std::vector<values::FieldKey> order_;
  std::unordered_set<values::FieldKey, values::FieldKeyHash> members_;
};

class ObjectMigrationContext final : public values::ObjectMigration {
 public:
  // `source` is the object's visible view when the move begins, `target` a
  // view staged for (targetInfo, its type) over the same state.
  ObjectMigrationContext(values::Ref<values::ObjectValue> object, values::AggregateInfoPtr targetInfo,
                         values::ViewMapPtr source, values::ViewMapPtr target);

  // What a converter works with.
  void close() override { active_ = false; }
  core::ir::CoreTypePtr objectType() const override { return source_->schema()->type(); }
  core::ir::CoreTypePtr targetType() const override { return target_->schema()->type(); }
  // A fresh copy of the previous value of a field of the source layout,
  // when its declared type passes as `requested`.
  values::Value read(const values::FieldKey& key, const core::ir::CoreTypePtr& requested) override;
  // Objects have no payload: always fails.
  values::Value readPayload(std::int32_t index, const core::ir::CoreTypePtr& requested) override;
  // Accounts for a dropped or retyped source field; nothing is deleted.
  void remove(const values::FieldKey& key) override;
  // Stages copies of every field of an object of the target's declaration
  // (at its own type, so type arguments may change) as the new layout.
  void replace(const values::Value& candidate) override;
  const values::AnnotationRuntime* sourceAnnotations() const override { return sourceAnnotations_; }
  const values::AnnotationRuntime* targetAnnotations() const override { return targetInfo_->annotations(); }
  std::optional<StateField> sourceField(const std::string& name) override;
  std::optional<StateField> targetField(const std::string& name) override;
  std::optional<std::string> variant() override;
  // Stages a copy of `value` for the target field `key` declared as `fieldType`.
  void write(const values::FieldKey& key, const core::ir::CoreTypePtr& fieldType, const values::Value& value) override;

  values::RuntimeObjectState& state() const override { return object_->state(); }
  const values::ViewMapPtr& targetView() const override { return target_; }
  const values::AggregateInfoPtr& targetInfo() const override { return targetInfo_; }
  const values::ViewMapPtr& sourceView() const noexcept { return source_; }
  values::ObjectValue& object() const noexcept { return *object_; }
  // Consumption, generic arguments, then initialization: every dropped or
  // retyped source field was removed or rewritten, a generic target type has
  // its full list of arguments within their bounds, and every target field
  // holds a value.
  void validateCoverage() override;
  bool active() const noexcept { return active_; }

  // The previous field values (with the compatible configured ones), in the
  // source view's order.
  const std::vector<std::pair<values::FieldKey, values::Value>>& sourceValues() const noexcept { return sourceValues_; }
  const FieldKeySet& consumed() const noexcept { return consumed_; }
  const FieldKeySet& written() const noexcept { return written_; }

  // Something was staged explicitly: a replacement, a write or a removal.
  bool hasExplicitChanges() const noexcept { return replaced_ || !written_.empty() || !consumed_.empty(); }
  // The move loses information unless a converter handles it.
  bool destructive() const;
  // The move cannot complete without a converter.
  bool requiresConverter() const;
  // The two layouts differ at all.
  bool shapeChanged() const;
  // Stages the transformed retained value of one field; the field gets a
  // cell of its own first when it shares the source's.
  void stageTransform(const values::FieldKey& key, const values::Value& value);
  // Whether a value of `valueType` may be stored in a target field of `fieldType`.
  bool assignable(const core::ir::CoreTypePtr& fieldType, const core::ir::CoreTypePtr& valueType) const;

 private:
  void requireActive() const;
  // The target type's arguments against its declaration's parameters.
  void validateArguments() const;
  static std::optional<StateField> field(const values::StateSchema& schema, const std::string& name,
                                         const char* ambiguity);

  values::Ref<values::ObjectValue> object_;
  values::AggregateInfoPtr targetInfo_;
  values::ViewMapPtr source_;
  values::ViewMapPtr target_;
  const values::AnnotationRuntime* sourceAnnotations_ = nullptr;
  std::vector<std::pair<values::FieldKey, values::Value>> sourceValues_;
  FieldKeySet consumed_;
  FieldKeySet written_;
  bool replaced_ = false;
  bool active_ = true;
};

}  // namespace vesk::interpreter::migration
