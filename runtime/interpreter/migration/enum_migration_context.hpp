#pragma once
// One retained enum value re-made under the current program: its previous
// variant and payload, read by index, and the one whole replacement that
// stands for it afterwards, derived unchanged when the variant and its
// payload types are the same in both programs, else staged by the enum's
// converter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter::migration {

class EnumMigrationContext final : public values::MigrationContext {
 public:
  // `source` made under another program than `targets` (the current one).
  // Pending "Retained enum has no source schema" for a value of no program,
  // failure "Retained enum source schema is absent" when its program has no
  // such enum, pending "Retained enum declaration is absent from the
  // candidate" when the current one has none.
  EnumMigrationContext(values::Ref<values::EnumValue> source, const values::AnnotationRuntime* targets);

  void close() override { active_ = false; }
  core::ir::CoreTypePtr objectType() const override { return source_->type(); }
  // The replacement's type once one is staged.
  core::ir::CoreTypePtr targetType() const override { return replacement_ ? replacement_->type() : source_->type(); }
  const values::AnnotationRuntime* sourceAnnotations() const override { return source_->annotations(); }
  const values::AnnotationRuntime* targetAnnotations() const override { return targets_; }
  std::optional<std::string> variant() override;
  // An enum has no named fields: always nothing.
  std::optional<StateField> sourceField(const std::string& name) override;
  std::optional<StateField> targetField(const std::string& name) override;
  // Fail at once: an enum is read by payload index and replaced whole.
  values::Value read(const values::FieldKey& key, const core::ir::CoreTypePtr& requested) override;
  void write(const values::FieldKey& key, const core::ir::CoreTypePtr& fieldType, const values::Value& value) override;
  void remove(const values::FieldKey& key) override;
  // A copy of payload `index` when its declared type passes as `requested`.
  values::Value readPayload(std::int32_t index, const core::ir::CoreTypePtr& requested) override;
  // Stages a copy of an enum value of the same enum made under the current
  // program, after checking its variant and payload against that program's.
  void replace(const values::Value& candidate) override;

  // Whether the source variant exists unchanged in the current program.
  bool compatible() const;
  // Stages the source re-made under the current program.
  void adoptCompatible();
  // Fails when no replacement was staged.
  void validate() const;
  void requireActive() const;
  const values::Ref<values::EnumValue>& replacement() const noexcept { return replacement_; }

  // The declared type of payload `index` of `payload` at the concrete enum type.
  static core::ir::CoreTypePtr payloadType(const std::vector<core::ir::CoreTypePtr>& payload, std::size_t index,
                                           const core::ir::CoreTypePtr& enumType);

 private:
  values::Ref<values::EnumValue> source_;
  const values::AnnotationRuntime* targets_;
  std::shared_ptr<const values::AnnotationRuntime::EnumShape> sourceShape_;
  std::shared_ptr<const values::AnnotationRuntime::EnumShape> candidateShape_;
  values::Ref<values::EnumValue> replacement_;
  bool active_ = true;
};

}  // namespace vesk::interpreter::migration
