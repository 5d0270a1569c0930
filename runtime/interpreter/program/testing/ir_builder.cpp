/*
 * Supplies the building blocks for hand-written IR programs. The free functions create single
 * definitions, and IrProgram gathers them into groups, records where each one is declared and
 * joins everything into an artifact. The order of calls matters: a group is added first and yields
 * the id, that id is then registered with a role, a key and source positions, and a member can be
 * registered only after its owner. All positions point into one synthetic source file whose
 * regular line length lets an offset be computed from a line number.
 */
#include "runtime/interpreter/program/testing/ir_builder.hpp"

#include "runtime/core/base/failure.hpp"

namespace vesk::interpreter::testing {

using core::identity::DeclarationKeys;

// Numbers the locals in a fixed order: receiver, parameters, variables. With a receiver, two
// parameters and one variable these are 0, 1-2 and 3; without a receiver the parameters start at
// 0. Bodies passed in must use the same numbers.
ir::CoreDefinitionPtr callable(std::optional<CoreTypePtr> receiver,
                               std::vector<std::pair<std::string, CoreTypePtr>> parameters, CoreTypePtr returnType,
                               ir::CoreBlockPtr body, std::vector<CoreTypePtr> variables) {
  std::vector<ir::CoreLocal> locals;
  if (receiver) locals.emplace_back(0, *receiver, ir::CoreLocal::Kind::RECEIVER);
  std::vector<ir::CoreCallableParameter> declared;
  for (auto& [name, type] : parameters) {
    // Taken before the local is added, so it is the slot the parameter is about to get; the
    // declared parameter stores it to point back at that local.
    const auto index = static_cast<std::int32_t>(locals.size());
    locals.emplace_back(index, type, ir::CoreLocal::Kind::PARAMETER);
    declared.emplace_back(name, type, index, std::vector<ir::CoreInterceptor>{});
  }
  for (auto& type : variables) {
    // A local whose type is Special is marked as an iterator; other variable types give an
    // ordinary variable.
    const bool iterator = type->as<ir::CoreType::Special>() != nullptr;
    locals.emplace_back(static_cast<std::int32_t>(locals.size()), std::move(type),
                        iterator ? ir::CoreLocal::Kind::ITERATOR : ir::CoreLocal::Kind::VARIABLE);
  }
  return std::make_shared<const ir::CoreDefinition::Callable>(
      std::move(receiver), std::vector<ir::CoreTypeParameter>{}, std::vector<CoreTypePtr>{},
      std::vector<std::int32_t>{}, std::move(declared), std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{},
      std::move(returnType), std::move(locals), std::move(body));
}

// Makes a callable without a receiver in which captures take the first locals. Two captures, one
// parameter and one variable get 0-1, 2 and 3.
ir::CoreDefinitionPtr lambdaBody(std::vector<CoreTypePtr> captures,
                                 std::vector<std::pair<std::string, CoreTypePtr>> parameters, CoreTypePtr returnType,
                                 ir::CoreBlockPtr body, std::vector<CoreTypePtr> variables) {
  std::vector<ir::CoreLocal> locals;
  std::vector<std::int32_t> captureLocals;
  for (const auto& type : captures) {
    // Records the local for each capture in the order of the capture types, so entry i of the two
    // lists describes the same capture.
    captureLocals.push_back(static_cast<std::int32_t>(locals.size()));
    locals.emplace_back(static_cast<std::int32_t>(locals.size()), type, ir::CoreLocal::Kind::CAPTURE);
  }
  std::vector<ir::CoreCallableParameter> declared;
  for (auto& [name, type] : parameters) {
    const auto index = static_cast<std::int32_t>(locals.size());
    locals.emplace_back(index, type, ir::CoreLocal::Kind::PARAMETER);
    declared.emplace_back(name, type, index, std::vector<ir::CoreInterceptor>{});
  }
  for (auto& type : variables) {
    locals.emplace_back(static_cast<std::int32_t>(locals.size()), std::move(type), ir::CoreLocal::Kind::VARIABLE);
  }
  return std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::move(captures), std::move(captureLocals),
      std::move(declared), std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{}, std::move(returnType),
      std::move(locals), std::move(body));
}

namespace {
// The module coordinate is fixed, so names built here differ by package and name alone.
ir::CoreNominalTypeKey nominal(const std::string& packageName, const std::string& name) {
  return ir::CoreNominalTypeKey(core::source::ModuleCoordinate("app", 1), packageName, name, ir::CoreVisibility::PUBLIC,
                                std::nullopt);
}
}  // namespace

ir::CoreDefinitionPtr enumeration(
    const std::string& packageName, const std::string& name,
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, CoreTypePtr>>>> variants) {
  std::vector<ir::CoreEnumVariant> declared;
  for (auto& [key, fields] : variants) {
    std::vector<ir::CoreField> payload;
    for (auto& [fieldName, type] : fields) {
      // Payload slots are counted per variant and start again at 0 for the next one. A variant
      // with no fields gets an empty payload.
      payload.emplace_back(ir::CoreVisibility::PUBLIC, fieldName, static_cast<std::int32_t>(payload.size()), type,
                           std::vector<ir::CoreInterceptor>{}, std::nullopt);
    }
    declared.emplace_back(key, std::move(payload));
  }
  return std::make_shared<const ir::CoreDefinition::Enum>(nominal(packageName, name),
                                                          std::vector<ir::CoreTypeParameter>{}, std::move(declared));
}

