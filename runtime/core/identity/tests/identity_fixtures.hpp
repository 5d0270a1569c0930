/*
 * Gives the identity tests short ways to build core types, definitions and whole artifacts, and
 * one way to check failures. The free functions fill in defaults, such as non-null and public, so
 * a test spells out just the property it is about. They return shared pointers to const records,
 * often freshly made, so tests compare the pointed-to values. ArtifactBuilder collects groups and
 * occurrences in call order: a group must be added before its id can be used in a link or an
 * occurrence, and build() then joins the two lists. expectFailure stands apart and checks the kind
 * and message of a thrown failure.
 */
#pragma once
// Builders shared by the identity-layer tests: types, small programs with
// their authoring maps, and failure checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/program.hpp"
#include "runtime/core/source/span.hpp"

namespace vesk::core::identity::testing {

using ids::DefinitionGroupId;
using ids::DefinitionId;
using ids::DefinitionOccurrenceId;
using ids::DefinitionReference;
using ids::DefinitionReferencePtr;
using ir::CoreNullability;
using ir::CoreType;
using ir::CoreTypePtr;
using ir::CoreValueCategory;

// A definition id in a group whose 32 bytes are all `fill`.
inline DefinitionId idOf(std::uint8_t fill, std::int32_t member = 0) {
  // The hash is made up, not computed from any definition. Equal fills give equal groups, so
  // idOf(0x5a, 0) and idOf(0x5a, 3) are two members of one group, while idOf(0x61) and idOf(0x62)
  // lie in different groups.
  ids::ContentHash::Bytes bytes{};
  bytes.fill(fill);
  return DefinitionId(DefinitionGroupId(ids::ContentHash(bytes)), member);
}

inline DefinitionReferencePtr external(const DefinitionId& id) { return DefinitionReference::External::of(id); }
// Holds a member index and no group id, so whoever turns it into an external link has to supply
// the group.
inline DefinitionReferencePtr recursive(std::int32_t member) {
  return DefinitionReference::RecursiveMember::of(member);
}

// Defaults to the VALUE category, whereas user() below defaults to IDENTITY. A builtin of another
// category must say so.
inline CoreTypePtr builtin(const std::string& name, std::vector<CoreTypePtr> arguments = {},
                           CoreValueCategory category = CoreValueCategory::VALUE,
                           CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(name)), std::move(arguments),
      category, nullability);
}

// Takes the general link pointer, so recursive and pending links fit as well as external ones. The
// category is not derived from the linked definition; the caller has to pass one that suits it.
inline CoreTypePtr user(ids::CoreDefinitionLinkPtr link, std::vector<CoreTypePtr> arguments = {},
                        CoreValueCategory category = CoreValueCategory::IDENTITY,
                        CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(std::move(link)), std::move(arguments), category,
      nullability);
}

inline CoreTypePtr interfaceType(const DefinitionId& id, std::vector<CoreTypePtr> arguments = {}) {
  return user(external(id), std::move(arguments), CoreValueCategory::POLYMORPHIC);
}

inline CoreTypePtr param(std::int32_t index, CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Parameter>(index, nullability);
}

inline CoreTypePtr function(CoreTypePtr returnType, std::vector<CoreTypePtr> parameterTypes,
                            CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Function>(std::move(returnType), std::move(parameterTypes), nullability);
}

inline CoreTypePtr reference(CoreTypePtr target) {
  return std::make_shared<const CoreType::Reference>(std::move(target));
}

// Goes through the type's own asNullable, so one helper serves declared, parameter and function
// types alike. The type must not be null.
inline CoreTypePtr nullable(const CoreTypePtr& type) { return type->asNullable(); }

inline CoreTypePtr integer() { return ir::WellKnownTypes::integerType(); }
// Builds a new object on each call, so two text() results are equal in value but are not the same
// pointer.
inline CoreTypePtr text() { return builtin("std.core.String"); }
inline CoreTypePtr voidType() { return ir::WellKnownTypes::voidType(); }
inline CoreTypePtr existential() { return ir::WellKnownTypes::existentialType(); }

// Numbers the parameters upward from first: typeParameters(0, 1) gives index 0 alone, and a count
// of 0 gives an empty list. Both optional parts of each parameter stay unset.
inline std::vector<ir::CoreTypeParameter> typeParameters(std::int32_t first, std::int32_t count) {
  std::vector<ir::CoreTypeParameter> out;
  for (std::int32_t k = 0; k < count; ++k) out.emplace_back(first + k, std::nullopt, std::nullopt);
  return out;
}

inline ir::CoreNominalTypeKey nominal(const std::string& module, const std::string& packageName,
                                      const std::string& name, std::int32_t version = 1) {
  return ir::CoreNominalTypeKey(source::ModuleCoordinate(module, version), packageName, name,
                                ir::CoreVisibility::PUBLIC, std::nullopt);
}

inline ir::CoreBlockPtr block(std::int32_t nodeIndex, std::vector<ir::CoreStatementPtr> statements = {}) {
  return std::make_shared<const ir::CoreBlock>(nodeIndex, std::move(statements));
}

// An aggregate without type parameters, conformances or dispatch.
inline ir::CoreDefinitionPtr aggregate(ir::CoreNominalTypeKey key, ir::CoreAggregateKind kind,
                                       std::vector<ir::CoreField> fields = {},
                                       CoreValueCategory category = CoreValueCategory::IDENTITY,
                                       std::vector<ir::CoreConformance> conformances = {},
                                       std::optional<CoreTypePtr> parent = std::nullopt) {
  // Counts the fields passed in and nothing from parent. Shapes::aggregate in the rewriter test
  // builds its record directly, with a count of 2 for a single own field at ordinal 1.
  const auto count = static_cast<std::int32_t>(fields.size());
  return std::make_shared<const ir::CoreDefinition::Aggregate>(
      std::move(key), kind, category, std::vector<ir::CoreTypeParameter>{}, std::move(parent), count, std::move(fields),
      std::vector<ir::CoreMethodDispatch>{}, std::vector<DefinitionReferencePtr>{}, std::move(conformances));
}

