/*
 * Builds a program in core IR piece by piece and then runs it. The add functions each turn a spec
 * into one definition group, register it with the IR builder under a type name, and remember its
 * type; classes also record their field layout, which later subclasses copy. prepare() adds an
 * entry point, builds the program from what was added so far, and creates the value factory and
 * the executable program over it. state() then starts a run on first use, and the destructor
 * closes it. The order is therefore parents before subclasses, additions before prepare(), and
 * prepare() before state() or identityOf().
 */
#include "runtime/bridge/tests/program_fixture.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context.hpp"

namespace vesk::bridge::testing {

namespace {

ir::CoreNominalTypeKey nominal(const std::string& module, const std::string& packageName, const std::string& name) {
  return ir::CoreNominalTypeKey(core::source::ModuleCoordinate(module, 1), packageName, name,
                                ir::CoreVisibility::PUBLIC, std::nullopt);
}

// Applies the class to its own type parameters: with `parameters` 2 the arguments are Parameter 0
// and Parameter 1, with 0 the list is empty. The link decides from where the type can be used,
// member(0) inside the class's own group and external(id) elsewhere.
CoreTypePtr declaredOf(DefinitionReferencePtr link, std::int32_t parameters, ir::CoreValueCategory category) {
  std::vector<CoreTypePtr> arguments;
  for (std::int32_t i = 0; i < parameters; ++i) {
    arguments.push_back(std::make_shared<const ir::CoreType::Parameter>(i, ir::CoreNullability::NON_NULL));
  }
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(std::move(link)), std::move(arguments), category,
      ir::CoreNullability::NON_NULL);
}

}  // namespace

