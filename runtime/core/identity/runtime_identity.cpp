#include "runtime/core/identity/runtime_identity.hpp"

#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/canonical_writer.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/identity/rewriter.hpp"
#include "runtime/core/ids/content_hash.hpp"

namespace vesk::core::identity {

namespace {

using ids::DefinitionId;
using ir::CoreDefinition;
using ir::CoreDefinitionPtr;
using ir::CoreDefinitionRole;

// What Optional.orElseThrow reports; the callers decide what absence means.
constexpr const char* kNoValue = "No value present";

DefinitionId identityOf(std::string_view domain, const std::vector<std::uint8_t>& payload) {
  return DefinitionId(
      ids::DefinitionGroupId(ids::ContentHasher::hash(domain, encoding::kProgramIdentityVersion, payload)), 0);
}

std::vector<std::uint8_t> stringPayload(std::string_view text) {
  encoding::CanonicalWriter writer(32);
  writer.writeString(text);
  return writer.takeBytes();
}

bool isTypeDefinition(const CoreDefinition& definition) {
  switch (definition.kind()) {
    case CoreDefinition::Kind::AGGREGATE:
    case CoreDefinition::Kind::ENUM:
    case CoreDefinition::Kind::INTERFACE: return true;
    default: return false;
  }
}

bool isMemberRole(CoreDefinitionRole role) {
  switch (role) {
    case CoreDefinitionRole::CONSTRUCTOR:
    case CoreDefinitionRole::DEFAULT_VALUE:
    case CoreDefinitionRole::EXTENSION:
    case CoreDefinitionRole::FUNCTION:
    case CoreDefinitionRole::LAMBDA:
    case CoreDefinitionRole::METHOD:
    case CoreDefinitionRole::METHOD_SIGNATURE: return true;
    default: return false;
  }
}

void checkIdentity(const DefinitionId& runtimeId, const ir::CoreProgram& program) {
  if (runtimeId.member() != 0) throw InvalidArgumentFailure("runtime identities must have member index 0");
  if (program.group(runtimeId.group())) throw InvalidArgumentFailure("runtime identity falls in a program group");
}

}  // namespace

CoreRuntimeIdentity::CoreRuntimeIdentity(std::shared_ptr<const ir::CoreArtifact> artifact, IdTable id,
                                         OccurrenceTexts key, OccurrenceTexts name, IdTable sourceMember)
    : artifact_(std::move(artifact)),
      id_(std::move(id)),
      key_(std::move(key)),
      name_(std::move(name)),
      sourceMember_(std::move(sourceMember)) {
  if (!artifact_) throw NullPointerFailure("artifact");
  const ir::CoreProgram& program = *artifact_->program();
  source_.reserve(id_.size());
  for (const auto& [definition, runtimeId] : id_) {
    checkIdentity(runtimeId, program);
    if (!source_.emplace(runtimeId, definition).second) {
      throw InvalidArgumentFailure("runtime type identities must be unique");
    }
  }
  for (const auto& [runtimeId, definition] : sourceMember_) {
    checkIdentity(runtimeId, program);
    if (source_.contains(runtimeId)) throw InvalidArgumentFailure("runtime type identities must be unique");
  }
}

DefinitionId CoreRuntimeIdentity::typeIdentity(std::string_view declarationKey) {
  return identityOf(kTypeDomain, stringPayload(declarationKey));
}

std::shared_ptr<const CoreRuntimeIdentity> CoreRuntimeIdentity::derive(
    std::shared_ptr<const ir::CoreArtifact> artifact) {
  if (!artifact) throw NullPointerFailure("artifact");
  const ir::CoreProgram& program = *artifact->program();
  const auto& occurrences = artifact->authoringMap()->occurrences();

  OccurrenceTexts keys;
  OccurrenceTexts names;
  // A type definition authored in several places is named by its first
  // occurrence (the lowest ordinal).
  std::unordered_map<DefinitionId, const ir::CoreDefinitionOccurrence*, ir::DefinitionIdHash> firstTypeOccurrence;
  for (const ir::CoreDefinitionOccurrencePtr& occurrence : occurrences) {
    const ir::CoreDefinitionOrigin& origin = occurrence->origin();
    names.emplace(occurrence->id(), origin.definitionName());
    if (origin.declarationIdentity()) keys.emplace(occurrence->id(), *origin.declarationIdentity());
    const DefinitionId& representative = occurrence->id().representative();
    const CoreDefinitionPtr& definition = program.definition(representative);
    if (!definition || !isTypeDefinition(*definition)) continue;
    auto [entry, inserted] = firstTypeOccurrence.emplace(representative, occurrence.get());
    if (!inserted && occurrence->id().ordinal() < entry->second->id().ordinal()) entry->second = occurrence.get();
  }

  // Every type needs an identity of its own: one without an occurrence would
  // keep its program id, which changes with every build.
  for (const ir::CoreDefinitionGroupPtr& group : program.groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      if (isTypeDefinition(*group->definitions()[member]) && !firstTypeOccurrence.contains(id)) {
        throw InvalidArgumentFailure("type definition has no authored occurrence: " + id.toString());
      }
    }
  }

