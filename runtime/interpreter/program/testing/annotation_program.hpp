/*
 * Puts together an IR program with annotated types in the constructor of one fixture struct, then
 * prepares and runs it on request. The constructor adds the groups in dependency order, because a
 * type that refers to another group needs that group's id, and afterwards fills in the policies,
 * applications and intrinsic operations. A test calls prepare, then run with a probe; the
 * generated main function calls an intrinsic whose operation invokes that probe with the live
 * execution state. Inside the probe, make can build objects through the program's own
 * constructors, and annotation constructors leave their traces in the journal.
 */
#pragma once
// A small program for the tests of the annotation runtime and reflection:
//
//   class Box<T>(item: T)                      public field item
//   class Sub(label: String, item: Integer) : Box<Integer>   private field label
//   class Deep(label, item) : Sub
//   value Point(x: Integer)
//   enum Color { Red }, interface Shape
//   annotation Marker(name: String, tags: List<String>, note: String?)
//       RUNTIME, inherited; its constructor journals "Marker <name>"
//   annotation Plain()       RUNTIME, not inherited
//   annotation Document(description: String)   BINARY
//
// and the applications: Marker on Box ("box", ["a", "b"], null) and on Sub
// ("sub", [], "n"), Plain and Document on Box, Document on Box.item, Marker
// on Sub.label. The site of Marker on Box has a reference from argument 1,
// item 0, to Box's constructor. `probe` runs inside a run, with its state.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::interpreter::testing {

// Wraps a reference to a user-declared type with its type arguments. The defaults fit a class; a
// value type has to pass its category, as userOf lets callers do.
inline CoreTypePtr declaredType(DefinitionReferencePtr link, std::vector<CoreTypePtr> arguments,
                                ir::CoreValueCategory category = ir::CoreValueCategory::IDENTITY,
                                ir::CoreNullability nullability = ir::CoreNullability::NON_NULL) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(std::move(link)), std::move(arguments), category,
      nullability);
}
// The counterpart for types known by a builtin name. It defaults to the VALUE category, and
// nullability comes before category here, the reverse of declaredType.
inline CoreTypePtr builtinOf(const std::string& name, std::vector<CoreTypePtr> arguments,
                             ir::CoreNullability nullability = ir::CoreNullability::NON_NULL,
                             ir::CoreValueCategory category = ir::CoreValueCategory::VALUE) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(name)), std::move(arguments),
      category, nullability);
}
inline CoreTypePtr typeParameter(std::int32_t index) {
  return std::make_shared<const ir::CoreType::Parameter>(index, ir::CoreNullability::NON_NULL);
}

// The intrinsic operations set up in the constructor capture this. The object must therefore stay
// at its address and outlive the runs that use its intrinsics; a copy would share the table and
// still write to the first object's journal.
struct AnnotationProgram {
  using Probe = std::function<Value(const ExecutionState&)>;

  IrProgram ir;
  // The ids hold a placeholder until the constructor body has built the groups, since an id exists
  // only once its group has been added.
  DefinitionId box = none(), boxConstructor = none(), sub = none(), subConstructor = none(), deep = none(),
               deepConstructor = none();
  DefinitionId point = none(), pointConstructor = none(), color = none(), shape = none();
  DefinitionId marker = none(), plain = none(), document = none();
  // Kept from the registration of Box's constructor, because the annotation reference at the end
  // of the constructor needs the occurrence and not just the definition id.
  DefinitionOccurrenceId boxConstructorOccurrence{none(), 0};
  std::vector<core::encoding::AnnotationApplication> applications;
  RuntimeProgram::Policies policies;
  // Held by shared pointer, so the options made in prepare refer to this same table.
  std::shared_ptr<IntrinsicTable> intrinsics = std::make_shared<IntrinsicTable>();
  // Grows by one line for each PRINT_LINE call. run does not clear it, so entries from several
  // runs on one fixture add up.
  std::vector<std::string> journal;
  // Set by run before execution starts; the CLASS_SNAPSHOT operation calls whatever is stored here
  // at that moment.
  Probe probe;