// Group members are laid out as the aggregate at 0, then the constructors, then the methods. With
// two constructors and one method, the constructors are members 1 and 2 and the method is member
// 3. constructorOf in the header and the registrations below count on this order, so a new kind of
// member has to go at the end.
DefinitionId ProgramFixture::addClass(const ClassSpec& spec) {
  Layout layout;
  std::int32_t inherited = 0;
  std::optional<CoreTypePtr> parentType;
  if (spec.parent) {
    // A copy, so adding own fields leaves the parent's layout as it was. Only addClass writes
    // layouts_, so an enum, an interface or an id not added here throws std::out_of_range as a
    // parent.
    layout = layouts_.at(*spec.parent);
    inherited = static_cast<std::int32_t>(layout.fields.size());
    parentType = types_.at(*spec.parent);
  }
  std::vector<ir::CoreField> fields;
  for (const auto& [name, type] : spec.fields) {
    // The size is read before the append, so own ordinals continue after the inherited ones: with
    // two inherited fields, the first own field gets 2 and the next 3.
    fields.emplace_back(ir::CoreVisibility::PUBLIC, name, inherited + static_cast<std::int32_t>(fields.size()), type,
                        std::vector<ir::CoreInterceptor>{}, std::nullopt);
    layout.types[name] = type;
  }
  std::vector<ir::CoreTypeParameter> typeParameters;
  for (std::int32_t i = 0; i < spec.typeParameters; ++i) typeParameters.emplace_back(i, std::nullopt, std::nullopt);
  std::vector<DefinitionReferencePtr> constructors;
  for (std::size_t i = 0; i < spec.constructors.size(); ++i) {
    // References by position, because the constructors themselves are built further down and the
    // group has no id until ir_.group returns.
    constructors.push_back(member(static_cast<std::int32_t>(i + 1)));
  }
  // The whole object's field count, inherited fields included, read before the own fields are
  // moved into the aggregate.
  const auto count = inherited + static_cast<std::int32_t>(fields.size());
  auto aggregate = std::make_shared<const ir::CoreDefinition::Aggregate>(
      nominal(spec.module, spec.packageName, spec.name), ir::CoreAggregateKind::CLASS, spec.category,
      std::move(typeParameters), parentType, count, std::move(fields), std::vector<ir::CoreMethodDispatch>{},
      std::move(constructors), std::vector<ir::CoreConformance>{});

  // The constructors store into the fields by position; an own field's
  // owner is this group's member 0, an inherited one's its declaring class.
  const CoreTypePtr self = declaredOf(member(0), spec.typeParameters, spec.category);
  std::vector<ir::CoreDefinitionPtr> definitions{aggregate};
  // Finds a field's place by name. At this point layout.fields still holds just the inherited
  // fields, so the two loops cover the parents' part and then the own part, and the position in
  // the first loop is already the ordinal.
  auto ordinalOf = [&](const std::string& name) -> std::pair<std::int32_t, DefinitionReferencePtr> {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      if (layout.fields[i].first == name) return {static_cast<std::int32_t>(i), external(layout.fields[i].second)};
    }
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      if (spec.fields[i].first == name) return {inherited + static_cast<std::int32_t>(i), member(0)};
    }
    throw core::IllegalStateFailure("no field " + name);
  };
  for (const ConstructorSpec& constructor : spec.constructors) {
    std::vector<std::pair<std::string, CoreTypePtr>> parameters;
    std::vector<CoreStatementPtr> body;
    for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
      const std::string& name = constructor.parameters[i];
      // A parameter that names no field of the class or its parents ends here with
      // std::out_of_range, before ordinalOf could raise its own failure.
      const CoreTypePtr& type = layout.types.at(name);
      parameters.emplace_back(name, type);
      auto [ordinal, owner] = ordinalOf(name);
      // Local 0 is the new object, so parameter i sits in local i + 1, while `defaulted` and
      // provided() count parameters from 0. For the second parameter that means local 2 and
      // provided(1).
      auto store = setField(local(0, self), owner, ordinal, local(static_cast<std::int32_t>(i + 1), type));
      if (constructor.defaulted.count(static_cast<std::int32_t>(i))) {
        body.push_back(when(provided(static_cast<std::int32_t>(i)), {std::move(store)}));
      } else {
        body.push_back(std::move(store));
      }
    }
    // These stores follow the parameter stores, so a constant wins when both name the same field.
    for (const auto& [name, value] : constructor.constants) {
      auto [ordinal, owner] = ordinalOf(name);
      body.push_back(setField(local(0, self), owner, ordinal, integer(value)));
    }
    definitions.push_back(callable(self, std::move(parameters), voidType(), block(std::move(body))));
  }
  for (const MethodSpec& method : spec.methods) {
    // Captures by reference and is handed to the method body, which runs right here; a body must
    // not keep it for later.
    auto slot = [&](const std::string& name) {
      auto [ordinal, owner] = ordinalOf(name);
      return FieldSlot{ordinal, owner};
    };
    definitions.push_back(callable(self, method.parameters, method.returnType, block(method.body(self, slot))));
  }
  const DefinitionGroupId group = ir_.group(std::move(definitions));
  const DefinitionId id(group, 0);
  const auto occurrence = ir_.type(id, spec.packageName, spec.name);
  for (std::size_t i = 0; i < spec.constructors.size(); ++i) {
    const DefinitionId constructor(group, static_cast<std::int32_t>(i + 1));
    const auto at = ir_.member(constructor, occurrence, ir::CoreDefinitionRole::CONSTRUCTOR,
                               spec.name + "#" + std::to_string(i), 300);
    const ConstructorSpec& declared = spec.constructors[i];
    // Keyed by the occurrence that ir_.member answers, not by the definition id. prepare() copies
    // the map into the build options, which is how the built program learns which parameters may
    // be left out.
    constructorLayouts_.emplace(
        at, ir::CoreConstructorParameters(static_cast<std::int32_t>(declared.parameters.size()), declared.defaulted));
  }
  for (std::size_t i = 0; i < spec.methods.size(); ++i) {
    const DefinitionId method(group, static_cast<std::int32_t>(spec.constructors.size() + i + 1));
    (void)ir_.member(method, occurrence, ir::CoreDefinitionRole::METHOD, spec.methods[i].name,
                     200 + 10 * static_cast<std::int32_t>(i));
    // emplace keeps the first entry, so with two methods of one name methodOf answers the earlier
    // one.
    methods_.emplace(std::make_pair(id, spec.methods[i].name), method);
  }
  // Done only now because the entries need the class's id, and because ordinalOf above relies on
  // their absence. A subclass copying this layout sees inherited fields first, then these,
  // matching the ordinals given out above.
  for (std::size_t i = 0; i < spec.fields.size(); ++i) layout.fields.emplace_back(spec.fields[i].first, id);
  layouts_[id] = std::move(layout);
  types_[id] = declaredOf(external(id), spec.typeParameters, spec.category);
  return id;
}