  IdTable types;
  types.reserve(firstTypeOccurrence.size());
  for (const auto& [representative, occurrence] : firstTypeOccurrence) {
    const auto& key = occurrence->origin().declarationIdentity();
    if (!key) {
      throw InvalidArgumentFailure("type occurrence has no declaration identity: " + occurrence->id().toString());
    }
    types.emplace(representative, typeIdentity(*key));
  }

  auto identity = std::make_shared<CoreRuntimeIdentity>(std::move(artifact), std::move(types), std::move(keys),
                                                        std::move(names), IdTable{});
  IdTable members;
  OccurrenceIds slots;
  slots.reserve(occurrences.size());
  for (const ir::CoreDefinitionOccurrencePtr& occurrence : occurrences) {
    if (!isMemberRole(occurrence->role())) continue;
    const DefinitionId& representative = occurrence->id().representative();
    const DefinitionId member = identity->computeSlot(occurrence->id());
    slots.emplace(occurrence->id(), member);
    auto [entry, inserted] = members.emplace(member, representative);
    if (inserted || entry->second == representative) continue;
    // A method signature and the default body of that method share their
    // signature, and so their identity: the entry names the body.
    const bool heldIsSignature = program.definition(entry->second)->kind() == CoreDefinition::Kind::METHOD_SIGNATURE;
    const bool newIsSignature = program.definition(representative)->kind() == CoreDefinition::Kind::METHOD_SIGNATURE;
    if (heldIsSignature && !newIsSignature) {
      entry->second = representative;
    } else if (heldIsSignature == newIsSignature) {
      throw InvalidArgumentFailure("runtime member identity is not unique: " + member.toString());
    }
  }
  for (const auto& [runtimeId, definition] : members) {
    checkIdentity(runtimeId, program);
    if (identity->source_.contains(runtimeId)) throw InvalidArgumentFailure("runtime type identities must be unique");
  }
  identity->sourceMember_ = std::move(members);
  identity->slots_ = std::move(slots);
  return identity;
}

DefinitionId CoreRuntimeIdentity::id(const DefinitionId& definition) const {
  const auto found = id_.find(definition);
  if (found != id_.end()) return found->second;
  const auto earlier = linked_.find(definition);
  return earlier == linked_.end() ? definition : earlier->second;
}

std::shared_ptr<const CoreRuntimeIdentity> CoreRuntimeIdentity::linked(const IdTable& earlier) const {
  auto result = std::make_shared<CoreRuntimeIdentity>(*this);
  for (const auto& [program, identity] : earlier) {
    // A definition both revisions hold unchanged keeps its own entry.
    if (auto own = id_.find(program); own != id_.end()) {
      if (own->second == identity) continue;
      throw InvalidArgumentFailure("linked definition changes its runtime identity: " + program.toString());
    }
    if (artifact_->program()->definition(program)) {
      throw InvalidArgumentFailure("linked definition falls in the program: " + program.toString());
    }
    result->linked_.insert_or_assign(program, identity);
  }
  return result;
}

DefinitionId CoreRuntimeIdentity::source(const DefinitionId& runtimeId) const {
  const auto found = source_.find(runtimeId);
  return found == source_.end() ? runtimeId : found->second;
}

DefinitionId CoreRuntimeIdentity::sourceMember(const DefinitionId& runtimeId) const {
  const auto found = sourceMember_.find(runtimeId);
  return found == sourceMember_.end() ? runtimeId : found->second;
}

