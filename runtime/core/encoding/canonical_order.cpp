/*
 * Puts the lists of a definition, and the members of a definition group, into an order fixed by
 * their content. The list functions build a byte key per element with CoreCodec and share one
 * stable sort; withCanonicalLists applies them to a whole definition and copies it only if
 * something moved. For groups, groupMemberKey reduces the origins of one member to a string, and
 * canonicalMemberOrder then sorts the strings of the group. The inputs are left unchanged.
 */
#include "runtime/core/encoding/canonical_order.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/core_codec.hpp"

namespace vesk::core::encoding {

namespace {

// Encodes the key of each item once, before sorting, since a key costs a whole encoding and the
// sort looks at an item several times. Positions are sorted instead of items, so keys and items
// stay matched by index: keys K2, K0, K1 give the positions 1, 2, 0.
template <class T, class KeyOf>
std::vector<T> sortedBy(const std::vector<T>& items, KeyOf keyOf) {
  std::vector<std::vector<std::uint8_t>> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(keyOf(item));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compareKeys(keys[a], keys[b]) < 0; });
  std::vector<T> out;
  out.reserve(items.size());
  for (std::size_t position : order) out.push_back(items[position]);
  return out;
}

template <class T>
bool sameOrder(const std::vector<T>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Comparing handles is enough here, because sorting only rearranges the handles of one list: a
// list that was already in order matches pointer for pointer.
bool samePointers(const std::vector<ir::CoreTypePtr>& a, const std::vector<ir::CoreTypePtr>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ir::CoreTypePtr& x, const ir::CoreTypePtr& y) { return x == y; });
}

bool samePointers(const std::vector<ids::DefinitionReferencePtr>& a,
                  const std::vector<ids::DefinitionReferencePtr>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ids::DefinitionReferencePtr& x, const ids::DefinitionReferencePtr& y) { return x == y; });
}

}  // namespace

std::vector<ir::CoreWitness> canonicalWitnesses(const std::vector<ir::CoreWitness>& witnesses) {
  return sortedBy(witnesses, [](const ir::CoreWitness& w) { return CoreCodec::referenceBytes(w.requirement()); });
}

// The sort key is the interface type alone, so putting the witnesses in order afterwards cannot
// disturb the order of the conformances.
std::vector<ir::CoreConformance> canonicalConformances(const std::vector<ir::CoreConformance>& conformances) {
  std::vector<ir::CoreConformance> sorted =
      sortedBy(conformances, [](const ir::CoreConformance& c) { return CoreCodec::typeKey(c.interfaceType()); });
  std::vector<ir::CoreConformance> out;
  out.reserve(sorted.size());
  for (const auto& conformance : sorted) {
    out.emplace_back(conformance.interfaceType(), canonicalWitnesses(conformance.witnesses()));
  }
  return out;
}

std::vector<ir::CoreMethodDispatch> canonicalDispatch(const std::vector<ir::CoreMethodDispatch>& dispatch) {
  return sortedBy(dispatch, [](const ir::CoreMethodDispatch& d) { return CoreCodec::referenceBytes(d.slot()); });
}

std::vector<ir::CoreTypePtr> canonicalDirectParents(const std::vector<ir::CoreTypePtr>& parents) {
  return sortedBy(parents, [](const ir::CoreTypePtr& t) { return CoreCodec::typeKey(t); });
}

std::vector<ids::DefinitionReferencePtr> canonicalDeclaredMethods(
    const std::vector<ids::DefinitionReferencePtr>& methods) {
  return sortedBy(methods, [](const ids::DefinitionReferencePtr& r) { return CoreCodec::referenceBytes(r); });
}

