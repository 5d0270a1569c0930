/*
 * Turns a prepared program into lookup tables once, in the constructor, and then answers each
 * request for a guest value from them. A type or key is first brought to a plan: nullability is
 * stripped where callers may pass a nullable type, the definition id is mapped to its runtime
 * form, and the matching table is searched. Objects are then built in `constructFrom`, where the
 * public `construct` overloads and `constructReleasing` meet once they have taken copies of the
 * arguments. Enum, opaque and resource values skip constructors and wrap their parts directly.
 * Lookups come before the effects they guard, so a failed lookup in `resource`, for instance,
 * leaves the host object untouched.
 */
#include "runtime/bridge/guest_value_factory.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include "runtime/bridge/application_bridge.hpp"
#include "runtime/bridge/bridge_failures.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::bridge {

namespace {

namespace ir = core::ir;
using core::ids::DefinitionId;
using ir::CoreDefinition;
using ir::CoreType;

// Joins the same four parts that callers write by hand, as `bytes` does with module "std", version
// 1, package "std.io" and name "BytesValue"; the module version counts, so equal names from two
// versions are different keys.
Key keyOf(const ir::CoreNominalTypeKey& nominal) {
  return Key{nominal.module().name(), nominal.module().version(), nominal.packageName(), nominal.name()};
}

// The definition an absolute user type names, or nullptr.
const DefinitionId* externalDefinition(const CoreTypePtr& type) {
  // A null type, a function or parameter type, a built-in type and a link that is not external all
  // end in nullptr. The pointer that is returned leads into data the type refers to, so callers
  // use it while they hold the type.
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  if (!declared) return nullptr;
  const auto* user = declared->constructor()->as<ir::CoreTypeConstructor::User>();
  if (!user || user->definition()->kind() != core::ids::CoreDefinitionLink::Kind::EXTERNAL) return nullptr;
  return &static_cast<const core::ids::DefinitionReference::External&>(*user->definition()).definition();
}

// The declared type of a definition over its own type parameters.
CoreTypePtr ownType(const DefinitionId& runtimeId, std::size_t parameters, ir::CoreValueCategory category) {
  // A definition with two type parameters gets the arguments Parameter(0) and Parameter(1), so the
  // argument count of a plan's own type equals its reified type count. `construct` by key depends
  // on that, since it passes this type through the count check in `constructFrom`.
  std::vector<CoreTypePtr> arguments;
  for (std::size_t i = 0; i < parameters; ++i) {
    arguments.push_back(
        std::make_shared<const CoreType::Parameter>(static_cast<std::int32_t>(i), ir::CoreNullability::NON_NULL));
  }
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(core::ids::DefinitionReference::External::of(runtimeId)),
      std::move(arguments), category, ir::CoreNullability::NON_NULL);
}

// Null and types that are not declared count as zero.
std::size_t argumentCount(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  return declared ? declared->arguments().size() : 0;
}

bool isAny(const CoreTypePtr& type) {
  const auto* declared = type->as<CoreType::Declared>();
  // The category and the empty argument list are tested before the id, so the id alone is not
  // enough to make a type Any. Nullability is not looked at.
  if (!declared || !declared->arguments().empty()) return false;
  if (declared->category() != ir::CoreValueCategory::POLYMORPHIC) return false;
  const auto* builtin = declared->constructor()->as<ir::CoreTypeConstructor::Builtin>();
  return builtin && builtin->id().value() == "std.core.Any";
}

// The host object a borrowing owner carries, which the borrowed record follows.
std::shared_ptr<const void> hostOfOwner(const Value& owner) {
  // The order does not matter, as a value matches one of these kinds at most. An object without a
  // host instance yields null just like a value of another kind, and `borrowedResource` refuses
  // both.
  if (const auto* opaque = owner.as<values::OpaqueValue>()) return opaque->value();
  if (const auto* resource = owner.as<values::OpaqueResource>()) return resource->host();
  if (const auto* object = owner.as<values::ObjectValue>()) return object->host();
  return nullptr;
}

}  // namespace

