/*
 * Rewrites a type by walking it from the root down and building new nodes around whatever the
 * mapper answers for each user-type link. The public entry point checks its arguments once and
 * then hands over to a private recursion that dereferences nested types directly. Making
 * references absolute is the same walk with a mapper that asks a resolver for the definition id.
 * Input nodes are never changed, so unchanged parts can be shared between the old and the new
 * type.
 */
#include "runtime/core/identity/core_types.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::identity {

namespace {

using ir::CoreType;
using ir::CoreTypeConstructor;
using ir::CoreTypePtr;

// Declared ahead because the list helper and the walk call each other.
CoreTypePtr mapTypeLinks(const CoreTypePtr& type, const LinkMapper& mapper);

// Keeps order and length, so an argument or parameter stays at its position; a type listed twice
// is mapped twice.
std::vector<CoreTypePtr> mapTypesLinks(const std::vector<CoreTypePtr>& types, const LinkMapper& mapper) {
  std::vector<CoreTypePtr> out;
  out.reserve(types.size());
  for (const CoreTypePtr& type : types) out.push_back(mapTypeLinks(type, mapper));
  return out;
}

// Expects a non-null type. The recursion goes as deep as the type nests, and an exception from the
// mapper ends the whole rewrite without a partial result.
CoreTypePtr mapTypeLinks(const CoreTypePtr& type, const LinkMapper& mapper) {
  switch (type->kind()) {
    case CoreType::Kind::DECLARED: {
      const auto& declared = static_cast<const CoreType::Declared&>(*type);
      ir::CoreTypeConstructorPtr head = declared.constructor();
      // A builtin constructor has no definition link, so its pointer is reused and the mapper is
      // not called for it.
      if (const auto* user = head->as<CoreTypeConstructor::User>()) {
        head = std::make_shared<const CoreTypeConstructor::User>(mapper(user->definition()));
      }
      return std::make_shared<const CoreType::Declared>(std::move(head), mapTypesLinks(declared.arguments(), mapper),
                                                        declared.category(), declared.nullability());
    }
    case CoreType::Kind::FUNCTION: {
      const auto& function = static_cast<const CoreType::Function&>(*type);
      // Mapped in a statement of its own because the evaluation order of call arguments is
      // unspecified. This way the mapper sees the links of the return type before those of the
      // parameters.
      CoreTypePtr returnType = mapTypeLinks(function.returnType(), mapper);
      return std::make_shared<const CoreType::Function>(
          std::move(returnType), mapTypesLinks(function.parameterTypes(), mapper), function.nullability());
    }
    case CoreType::Kind::REFERENCE: {
      const auto& reference = static_cast<const CoreType::Reference&>(*type);
      return std::make_shared<const CoreType::Reference>(mapTypeLinks(reference.target(), mapper));
    }
    // These cases hold no nested type and no link, so nothing needs copying.
    case CoreType::Kind::PARAMETER:
    case CoreType::Kind::SPECIAL: return type;
  }
  throw NoMatchingCaseFailure("unknown CoreType case");
}

}  // namespace

CoreTypePtr CoreTypes::mapLinks(const CoreTypePtr& type, const LinkMapper& mapper) {
  if (!type) throw NullPointerFailure("type");
  if (!mapper) throw NullPointerFailure("mapper");
  return mapTypeLinks(type, mapper);
}

// The owner is copied into the closure, so the returned mapper may outlive the argument passed
// here; only the resolver has to stay alive.
LinkMapper CoreTypes::absoluteMapper(const ids::DefinitionId& owner, const ir::DefinitionResolver& resolver) {
  // The resolver outlives every use: callers hold it for the whole rewrite.
  const ir::DefinitionResolver* program = &resolver;
  return [owner, program](const ids::CoreDefinitionLinkPtr& link) -> ids::CoreDefinitionLinkPtr {
    // An absent link is refused together with a pending one. The check must come before the cast
    // below, which does not verify the type itself.
    if (!link || !link->isReference()) {
      throw InvalidArgumentFailure("canonical core type contains a pending reference");
    }
    auto reference = std::static_pointer_cast<const ids::DefinitionReference>(link);
    // A reference that is already external takes the same route through the resolver and is
    // wrapped anew.
    return ids::DefinitionReference::External::of(program->resolve(reference, owner));
  };
}

CoreTypePtr CoreTypes::absolute(const CoreTypePtr& type, const ids::DefinitionId& owner,
                                const ir::DefinitionResolver& resolver) {
  return mapLinks(type, absoluteMapper(owner, resolver));
}

}  // namespace vesk::core::identity
