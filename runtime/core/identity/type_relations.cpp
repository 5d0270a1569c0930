/*
 * Decides assignability by stripping the outer nullability from both types, comparing them
 * structurally and, when the target is a user type, searching the source's supertypes
 * breadth-first for the target's definition. The constructor sorts the records into tables that
 * the search only reads. Supertypes are written in terms of the definition that declares them, so
 * each is made absolute against that owner and then given the current type's arguments before it
 * joins the queue. Builtin types reach interfaces by another path: a conformance record's template
 * is matched against them, and the bindings this makes fill in the interface type.
 */
#include "runtime/core/identity/type_relations.hpp"

#include <memory>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/core_types.hpp"

namespace vesk::core::identity {

namespace {

using ir::CoreNullability;
using ir::CoreType;
using ir::CoreTypePtr;
using ir::WellKnownTypes;

bool isSpecial(const CoreType& type, CoreType::SpecialKind kind) {
  const auto* special = type.as<CoreType::Special>();
  return special != nullptr && special->specialKind() == kind;
}

bool isExistential(const CoreType& type) { return isSpecial(type, CoreType::SpecialKind::EXISTENTIAL); }

bool isNumericClass(const CoreType& type) {
  return type == *WellKnownTypes::integerType() || type == *WellKnownTypes::longType() ||
         type == *WellKnownTypes::floatType() || type == *WellKnownTypes::doubleType();
}

// The external definition a user-type constructor names, if it is one.
const ids::DefinitionId* externalUserDefinition(const CoreType::Declared& declared) {
  // The kind test has to come before the static_cast, which checks nothing itself. The result is a
  // borrowed pointer reached through `declared`, to be used only while that type is alive.
  const auto* user = declared.constructor()->as<ir::CoreTypeConstructor::User>();
  if (user == nullptr || user->definition()->kind() != ids::CoreDefinitionLink::Kind::EXTERNAL) return nullptr;
  return &static_cast<const ids::DefinitionReference::External&>(*user->definition()).definition();
}

// Type parameter i of a supertype stands for argument i of the current type.
ir::CoreTypeSubstitutions argumentsOf(const CoreType::Declared& current) {
  // The arguments are captured by value, so the function does not depend on `current` staying
  // alive. For a type with the single argument X, index 0 gives X, while -1 and 1 give nullptr.
  return [arguments = current.arguments()](std::int32_t index) -> CoreTypePtr {
    if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) return nullptr;
    return arguments[static_cast<std::size_t>(index)];
  };
}

}  // namespace

CoreTypeRelations::CoreTypeRelations(const std::vector<ir::CoreDefinitionRecord>& records) {
  for (const ir::CoreDefinitionRecord& record : records) {
    // Every id is recorded, even for kinds the switch drops, because resolve() accepts a recursive
    // member that names any record. If an id occurs twice, emplace keeps the first definition.
    recordIds_.insert(record.id());
    switch (record.definition()->kind()) {
      case ir::CoreDefinition::Kind::AGGREGATE:
      case ir::CoreDefinition::Kind::INTERFACE: definitions_.emplace(record.id(), record.definition()); break;
      case ir::CoreDefinition::Kind::BUILTIN_CONFORMANCE: builtinConformances_.push_back(record); break;
      default: break;
    }
  }
}

ids::DefinitionId CoreTypeRelations::resolve(const ids::DefinitionReferencePtr& reference,
                                             const ids::DefinitionId& owner) const {
  if (!reference) throw NullPointerFailure("reference");
  return ids::DefinitionReference::resolve(*reference, owner,
                                           [this](const ids::DefinitionId& id) { return recordIds_.contains(id); });
}

// Only the outermost nullability changes: List<X?>? becomes List<X?>. A type that is already
// NON_NULL is returned as the same pointer, otherwise a new node is built from the old one's
// parts.
CoreTypePtr CoreTypeRelations::nonNullable(const CoreTypePtr& type) {
  if (!type) throw NullPointerFailure("type");
  switch (type->kind()) {
    case CoreType::Kind::DECLARED: {
      const auto& declared = static_cast<const CoreType::Declared&>(*type);
      if (declared.nullability() == CoreNullability::NON_NULL) return type;
      return std::make_shared<const CoreType::Declared>(declared.constructor(), declared.arguments(),
                                                        declared.category(), CoreNullability::NON_NULL);
    }
    case CoreType::Kind::FUNCTION: {
      const auto& function = static_cast<const CoreType::Function&>(*type);
      if (function.nullability() == CoreNullability::NON_NULL) return type;
      return std::make_shared<const CoreType::Function>(function.returnType(), function.parameterTypes(),
                                                        CoreNullability::NON_NULL);
    }
    case CoreType::Kind::PARAMETER: {
      const auto& parameter = static_cast<const CoreType::Parameter&>(*type);
      if (parameter.nullability() == CoreNullability::NON_NULL) return type;
      return std::make_shared<const CoreType::Parameter>(parameter.index(), CoreNullability::NON_NULL);
    }
    case CoreType::Kind::REFERENCE:
    case CoreType::Kind::SPECIAL: return type;
  }
  throw NoMatchingCaseFailure("unknown CoreType case");
}