// Fills every table in one pass over the program's definition groups. Aggregates, enums and
// interfaces are handled here; other definitions are passed over and later lookups for them fail.
GuestValues::GuestValues(std::shared_ptr<const interpreter::PreparedProgram> program, Providers providers)
    : program_(std::move(program)) {
  if (!program_) throw core::NullPointerFailure(std::string("program"));
  const auto& identity = program_->identity();
  const ir::CoreProgram& core = *program_->artifact()->program();
  const auto& declarations = program_->annotations();
  for (auto& [service, implementations] : providers) {
    // The service ids are brought to runtime form here because `providers` looks them up in that
    // form. The implementation ids stay as given and are converted when the list is built.
    providers_.emplace(identity.id(service), std::move(implementations));
  }

  // Interfaces: their ancestors (parents' closure) for the infos of host objects.
  std::function<void(const DefinitionId&, std::set<DefinitionId>&)> ancestorsOf = [&](const DefinitionId& id,
                                                                                      std::set<DefinitionId>& into) {
    // The insertion also marks the definition as visited, which ends the recursion when two
    // parents share an ancestor or a chain leads back to itself. The set therefore contains the
    // starting interface too.
    if (!into.insert(identity.id(id)).second) return;
    const auto& definition = core.definition(id);
    const auto* interface = definition ? definition->as<CoreDefinition::Interface>() : nullptr;
    // A parent that has no definition in the program, or is not an interface, stays in the set by
    // its id, but the walk goes no further through it.
    if (!interface) return;
    for (const auto& parent : interface->directParents()) {
      const auto* declared = parent->as<CoreType::Declared>();
      const auto* user = declared ? declared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
      // Parents that are not user types named by a reference have no definition to resolve and add
      // nothing.
      if (!user || !user->definition()->isReference()) continue;
      // The reference is resolved against `id`, the interface that names the parent, and not
      // against the one where the walk began.
      ancestorsOf(core.resolve(std::static_pointer_cast<const core::ids::DefinitionReference>(user->definition()), id),
                  into);
    }
  };

  for (const auto& group : core.groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      // A definition is identified by its group and its position in it, so the third member of a
      // group has the index 2. `id` serves to resolve references inside the program, while
      // `runtimeId` is the key of the tables.
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      const DefinitionId runtimeId = identity.id(id);
      const auto& definition = group->definitions()[member];
      if (const auto* aggregate = definition->as<CoreDefinition::Aggregate>()) {
        auto plan = std::make_unique<AggregatePlan>(
            AggregatePlan{aggregate->nominalType(),
                          declarations.aggregateInfo(runtimeId),
                          ownType(runtimeId, aggregate->typeParameters().size(), aggregate->valueCategory()),
                          static_cast<std::int32_t>(aggregate->typeParameters().size()),
                          {}});
        // Checked while the tables are built, so that later code can use `plan->info` without
        // testing it for null.
        if (!plan->info) illegal("runtime aggregate is absent: " + runtimeId.toString());
        for (const auto& reference : aggregate->constructors()) {
          const DefinitionId constructor = core.resolve(reference, id);
          auto target = program_->bridgeTargets().find(constructor);
          if (target == program_->bridgeTargets().end()) continue;  // never authored: nothing can run it
          const auto& parameters = target->second->root().constructor();
          if (!parameters) illegal("aggregate constructor is not a constructor: " + constructor.toString());
          // The storing form is worked out once per constructor here, so a construction only has
          // to test whether it is set.
          plan->initializers.push_back(
              Initializer{target->second, *parameters, interpreter::StoringConstructor::of(target->second->root())});
        }
        // The maps take the plain pointer before the list takes ownership. Moving the unique_ptr
        // does not move the plan, and growth of the list does not either, so the pointers hold for
        // the life of the factory. A key that is already present keeps its first plan.
        aggregatesByKey_.try_emplace(keyOf(plan->nominal), plan.get());
        aggregatesById_.try_emplace(runtimeId, plan.get());
        aggregatePlans_.push_back(std::move(plan));
      } else if (const auto* enumeration = definition->as<CoreDefinition::Enum>()) {
        std::vector<std::string> variants;
        for (const auto& variant : enumeration->variants()) variants.push_back(variant.key());
        // The variants keep their declared order and are compared by key alone; payload types are
        // not recorded in the plan.
        auto plan = std::make_unique<EnumPlan>(
            EnumPlan{enumeration->nominalType(), runtimeId,
                     ownType(runtimeId, enumeration->typeParameters().size(), ir::CoreValueCategory::VALUE),
                     std::move(variants)});
        enumsByKey_.try_emplace(keyOf(plan->nominal), plan.get());
        enumsById_.try_emplace(runtimeId, plan.get());
        enumPlans_.push_back(std::move(plan));
      } else if (const auto* interface = definition->as<CoreDefinition::Interface>()) {
        std::set<DefinitionId> ancestors;
        ancestorsOf(id, ancestors);
        // An interface has no fields and no dispatch targets of its own here; the info exists so
        // that a host object typed by the interface carries its name and its ancestors.
        hostObjects_.try_emplace(
            runtimeId, std::make_shared<const values::AggregateInfo>(
                           runtimeId, interface->nominalType().name(), std::vector<values::FieldPlan>{},
                           std::map<DefinitionId, values::DispatchTargetPtr>{}, std::move(ancestors), &declarations));
      }
    }
  }
}

