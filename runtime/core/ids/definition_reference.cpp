/*
 * Compares, hashes, prints and resolves the links by which one definition names another. The kind
 * stored in the base class steers the work: equality and resolve() switch on it and then downcast,
 * and the hashes mix it with the same components that equality reads, so equal links hash alike.
 * resolve() turns a link into a concrete id and consults the owner and the existence test only for
 * a position within a group.
 */
#include "runtime/core/ids/definition_reference.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ids {

std::string_view enumName(CoreDefinitionLink::Kind kind) noexcept {
  switch (kind) {
    case CoreDefinitionLink::Kind::EXTERNAL: return "EXTERNAL";
    case CoreDefinitionLink::Kind::RECURSIVE_MEMBER: return "RECURSIVE_MEMBER";
    case CoreDefinitionLink::Kind::PENDING: return "PENDING";
  }
  // Reached only by a value outside the enumeration, which yields an empty view.
  return {};
}

bool CoreDefinitionLink::operator==(const CoreDefinitionLink& other) const noexcept {
  if (this == &other) return true;
  // The static casts below are unchecked, so both objects must be known to be of one kind before
  // either is downcast.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::EXTERNAL:
      return static_cast<const DefinitionReference::External&>(*this).definition() ==
             static_cast<const DefinitionReference::External&>(other).definition();
    case Kind::RECURSIVE_MEMBER:
      return static_cast<const DefinitionReference::RecursiveMember&>(*this).memberIndex() ==
             static_cast<const DefinitionReference::RecursiveMember&>(other).memberIndex();
    case Kind::PENDING: {
      const auto& a = static_cast<const PendingDefinitionReference&>(*this);
      const auto& b = static_cast<const PendingDefinitionReference&>(other);
      // The module counts too: "List" written in "std" and "List" written in "ui" are different
      // links.
      return a.name() == b.name() && a.module() == b.module();
    }
  }
  return false;
}

DefinitionId DefinitionReference::resolve(const DefinitionReferencePtr& reference, const DefinitionId& owner,
                                          const ExistsTest& exists) {
  // Must precede the dereference that hands the work to the overload below.
  if (!reference) throw NullPointerFailure("reference");
  return resolve(*reference, owner, exists);
}

DefinitionId DefinitionReference::resolve(const DefinitionReference& reference, const DefinitionId& owner,
                                          const ExistsTest& exists) {
  switch (reference.kind()) {
    case Kind::EXTERNAL: return static_cast<const External&>(reference).definition();
    case Kind::RECURSIVE_MEMBER: {
      // Only ever inside the owner's group; the owner's own position plays no part.
      DefinitionId candidate(owner.group(), static_cast<const RecursiveMember&>(reference).memberIndex());
      // An empty std::function matters only on this path; an External resolves without one. The
      // candidate is built first, so a negative index fails in the id's constructor before the
      // test is looked at.
      if (!exists) throw NullPointerFailure("exists");
      if (!exists(candidate)) throw InvalidArgumentFailure("recursive definition reference is outside its group");
      return candidate;
    }
    // Leaves the switch and ends in the failure below, as does a value outside the enumeration.
    case Kind::PENDING: break;
  }
  throw NoMatchingCaseFailure("definition reference of an unknown kind");
}

std::size_t DefinitionReference::External::hash() const noexcept {
  return hashMix(static_cast<std::size_t>(Kind::EXTERNAL), definition_.hash());
}

std::string DefinitionReference::External::toString() const {
  return RecordText("External").field("definition", definition_).str();
}

std::size_t DefinitionReference::RecursiveMember::hash() const noexcept {
  return hashMix(static_cast<std::size_t>(Kind::RECURSIVE_MEMBER), hashOf(memberIndex_));
}

std::string DefinitionReference::RecursiveMember::toString() const {
  return RecordText("RecursiveMember").field("memberIndex", memberIndex_).str();
}

std::size_t PendingDefinitionReference::hash() const noexcept {
  return hashMix(static_cast<std::size_t>(Kind::PENDING), hashAll(name_, module_));
}

std::string PendingDefinitionReference::toString() const {
  return RecordText("PendingDefinitionReference").field("name", name_).field("module", module_).str();
}

}  // namespace vesk::core::ids