  static DefinitionId none() { return DefinitionId(DefinitionGroupId(core::ids::ContentHash({})), 0); }
  static CoreTypePtr stringList() { return listOf(textType()); }

  // Builds an aggregate with one constructor. `inherited` is the number of field slots the parent
  // takes up, and the visibility applies to the fields declared here, while the type itself is
  // public.
  static ir::CoreDefinitionPtr type(const std::string& name, ir::CoreAggregateKind kind, ir::CoreValueCategory category,
                                    std::int32_t typeParameters, std::optional<CoreTypePtr> parent,
                                    std::int32_t inherited, std::vector<std::pair<std::string, CoreTypePtr>> fields,
                                    ir::CoreVisibility visibility = ir::CoreVisibility::PUBLIC) {
    std::vector<ir::CoreTypeParameter> parameters;
    for (std::int32_t i = 0; i < typeParameters; ++i) parameters.emplace_back(i, std::nullopt, std::nullopt);
    std::vector<ir::CoreField> declared;
    for (auto& [fieldName, fieldType] : fields) {
      // Slots go on after the inherited ones. Sub passes inherited = 1 with one field, so label
      // gets slot 1 and the total is 2; Deep passes 2 and no fields, so its total stays 2.
      declared.emplace_back(visibility, fieldName, inherited + static_cast<std::int32_t>(declared.size()), fieldType,
                            std::vector<ir::CoreInterceptor>{}, std::nullopt);
    }
    const auto count = inherited + static_cast<std::int32_t>(declared.size());
    // The constructor is referred to as member 1 of the same group. A group that uses this helper
    // must therefore hold the type at index 0 and its constructor at index 1.
    return std::make_shared<const ir::CoreDefinition::Aggregate>(
        ir::CoreNominalTypeKey(core::source::ModuleCoordinate("app", 1), "app", name, ir::CoreVisibility::PUBLIC,
                               std::nullopt),
        kind, category, std::move(parameters), std::move(parent), count, std::move(declared),
        std::vector<ir::CoreMethodDispatch>{}, std::vector<DefinitionReferencePtr>{member(1)},
        std::vector<ir::CoreConformance>{});
  }