// Variants carry no fields. The enum gets a types_ entry, so typeOf works for it, but no layout.
// The list is taken by value so that its keys can be moved out.
DefinitionId ProgramFixture::addEnum(const std::string& packageName, const std::string& name,
                                     std::vector<std::string> variants, const std::string& module) {
  std::vector<ir::CoreEnumVariant> declared;
  for (auto& key : variants) declared.emplace_back(std::move(key), std::vector<ir::CoreField>{});
  const DefinitionId id(
      ir_.group({std::make_shared<const ir::CoreDefinition::Enum>(
          nominal(module, packageName, name), std::vector<ir::CoreTypeParameter>{}, std::move(declared))}),
      0);
  ir_.type(id, packageName, name, ir::CoreDefinitionRole::ENUM);
  types_[id] = declaredOf(external(id), 0, ir::CoreValueCategory::VALUE);
  return id;
}

DefinitionId ProgramFixture::addInterface(const std::string& packageName, const std::string& name) {
  const DefinitionId id(ir_.group({std::make_shared<const ir::CoreDefinition::Interface>(
                            nominal("std", packageName, name), std::vector<ir::CoreTypeParameter>{},
                            std::vector<CoreTypePtr>{}, std::vector<DefinitionReferencePtr>{})}),
                        0);
  ir_.type(id, packageName, name, ir::CoreDefinitionRole::INTERFACE);
  types_[id] = declaredOf(external(id), 0, ir::CoreValueCategory::POLYMORPHIC);
  return id;
}

// Call this after the last addition and after setBridge(): the IR, the constructor layouts and the
// bridge are all read here. The factory is made before the executable program because the setup
// passes it on, so values() and the run share one factory.
void ProgramFixture::prepare(GuestValues::Providers providers) {
  const DefinitionId main(ir_.group({callable(std::nullopt, {}, voidType(), block({}))}), 0);
  ir_.function(main, "qorvex.cli", "main", 10);
  interpreter::ProgramBuilder::Options options;
  options.constructorLayouts = constructorLayouts_;
  auto prepared = interpreter::ProgramBuilder::build(ir_.build(), std::move(options));
  prepared_ = prepared;
  values_ = std::make_shared<const GuestValues>(prepared, std::move(providers));
  interpreter::ExecutableProgram::Setup setup;
  setup.values = values_;
  setup.bridge = bridge_;
  program_ = std::make_shared<const interpreter::ExecutableProgram>(std::move(prepared), std::move(setup));
}

// The run is created once and then reused, so a context set after the first call has no effect.
// Without one, a default context is built.
const interpreter::ExecutionState& ProgramFixture::state() {
  if (!state_) state_ = program_->execution(context_ ? context_ : core::execution::ExecutionContext::Builder().build());
  return *state_;
}

// Looks first for a runtime id whose recorded source is this definition, and falls back to the
// identity's own id for it when none matches.
std::string ProgramFixture::identityOf(const DefinitionId& id) const {
  const core::identity::CoreRuntimeIdentity& identity = prepared_->identity();
  for (const auto& [runtimeId, source] : identity.memberSources()) {
    if (source == id) return runtimeId.toString();
  }
  return identity.id(id).toString();
}

// Runs before the members are destroyed, so the program and factory still exist while the run
// closes. A fixture that never asked for state() has nothing to close.
ProgramFixture::~ProgramFixture() {
  if (state_) state_->close(nullptr);
}

// Catches core::Failure alone; another exception, such as std::out_of_range from a map lookup,
// passes through to the test.
std::string failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const core::Failure& failure) {
    return failure.toString();
  }
  return "no failure";
}

}  // namespace vesk::bridge::testing
