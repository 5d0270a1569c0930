// Host class references of guest types: the translation between guest types
// and the class references of the binding tables, both ways.

#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/core_types.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
using core::execution::JarBindingClassReference;
using core::execution::JarBindingClassReferencePtr;
using core::ids::DefinitionReference;
using ir::CoreDefinition;

namespace {

// A null type and a type of another kind, such as an existential, both give null, so callers
// handle them in one branch.
const ir::CoreType::Declared* referencedDeclaration(const CoreTypePtr& type) {
  return type ? type->as<ir::CoreType::Declared>() : nullptr;
}

// The builders below all end here, so the declared types they make are non-null ones.
CoreTypePtr declared(ir::CoreTypeConstructorPtr constructor, std::vector<CoreTypePtr> arguments,
                     ir::CoreValueCategory category) {
  return std::make_shared<const ir::CoreType::Declared>(std::move(constructor), std::move(arguments), category,
                                                        ir::CoreNullability::NON_NULL);
}

CoreTypePtr userType(const DefinitionId& definition, std::vector<CoreTypePtr> arguments,
                     ir::CoreValueCategory category) {
  return declared(std::make_shared<const ir::CoreTypeConstructor::User>(DefinitionReference::External::of(definition)),
                  std::move(arguments), category);
}

CoreTypePtr builtinOf(const std::string& id, ir::CoreValueCategory category, std::vector<CoreTypePtr> arguments = {}) {
  return declared(std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(id)),
                  std::move(arguments), category);
}

// One shared existential fills each position: a count of 2 gives a list holding the same pointer
// twice, and 0 gives an empty list.
std::vector<CoreTypePtr> existentials(std::int32_t count) {
  static const CoreTypePtr existential =
      std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::EXISTENTIAL);
  return std::vector<CoreTypePtr>(static_cast<std::size_t>(count), existential);
}

// The builtin type id and category of guest Class types.
struct ClassContract {
  std::string id;
  ir::CoreValueCategory category;
};

const ClassContract& classContract() {
  // If the contract is absent, the failure leaves the static uninitialized and the next call tries
  // again.
  static const ClassContract contract = [] {
    const auto* definition = core::abi::BuiltinContracts::type("Class");
    if (!definition) throw core::IllegalStateFailure("builtin contract of Class is absent");
    const auto& type = definition->symbol().type();
    using Category = core::abi::AbiType::Category;
    // Whatever is neither identity nor polymorphic counts as a value category.
    const auto category = type.category() == Category::IDENTITY      ? ir::CoreValueCategory::IDENTITY
                          : type.category() == Category::POLYMORPHIC ? ir::CoreValueCategory::POLYMORPHIC
                                                                     : ir::CoreValueCategory::VALUE;
    return ClassContract{type.identity(), category};
  }();
  return contract;
}

// Used for failure messages. Null entries are printed, since candidate lists may hold them; an
// empty list gives "[]".
std::string listText(const std::vector<JarBindingClassReferencePtr>& references) {
  std::string text = "[";
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (i > 0) text += ", ";
    text += references[i] ? references[i]->toString() : "null";
  }
  return text + "]";
}

}  // namespace

// Type arguments play no part in the result, so two instances of one generic type share a
// reference. Null and undeclared types raise an invalid-argument failure, which `matches` relies
// on; a declaration without a structure in the program raises a no-such-element failure instead.
JarBindingClassReferencePtr ProgramAnnotationRuntime::jarClassReference(const CoreTypePtr& type) const {
  if (const auto* found = referencedDeclaration(type)) {
    if (const auto* builtin = found->constructor()->as<ir::CoreTypeConstructor::Builtin>()) {
      return std::make_shared<const JarBindingClassReference::Builtin>(builtin->id().value());
    }
    auto structure =
        program_->structure(resolveExternal(found->constructor()->as<ir::CoreTypeConstructor::User>()->definition()));
    if (!structure) throw core::NoSuchElementFailure("No value present");
    const ir::CoreNominalTypeKey& key = nominalType(**structure);
    return std::make_shared<const JarBindingClassReference::Nominal>(key.module(), key.packageName(), key.name());
  }
  throw core::InvalidArgumentFailure("Vesk type has no Java class mapping: " +
                                     (type ? type->toString() : std::string("null")));
}

