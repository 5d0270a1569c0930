#pragma once
// Type relations: whether a value of one guest type may stand where another
// is expected, and how a type looks seen as one of its supertypes.
//
// This is the one implementation of assignability: the interpreter's binding
// patterns, the object-state and annotation checks and the guest compiler's
// checker all ask it, so they cannot disagree. Its rules, in short:
//   - generic types are invariant: List<Integer> is not a List<Number>;
//     only an EXISTENTIAL argument of the target acts as a wildcard;
//   - function types have no variance: a function type takes only an equal
//     one (nullability aside), or goes into the "any function" template
//     (return EXISTENTIAL, no parameters);
//   - std.core.Number takes Integer, Long, Float and Double;
//   - a type parameter takes only itself; its bound is not consulted.
//
// The relations work over definition records whose references are all
// external (an owner's recursive members resolved). At run time these are
// the records in runtime-identity form; the ids only need to agree between
// the records and the types asked about.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/definition_resolver.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::core::identity {

class CoreTypeRelations final : public ir::DefinitionResolver {
 public:
  // Keeps the aggregates and interfaces by id, the set of all record ids and
  // the builtin conformances in the order of `records`.
  explicit CoreTypeRelations(const std::vector<ir::CoreDefinitionRecord>& records);

  // True when a value of type `source` may be used where `target` is
  // expected. Absent types fail with a null-pointer failure.
  bool isAssignable(const ir::CoreTypePtr& target, const ir::CoreTypePtr& source) const;

  // The first supertype of `source` (itself included) whose user-type
  // constructor names `definition`, with the type arguments `source` gives
  // it; nullptr when there is none. A breadth-first search: the supertype
  // reached in fewest steps wins, and at equal distance the parent comes
  // before the conformances, which come (like interface parents) in their
  // declared order, and builtin conformances in the order of the records.
  ir::CoreTypePtr view(const ir::CoreTypePtr& source, const ids::DefinitionId& definition) const;

  // Structural equality in which an EXISTENTIAL argument of `expected` is a
  // wildcard; nullability of the two outer types is not compared. A function
  // type with return EXISTENTIAL and no parameters matches every function type.
  static bool matches(const ir::CoreTypePtr& expected, const ir::CoreTypePtr& actual);

  // Whether `actual` is an instance of `templateType`, binding the template's
  // type parameters in `bindings` (index -> type). Bindings made before a
  // mismatch stay in the map.
  static bool matchTemplate(const ir::CoreTypePtr& templateType, const ir::CoreTypePtr& actual,
                            std::map<std::int32_t, ir::CoreTypePtr>& bindings);

  // The type with nullability NON_NULL; reference and special types unchanged.
  static ir::CoreTypePtr nonNullable(const ir::CoreTypePtr& type);

  // Resolves against the record ids: a recursive member must name a record.
  ids::DefinitionId resolve(const ids::DefinitionReferencePtr& reference,
                            const ids::DefinitionId& owner) const override;

 private:
  void appendSupertypes(const ir::CoreType::Declared& current, const ids::DefinitionId& id,
                        std::deque<ir::CoreTypePtr>& queue) const;
  void appendBuiltinConformances(const ir::CoreTypePtr& current, std::deque<ir::CoreTypePtr>& queue) const;

  std::unordered_map<ids::DefinitionId, ir::CoreDefinitionPtr, ir::DefinitionIdHash> definitions_;
  std::unordered_set<ids::DefinitionId, ir::DefinitionIdHash> recordIds_;
  std::vector<ir::CoreDefinitionRecord> builtinConformances_;
};

}  // namespace vesk::core::identity
