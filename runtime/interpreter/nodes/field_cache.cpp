#include "runtime/interpreter/nodes/field_cache.hpp"

namespace vesk::interpreter {

void FieldSiteCache::learn(const values::ObjectValue& object, const values::FieldKey& field,
                           const values::ExecutionState* state) {
  if (values::currentStateTransaction() || values::currentExecutionState() != state) return;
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
  const auto& fields = schema->fieldTypes();
  std::size_t position = 0;
  while (position < fields.size() && !(fields[position].first == field)) ++position;
  if (position == fields.size()) return;
  const auto* declared = schema->type() ? schema->type()->as<core::ir::CoreType::Declared>() : nullptr;
  std::uint32_t accepted = 0;
  try {
    accepted = schema->acceptedScalarTags(position);
  } catch (...) {
    return;  // the general path keeps checking every store
  }
  auto entry = std::make_unique<const FieldSiteEntry>(
      FieldSiteEntry{object.info().get(), annotations, schema.get(), object.info(), std::move(info), schema, position,
                     declared && declared->category() == core::ir::CoreValueCategory::VALUE, accepted});
  (void)cache_.add(std::move(entry));
}

}  // namespace vesk::interpreter