inline ir::CoreField field(const std::string& name, std::int32_t ordinal, CoreTypePtr type,
                           ir::CoreVisibility visibility = ir::CoreVisibility::PUBLIC) {
  return ir::CoreField(visibility, name, ordinal, std::move(type), {}, std::nullopt);
}

// A callable with the given receiver and parameters (local 0 the receiver
// when there is one, the parameters after it) and `body`.
inline ir::CoreDefinitionPtr callable(std::optional<CoreTypePtr> receiver,
                                      std::vector<std::pair<std::string, CoreTypePtr>> parameters,
                                      CoreTypePtr returnType, ir::CoreBlockPtr body,
                                      std::vector<ir::CoreTypeParameter> ownTypeParameters = {}) {
  std::vector<ir::CoreLocal> locals;
  // The receiver is copied here because the parameter itself is moved into the definition at the
  // end.
  if (receiver) locals.emplace_back(0, *receiver, ir::CoreLocal::Kind::RECEIVER);
  std::vector<ir::CoreCallableParameter> declared;
  for (auto& [name, type] : parameters) {
    // The next free local index is the list's current size, read before the append. With a
    // receiver, two parameters get locals 1 and 2; without one they get 0 and 1. The declared
    // parameter stores the same index, which ties it to its local.
    const auto local = static_cast<std::int32_t>(locals.size());
    locals.emplace_back(local, type, ir::CoreLocal::Kind::PARAMETER);
    declared.emplace_back(name, type, local, std::vector<ir::CoreInterceptor>{});
  }
  return std::make_shared<const ir::CoreDefinition::Callable>(
      std::move(receiver), std::move(ownTypeParameters), std::vector<CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::move(declared), std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{}, std::move(returnType),
      std::move(locals), std::move(body));
}

// Builds a program group by group (each group's id is the hash of its
// encoding, so later groups can name earlier ones) and the authoring map.
class ArtifactBuilder {
 public:
  // Adds a group; answers its id.
  DefinitionGroupId group(std::vector<ir::CoreDefinitionPtr> definitions) {
    // The order matters: encoding has to read the definitions before they are moved into the
    // group, and the id has to be hashed before the bytes are moved. Links to members of this same
    // group must be recursive, because the id does not exist until the encoding is done.
    std::vector<std::uint8_t> bytes = encoding::CoreCodec::encodeGroup(definitions);
    const DefinitionGroupId id = encoding::definitionGroupId(bytes);
    groups_.push_back(std::make_shared<const ir::CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes)));
    return id;
  }

  // Adds an occurrence of `representative`; answers its id.
  DefinitionOccurrenceId occurrence(const DefinitionId& representative, ir::CoreDefinitionRole role,
                                    const std::string& name, std::optional<std::string> key, std::int32_t ordinal = 0) {
    // The ordinal tells apart several occurrences of one representative. Nothing here checks for
    // repeats, so a second occurrence of the same definition needs its own ordinal.
    const DefinitionOccurrenceId id(representative, ordinal);
    // Each occurrence gets the same span in the builder's one file, so source positions cannot
    // tell occurrences apart.
    ir::CoreDefinitionOrigin origin(name, source::SourceSpan(file_, 0, 1, 0), {}, std::move(key), {});
    // The occurrence stands for its representative alone and has no nested occurrences.
    occurrences_.emplace_back(id, std::set<DefinitionId>{representative}, role, std::move(origin),
                              std::map<std::int32_t, DefinitionOccurrenceId>{});
    return id;
  }

  std::shared_ptr<const ir::CoreArtifact> build() {
    // The lists are passed without being moved, so the builder keeps what it has gathered.
    auto program = std::make_shared<const ir::CoreProgram>(groups_);
    auto map =
        std::make_shared<const ir::CoreAuthoringMap>(occurrences_, std::vector<ir::CoreAuthoringMap::Reference>{});
    return std::make_shared<const ir::CoreArtifact>(std::move(program), std::move(map));
  }

 private:
  // Eight characters of filler text, enough to hold the short span that occurrence() uses.
  source::SourceFilePtr file_ = std::make_shared<const source::SourceFile>(
      source::DocumentId(source::Uri("stdlib:/app/model.vesk")), std::nullopt, std::string(8, 'x'));
  std::vector<ir::CoreDefinitionGroupPtr> groups_;
  std::vector<ir::CoreDefinitionOccurrence> occurrences_;
};

// The failure `body` raises must be of kind F with exactly `message`
// (std::nullopt: without a message).
template <class F>
void expectFailure(const std::function<void()>& body, const std::optional<std::string>& message,
                   const std::string& what = "") {
  // The handler for F comes before the one for Failure, since the first matching handler wins. A
  // subclass of F also counts as F. A failure of another kind is reported with its text, and an
  // exception outside the Failure family is not caught here.
  try {
    body();
    // Reached when body returned normally. This records the error without throwing, so the
    // handlers below do not see it and a table test goes on to its next case.
    ADD_FAILURE() << what << ": expected a failure" << (message ? " \"" + *message + "\"" : std::string());
  } catch (const F& failure) {
    EXPECT_EQ(failure.message(), message) << what;
  } catch (const Failure& failure) {
    ADD_FAILURE() << what << ": unexpected failure kind: " << failure.toString();
  }
}

}  // namespace vesk::core::identity::testing
