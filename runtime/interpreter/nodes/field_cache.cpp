#include "runtime/interpreter/nodes/field_cache.hpp"

#include "runtime/core/identity/type_relations.hpp"

namespace vesk::interpreter {

void FieldSiteCache::learn(const values::ObjectValue& object, const values::FieldKey& field,
                           const values::RunServices* state) {
  if (values::currentStateTransaction() || values::currentRunServices() != state) return;
  const values::ViewMap* view = object.state().published().view.get();
  if (!view) return;
  const values::StateSchemaPtr& schema = view->schema();
  const values::AnnotationRuntime* annotations = state ? state->annotations() : nullptr;
  // Known already: the general path served a value the direct one leaves to
  // it (a heap value, a value of a kind the cell's type does not take).
  const values::AggregateInfo* own = object.info().get();
  if (cache_.find([&](const FieldSiteEntry& e) {
        return e.own == own && e.annotations == annotations && e.schema == schema.get();
      })) {
    return;
  }
  values::AggregateInfoPtr info = object.info(state);
  if (!info || !schema->belongsTo(info.get())) return;
  // An intercepted field is stored through its interceptors every time.
  if (info->intercepts(field)) return;
  const auto& fields = schema->fieldTypes();
  std::size_t position = 0;
  while (position < fields.size() && !(fields[position].first == field)) ++position;
  if (position == fields.size()) return;
  const auto* declared = schema->type() ? schema->type()->as<core::ir::CoreType::Declared>() : nullptr;
  std::uint32_t accepted = 0;
  core::ir::CoreTypePtr containerType;
  try {
    accepted = schema->acceptedScalarTags(position);
    // The schema check of a container asks whether the cell's type takes
    // the container's; of a container of the cell's very type it answers
    // what the relation says of that type with itself.
    const core::ir::CoreTypePtr& cellType = fields[position].second;
    values::AggregateInfoPtr owner = schema->info();
    const core::identity::CoreTypeRelations* relations =
        owner && owner->annotations() ? owner->annotations()->typeRelations() : nullptr;
    if (cellType && (!relations || relations->isAssignable(cellType, cellType))) containerType = cellType;
  } catch (...) {
    return;  // the general path keeps checking every store
  }
  auto entry = std::make_unique<const FieldSiteEntry>(FieldSiteEntry{
      object.info().get(), annotations, schema.get(), object.info(), std::move(info), schema, position,
      declared && declared->category() == core::ir::CoreValueCategory::VALUE, accepted, std::move(containerType)});
  // Another thread may have learned the same layout meanwhile.
  (void)cache_.add(std::move(entry), [&](const FieldSiteEntry& e) {
    return e.own == own && e.annotations == annotations && e.schema == schema.get();
  });
}

}  // namespace vesk::interpreter
