#include "runtime/interpreter/nodes/storing_constructor.hpp"

#include <algorithm>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/statements.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::interpreter {

namespace {

// The local a node reads, when it is a plain local read.
const FrameBinding* readLocal(const ExpressionNode& node) {
  const auto* read = dynamic_cast<const ExpressionNodes::ReadLocal*>(&node);
  return read ? &read->binding() : nullptr;
}

}  // namespace

std::unique_ptr<const StoringConstructor> StoringConstructor::of(const FunctionRootNode& root) {
  const auto& parameters = root.constructor();
  const Statements* statements = root.bodyStatements();
  if (!parameters || !statements) return nullptr;
  const auto count = static_cast<std::size_t>(parameters->count());
  const std::vector<FrameBinding>& bindings = root.parameters();
  // The object, the parameters and any type arguments; a constructor that
  // binds type arguments is left to run.
  if (bindings.size() != count + 1 || statements->size() != count) return nullptr;
  const FrameBinding& self = bindings[0];
  std::vector<const values::FieldKey*> stored(count, nullptr);
  for (const auto& statement : *statements) {
    const auto* write = dynamic_cast<const StatementNodes::WriteField*>(statement.get());
    if (!write) return nullptr;
    const FrameBinding* receiver = readLocal(write->receiver());
    const FrameBinding* value = readLocal(write->value());
    if (!receiver || !value || !(*receiver == self)) return nullptr;
    std::size_t parameter = 0;
    while (parameter < count && !(bindings[1 + parameter] == *value)) ++parameter;
    if (parameter == count || stored[parameter]) return nullptr;
    stored[parameter] = &write->field();
  }
  std::vector<values::FieldKey> fields;
  fields.reserve(count);
  for (const values::FieldKey* field : stored) fields.push_back(*field);
  // Every frame slot distinct, every field stored once.
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    for (std::size_t j = i + 1; j < bindings.size(); ++j) {
      if (bindings[i].slot() == bindings[j].slot()) return nullptr;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (std::count(fields.begin(), fields.end(), fields[i]) != 1) return nullptr;
  }
  std::vector<SlotKind> kinds;
  kinds.reserve(count);
  for (std::size_t i = 0; i < count; ++i) kinds.push_back(bindings[1 + i].kind());
  return std::unique_ptr<const StoringConstructor>(
      new StoringConstructor(root.packageName(), std::move(fields), std::move(kinds)));
}

bool StoringConstructor::Layout::accepts(std::size_t parameter, const Value& value) const {
  // The field-write node's direct path: a scalar kind the cell takes, or a
  // container whose own type is the cell's.
  if (value.tag() < Value::Tag::HEAP) return (acceptedTags[parameter] >> static_cast<unsigned>(value.tag())) & 1u;
  const core::ir::CoreTypePtr& cellType = containerTypes[parameter];
  if (!cellType) return false;
  const values::ContainerValue* container = values::ContainerValue::of(value);
  if (!container) return false;
  const core::ir::CoreTypePtr& type = container->type();
  return type && (type == cellType || *type == *cellType);
}

std::unique_ptr<const StoringConstructor::Layout> StoringConstructor::learn(const values::StateSchemaPtr& schema,
                                                                            const values::AggregateInfoPtr& info,
                                                                            const values::RunServices& state) const {
  // The stores write the layout of the run's info for the object; when that
  // is not the one the object is made with, the constructor lays it out anew.
  values::AggregateInfoPtr held;
  const values::AnnotationRuntime* annotations = state.annotations();
  const values::AggregateInfo* own = info.get();
  if (annotations) {
    if (const values::AggregateInfoPtr* kept = annotations->keptAggregateInfo(*info)) {
      if (*kept) own = kept->get();
    } else if ((held = annotations->aggregateInfoOf(info))) {
      own = held.get();
    }
  }
  if (own != info.get() || !schema->belongsTo(info.get())) return nullptr;
  // A store into an intercepted field runs its interceptors: the
  // constructor's own stores do.
  if (std::any_of(fields_.begin(), fields_.end(), [&](const auto& field) { return info->intercepts(field); })) {
    return nullptr;
  }
  const auto& cells = schema->fieldTypes();
  auto layout = std::make_unique<Layout>();
  layout->schema = schema;
  layout->annotations = annotations;
  layout->sources.assign(cells.size(), static_cast<std::uint32_t>(fields_.size()));
  const core::identity::CoreTypeRelations* relations =
      info->annotations() ? info->annotations()->typeRelations() : nullptr;
  try {
    for (std::size_t parameter = 0; parameter < fields_.size(); ++parameter) {
      const std::size_t position = schema->positionOf(fields_[parameter]);
      if (position >= cells.size()) return nullptr;
      layout->sources[position] = static_cast<std::uint32_t>(parameter);
      layout->acceptedTags.push_back(schema->acceptedScalarTags(position));
      const core::ir::CoreTypePtr& cellType = cells[position].second;
      layout->containerTypes.push_back(
          cellType && (!relations || relations->isAssignable(cellType, cellType)) ? cellType : nullptr);
    }
  } catch (...) {
    return nullptr;  // the constructor's stores check every value
  }
  return layout;
}