// ---- Lookups

const AggregatePlan* GuestValues::findAggregate(const Key& key) const {
  auto found = aggregatesByKey_.find(key);
  return found == aggregatesByKey_.end() ? nullptr : found->second;
}

// Reports a missing type by package and name only, though the lookup also compared the module and
// its version.
const AggregatePlan& GuestValues::requireAggregate(const Key& key) const {
  if (const AggregatePlan* plan = findAggregate(key)) return *plan;
  illegal("runtime nominal type is absent: " + key.packageName + "." + key.name);
}

const EnumPlan& GuestValues::requireEnum(const Key& key) const {
  auto found = enumsByKey_.find(key);
  if (found == enumsByKey_.end()) illegal("runtime nominal type is absent: " + key.packageName + "." + key.name);
  return *found->second;
}

// Converts the id to its runtime form, the form in which the tables are keyed; without this step a
// type that carries the other form would miss its plan. Types that name no external user
// definition give nothing, and each caller turns that into its own failure or result.
std::optional<DefinitionId> GuestValues::userDefinition(const CoreTypePtr& type) const {
  const DefinitionId* id = externalDefinition(type);
  if (!id) return std::nullopt;
  return program_->identity().id(*id);
}

const AggregatePlan& GuestValues::requireAggregate(const CoreTypePtr& type) const {
  std::optional<DefinitionId> id = userDefinition(type);
  if (!id) illegal("runtime opaque type is not an external nominal type");
  auto found = aggregatesById_.find(*id);
  if (found == aggregatesById_.end()) illegal("runtime aggregate is absent: " + id->toString());
  return *found->second;
}

values::AggregateInfoPtr GuestValues::requireHostObjectInfo(const CoreTypePtr& type) const {
  std::optional<DefinitionId> id = userDefinition(type);
  if (!id) illegal("runtime opaque type is not an external nominal type");
  // Aggregates are tried first, then interfaces. Enums are in neither table, so an enum type ends
  // in the "host type is absent" failure below.
  if (auto plan = aggregatesById_.find(*id); plan != aggregatesById_.end()) return plan->second->info;
  if (auto info = hostObjects_.find(*id); info != hostObjects_.end()) return info->second;
  illegal("runtime host type is absent: " + id->toString());
}

void GuestValues::requireField(const AggregatePlan& plan, std::int32_t index, std::string_view name) {
  const auto& fields = plan.info->fields();
  // The range is tested before the name, and the negative case before the cast to an unsigned
  // type, so `fields[index]` is read only for a valid position. With two fields, index 2 fails
  // here without touching the list.
  if (index < 0 || static_cast<std::size_t>(index) >= fields.size() || fields[index].name() != name) {
    illegal("runtime aggregate field ABI is inconsistent: " + plan.nominal.toString() + "." + std::string(name));
  }
}