ir::CoreDefinitionPtr withCanonicalLists(const ir::CoreDefinitionPtr& definition) {
  if (!definition) throw NullPointerFailure("definition");
  switch (definition->kind()) {
    case ir::CoreDefinition::Kind::AGGREGATE: {
      const auto& a = static_cast<const ir::CoreDefinition::Aggregate&>(*definition);
      auto dispatch = canonicalDispatch(a.dispatch());
      auto conformances = canonicalConformances(a.conformances());
      // The witnesses inside a conformance may have moved even if the conformances did not, so
      // this test relies on the equality of CoreConformance noticing the order of its witnesses.
      if (sameOrder(dispatch, a.dispatch()) && sameOrder(conformances, a.conformances())) return definition;
      return std::make_shared<const ir::CoreDefinition::Aggregate>(
          a.nominalType(), a.aggregateKind(), a.valueCategory(), a.typeParameters(), a.parentType(), a.fieldCount(),
          a.fields(), std::move(dispatch), a.constructors(), std::move(conformances));
    }
    case ir::CoreDefinition::Kind::BUILTIN_CONFORMANCE: {
      const auto& b = static_cast<const ir::CoreDefinition::BuiltinConformance&>(*definition);
      auto witnesses = canonicalWitnesses(b.witnesses());
      if (sameOrder(witnesses, b.witnesses())) return definition;
      return std::make_shared<const ir::CoreDefinition::BuiltinConformance>(b.typeParameters(), b.concreteBuiltinType(),
                                                                            b.interfaceType(), std::move(witnesses));
    }
    case ir::CoreDefinition::Kind::INTERFACE: {
      const auto& i = static_cast<const ir::CoreDefinition::Interface&>(*definition);
      auto parents = canonicalDirectParents(i.directParents());
      auto methods = canonicalDeclaredMethods(i.declaredMethods());
      if (samePointers(parents, i.directParents()) && samePointers(methods, i.declaredMethods())) return definition;
      return std::make_shared<const ir::CoreDefinition::Interface>(i.nominalType(), i.typeParameters(),
                                                                   std::move(parents), std::move(methods));
    }
    // The encoder sorts no list of these kinds, so there is nothing to rearrange.
    case ir::CoreDefinition::Kind::CALLABLE:
    case ir::CoreDefinition::Kind::ENUM:
    case ir::CoreDefinition::Kind::METHOD_SIGNATURE: return definition;
  }
  throw NoMatchingCaseFailure("unknown CoreDefinition case");
}

// The whole span is scanned, so a null entry fails wherever it stands. Of origins that compare
// equal the first in the span is kept, because only a strictly smaller one replaces it.
std::string groupMemberKey(std::span<const ir::CoreDefinitionOrigin* const> origins) {
  const ir::CoreDefinitionOrigin* first = nullptr;
  for (const ir::CoreDefinitionOrigin* origin : origins) {
    if (!origin) throw NullPointerFailure("origin");
    if (!first || origin->compareTo(*first) < 0) first = origin;
  }
  if (!first) throw InvalidArgumentFailure("group member has no authored occurrence");
  return first->declarationIdentity() ? *first->declarationIdentity() : first->definitionName();
}

// The result holds positions, not ranks: keys "c", "a", "b" give 1, 2, 0, so the member at
// position 1 comes first.
std::vector<std::size_t> canonicalMemberOrder(std::span<const std::string> keys) {
  auto less = [&](std::size_t a, std::size_t b) {
    const std::string& x = keys[a];
    const std::string& y = keys[b];
    const int order = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    // When the shared prefix is equal the shorter key goes first: "ab" and "abc" agree on two
    // bytes, and 2 < 3 decides.
    return order != 0 ? order < 0 : x.size() < y.size();
  };
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), less);
  // Equal keys are neighbours once sorted, so one pass over adjacent pairs finds a duplicate. As a
  // tie ends in a failure, the sort need not be stable.
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (keys[order[k - 1]] == keys[order[k]]) {
      throw InvalidArgumentFailure("definition group member keys must be unique");
    }
  }
  return order;
}

}  // namespace vesk::core::encoding
