#pragma once
// One guest object carried to a new layout inside one state transaction: the
// source view it had when the move began, the staged target view, a snapshot
// of the previous field values, and the record of what was consumed and
// written, which the commit checks for coverage.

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

class ObjectMigrationContext final : public values::MigrationContext {
 public:
  // `source` is the object's visible view when the move begins, `target` a
  // view staged for (targetInfo, its type) over the same state.
  ObjectMigrationContext(values::Ref<values::ObjectValue> object, values::AggregateInfoPtr targetInfo,
                         values::ViewMapPtr source, values::ViewMapPtr target);

  values::RuntimeObjectState& state() const override { return object_->state(); }
  const values::ViewMapPtr& targetView() const override { return target_; }
  const values::AggregateInfoPtr& targetInfo() const override { return targetInfo_; }
  const values::ViewMapPtr& sourceView() const noexcept { return source_; }
  values::ObjectValue& object() const noexcept { return *object_; }
  // Consumption, then initialization: every dropped or retyped source field
  // was removed or rewritten, and every target field holds a value.
  void validateCoverage() override;
  void close() override { active_ = false; }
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

  // Stages a copy of `value` for the target field `key` declared as `fieldType`.
  void write(const values::FieldKey& key, const core::ir::CoreTypePtr& fieldType, const values::Value& value);

 private:
  void requireActive() const;

  values::Ref<values::ObjectValue> object_;
  values::AggregateInfoPtr targetInfo_;
  values::ViewMapPtr source_;
  values::ViewMapPtr target_;
  std::vector<std::pair<values::FieldKey, values::Value>> sourceValues_;
  FieldKeySet consumed_;
  FieldKeySet written_;
  bool replaced_ = false;
  bool active_ = true;
};

}  // namespace vesk::interpreter::migration