ir::CoreDefinitionPtr interface(const std::string& packageName, const std::string& name, std::int32_t methods) {
  std::vector<DefinitionReferencePtr> declared;
  // Methods are references to members 1 to `methods` of the interface's own group, so the caller
  // must put the interface at index 0 and its signatures straight after it. A value of 2 refers to
  // members 1 and 2; 0 declares no methods.
  for (std::int32_t i = 1; i <= methods; ++i) declared.push_back(member(i));
  return std::make_shared<const ir::CoreDefinition::Interface>(nominal(packageName, name),
                                                               std::vector<ir::CoreTypeParameter>{},
                                                               std::vector<CoreTypePtr>{}, std::move(declared));
}

// The receiver is member 0 of the surrounding group with the POLYMORPHIC category, so a signature
// belongs in the group whose first definition is its interface.
ir::CoreDefinitionPtr signature(const std::string& name, std::vector<CoreTypePtr> parameters, CoreTypePtr returnType) {
  return std::make_shared<const ir::CoreDefinition::MethodSignature>(
      name, userType(member(0), ir::CoreValueCategory::POLYMORPHIC), std::vector<ir::CoreTypeParameter>{},
      std::move(parameters), std::move(returnType));
}

ir::CoreDefinitionPtr aggregate(const std::string& packageName, const std::string& name,
                                std::vector<std::pair<std::string, CoreTypePtr>> fields,
                                std::vector<ir::CoreMethodDispatch> dispatch,
                                std::vector<DefinitionReferencePtr> constructors, std::optional<CoreTypePtr> parent,
                                std::int32_t inheritedFields, std::vector<ir::CoreConformance> conformances) {
  std::vector<ir::CoreField> declared;
  for (auto& [fieldName, type] : fields) {
    // Own fields follow the inherited slots: with inheritedFields = 1 and two fields, they get
    // slots 1 and 2 and the total below is 3. The number passed should be the parent's own total,
    // or slots would overlap or leave gaps.
    declared.emplace_back(ir::CoreVisibility::PUBLIC, fieldName,
                          inheritedFields + static_cast<std::int32_t>(declared.size()), type,
                          std::vector<ir::CoreInterceptor>{}, std::nullopt);
  }
  const auto count = inheritedFields + static_cast<std::int32_t>(declared.size());
  return std::make_shared<const ir::CoreDefinition::Aggregate>(
      ir::CoreNominalTypeKey(core::source::ModuleCoordinate("app", 1), packageName, name, ir::CoreVisibility::PUBLIC,
                             std::nullopt),
      ir::CoreAggregateKind::CLASS, ir::CoreValueCategory::IDENTITY, std::vector<ir::CoreTypeParameter>{},
      std::move(parent), count, std::move(declared), std::move(dispatch), std::move(constructors),
      std::move(conformances));
}

IrProgram::IrProgram() {
  std::string text;
  // Gives 400 lines of 40 characters plus a line break, 41 characters per line. The offset
  // calculation in add depends on exactly this length.
  for (int line = 0; line < 400; ++line) text += std::string(40, 'x') + "\n";
  file_ = std::make_shared<const core::source::SourceFile>(core::source::DocumentId(core::source::Uri(kSourceUri)),
                                                           std::nullopt, std::move(text));
}

DefinitionGroupId IrProgram::group(std::vector<ir::CoreDefinitionPtr> definitions) {
  // Numbering comes before encoding, so that the bytes, the id computed from them and the stored
  // definitions describe the same form.
  for (auto& definition : definitions) definition = ir::numberDefinition(definition);
  std::vector<std::uint8_t> bytes = core::encoding::CoreCodec::encodeGroup(definitions);
  // The id is derived from the content, so it is not known until the group is complete. A group
  // that refers to this one from outside must be built after it, with the id returned here.
  const DefinitionGroupId id = core::encoding::definitionGroupId(bytes);
  groups_.push_back(std::make_shared<const ir::CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes)));
  return id;
}

DefinitionGroupId IrProgram::unencodedGroup(std::vector<ir::CoreDefinitionPtr> definitions) {
  std::string text;
  for (auto& definition : definitions) {
    definition = ir::numberDefinition(definition);
    text += definition->toString();
  }
  // The id is computed from the printed text of the definitions, and that text is also stored as
  // the group's bytes. They are not a codec encoding and cannot be read back as one.
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const DefinitionGroupId id = core::encoding::definitionGroupId(bytes);
  groups_.push_back(std::make_shared<const ir::CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes)));
  return id;
}