// Compares references by content, not by pointer, and without type arguments. A type that has no
// class reference matches nothing, so the failure becomes false here.
bool ProgramAnnotationRuntime::matches(const CoreTypePtr& type, const JarBindingClassReference& reference) const {
  try {
    return *jarClassReference(type) == reference;
  } catch (const core::InvalidArgumentFailure&) {
    return false;
  }
}

// Narrower than jarClassReference, which accepts the id of any builtin: std.core.FieldContext can
// be turned into a reference, but its id is not in this table and fails here. Callers with the
// same id share one type object.
CoreTypePtr ProgramAnnotationRuntime::builtinType(const std::string& id) {
  using Category = ir::CoreValueCategory;
  static const std::unordered_map<std::string, CoreTypePtr> types = [] {
    std::unordered_map<std::string, CoreTypePtr> table;
    for (const auto& [name, category] :
         {std::pair{"std.core.Any", Category::POLYMORPHIC}, std::pair{"std.core.String", Category::VALUE},
          std::pair{"std.core.Boolean", Category::VALUE}, std::pair{"std.core.Double", Category::VALUE},
          std::pair{"std.core.Number", Category::POLYMORPHIC}, std::pair{"std.core.Integer", Category::VALUE},
          std::pair{"std.core.Long", Category::VALUE}, std::pair{"std.core.Float", Category::VALUE}}) {
      table.emplace(name, builtinOf(name, category));
    }
    return table;
  }();
  auto found = types.find(id);
  if (found == types.end()) throw core::InvalidArgumentFailure("Java class maps to an unavailable Vesk builtin: " + id);
  return found->second;
}

// A reference carries no type arguments, so they come back as existentials: a declaration with two
// type parameters yields a type with two existential arguments. A nominal reference unknown to the
// program is a failure.
CoreTypePtr ProgramAnnotationRuntime::reflectedType(const JarBindingClassReference& reference) const {
  if (reference.kind() == JarBindingClassReference::Kind::Builtin) {
    return builtinType(static_cast<const JarBindingClassReference::Builtin&>(reference).typeId());
  }
  const auto& nominal = static_cast<const JarBindingClassReference::Nominal&>(reference);
  auto found = nominals_.find(nominal);
  if (found == nominals_.end()) {
    throw core::InvalidArgumentFailure("Java class maps to an unavailable Vesk declaration: " + nominal.toString());
  }
  const CoreDefinition& definition = *found->second.definition();
  return userType(found->second.id(), existentials(typeParameterCount(definition)), valueCategory(definition));
}

// `expected` is the guest Class type wanted by the receiving side and `candidates` are the guest
// declarations the host class may stand for. With Class of String expected and String among the
// candidates, the result is Class of String.
values::Ref<values::ClassValue> ProgramAnnotationRuntime::jarClassValue(
    const CoreTypePtr& expected, const std::vector<JarBindingClassReferencePtr>& candidates) const {
  const ClassContract& contract = classContract();
  CoreTypePtr wanted;
  // Only the builtin Class type with exactly one argument sets `wanted`. A null type, another
  // declaration or another argument count falls through to Any below.
  if (const auto* type = referencedDeclaration(expected); type && type->arguments().size() == 1) {
    const auto* builtin = type->constructor()->as<ir::CoreTypeConstructor::Builtin>();
    if (builtin && builtin->id().value() == contract.id) wanted = type->arguments().front();
  }
  // Any is compared like other types, not as a supertype: it matches only a candidate that refers
  // to Any itself. With no expected type and the single candidate String, the match fails and the
  // String candidate is reflected instead.
  if (!wanted) wanted = builtinType("std.core.Any");

  // The expected guest type (with its arguments) is kept whenever the host
  // class may stand for it.
  CoreTypePtr reflected;
  for (const auto& candidate : candidates) {
    if (candidate && matches(wanted, *candidate)) {
      reflected = wanted;
      break;
    }
  }
  if (!reflected) {
    // Without a match the choice must be unambiguous. Several candidates, an empty list and a lone
    // null all fail here.
    if (candidates.size() != 1 || !candidates.front()) {
      throw core::InvalidArgumentFailure("Java class maps to multiple Vesk declarations: " + listText(candidates));
    }
    reflected = reflectedType(*candidates.front());
  }
  // The Class type copies `reflected`, so it has to be built before the next statement moves it
  // away.
  CoreTypePtr type = builtinOf(contract.id, contract.category, {reflected});
  return values::makeRef<values::ClassValue>(std::move(type), std::move(reflected),
                                             values::ReflectionBinding(this, false));
}