CoreTypePtr GuestValues::nonNullable(const CoreTypePtr& type) {
  // Changes the outermost type only: a nullable list of nullable strings becomes a non-null list
  // of nullable strings. A type that is already non-null comes back as the same pointer, with no
  // allocation.
  if (!type) return type;
  if (const auto* declared = type->as<CoreType::Declared>()) {
    if (declared->nullability() == ir::CoreNullability::NON_NULL) return type;
    return std::make_shared<const CoreType::Declared>(declared->constructor(), declared->arguments(),
                                                      declared->category(), ir::CoreNullability::NON_NULL);
  }
  if (const auto* function = type->as<CoreType::Function>()) {
    if (function->nullability() == ir::CoreNullability::NON_NULL) return type;
    return std::make_shared<const CoreType::Function>(function->returnType(), function->parameterTypes(),
                                                      ir::CoreNullability::NON_NULL);
  }
  if (const auto* parameter = type->as<CoreType::Parameter>()) {
    if (parameter->nullability() == ir::CoreNullability::NON_NULL) return type;
    return std::make_shared<const CoreType::Parameter>(parameter->index(), ir::CoreNullability::NON_NULL);
  }
  return type;
}

// ---- Values

Value GuestValues::enumValue(const interpreter::ExecutionState&, const CoreTypePtr& enumType,
                             std::string_view caseName) const {
  // The type as first argument selects the overload that takes a payload, here an empty one, so
  // both share the same checks and failures.
  return enumValue(enumType, caseName, {});
}

namespace {

// The application class loader of a run, whose bridge handler serves its
// host members; a run without the linked runtime has none installed.
core::execution::ClassRegistryPtr applicationLoader(const interpreter::ExecutionState& state) {
  // A run without a context, a context without a binding runtime and a runtime that is not linked
  // are treated alike, so callers get a loader only from a linked runtime.
  const auto& context = state.executionContext();
  const auto& runtime = context ? context->jarBindingRuntime() : nullptr;
  if (!runtime || !runtime->linked()) illegal("Vesk Java application bridge is not installed");
  return runtime->applicationClassLoader();
}

}  // namespace

Value GuestValues::invokeHost(const interpreter::ExecutionState& state, const values::HostObject& receiver,
                              const Value&, const std::string& member, std::span<const Value> arguments,
                              const CoreTypePtr& receiverType, std::span<const CoreTypePtr> typeArguments) const {
  // The plain form of the receiver is not used on this route; the bridge works from the host
  // object and the declared receiver type.
  return JavaApplicationBridge::invokeHost(applicationLoader(state), receiver, member, arguments, receiverType,
                                           typeArguments);
}

void GuestValues::writeHostField(const interpreter::ExecutionState& state, const values::HostObject& instance,
                                 const std::string& field, const Value& value) const {
  JavaApplicationBridge::writeField(applicationLoader(state), instance, field, value);
}

// Creates the object without running a constructor or any field initializer; filling the fields is
// left to the caller.
Value GuestValues::allocate(const CoreTypePtr& type) const {
  const AggregatePlan& plan = requireAggregate(type);
  // The object keeps `type` as its own type, so its arguments must match the declaration: a type
  // with two parameters named with one argument is refused.
  if (argumentCount(type) != static_cast<std::size_t>(plan.reifiedTypeCount)) {
    illegal("runtime aggregate type argument count is inconsistent");
  }
  return Value(values::ObjectValue::create(plan.info, type));
}

Value GuestValues::construct(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                             std::span<const Value> arguments) const {
  return construct(state, requireAggregate(type), type, arguments);
}

Value GuestValues::construct(const interpreter::ExecutionState& state, const Key& key,
                             std::span<const Value> arguments) const {
  const AggregatePlan& plan = requireAggregate(key);
  // With no type given, the object gets the plan's own type, so an object of a generic class made
  // by key has bare type parameters as its arguments.
  return construct(state, plan, plan.type, arguments);
}

Value GuestValues::constructReleasing(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                                      std::span<Value> arguments) const {
  // The plan is looked up before the arguments are touched, so an unknown type leaves them as they
  // were. Failures after the loop find them already consumed.
  const AggregatePlan& plan = requireAggregate(type);
  // The copies take the arguments' places.
  for (Value& argument : arguments) argument = values::copyReleased(std::move(argument));
  return constructFrom(state, plan, type, arguments);
}

Value GuestValues::construct(const interpreter::ExecutionState& state, const AggregatePlan& plan,
                             const CoreTypePtr& type, std::span<const Value> arguments) const {
  // Copies are taken so that the caller's values stay as they are; `constructFrom` moves out of
  // the span it is given.
  std::vector<Value> copies;
  copies.reserve(arguments.size());
  for (const Value& argument : arguments) copies.push_back(values::copy(argument));
  return constructFrom(state, plan, type, copies);
}

