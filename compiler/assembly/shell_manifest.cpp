/*
 * Turns a program artifact and a list of requested guest types into the manifest text. The writer
 * first indexes the artifact by type name, occurrence and constructor layout, then resolves the
 * requests into a shell table, and only then prints. That order matters: printing looks types up
 * in the shell table to choose between a shell's name and java.lang.Object. References inside a
 * definition can be relative to its group, so lookups carry the id of the definition that holds
 * the type. Output gathers in one stream member that is not cleared, so a writer serves a single
 * call.
 */
#include "compiler/assembly/shell_manifest.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::compiler::assembly {

namespace {

using core::ids::DefinitionId;
using core::ir::CoreDefinition;
using core::ir::CoreType;
using core::ir::CoreTypePtr;

// A guest type that gets a shell.
struct ShellType {
  DefinitionId id;
  // Points into the program owned by the artifact, so a ShellType must not outlive it.
  const CoreDefinition* definition = nullptr;
  std::string binaryName;
  const ShellRequest* request = nullptr;
};

// Keeps references into the artifact instead of copies, so the artifact has to outlive the writer;
// shellManifest uses the writer within one expression.
class ManifestWriter {
 public:
  explicit ManifestWriter(const core::encoding::ProgramArtifact& artifact)
      : artifact_(*artifact.artifact()),
        program_(*artifact_.program()),
        identity_(core::identity::CoreRuntimeIdentity::derive(artifact.artifact())) {
    // A definition's id is its group's id plus its position in the group: the third definition has
    // member index 2. Changing how this index is counted would make the table point at other
    // definitions.
    for (const auto& group : program_.groups()) {
      for (std::size_t index = 0; index < group->definitions().size(); ++index) {
        const CoreDefinition& definition = *group->definitions()[index];
        const core::ir::CoreNominalTypeKey* key = nominalOf(definition);
        // Callables and method signatures have no nominal key and stay out of the name table.
        if (!key) continue;
        types_.emplace(std::make_pair(key->module().name(), key->qualifiedName()),
                       DefinitionId(group->id(), static_cast<std::int32_t>(index)));
      }
    }
    for (const auto& occurrence : artifact_.authoringMap()->occurrences()) {
      // Merged definitions can have several occurrences with the same representative id; emplace
      // keeps the first in the artifact's order.
      occurrences_.emplace(occurrence->id().representative(), occurrence);
    }
    for (const auto& layout : artifact.constructorLayouts()) {
      layouts_.emplace(layout.constructor().representative(), layout.parameters());
    }
  }

  // Registers every request before printing any type, so a type may refer to a shell that is
  // listed after it. A bad request throws during the first pass, before any output is written.
  std::string write(const std::vector<ShellRequest>& requests) {
    for (const ShellRequest& request : requests) {
      auto found = types_.find(std::make_pair(request.module, request.qualifiedName));
      if (found == types_.end()) {
        fail(request, "shell type " + request.qualifiedName + " is not a type of module " + request.module);
      }
      const CoreDefinition& definition = *program_.definition(found->second);
      // Cannot be null: types_ was filled only from definitions for which nominalOf returned a
      // key.
      const core::ir::CoreNominalTypeKey& key = *nominalOf(definition);
      if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) {
        if (aggregate->aggregateKind() == core::ir::CoreAggregateKind::ANNOTATION) {
          fail(request, "shell type " + request.qualifiedName + " is an annotation type, which has no shell");
        }
      }
      ShellType shell{found->second, &definition, shellBinaryName(key.packageName(), key.name()), &request};
      // The key is the definition id, so a second request for the same definition is refused, and
      // the error carries the file and line of that second request.
      if (!shells_.emplace(shell.id, shell).second) {
        fail(request, "shell type " + request.qualifiedName + " is listed twice");
      }
    }
    // Pointers to map values stay valid because shells_ does not change after this point. The map
    // itself is ordered by definition id, hence the separate sort by name. The comparison is
    // bytewise, so "app.Zoo" comes before "app.ant".
    std::vector<const ShellType*> ordered;
    ordered.reserve(shells_.size());
    for (const auto& [id, shell] : shells_) ordered.push_back(&shell);
    std::sort(ordered.begin(), ordered.end(),
              [](const ShellType* a, const ShellType* b) { return a->binaryName < b->binaryName; });

    out_ << "vesk-shell-manifest 1\n";
    for (const ShellType* shell : ordered) writeType(*shell);
    return out_.str();
  }

 private:
  [[noreturn]] static void fail(const ShellRequest& request, const std::string& message) {
    throw core::InvalidArgumentFailure(request.file + ":" + std::to_string(request.line) + ": " + message);
  }