Value StoringConstructor::construct(const values::RunServices& state, const values::AggregateInfoPtr& info,
                                    const core::ir::CoreTypePtr& type, std::span<Value> arguments) const {
  if (arguments.size() != fields_.size() || !info || !type || values::currentStateTransaction()) return Value();
  values::StateSchemaPtr schema = values::StateSchema::of(info, type);
  const values::AnnotationRuntime* annotations = state.annotations();
  const Layout* layout =
      layouts_.find([&](const Layout& entry) { return entry.schema == schema && entry.annotations == annotations; });
  std::unique_ptr<const Layout> learned;
  if (!layout) {
    learned = learn(schema, info, state);
    if (!learned) return Value();
    // A full cache keeps nothing more: this call uses its own.
    layout = layouts_.add(std::make_unique<const Layout>(*learned));
    if (!layout) layout = learned.get();
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!fitsSlot(kinds_[i], arguments[i]) || !layout->accepts(i, arguments[i])) return Value();
  }
  ActiveCall active(&packageName_);
  return Value(values::ObjectValue::createFilled(info, type, schema, arguments, layout->sources));
}

namespace ExpressionNodes {

StoringConstruct::StoringConstruct(NodePlace place, std::int32_t parameterCount, values::AggregateInfoPtr aggregateInfo,
                                   const values::CallTarget* initializer, TypeExpressionPtr type, Expressions fields,
                                   std::vector<std::int32_t> fieldIndices,
                                   std::unique_ptr<const StoringConstructor> stores)
    : Construct(std::move(place), parameterCount, std::move(aggregateInfo), initializer, std::move(type),
                std::move(fields), std::move(fieldIndices)),
      stores_(std::move(stores)) {
  if (!stores_ || !fits(*stores_, parameterCount_, fieldIndices_)) {
    throw core::InvalidArgumentFailure("the arguments do not give every stored parameter once");
  }
}

bool StoringConstruct::fits(const StoringConstructor& stores, std::int32_t parameterCount,
                            const std::vector<std::int32_t>& fieldIndices) {
  const std::size_t count = stores.parameterCount();
  if (parameterCount < 0 || static_cast<std::size_t>(parameterCount) != count || fieldIndices.size() != count) {
    return false;
  }
  std::vector<bool> given(count, false);
  for (std::int32_t index : fieldIndices) {
    if (index < 0 || static_cast<std::size_t>(index) >= count || given[static_cast<std::size_t>(index)]) return false;
    given[static_cast<std::size_t>(index)] = true;
  }
  return true;
}

Value StoringConstruct::execute(Frame& frame) const {
  CoreTypePtr type = type_->evaluateType(frame);
  StackBlock<Value> arguments(fields_.size());
  evaluateArguments(fields_, fieldIndices_, frame, arguments.items());
  const auto* declared = type ? type->as<core::ir::CoreType::Declared>() : nullptr;
  if (!declared || declared->arguments().empty()) {
    Value made = stores_->construct(*frame.state(), aggregateInfo_, type, arguments.items());
    if (!made.isAbsent()) {
      made.as<values::ObjectValue>()->initializeUnsetFields(frame.state());
      return made;
    }
  }
  // The arguments, untouched, by parameter position.
  Value object(values::ObjectValue::create(aggregateInfo_, type));
  std::vector<Value> given(std::make_move_iterator(arguments.items().begin()),
                           std::make_move_iterator(arguments.items().end()));
  values::ConstructionArgumentsPtr supplied = values::ConstructionArguments::leading(
      parameterCount_, std::move(given), ownerTypeArguments(object.as<values::ObjectValue>()->declaredType()));
  return initialize(frame, std::move(object), std::move(supplied));
}

}  // namespace ExpressionNodes

}  // namespace vesk::interpreter