// Picks the constructor by argument count, then tries the storing shortcut and otherwise runs the
// constructor on a fresh object. The caller has already found the plan for `type`, so `type` is
// not null here.
Value GuestValues::constructFrom(const interpreter::ExecutionState& state, const AggregatePlan& plan,
                                 const CoreTypePtr& type, std::span<Value> copies) const {
  if (argumentCount(type) != static_cast<std::size_t>(plan.reifiedTypeCount)) {
    illegal("runtime aggregate type argument count is inconsistent");
  }
  const auto provided = static_cast<std::int32_t>(copies.size());
  const Initializer* chosen = nullptr;
  for (const Initializer& initializer : plan.initializers) {
    // The count has to match exactly, with one exception: a call without arguments also fits a
    // constructor that accepts an empty prefix. With constructors of 0 and 2 parameters, two
    // arguments choose the second. No arguments choose the first, unless the second accepts the
    // empty prefix too, which makes the call ambiguous. One argument fits neither, as shorter
    // prefixes are considered only when they are empty.
    const bool fits = initializer.parameters.count() == provided ||
                      (provided == 0 && initializer.parameters.acceptsProvidedPrefix(0));
    if (!fits) continue;
    if (chosen) illegal("runtime aggregate constructor is not uniquely identified by parameter count");
    chosen = &initializer;
  }
  if (!chosen) illegal("runtime aggregate constructor is not uniquely identified by parameter count");

  const auto* declared = type->as<CoreType::Declared>();
  // The shortcut needs a value for each stored parameter and a type without arguments. A call with
  // no arguments to a constructor of three parameters goes the general way, where the constructor
  // itself runs.
  if (chosen->stores && copies.size() == chosen->stores->parameterCount() && argumentCount(type) == 0) {
    Value made = chosen->stores->construct(state, plan.info, type, copies);
    // An absent result means the shortcut declined. The general path below then uses the same
    // copies, so declining has to leave them intact.
    if (!made.isAbsent()) {
      made.as<values::ObjectValue>()->initializeUnsetFields(&state);
      return made;
    }
  }
  // The object exists before its constructor runs and is passed to it as the receiver; the result
  // of the call is dropped and this same object is returned.
  Value object(values::ObjectValue::create(plan.info, type));
  // Carries both the full parameter count and the values supplied, so the callee can tell which
  // parameters were left out: a call without arguments to a constructor of three has count 3 and
  // an empty list. The type's arguments go along for the constructor of a generic class.
  auto supplied = values::ConstructionArguments::leading(
      chosen->parameters.count(),
      std::vector<Value>(std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end())),
      declared ? declared->arguments() : std::vector<CoreTypePtr>{});
  // The order is fixed by position: the run's services, the object under construction, then the
  // supplied arguments.
  const values::FrameArgument frame[3] = {values::FrameArgument(static_cast<const values::RunServices*>(&state)),
                                          values::FrameArgument(object), values::FrameArgument(std::move(supplied))};
  (void)chosen->target->call(frame);
  // The initializers of the fields the constructor left unset, as a
  // construction in guest code runs them.
  object.as<values::ObjectValue>()->initializeUnsetFields(&state);
  return object;
}

Value GuestValues::enumValue(const CoreTypePtr& type, std::string_view variant, std::span<const Value> payload) const {
  // A result type may be declared nullable, but the value itself carries the non-null form.
  CoreTypePtr nonNull = nonNullable(type);
  std::optional<DefinitionId> id = userDefinition(nonNull);
  if (!id) illegal("enum result is not a user enum type");
  auto found = enumsById_.find(*id);
  // An enum missing from the program is reported with the same message as a missing variant, while
  // a type that is not an external user type has its own.
  if (found == enumsById_.end()) illegal("enum variant is unavailable: " + std::string(variant));
  const EnumPlan& plan = *found->second;
  if (std::find(plan.variants.begin(), plan.variants.end(), variant) == plan.variants.end()) {
    illegal("enum variant is unavailable: " + std::string(variant));
  }
  // The payload is copied, so that the enum value does not share its parts with the caller's
  // values.
  std::vector<Value> copies;
  for (const Value& value : payload) copies.push_back(values::copy(value));
  return Value(values::enumeration(plan.definition, std::move(nonNull), plan.nominal.name(), std::string(variant),
                                   copies, annotations()));
}