  // Null means the definition is not one of the three kinds that can become a shell. writeType
  // relies on this when it treats whatever is neither aggregate nor enum as an interface.
  static const core::ir::CoreNominalTypeKey* nominalOf(const CoreDefinition& definition) {
    if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) return &aggregate->nominalType();
    if (const auto* enumeration = definition.as<CoreDefinition::Enum>()) return &enumeration->nominalType();
    if (const auto* interface = definition.as<CoreDefinition::Interface>()) return &interface->nominalType();
    return nullptr;
  }

  // The definition a user type names, seen from `owner`.
  std::optional<DefinitionId> userDefinition(const CoreTypePtr& type, const DefinitionId& owner) const {
    // A recursive member reference holds only a member index, which has a meaning only inside the
    // owner's group. With the wrong owner, the same index would name another definition.
    const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
    const auto* user = declared ? declared->constructor()->as<core::ir::CoreTypeConstructor::User>() : nullptr;
    // The cast below is unchecked, so links that are not references must be turned away here.
    // Builtin, special and function types, as well as a null type, also end as nullopt.
    if (!user || !user->definition() || !user->definition()->isReference()) return std::nullopt;
    return program_.resolve(std::static_pointer_cast<const core::ids::DefinitionReference>(user->definition()), owner);
  }

  // Null covers both a type that names no user definition and a user type that was not requested.
  // The answer is right only once write has filled shells_.
  const ShellType* shellOf(const CoreTypePtr& type, const DefinitionId& owner) const {
    std::optional<DefinitionId> id = userDefinition(type, owner);
    if (!id) return nullptr;
    auto found = shells_.find(*id);
    return found == shells_.end() ? nullptr : &found->second;
  }

  static bool carriesPayload(const CoreDefinition& definition) {
    // False for anything but an enum, and for an enum without variants. One variant with one field
    // is enough to make it true.
    const auto* enumeration = definition.as<CoreDefinition::Enum>();
    if (!enumeration) return false;
    return std::any_of(enumeration->variants().begin(), enumeration->variants().end(),
                       [](const core::ir::CoreEnumVariant& variant) { return !variant.fields().empty(); });
  }

  // The host type of a guest type (see the header).
  std::string hostType(const CoreTypePtr& type, const DefinitionId& owner) const {
    if (!type) return "java.lang.Object";
    if (const auto* special = type->as<CoreType::Special>()) {
      return special->specialKind() == CoreType::SpecialKind::VOID ? "void" : "java.lang.Object";
    }
    if (const auto* function = type->as<CoreType::Function>()) {
      // Only the parameter count and the presence of a result matter; the parameter types are
      // dropped. A function of (Integer, String) without a result becomes BiConsumer, and one of
      // three parameters becomes java.lang.Object.
      const bool noResult = isVoid(function->returnType());
      switch (function->parameterTypes().size()) {
        case 0: return noResult ? "java.lang.Runnable" : "java.util.function.Supplier";
        case 1: return noResult ? "java.util.function.Consumer" : "java.util.function.Function";
        case 2: return noResult ? "java.util.function.BiConsumer" : "java.util.function.BiFunction";
        default: return "java.lang.Object";
      }
    }
    const auto* declared = type->as<CoreType::Declared>();
    if (!declared) return "java.lang.Object";
    // Used for the five scalars only. A nullable Integer needs the box because int cannot hold
    // null, while a nullable String stays java.lang.String.
    const bool nullable = declared->nullability() == core::ir::CoreNullability::NULLABLE;
    if (const auto* builtin = declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>()) {
      // Each entry pairs the primitive name with its box. The table is built once, on the first
      // call that reaches it.
      static const std::map<std::string, std::pair<std::string, std::string>, std::less<>> scalars{
          {"std.core.Integer", {"int", "java.lang.Integer"}},
          {"std.core.Long", {"long", "java.lang.Long"}},
          {"std.core.Double", {"double", "java.lang.Double"}},
          {"std.core.Float", {"float", "java.lang.Float"}},
          {"std.core.Boolean", {"boolean", "java.lang.Boolean"}}};
      const std::string& id = builtin->id().value();
      if (auto scalar = scalars.find(id); scalar != scalars.end()) {
        return nullable ? scalar->second.second : scalar->second.first;
      }
      if (id == "std.core.String") return "java.lang.String";
      if (id == "std.core.List") return "java.util.List";
      // isVoid recognises this same builtin, so the two have to be changed together.
      if (id == "std.core.Void") return "void";
      return "java.lang.Object";
    }
    if (const ShellType* shell = shellOf(type, owner)) {
      // Such an enum does have a shell, but its values are not instances of it; writeType marks it
      // with a payload line.
      if (carriesPayload(*shell->definition)) return "java.lang.Object";
      return shell->binaryName;
    }
    return "java.lang.Object";
  }

  // A missing result has two spellings, the special kind VOID and the builtin std.core.Void. A
  // null type counts as a result, in line with hostType, which writes it as java.lang.Object.
  static bool isVoid(const CoreTypePtr& type) {
    if (!type) return false;
    if (const auto* special = type->as<CoreType::Special>()) {
      return special->specialKind() == CoreType::SpecialKind::VOID;
    }
    const auto* declared = type->as<CoreType::Declared>();
    const auto* builtin = declared ? declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>() : nullptr;
    return builtin && builtin->id().value() == "std.core.Void";
  }

  // Throws instead of returning null, since a member without an occurrence has no identity to
  // print.
  const core::ir::CoreDefinitionOccurrencePtr& occurrenceOf(const DefinitionId& id) const {
    auto found = occurrences_.find(id);
    if (found == occurrences_.end()) throw core::IllegalStateFailure("definition has no occurrence: " + id.toString());
    return found->second;
  }

  std::string memberIdentity(const DefinitionId& id) const {
    // Slots are looked up by occurrence id, unlike type identities, which writeType looks up by
    // definition id.
    return identity_->slot(occurrenceOf(id)->id()).toString();
  }

  void writeParameters(const std::vector<CoreTypePtr>& types, const DefinitionId& owner) {
    // The blank goes before each type, so an empty list adds nothing and leaves no trailing blank.
    for (const CoreTypePtr& type : types) out_ << ' ' << hostType(type, owner);
  }

  // The id serves twice: it gives the member's identity, and it is the owner from which the result
  // and parameter types are resolved. A method get() returning Integer gives "method IDENTITY get
  // int".
  void writeMember(std::string_view kind, const DefinitionId& id, const std::string& name, const CoreTypePtr& result,
                   const std::vector<CoreTypePtr>& parameters) {
    out_ << kind << ' ' << memberIdentity(id) << ' ' << name << ' ' << hostType(result, id);
    writeParameters(parameters, id);
    out_ << '\n';
  }

  void writeType(const ShellType& shell) {
    const CoreDefinition& definition = *shell.definition;
    const std::string typeIdentity = identity_->id(shell.id).toString();
    if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) {
      // Annotation types were refused in write, so what is not VALUE is written as a class.
      const bool value = aggregate->aggregateKind() == core::ir::CoreAggregateKind::VALUE;
      out_ << "type " << (value ? "value" : "class") << ' ' << shell.binaryName << ' ' << typeIdentity << '\n';
      writeAggregate(shell, *aggregate);
    } else if (const auto* enumeration = definition.as<CoreDefinition::Enum>()) {
      out_ << "type enum " << shell.binaryName << ' ' << typeIdentity << '\n';
      std::vector<std::string> keys;
      for (const auto& variant : enumeration->variants()) keys.push_back(variant.key());
      std::sort(keys.begin(), keys.end());
      for (const std::string& key : keys) out_ << "constant " << key << '\n';
      if (carriesPayload(definition)) out_ << "payload\n";
    } else {
      // Dereferenced without a test, since nominalOf admits only aggregates, enums and interfaces
      // to the shell table.
      const auto& interface = *definition.as<CoreDefinition::Interface>();
      out_ << "type interface " << shell.binaryName << ' ' << typeIdentity << '\n';
      writeInterface(shell, interface);
    }
    out_ << "end\n";
  }

  void writeAggregate(const ShellType& shell, const CoreDefinition::Aggregate& aggregate) {
    // Field names of the direct parent, used below to leave out fields that the aggregate repeats
    // from it. They are gathered even when the parent has no shell and therefore no extends line.
    std::set<std::string> inherited;
    if (aggregate.parentType()) {
      if (const ShellType* parent = shellOf(*aggregate.parentType(), shell.id)) {
        out_ << "extends " << parent->binaryName << '\n';
      }
      if (std::optional<DefinitionId> parentId = userDefinition(*aggregate.parentType(), shell.id)) {
        if (const auto* parent = program_.definition(*parentId)->as<CoreDefinition::Aggregate>()) {
          for (const auto& field : parent->fields()) inherited.insert(field.name());
        }
      }
    }
    // The set removes duplicates and fixes the order, as two conformances may lead to the same
    // shell.
    std::set<std::string> interfaces;
    for (const auto& conformance : aggregate.conformances()) {
      if (const ShellType* parent = shellOf(conformance.interfaceType(), shell.id)) {
        interfaces.insert(parent->binaryName);
      }
    }
    for (const std::string& name : interfaces) out_ << "implements " << name << '\n';
    for (const auto& field : aggregate.fields()) {
      // PRIVATE is the one visibility that keeps a field out.
      if (field.visibility() == core::ir::CoreVisibility::PRIVATE || inherited.contains(field.name())) continue;
      out_ << "field " << field.name() << ' ' << hostType(field.type(), shell.id) << '\n';
    }
    bool withoutArguments = false;
    for (const auto& reference : aggregate.constructors()) {
      const DefinitionId id = program_.resolve(reference, shell.id);
      const auto* constructor = program_.definition(id)->as<CoreDefinition::Callable>();
      if (!constructor) continue;
      std::size_t required = constructor->parameters().size();
      // With a layout of 3 parameters, 1 of them defaulted, 2 are required. Without a layout every
      // parameter is required.
      if (auto layout = layouts_.find(id); layout != layouts_.end()) {
        required = static_cast<std::size_t>(layout->second.count()) - layout->second.defaulted().size();
      }
      // A constructor whose parameters all have defaults counts too: 2 parameters with 2 defaults
      // leave 0 required, so no allocate line follows.
      if (required == 0) withoutArguments = true;
      out_ << "constructor " << memberIdentity(id) << ' ' << required;
      // Parameter types belong to the constructor's definition, so they are resolved from its id
      // and not from the class's.
      for (const auto& parameter : constructor->parameters()) out_ << ' ' << hostType(parameter.type(), id);
      out_ << '\n';
    }
    // Decided after the loop, when all constructors have been seen. A class without constructors
    // gets the line; a value type does not.
    if (aggregate.aggregateKind() == core::ir::CoreAggregateKind::CLASS && !withoutArguments) out_ << "allocate\n";
    // Own methods: the dispatch entries whose target this aggregate declares,
    // each once.
    std::set<DefinitionId> seen;
    for (const auto& entry : aggregate.dispatch()) {
      const DefinitionId target = program_.resolve(entry.target(), shell.id);
      const auto* method = program_.definition(target)->as<CoreDefinition::Callable>();
      if (!method || !method->receiverType()) continue;
      // An inherited method has the parent as its receiver and is skipped here. An unresolved
      // receiver is nullopt, which differs from any id, so it is skipped as well. The receiver
      // test comes first, so seen holds own methods only.
      if (userDefinition(*method->receiverType(), target) != shell.id || !seen.insert(target).second) continue;
      std::vector<CoreTypePtr> parameters;
      for (const auto& parameter : method->parameters()) parameters.push_back(parameter.type());
      writeMember("method", target, identity_->name(occurrenceOf(target)->id()), method->returnType(), parameters);
    }
  }

  void writeInterface(const ShellType& shell, const CoreDefinition::Interface& interface) {
    std::set<std::string> parents;
    for (const CoreTypePtr& parent : interface.directParents()) {
      if (const ShellType* found = shellOf(parent, shell.id)) parents.insert(found->binaryName);
    }
    // Parent interfaces are written as implements here too; extends is kept for aggregates.
    for (const std::string& name : parents) out_ << "implements " << name << '\n';
    for (const auto& reference : interface.declaredMethods()) {
      const DefinitionId id = program_.resolve(reference, shell.id);
      const auto* signature = program_.definition(id)->as<CoreDefinition::MethodSignature>();
      if (!signature) continue;
      const DefinitionId memberId = identity_->slot(occurrenceOf(id)->id());
      // A member whose identity names a callable has a default body.
      const DefinitionId source = identity_->sourceMember(memberId);
      // If the identity leads back to the signature itself there is no body. The null test has to
      // precede the call to kind().
      const bool withBody = source != id && program_.definition(source) &&
                            program_.definition(source)->kind() == CoreDefinition::Kind::CALLABLE;
      // Name and types come from the signature even when a body exists, and they are resolved from
      // the signature's id.
      writeMember(withBody ? "default" : "abstract", id, signature->name(), signature->returnType(),
                  signature->parameterTypes());
    }
  }

  // Members are initialised in declaration order and program_ is read through artifact_, so
  // artifact_ must stay above it.
  const core::ir::CoreArtifact& artifact_;
  const core::ir::CoreProgram& program_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  // Keyed by module and qualified name together, so types of the same name in two modules stay
  // apart.
  std::map<std::pair<std::string, std::string>, DefinitionId> types_;
  std::unordered_map<DefinitionId, core::ir::CoreDefinitionOccurrencePtr, core::ir::DefinitionIdHash> occurrences_;
  std::unordered_map<DefinitionId, core::ir::CoreConstructorParameters, core::ir::DefinitionIdHash> layouts_;
  // Empty until write fills it; until then hostType would give java.lang.Object for every user
  // type.
  std::map<DefinitionId, ShellType> shells_;
  std::ostringstream out_;
};

}  // namespace

std::string shellBinaryName(const std::string& packageName, const std::string& name) {
  // Plain joining of text: "app" and "Counter" give "app.Counter".
  return (packageName.empty() ? std::string("vesk.generated.application") : packageName) + "." + name;
}

std::string shellManifest(const core::encoding::ProgramArtifact& artifact, const std::vector<ShellRequest>& shells) {
  return ManifestWriter(artifact).write(shells);
}

}  // namespace vesk::compiler::assembly