DefinitionOccurrenceId IrProgram::add(const DefinitionId& id, ir::CoreDefinitionRole role, const std::string& name,
                                      std::string key, std::int32_t firstLine) {
  auto spanAt = [this](std::int32_t line) {
    const std::int32_t offset = (line - 1) * 41 + (kColumn - 1);
    return core::source::SourceSpan(file_, offset, offset + 1, 0);
  };
  std::map<std::int32_t, core::source::SourceSpan> nodes;
  for (std::int32_t index = 0; index < 40; ++index) nodes.emplace(index, spanAt(firstLine + index));
  const DefinitionOccurrenceId occurrence(id, 0);
  // The key is copied here and moved into the origin below, so this has to come first. member and
  // repeat look it up again by occurrence.
  keys_.emplace(occurrence, key);
  occurrences_.emplace_back(occurrence, std::set<DefinitionId>{id}, role,
                            ir::CoreDefinitionOrigin(name, spanAt(firstLine), std::move(nodes), std::move(key), {}),
                            std::map<std::int32_t, DefinitionOccurrenceId>{});
  return occurrence;
}

namespace {
std::string documentKey() { return DeclarationKeys::document("app", 1, "module.vesk"); }
}  // namespace

DefinitionOccurrenceId IrProgram::function(const DefinitionId& id, const std::string& packageName,
                                           const std::string& name, std::int32_t firstLine) {
  // The signature part of the key is the name with empty parentheses whatever the parameters are,
  // so functions of one package need different names to get different keys.
  return add(id, ir::CoreDefinitionRole::FUNCTION, name,
             DeclarationKeys::topLevel(documentKey(), packageName, core::identity::DeclarationKind::FUNCTION, name,
                                       name + "()"),
             firstLine);
}

DefinitionOccurrenceId IrProgram::type(const DefinitionId& id, const std::string& packageName, const std::string& name,
                                       ir::CoreDefinitionRole role) {
  // Roles other than ENUM and INTERFACE are keyed as aggregates, which covers classes, value types
  // and annotations.
  const auto kind = role == ir::CoreDefinitionRole::ENUM        ? core::identity::DeclarationKind::ENUM
                    : role == ir::CoreDefinitionRole::INTERFACE ? core::identity::DeclarationKind::INTERFACE
                                                                : core::identity::DeclarationKind::AGGREGATE;
  return add(id, role, name, DeclarationKeys::type(documentKey(), packageName, kind, name), 300);
}

DefinitionOccurrenceId IrProgram::lambda(const DefinitionId& id, const std::string& name, std::int32_t firstLine) {
  // The key is that of a top-level function in package "app", so the name should not be one
  // already used for a function there.
  return add(
      id, ir::CoreDefinitionRole::LAMBDA, name,
      DeclarationKeys::topLevel(documentKey(), "app", core::identity::DeclarationKind::FUNCTION, name, name + "()"),
      firstLine);
}

DefinitionOccurrenceId IrProgram::member(const DefinitionId& id, const DefinitionOccurrenceId& owner,
                                         ir::CoreDefinitionRole role, const std::string& name, std::int32_t firstLine) {
  const auto kind = role == ir::CoreDefinitionRole::CONSTRUCTOR        ? core::identity::MemberKind::CONSTRUCTOR
                    : role == ir::CoreDefinitionRole::METHOD_SIGNATURE ? core::identity::MemberKind::INTERFACE_METHOD
                                                                       : core::identity::MemberKind::METHOD;
  // The member's key extends the key of its owner, which is looked up here, so the owner's
  // occurrence must have been added before.
  return add(id, role, name, DeclarationKeys::member(keys_.at(owner), kind, name, name + "()"), firstLine);
}

// Adds a further occurrence of the same definition with the next ordinal and the same key, role,
// origin and references. To get a third one, pass the occurrence returned by the second call: 0
// gives 1, then 1 gives 2.
DefinitionOccurrenceId IrProgram::repeat(const DefinitionOccurrenceId& occurrence) {
  for (const auto& existing : occurrences_) {
    if (existing.id() != occurrence) continue;
    const DefinitionOccurrenceId repeated(occurrence.representative(), occurrence.ordinal() + 1);
    keys_.emplace(repeated, keys_.at(occurrence));
    ir::CoreDefinitionOccurrence copy(repeated, existing.representedDefinitions(), existing.role(), existing.origin(),
                                      existing.references());
    // The copy is complete before this line and the function returns right after it, because
    // adding an element can invalidate both `existing` and the loop's iterators.
    occurrences_.push_back(std::move(copy));
    return repeated;
  }
  throw core::NoSuchElementFailure("occurrence is not in the program");
}

std::shared_ptr<const ir::CoreArtifact> IrProgram::build() const {
  // Being const, this leaves the collected groups and occurrences in place, so more can be added
  // and build called again for a new artifact.
  auto program = std::make_shared<const ir::CoreProgram>(groups_);
  auto map = std::make_shared<const ir::CoreAuthoringMap>(occurrences_, references_);
  return std::make_shared<const ir::CoreArtifact>(std::move(program), std::move(map));
}

}  // namespace vesk::interpreter::testing
