/*
 * Looks up definitions in a finished program by group id and position. The CoreProgram constructor
 * takes over the group list, then builds a hash index whose values point at the list's own
 * elements. group() and definition() go through that index and answer a miss with a shared empty
 * pointer, and resolve() uses definition() to test whether an id exists.
 */
#include "runtime/core/ir/program.hpp"

#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ir {

namespace {

// What the lookups answer for "no such definition or group". Constant
// initialised, so returning a reference to them is safe on any thread.
const CoreDefinitionPtr kNoDefinition{};
const CoreDefinitionGroupPtr kNoGroup{};

}  // namespace

CoreDefinitionGroup::CoreDefinitionGroup(ids::DefinitionGroupId id, std::vector<CoreDefinitionPtr> definitions,
                                         std::vector<std::uint8_t> bytes)
    : id_(id), definitions_(copyElements(std::move(definitions))), bytes_(std::move(bytes)) {}

CoreDefinitionRecord::CoreDefinitionRecord(ids::DefinitionId id, CoreDefinitionPtr definition)
    : id_(id), definition_(requireNonNull(std::move(definition), "definition")) {}

std::size_t CoreDefinitionRecord::hash() const noexcept { return hashAll(id_, definition_); }

std::string CoreDefinitionRecord::toString() const {
  return RecordText("CoreDefinitionRecord").field("id", id_).field("definition", definition_).str();
}

CoreProgram::CoreProgram(std::vector<CoreDefinitionGroupPtr> groups) : groups_(copyElements(std::move(groups))) {
  // The index points into groups_, which never changes after this.
  byId_.reserve(groups_.size());
  // The loop variable has to be a reference: its address goes into the index, and the address of a
  // per-pass copy would dangle.
  for (const CoreDefinitionGroupPtr& group : groups_) {
    // emplace keeps the first entry for an id and reports false for a repeat, so ids A, B, A throw
    // at the third group.
    if (!byId_.emplace(group->id(), &group).second) {
      throw InvalidArgumentFailure("definition group ids must be unique");
    }
  }
}

const CoreDefinitionGroupPtr& CoreProgram::group(const ids::DefinitionGroupId& id) const noexcept {
  const auto found = byId_.find(id);
  return found == byId_.end() ? kNoGroup : *found->second;
}

const CoreDefinitionPtr& CoreProgram::definition(const ids::DefinitionId& id) const noexcept {
  const auto found = byId_.find(id.group());
  if (found == byId_.end()) return kNoDefinition;
  const std::vector<CoreDefinitionPtr>& definitions = (*found->second)->definitions();
  // A DefinitionId's member is never negative.
  const auto member = static_cast<std::size_t>(id.member());
  // In a group of two definitions, members 0 and 1 are found and member 2 gives the empty pointer.
  return member < definitions.size() ? definitions[member] : kNoDefinition;
}

ids::DefinitionId CoreProgram::resolve(const ids::DefinitionReferencePtr& reference,
                                       const ids::DefinitionId& owner) const {
  if (!reference) throw NullPointerFailure("reference");
  return ids::DefinitionReference::resolve(*reference, owner,
                                           [this](const ids::DefinitionId& id) { return definition(id) != nullptr; });
}

}  // namespace vesk::core::ir