// The form by key makes a variant without payload and gives it the enum's own declared type, where
// the overload above keeps the type arguments it was handed.
Value GuestValues::enumValue(const Key& key, std::string_view variant) const {
  const EnumPlan& plan = requireEnum(key);
  if (std::find(plan.variants.begin(), plan.variants.end(), variant) == plan.variants.end()) {
    illegal("runtime enum variant is absent: " + key.name + "." + std::string(variant));
  }
  return Value(values::enumeration(plan.definition, plan.type, key.name, std::string(variant), {}, annotations()));
}

Value GuestValues::opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const {
  CoreTypePtr nonNull = nonNullable(type);
  // Any is a built-in type and names no user definition, so the info lookup below would refuse it;
  // it has to be handled first.
  if (isAny(nonNull)) {
    return Value(values::makeRef<values::OpaqueValue>(Value(), std::move(nonNull), std::move(value),
                                                      std::move(displayName), nullptr));
  }
  // Looked up before the type is moved into the new value, since the lookup reads it.
  values::AggregateInfoPtr info = requireHostObjectInfo(nonNull);
  return Value(values::makeRef<values::OpaqueValue>(Value(), std::move(nonNull), std::move(value),
                                                    std::move(displayName), std::move(info)));
}

Value GuestValues::bytes(const interpreter::ExecutionState&, std::shared_ptr<values::ByteSequence> sequence) const {
  // Built once and shared by all calls. In a program without this type the lookup fails before the
  // sequence is examined, so that failure comes first even for a null sequence.
  static const Key kBytes{"std", 1, "std.io", "BytesValue"};
  const AggregatePlan& plan = requireAggregate(kBytes);
  if (!sequence) throw core::NullPointerFailure(std::string("sequence"));
  auto value = values::makeRef<values::OpaqueValue>(Value(), plan.type, std::move(sequence), "Bytes", plan.info);
  // Set before the value is handed out, so that guest code never sees it without the comparison by
  // content.
  values::ByteSequence::compareByContent(*value);
  return Value(std::move(value));
}

// Differs from `opaque` in that the owner is stored with the value. There is no branch for Any, so
// that type is refused by the info lookup.
Value GuestValues::borrowedOpaque(const CoreTypePtr& type, values::HostObject value, std::string displayName,
                                  const Value& owner) const {
  CoreTypePtr nonNull = nonNullable(type);
  values::AggregateInfoPtr info = requireHostObjectInfo(nonNull);
  return Value(values::makeRef<values::OpaqueValue>(owner, std::move(nonNull), std::move(value), std::move(displayName),
                                                    std::move(info)));
}

Value GuestValues::resource(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                            const interpreter::HostResourcePtr& value, std::string displayName) const {
  // A refusal here comes before the host object is taken over: it stays open.
  CoreTypePtr nonNull = nonNullable(type);
  values::AggregateInfoPtr info = requireHostObjectInfo(nonNull);
  // The last check before ownership passes to the run; past this point every way out by failure
  // goes through `closeAfter`.
  if (!value) throw core::NullPointerFailure(std::string("value"));
  // From here on the resource is the run's: a registration that fails closes
  // it (through its record once there is one, so that the scope does not
  // close it a second time).
  interpreter::ManagedResourcePtr managed;
  // Closes through the record if registration got far enough to produce one, and directly
  // otherwise. A failure of the close is caught here so that it cannot replace the registration
  // failure; it is attached to that failure when there is one to attach it to, and is dropped when
  // the registration ended in another kind of exception.
  auto closeAfter = [&](core::Failure* registration) {
    try {
      if (managed) {
        managed->close();
      } else {
        value->close();
      }
    } catch (...) {
      if (registration) registration->addSuppressed(core::currentFailure());
    }
  };
  try {
    const std::shared_ptr<interpreter::ResourceScope>& scope = state.resources();
    if (!scope) illegal("the run has no resource scope");
    // The name is passed as a copy because the value below still needs it. Assigning `managed` at
    // once matters: if building the value fails afterwards, the close goes through the record.
    managed = scope->registerResource(displayName, value);
    return Value(values::makeRef<values::OpaqueResource>(std::move(nonNull), managed, Value(), std::move(displayName),
                                                         std::move(info)));
  } catch (core::Failure& failure) {
    closeAfter(&failure);
    // Rethrows the same failure object that `closeAfter` received by reference, so a suppressed
    // close failure travels with it.
    throw;
  } catch (...) {
    closeAfter(nullptr);
    throw;
  }
}

