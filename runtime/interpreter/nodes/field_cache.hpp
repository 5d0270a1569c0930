#pragma once
// What a field read or write site learned about the objects it met: for the
// objects of one aggregate under one run's declarations whose published
// layout is one schema, the field's position in that schema, whether reads
// copy (value objects) and which scalar kinds a store may put there without
// the schema check. The site then reads and writes the cell directly while
// ObjectValue::publishedCell allows it, and takes the general path
// otherwise (and learns again afterwards).

#include <cstddef>
#include <cstdint>

#include "runtime/interpreter/nodes/inline_cache.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

struct FieldSiteEntry {
  const values::AggregateInfo* own;
  const values::AnnotationRuntime* annotations;
  const values::StateSchema* schema;
  values::AggregateInfoPtr ownInfo;
  values::AggregateInfoPtr info;
  values::StateSchemaPtr schemaHold;
  std::size_t position;
  bool copyOnRead;
  std::uint32_t acceptedTags;
  // The cell's type when the schema check takes a container of exactly that
  // type (the type relation holds of it with itself); else nullptr.
  core::ir::CoreTypePtr containerType;

  bool accepts(const values::Value& value) const noexcept {
    return value.tag() < values::Value::Tag::HEAP && ((acceptedTags >> static_cast<unsigned>(value.tag())) & 1u);
  }
  // A container whose own type is the cell's: the schema check takes it.
  bool acceptsContainer(const values::Value& value) const {
    if (!containerType) return false;
    const values::ContainerValue* container = values::ContainerValue::of(value);
    if (!container) return false;
    const core::ir::CoreTypePtr& type = container->type();
    return type && (type == containerType || *type == *containerType);
  }
};

class FieldSiteCache {
 public:
  // The direct path's cell for `object` in the run `state`, or nullptr.
  // With `observed`, also for an object with field observers, whom the
  // caller then notifies.
  values::StateCell* cell(const values::ObjectValue& object, const values::RunServices* state,
                          const FieldSiteEntry** entry, bool observed = false) const noexcept {
    if (values::currentRunServices() != state) return nullptr;
    const values::AggregateInfo* own = object.info().get();
    const values::AnnotationRuntime* annotations = state ? state->annotations() : nullptr;
    const values::StateSchema* schema = object.publishedSchema();
    const FieldSiteEntry* found = cache_.find(
        [&](const FieldSiteEntry& e) { return e.own == own && e.annotations == annotations && e.schema == schema; });
    if (!found) return nullptr;
    *entry = found;
    return observed ? object.observedCell(found->schema, found->position)
                    : object.publishedCell(found->schema, found->position);
  }

  // After the general path served `object`: remembers its layout when the
  // direct path may serve such objects next time.
  void learn(const values::ObjectValue& object, const values::FieldKey& field, const values::RunServices* state);

 private:
  InlineCache<FieldSiteEntry> cache_;
};

}  // namespace vesk::interpreter