// Finds the guest type to use for a host reference in two passes over the candidates, concrete
// types first and the expected interface second. The order of `candidates` decides between several
// that fit.
CoreTypePtr ProgramAnnotationRuntime::jarReferenceType(
    const CoreTypePtr& expected, const std::vector<JarBindingClassReference::Nominal>& candidates) const {
  if (!expected) throw core::NullPointerFailure("expected");
  // External links are rewritten to the ids that `identity_` gives for them, so that the
  // assignability test below compares both sides under the same identities. Other links stay as
  // they are.
  CoreTypePtr mapped =
      core::identity::CoreTypes::mapLinks(expected, [this](const core::ids::CoreDefinitionLinkPtr& link) {
        const auto* external = dynamic_cast<const DefinitionReference::External*>(link.get());
        return external ? DefinitionReference::External::of(identity_->id(external->definition())) : link;
      });
  // Points into `mapped`, which therefore has to stay alive and unchanged for the rest of the
  // method.
  const auto* target = referencedDeclaration(mapped);
  if (!target) throw core::InvalidArgumentFailure("reflected type must be declared");
  // Stays empty when a builtin type is expected, which rules out the interface pass for it.
  std::optional<DefinitionId> expectedIdentity;
  if (const auto* user = target->constructor()->as<ir::CoreTypeConstructor::User>()) {
    expectedIdentity = resolveExternal(user->definition());
  }

  // The first concrete candidate assignable to the expected type wins.
  for (const auto& candidate : candidates) {
    auto found = nominals_.find(candidate);
    // Unlike reflectedType, a candidate unknown to the program is skipped, since a later one may
    // still fit.
    if (found == nominals_.end()) continue;
    const CoreDefinition& definition = *found->second.definition();
    // Only aggregates and enums count as concrete. An interface is passed over even when it stands
    // first, so a fitting concrete type later in the list wins over it.
    if (!definition.as<CoreDefinition::Aggregate>() && !definition.as<CoreDefinition::Enum>()) continue;
    const std::int32_t parameters = typeParameterCount(definition);
    // Arguments are carried over by position when the counts agree. If the expected type has the
    // one argument String, a candidate with one parameter gets String, while one with two gets two
    // existentials; the assignability test then decides whether the result fits.
    std::vector<CoreTypePtr> arguments = static_cast<std::size_t>(parameters) == target->arguments().size()
                                             ? target->arguments()
                                             : existentials(parameters);
    CoreTypePtr type = userType(found->second.id(), std::move(arguments), valueCategory(definition));
    if (relations_->isAssignable(mapped, type)) return type;
  }
  // Else the expected interface itself, when it is among the candidates.
  for (const auto& candidate : candidates) {
    auto found = nominals_.find(candidate);
    if (found == nominals_.end() || !expectedIdentity || found->second.id() != *expectedIdentity) continue;
    if (found->second.definition()->as<CoreDefinition::Interface>()) {
      // Rebuilt instead of returning `mapped`, which keeps the arguments and category but makes
      // the result non-null even if the expected type was nullable.
      return declared(target->constructor(), target->arguments(), target->category());
    }
  }
  // Reached also for an empty candidate list. The message shows the type as the caller passed it,
  // before its links were rewritten.
  throw core::InvalidArgumentFailure("Java reference has no concrete Vesk implementation for " + expected->toString());
}

}  // namespace vesk::interpreter