Value GuestValues::borrowedResource(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                                    const interpreter::HostResourcePtr& value, std::string displayName,
                                    const Value& owner) const {
  CoreTypePtr nonNull = nonNullable(type);
  const std::shared_ptr<interpreter::ResourceScope>& scope = state.resources();
  if (!scope) illegal("the run has no resource scope");
  // The borrowed record is tied to the owner's host object and not to the guest value around it,
  // so an owner without one is refused before anything is borrowed.
  std::shared_ptr<const void> ownerHost = hostOfOwner(owner);
  if (!ownerHost) illegal("borrowed resource owner has no host object");
  interpreter::ManagedResourcePtr managed = scope->borrow(displayName, value, ownerHost);
  values::AggregateInfoPtr info = requireHostObjectInfo(nonNull);
  return Value(values::makeRef<values::OpaqueResource>(std::move(nonNull), std::move(managed), owner,
                                                       std::move(displayName), std::move(info)));
}

core::execution::JarBindingEnumValue GuestValues::javaEnumArgument(const Value& value) const {
  const auto* enumeration = value.as<values::EnumValue>();
  // A value that is no enum value is mapped straight to the end of the table, so `enumeration` is
  // dereferenced only when it is set. The definition goes through the runtime id, as the table is
  // keyed by it.
  auto found = enumeration ? enumsById_.find(program_->identity().id(enumeration->definition())) : enumsById_.end();
  if (found == enumsById_.end()) illegal("JAR enum argument is unavailable");
  const EnumPlan& plan = *found->second;
  if (std::find(plan.variants.begin(), plan.variants.end(), enumeration->variantKey()) == plan.variants.end()) {
    illegal("JAR enum argument is unavailable");
  }
  // The host form names the enum by module, package and name, and the variant by its key; it
  // carries no payload.
  return core::execution::JarBindingEnumValue(
      core::execution::JarBindingClassReference::Nominal(plan.nominal.module(), plan.nominal.packageName(),
                                                         plan.nominal.name()),
      enumeration->variantKey());
}

Value GuestValues::providers(const interpreter::ExecutionState& state, const Value& service,
                             const CoreTypePtr& resultType) const {
  const auto* listType = resultType ? resultType->as<CoreType::Declared>() : nullptr;
  if (!listType || listType->arguments().empty()) illegal("provider list type has no element type");
  // The result type's first argument is the type of the entries, which are ordinary guest objects
  // made through `construct`.
  const CoreTypePtr& elementType = listType->arguments().front();
  const auto* serviceClass = service.as<values::ClassValue>();
  if (!serviceClass) illegal("provider service is not a class value");

  std::vector<Value> elements;
  // A class value whose type is not a user type, and a service with no registration, both lead to
  // an empty list and not to a failure. A registered implementation without a plan in the program
  // does fail.
  std::optional<DefinitionId> serviceId = userDefinition(serviceClass->reflectedType());
  auto registered = serviceId ? providers_.find(*serviceId) : providers_.end();
  if (registered != providers_.end()) {
    for (const DefinitionId& implementation : registered->second) {
      auto plan = aggregatesById_.find(program_->identity().id(implementation));
      if (plan == aggregatesById_.end()) illegal("runtime aggregate is absent: " + implementation.toString());
      Value classValue(values::ClassValue::over(serviceClass->type(), plan->second->type, annotations()));
      // The two values are the implementation's qualified name and its class value, in this order,
      // so the element type needs a constructor that takes exactly these two. A service with two
      // implementations gives two entries, in the order they were registered.
      const Value entry[2] = {Value::string(values::GuestString::fromUtf8(plan->second->nominal.qualifiedName())),
                              classValue};
      elements.push_back(construct(state, elementType, entry));
    }
  }
  return Value(values::newList(resultType, std::move(elements)));
}

}  // namespace vesk::bridge