  // A constructor storing its parameters, in order, into (owner, ordinal).
  static ir::CoreDefinitionPtr constructor(const CoreTypePtr& self,
                                           std::vector<std::pair<std::string, CoreTypePtr>> parameters,
                                           std::vector<std::pair<DefinitionReferencePtr, std::int32_t>> targets,
                                           std::vector<CoreStatementPtr> rest = {}) {
    std::vector<CoreStatementPtr> body;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Local 0 is the receiver, so parameter i is local i + 1. For Sub, local 1 (label) goes to
      // slot 1 of Sub and local 2 (item) to slot 0 of Box. There must be no more targets than
      // parameters, as both are read with the same index.
      body.push_back(setField(local(0, self), targets[i].first, targets[i].second,
                              local(static_cast<std::int32_t>(i) + 1, parameters[i].second)));
    }
    // Extra statements come after the stores, so they run on an object whose target fields are
    // already set.
    for (auto& statement : rest) body.push_back(std::move(statement));
    return callable(self, std::move(parameters), voidType(), block(std::move(body)));
  }

  // Names the application with this ordinal in the module's one source file. The path starts out
  // empty, standing for the application as a whole, and child() narrows it to a value or list
  // item.
  static ir::CoreAnnotationReferenceSite site(std::int32_t ordinal) {
    return ir::CoreAnnotationReferenceSite(
        std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Metadata>(ir::CoreAnnotationApplicationId(
            core::source::ModuleSourceCoordinate(core::source::ModuleCoordinate("app", 1), "app/module.vesk"),
            ordinal)),
        ir::CoreAnnotationPath());
  }
  static ir::CoreAnnotationValue literal(const std::string& value) {
    return ir::CoreAnnotationValue(textType(), std::make_shared<const ir::CoreAnnotationValue::Literal>(value));
  }
  // Every item is a text literal. An empty input gives an empty list value, which differs from the
  // null made by nothing().
  static ir::CoreAnnotationValue tags(std::vector<std::string> values) {
    std::vector<ir::CoreAnnotationValue> items;
    for (auto& value : values) items.push_back(literal(value));
    return ir::CoreAnnotationValue(stringList(),
                                   std::make_shared<const ir::CoreAnnotationValue::ListValue>(std::move(items)));
  }
  // The type is nullable text, matching the note field of Marker, the place where a null is
  // passed.
  static ir::CoreAnnotationValue nothing() {
    return ir::CoreAnnotationValue(nullable(textType()), ir::CoreAnnotationValue::Null::instance());
  }

  AnnotationProgram() {
    using Kind = ir::CoreAggregateKind;
    using Category = ir::CoreValueCategory;
    using Role = ir::CoreDefinitionRole;
    {
      // The receiver is written without arguments: the tests need no reified T.
      auto self = userType(member(0));
      // T is type parameter 0 of Box, and the same parameter types both the field and the
      // constructor's argument.
      auto group =
          ir.group({type("Box", Kind::CLASS, Category::IDENTITY, 1, std::nullopt, 0, {{"item", typeParameter(0)}}),
                    constructor(self, {{"item", typeParameter(0)}}, {{member(0), 0}})});
      box = DefinitionId(group, 0);
      boxConstructor = DefinitionId(group, 1);
      // The type is registered inside the call, because the constructor's key is derived from the
      // key of its owner's occurrence.
      boxConstructorOccurrence = ir.member(boxConstructor, ir.type(box, "app", "Box"), Role::CONSTRUCTOR, "Box", 300);
    }
    // Reads box when called, so it is usable only after the Box group above has been added.
    auto boxOf = [&](CoreTypePtr argument) { return declaredType(external(box), {std::move(argument)}); };
    {
      auto self = userType(member(0));
      // The constructor writes the inherited slot itself instead of calling Box's constructor:
      // item is stored under Box as the owning type, label under Sub.
      auto group = ir.group(
          {type("Sub", Kind::CLASS, Category::IDENTITY, 0, boxOf(integerType()), 1, {{"label", textType()}},
                ir::CoreVisibility::PRIVATE),
           constructor(self, {{"label", textType()}, {"item", integerType()}}, {{member(0), 1}, {external(box), 0}})});
      sub = DefinitionId(group, 0);
      subConstructor = DefinitionId(group, 1);
      ir.member(subConstructor, ir.type(sub, "app", "Sub"), Role::CONSTRUCTOR, "Sub", 300);
    }
    {
      auto self = userType(member(0));
      // Declares no field of its own, yet its constructor fills both inherited slots, each under
      // the type that declared it: slot 1 under Sub and slot 0 under Box.
      auto group = ir.group({type("Deep", Kind::CLASS, Category::IDENTITY, 0, userType(external(sub)), 2, {}),
                             constructor(self, {{"label", textType()}, {"item", integerType()}},
                                         {{external(sub), 1}, {external(box), 0}})});
      deep = DefinitionId(group, 0);
      deepConstructor = DefinitionId(group, 1);
      ir.member(deepConstructor, ir.type(deep, "app", "Deep"), Role::CONSTRUCTOR, "Deep", 300);
    }
    {
      // The receiver type has to carry the VALUE category, in line with the aggregate built next;
      // userType is called without a category for the class types.
      auto self = userType(member(0), Category::VALUE);
      auto group = ir.group({type("Point", Kind::VALUE, Category::VALUE, 0, std::nullopt, 0, {{"x", integerType()}}),
                             constructor(self, {{"x", integerType()}}, {{member(0), 0}})});
      point = DefinitionId(group, 0);
      pointConstructor = DefinitionId(group, 1);
      ir.member(pointConstructor, ir.type(point, "app", "Point"), Role::CONSTRUCTOR, "Point", 300);
    }
    // The enum and the interface are alone in their groups, so their index is 0 and there is no
    // constructor to register.
    color = DefinitionId(ir.group({enumeration("app", "Color", {{"Red", {}}})}), 0);
    ir.type(color, "app", "Color", Role::ENUM);
    shape = DefinitionId(ir.group({interface("app", "Shape", 0)}), 0);
    ir.type(shape, "app", "Shape", Role::INTERFACE);

    // Adds an annotation type whose constructor takes one parameter per field, and returns the
    // type's id. The constructor is found at index 1 of the same group.
    auto annotationType = [&](const std::string& name, std::vector<std::pair<std::string, CoreTypePtr>> fields,
                              std::vector<CoreStatementPtr> rest) {
      auto self = userType(member(0));
      std::vector<std::pair<DefinitionReferencePtr, std::int32_t>> targets;
      // Field i is filled from parameter i, so the targets are (member 0, 0), (member 0, 1) and so
      // on. With no fields, as for Plain, the constructor body is empty.
      for (std::size_t i = 0; i < fields.size(); ++i) targets.emplace_back(member(0), static_cast<std::int32_t>(i));
      auto group = ir.group({type(name, Kind::ANNOTATION, Category::IDENTITY, 0, std::nullopt, 0, fields),
                             constructor(self, fields, std::move(targets), std::move(rest))});
      DefinitionId id(group, 0);
      ir.member(DefinitionId(group, 1), ir.type(id, "app", name), Role::CONSTRUCTOR, name, 300);
      return id;
    };
    // Local 1 is the name parameter, as local 0 is the receiver. This call is what makes the
    // construction of a Marker visible in the journal.
    marker = annotationType("Marker", {{"name", textType()}, {"tags", stringList()}, {"note", nullable(textType())}},
                            {evaluate(intrinsic(core::abi::IntrinsicId::PRINT_LINE, {local(1, textType())}))});
    plain = annotationType("Plain", {}, {});
    document = annotationType("Document", {{"description", textType()}}, {});

    using ir::AnnotationRetention;
    using ir::AnnotationTarget;
    // The last flag is the inheritance setting: it is true for Marker and false for the other two.
    policies.emplace(marker, ir::CoreAnnotationPolicy({AnnotationTarget::TYPE, AnnotationTarget::FIELD},
                                                      AnnotationRetention::RUNTIME, false, true));
    policies.emplace(plain,
                     ir::CoreAnnotationPolicy({AnnotationTarget::TYPE}, AnnotationRetention::RUNTIME, false, false));
    policies.emplace(document, ir::CoreAnnotationPolicy({AnnotationTarget::TYPE, AnnotationTarget::FIELD},
                                                        AnnotationRetention::BINARY, false, false));

    using core::encoding::AnnotatedDeclaration;
    auto apply = [&](const DefinitionId& annotation, AnnotationTarget target, AnnotatedDeclaration declaration,
                     std::vector<ir::CoreAnnotationValue> values) {
      // The ordinal is the list's size before the new entry is added, so the first application
      // gets site 0 and the sixth gets site 5. Changing the order of the calls below changes which
      // site belongs to which application.
      applications.emplace_back(annotation, target, std::move(declaration), std::move(values),
                                site(static_cast<std::int32_t>(applications.size())));
    };
    apply(marker, AnnotationTarget::TYPE, AnnotatedDeclaration::type(box),
          {literal("box"), tags({"a", "b"}), nothing()});
    apply(marker, AnnotationTarget::TYPE, AnnotatedDeclaration::type(sub), {literal("sub"), tags({}), literal("n")});
    apply(plain, AnnotationTarget::TYPE, AnnotatedDeclaration::type(box), {});
    apply(document, AnnotationTarget::TYPE, AnnotatedDeclaration::type(box), {literal("A box.")});
    apply(document, AnnotationTarget::FIELD, AnnotatedDeclaration::field(box, "item"), {literal("The item.")});
    apply(marker, AnnotationTarget::FIELD, AnnotatedDeclaration::field(sub, "label"),
          {literal("label"), tags({}), nothing()});
    // Site 0 is the first application, Marker on Box. Argument 1 is tags and its item 0 is the
    // literal "a".
    ir.reference(
        site(0).child(ir::CoreAnnotationPath::Kind::VALUE, 1).child(ir::CoreAnnotationPath::Kind::LIST_ITEM, 0),
        boxConstructorOccurrence);

    // The operation does not know who called it, so the prefix is fixed. It relies on the first
    // argument being text, which the Marker constructor provides.
    addOperation(*intrinsics, core::abi::IntrinsicId::PRINT_LINE,
                 [this](const Value&, std::span<const Value> arguments, auto) {
                   journal.push_back("Marker " + arguments[0].asString().toUtf8());
                   return Value();
                 });
    addOperation(*intrinsics, core::abi::IntrinsicId::CLASS_SNAPSHOT,
                 [this](const Value&, std::span<const Value>, const values::RunServices* state) {
                   // The cast to a reference throws std::bad_cast if the services object is not an
                   // ExecutionState. What the probe returns becomes the intrinsic's value.
                   return probe(dynamic_cast<const ExecutionState&>(*state));
                 });
    // main consists of returning the intrinsic's result, and its return type is dynamic, so a
    // probe may answer with any kind of value.
    auto main = DefinitionId(ir.group({callable(std::nullopt, {}, dynamicType(),
                                                block({ret(intrinsic(core::abi::IntrinsicId::CLASS_SNAPSHOT, {}))}))}),
                             0);
    ir.function(main, "qorvex.cli", "main", 10);
  }

  std::shared_ptr<const PreparedProgram> prepare() const {
    // Policies and applications are copied into the options and a new artifact is built, so
    // changes made to these members before the call are taken up and later ones do not reach an
    // earlier result.
    ProgramBuilder::Options options;
    options.intrinsics = intrinsics;
    options.policies = policies;
    options.applications = applications;
    return ProgramBuilder::build(ir.build(), std::move(options));
  }

  // Runs `body` inside one run of the prepared program; answers its result.
  Value run(const std::shared_ptr<const PreparedProgram>& prepared, Probe body) {
    // Must come before execute, because main reaches the probe during the run. It stays stored
    // afterwards, along with whatever it captures.
    probe = std::move(body);
    ExecutableProgram program(prepared, setup());
    return program.execute(context());
  }

  // A new object of `aggregate` at `type` (in runtime-identity form, as guest
  // code has it), built by `constructor` with `arguments`.
  static Value make(const PreparedProgram& prepared, const ExecutionState& state, const DefinitionId& aggregate,
                    const DefinitionId& constructor, const CoreTypePtr& type, std::vector<Value> arguments) {
    // The caller passes the type as the builder helpers make it; absoluteType turns it into the
    // runtime-identity form the object carries.
    auto object = values::ObjectValue::create(prepared.annotations().aggregateInfo(aggregate),
                                              prepared.identity().absoluteType(type));
    // Taken before the arguments are moved into the frame. Three arguments give a count of 3 and
    // indices 0, 1, 2, so argument i is supplied for parameter i.
    const auto count = static_cast<std::int32_t>(arguments.size());
    std::vector<std::int32_t> indices;
    for (std::int32_t i = 0; i < count; ++i) indices.push_back(i);
    values::FrameArguments frame{&state, Value(object),
                                 values::ConstructionArguments::supplied(count, indices, std::move(arguments), {})};
    (void)prepared.bridgeTargets().at(constructor)->call(frame);
    // Has to follow the constructor call, since which fields are still unset is settled only then.
    object->initializeUnsetFields(&state);
    return Value(std::move(object));
  }

  CoreTypePtr boxType(CoreTypePtr argument) const { return declaredType(external(box), {std::move(argument)}); }
  CoreTypePtr userOf(const DefinitionId& id, ir::CoreValueCategory category = ir::CoreValueCategory::IDENTITY) const {
    return declaredType(external(id), {}, category);
  }
};

// The message of the failure `body` raises, or "no failure".
template <class Body>
std::string failureOf(Body&& body) {
  // Catches core::Failure and its subclasses; other exceptions pass through to the test. A failure
  // without a message gives an empty string, so it can still be told from a body that did not
  // fail.
  try {
    body();
  } catch (const core::Failure& failure) {
    return failure.message().value_or("");
  }
  return "no failure";
}

}  // namespace vesk::interpreter::testing