std::string CoreRuntimeIdentity::key(const ids::DefinitionOccurrenceId& occurrence) const {
  const auto found = key_.find(occurrence);
  return found == key_.end() ? "artifact:" + occurrence.toString() : found->second;
}

const std::string& CoreRuntimeIdentity::name(const ids::DefinitionOccurrenceId& occurrence) const {
  const auto found = name_.find(occurrence);
  if (found == name_.end()) throw NullPointerFailure("runtime member name");
  return found->second;
}

ir::CoreTypePtr CoreRuntimeIdentity::absoluteType(const ir::CoreTypePtr& type) const {
  return CoreTypes::mapLinks(type, [this](const ids::CoreDefinitionLinkPtr& link) -> ids::CoreDefinitionLinkPtr {
    if (!link || link->kind() != ids::CoreDefinitionLink::Kind::EXTERNAL) {
      throw InvalidArgumentFailure("runtime type requires an absolute reference");
    }
    return ids::DefinitionReference::External::of(
        id(static_cast<const ids::DefinitionReference::External&>(*link).definition()));
  });
}

CoreDefinitionPtr CoreRuntimeIdentity::definition(const DefinitionId& representative,
                                                  const CoreDefinitionPtr& definition) const {
  if (!definition) throw NullPointerFailure("definition");
  const ir::CoreProgram& program = *artifact_->program();
  const LinkMapper links = [this, &program,
                            representative](const ids::CoreDefinitionLinkPtr& link) -> ids::CoreDefinitionLinkPtr {
    if (!link || !link->isReference()) {
      throw InvalidArgumentFailure("canonical core type contains a pending reference");
    }
    const auto reference = std::static_pointer_cast<const ids::DefinitionReference>(link);
    return ids::DefinitionReference::External::of(id(program.resolve(reference, representative)));
  };
  if (const auto* callable = definition->as<CoreDefinition::Callable>()) {
    // Only the signature part of a callable names it; its body never does.
    return CoreRewriter::mapWithBody(
        *callable, std::make_shared<const ir::CoreBlock>(0, std::vector<ir::CoreStatementPtr>{}), links);
  }
  return CoreRewriter::map(definition, links);
}

DefinitionId CoreRuntimeIdentity::slot(const ids::DefinitionOccurrenceId& occurrence) const {
  if (const auto known = slots_.find(occurrence); known != slots_.end()) return known->second;
  return computeSlot(occurrence);
}

DefinitionId CoreRuntimeIdentity::computeSlot(const ids::DefinitionOccurrenceId& occurrence) const {
  const DefinitionId& representative = occurrence.representative();
  const CoreDefinitionPtr& definition = artifact_->program()->definition(representative);
  if (!definition) throw NoSuchElementFailure(kNoValue);
  // Looked up before the payload is made, so that an occurrence the map does
  // not know is reported as such rather than as a missing member name.
  const ir::CoreDefinitionOccurrencePtr& authored = artifact_->authoringMap()->occurrence(occurrence);
  if (!authored) throw NoSuchElementFailure(kNoValue);

  std::vector<std::uint8_t> payload;
  if (definition->kind() == CoreDefinition::Kind::METHOD_SIGNATURE) {
    payload = encoding::CoreCodec::encodeDefinition(this->definition(representative, definition));
  } else if (const auto* callable = definition->as<CoreDefinition::Callable>(); callable && callable->receiverType()) {
    const CoreDefinitionPtr absolute = this->definition(representative, definition);
    const auto& rewritten = static_cast<const CoreDefinition::Callable&>(*absolute);
    std::vector<ir::CoreTypePtr> parameterTypes;
    parameterTypes.reserve(rewritten.parameters().size());
    for (const auto& parameter : rewritten.parameters()) parameterTypes.push_back(parameter.type());
    const auto signature = std::make_shared<const CoreDefinition::MethodSignature>(
        name(occurrence), *rewritten.receiverType(), rewritten.typeParameters(), std::move(parameterTypes),
        rewritten.returnType());
    payload = encoding::CoreCodec::encodeDefinition(signature);
  } else {
    payload = stringPayload(key(occurrence));
  }

  return identityOf(authored->role() == CoreDefinitionRole::CONSTRUCTOR ? kConstructorDomain : kMemberDomain, payload);
}

}  // namespace vesk::core::identity