bool CoreTypeRelations::isAssignable(const CoreTypePtr& target, const CoreTypePtr& source) const {
  if (!target) throw NullPointerFailure("target");
  if (!source) throw NullPointerFailure("source");
  using Special = CoreType::SpecialKind;
  // The order of these tests matters. DYNAMIC on either side wins over all that follows, including
  // the nullability check and the rule that an EXISTENTIAL type goes only with an equal one.
  if (isSpecial(*target, Special::DYNAMIC) || isSpecial(*source, Special::DYNAMIC)) return true;
  if (isExistential(*target) || isExistential(*source)) return *target == *source;
  if (isSpecial(*source, Special::NULL_)) return target->isNullable();
  // This must be decided on the original types, since the stripping below erases the difference.
  // Past this point a nullable source implies a nullable target.
  if (source->isNullable() && !target->isNullable()) return false;

  const CoreTypePtr t = nonNullable(target);
  const CoreTypePtr s = nonNullable(source);
  if (*t == *WellKnownTypes::anyType()) return true;
  if (matches(t, s)) return true;
  if (*t == *WellKnownTypes::numberType() && isNumericClass(*s)) return true;
  if (const auto* declared = t->as<CoreType::Declared>()) {
    if (const ids::DefinitionId* definition = externalUserDefinition(*declared)) {
      // Only the supertype that view() finds is compared. If a source has the parent Box<Integer>,
      // a target Box<Integer> or Box<EXISTENTIAL> accepts it, but Box<Number> does not, because
      // matches() compares arguments by equality.
      const CoreTypePtr seen = view(s, *definition);
      return seen && matches(t, seen);
    }
  }
  return false;
}

bool CoreTypeRelations::matches(const CoreTypePtr& expected, const CoreTypePtr& actual) {
  if (!expected) throw NullPointerFailure("expected");
  if (!actual) throw NullPointerFailure("actual");
  if (*expected == *actual) return true;
  const auto* expectedFunction = expected->as<CoreType::Function>();
  const auto* actualFunction = actual->as<CoreType::Function>();
  if (expectedFunction && actualFunction) {
    // Equal function types have already returned true, so two that reach this line differ and only
    // the "any function" template can still accept.
    return isExistential(*expectedFunction->returnType()) && expectedFunction->parameterTypes().empty();
  }
  const auto* expectedDeclared = expected->as<CoreType::Declared>();
  const auto* actualDeclared = actual->as<CoreType::Declared>();
  if (expectedDeclared && actualDeclared) {
    if (!(*expectedDeclared->constructor() == *actualDeclared->constructor())) return false;
    if (expectedDeclared->category() != actualDeclared->category()) return false;
    const auto& expectedArguments = expectedDeclared->arguments();
    const auto& actualArguments = actualDeclared->arguments();
    if (expectedArguments.size() != actualArguments.size()) return false;
    for (std::size_t i = 0; i < expectedArguments.size(); ++i) {
      // The wildcard counts only as a direct argument. Expected List<EXISTENTIAL> takes
      // List<Integer>, but List<List<EXISTENTIAL>> does not take List<List<Integer>>, since the
      // inner lists are compared by plain equality.
      if (!isExistential(*expectedArguments[i]) && !(*expectedArguments[i] == *actualArguments[i])) return false;
    }
    return true;
  }
  return false;
}

bool CoreTypeRelations::matchTemplate(const CoreTypePtr& templateType, const CoreTypePtr& actual,
                                      std::map<std::int32_t, CoreTypePtr>& bindings) {
  if (!templateType) throw NullPointerFailure("template");
  if (!actual) throw NullPointerFailure("actual");
  if (const auto* parameter = templateType->as<CoreType::Parameter>()) {
    // A nullable parameter T? matched against X? binds T to X.
    CoreTypePtr bound = parameter->nullability() == CoreNullability::NULLABLE ? nonNullable(actual) : actual;
    // emplace never overwrites, so the first occurrence of a parameter fixes its type and later
    // ones must equal it. Matching Map<T, T> against Map<String, Integer> binds T to String, then
    // fails on Integer. A parameter not marked nullable binds to `actual` unchanged, so T against
    // X? gives X?.
    const auto [entry, inserted] = bindings.emplace(parameter->index(), bound);
    return inserted || *entry->second == *bound;
  }
  const auto* templateDeclared = templateType->as<CoreType::Declared>();
  const auto* actualDeclared = actual->as<CoreType::Declared>();
  // Unlike matches(), this compares nullability at each level it descends and knows no wildcard.
  if (templateDeclared && actualDeclared && *templateDeclared->constructor() == *actualDeclared->constructor() &&
      templateDeclared->category() == actualDeclared->category() &&
      templateDeclared->nullability() == actualDeclared->nullability() &&
      templateDeclared->arguments().size() == actualDeclared->arguments().size()) {
    for (std::size_t i = 0; i < templateDeclared->arguments().size(); ++i) {
      if (!matchTemplate(templateDeclared->arguments()[i], actualDeclared->arguments()[i], bindings)) return false;
    }
    return true;
  }
  // Anything but a parameter or a fitting declared type must be equal as a whole. Parameters
  // inside a function type are therefore not bound.
  return *templateType == *actual;
}

CoreTypePtr CoreTypeRelations::view(const CoreTypePtr& source, const ids::DefinitionId& definition) const {
  if (!source) throw NullPointerFailure("source");
  std::deque<CoreTypePtr> queue{nonNullable(source)};
  // A type can be reached by several paths, as in a diamond of interfaces. Expanding it only once
  // saves work and stops a cycle that returns to the same type.
  std::unordered_set<CoreTypePtr, ir::CoreTypeHash, ir::CoreTypeEqual> visited;
  while (!queue.empty()) {
    // The local pointer owns the type, which keeps `declared` valid while the append methods push
    // onto the queue.
    CoreTypePtr current = std::move(queue.front());
    queue.pop_front();
    if (!visited.insert(current).second) continue;
    const auto* declared = current->as<CoreType::Declared>();
    if (declared == nullptr) continue;
    if (declared->constructor()->kind() == ir::CoreTypeConstructor::Kind::BUILTIN) {
      appendBuiltinConformances(current, queue);
      continue;
    }
    const ids::DefinitionId* id = externalUserDefinition(*declared);
    if (id == nullptr) continue;
    // The test is made on leaving the queue, not on entering it, so the source itself can be the
    // answer and nearer types are tried before farther ones.
    if (*id == definition) return current;
    appendSupertypes(*declared, *id, queue);
  }
  return nullptr;
}

void CoreTypeRelations::appendSupertypes(const CoreType::Declared& current, const ids::DefinitionId& id,
                                         std::deque<CoreTypePtr>& queue) const {
  const auto found = definitions_.find(id);
  // A definition with no aggregate or interface record ends this branch of the search without a
  // failure.
  if (found == definitions_.end()) return;
  const ir::CoreDefinition& definition = *found->second;
  const auto append = [&](const CoreTypePtr& supertype) {
    // References are resolved first, while the type holds only what its owner `id` wrote; the
    // arguments put in afterwards belong to another context. If Box<T> has the parent
    // Base<List<T>>, then Box<Integer> queues Base<List<Integer>>.
    queue.push_back(CoreTypes::absolute(supertype, id, *this)->substitute(argumentsOf(current)));
  };
  if (const auto* aggregate = definition.as<ir::CoreDefinition::Aggregate>()) {
    if (aggregate->parentType()) append(*aggregate->parentType());
    for (const ir::CoreConformance& conformance : aggregate->conformances()) append(conformance.interfaceType());
  } else if (const auto* interface = definition.as<ir::CoreDefinition::Interface>()) {
    for (const CoreTypePtr& parent : interface->directParents()) append(parent);
  }
}

void CoreTypeRelations::appendBuiltinConformances(const CoreTypePtr& current, std::deque<CoreTypePtr>& queue) const {
  for (const ir::CoreDefinitionRecord& record : builtinConformances_) {
    const auto& conformance = static_cast<const ir::CoreDefinition::BuiltinConformance&>(*record.definition());
    // Parameter indexes are local to one record, and a failed match can leave bindings behind, so
    // each record starts with an empty map.
    std::map<std::int32_t, CoreTypePtr> bindings;
    if (!matchTemplate(CoreTypes::absolute(conformance.concreteBuiltinType(), record.id(), *this), current, bindings)) {
      continue;
    }
    // With the template List<T> and the interface Iterable<T>, a current type List<X> binds index
    // 0 to X and queues Iterable<X>.
    queue.push_back(CoreTypes::absolute(conformance.interfaceType(), record.id(), *this)
                        ->substitute(ir::mapSubstitutions(std::move(bindings))));
  }
}

}  // namespace vesk::core::identity
