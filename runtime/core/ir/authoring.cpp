/*
 * Ties definitions to the places where they were authored: it orders, compares, hashes and prints
 * origins and occurrences, and builds the lookup indexes over them. An origin sits inside an
 * occurrence, occurrences go into the authoring map, and an artifact pairs that map with a
 * program. The map's constructor does the indexing and the duplicate checks, so later lookups only
 * read. Both indexes hold addresses inside the map's own vectors, so each vector must be filled
 * before its index is built and must not grow afterwards.
 */
#include "runtime/core/ir/authoring.hpp"

#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::ir {

namespace {

// occurrence() returns a reference, so a miss needs an object that outlives the call. This empty
// pointer serves the misses of every map.
const CoreDefinitionOccurrencePtr kNoOccurrence{};

// Reduces a 64-bit difference to -1, 0 or 1 so that it fits an int. Narrowing the difference
// itself could drop high bits and flip its sign.
int sign(std::int64_t value) noexcept { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

// The views point at string literals, so they stay valid for the whole run and callers may keep
// them.
std::string_view enumName(CoreDefinitionRole value) {
  switch (value) {
    case CoreDefinitionRole::AGGREGATE: return "AGGREGATE";
    case CoreDefinitionRole::ENUM: return "ENUM";
    case CoreDefinitionRole::INTERFACE: return "INTERFACE";
    case CoreDefinitionRole::METHOD_SIGNATURE: return "METHOD_SIGNATURE";
    case CoreDefinitionRole::BUILTIN_CONFORMANCE: return "BUILTIN_CONFORMANCE";
    case CoreDefinitionRole::CONSTRUCTOR: return "CONSTRUCTOR";
    case CoreDefinitionRole::FUNCTION: return "FUNCTION";
    case CoreDefinitionRole::EXTENSION: return "EXTENSION";
    case CoreDefinitionRole::METHOD: return "METHOD";
    case CoreDefinitionRole::LAMBDA: return "LAMBDA";
    case CoreDefinitionRole::DEFAULT_VALUE: return "DEFAULT_VALUE";
  }
  // Reached only by a value outside the listed cases, such as one cast from an integer. With no
  // default label, a compiler can warn about an enumerator that the switch misses.
  throw NoMatchingCaseFailure("unknown CoreDefinitionRole case");
}

// Inverts enumName by trying each role in turn, so the two cannot disagree on spelling. The match
// is exact: "METHOD" gives METHOD, "method" gives empty. A new role must also be added to
// kCoreDefinitionRoles, or its name will not parse.
std::optional<CoreDefinitionRole> parseCoreDefinitionRole(std::string_view name) {
  for (CoreDefinitionRole role : kCoreDefinitionRoles) {
    if (enumName(role) == name) return role;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// CoreDefinitionOrigin

CoreDefinitionOrigin::CoreDefinitionOrigin(std::string definitionName, source::SourceSpan rootSpan,
                                           std::map<std::int32_t, source::SourceSpan> nodeSpans,
                                           std::optional<std::string> declarationIdentity,
                                           std::map<std::int32_t, std::string> localNames)
    : definitionName_(std::move(definitionName)),
      rootSpan_(std::move(rootSpan)),
      nodeSpans_(std::move(nodeSpans)),
      declarationIdentity_(std::move(declarationIdentity)),
      localNames_(std::move(localNames)) {}

// A result of 0 is weaker than operator==: origins that differ only in node spans, declaration
// identity or local names also give 0. A std::set ordered by operator< would therefore keep just
// one of them.
int CoreDefinitionOrigin::compareTo(const CoreDefinitionOrigin& other) const noexcept {
  if (int byUri = compareUtf16(rootSpan_.source()->id().uri().text(), other.rootSpan_.source()->id().uri().text());
      byUri != 0) {
    return byUri;
  }
  // The cast makes the subtraction run in 64 bits. Start offsets 5 and 12 give -7, which sign
  // turns into -1.
  if (int byStart = sign(static_cast<std::int64_t>(rootSpan_.startOffset()) - other.rootSpan_.startOffset());
      byStart != 0) {
    return byStart;
  }
  // The starts are equal here, so the smaller end offset belongs to the shorter span: ends 8 and
  // 20 give -12, and this origin comes first.
  if (int byEnd = sign(static_cast<std::int64_t>(rootSpan_.endOffset()) - other.rootSpan_.endOffset()); byEnd != 0) {
    return byEnd;
  }
  return compareUtf16(definitionName_, other.definitionName_);
}

bool CoreDefinitionOrigin::operator==(const CoreDefinitionOrigin& other) const {
  return definitionName_ == other.definitionName_ && rootSpan_ == other.rootSpan_ && nodeSpans_ == other.nodeSpans_ &&
         declarationIdentity_ == other.declarationIdentity_ && localNames_ == other.localNames_;
}

std::size_t CoreDefinitionOrigin::hash() const noexcept {
  // Takes in the same five components as operator==. A component hashed here but not compared
  // there would let equal origins hash differently.
  return hashAll(definitionName_, rootSpan_, nodeSpans_, declarationIdentity_, localNames_);
}

std::string CoreDefinitionOrigin::toString() const {
  return RecordText("CoreDefinitionOrigin")
      .field("definitionName", definitionName_)
      .field("rootSpan", rootSpan_)
      .field("nodeSpans", nodeSpans_)
      .field("declarationIdentity", declarationIdentity_)
      .field("localNames", localNames_)
      .str();
}

// ---------------------------------------------------------------------------
// CoreDefinitionOccurrence

CoreDefinitionOccurrence::CoreDefinitionOccurrence(ids::DefinitionOccurrenceId id,
                                                   std::set<ids::DefinitionId> representedDefinitions,
                                                   CoreDefinitionRole role, CoreDefinitionOrigin origin,
                                                   std::map<std::int32_t, ids::DefinitionOccurrenceId> references)
    : id_(id),
      representedDefinitions_(std::move(representedDefinitions)),
      role_(role),
      origin_(std::move(origin)),
      references_(std::move(references)) {}

bool CoreDefinitionOccurrence::operator==(const CoreDefinitionOccurrence& other) const {
  return id_ == other.id_ && representedDefinitions_ == other.representedDefinitions_ && role_ == other.role_ &&
         origin_ == other.origin_ && references_ == other.references_;
}

std::size_t CoreDefinitionOccurrence::hash() const noexcept {
  // Starts from the size and mixes in each id in the set's sorted order, so equal sets give the
  // same value whatever order they were filled in. An empty set contributes 0.
  std::size_t represented = representedDefinitions_.size();
  for (const ids::DefinitionId& definition : representedDefinitions_)
    represented = hashMix(represented, definition.hash());
  return hashAll(id_, represented, role_, origin_, references_);
}

std::string CoreDefinitionOccurrence::toString() const {
  const std::vector<ids::DefinitionId> represented(representedDefinitions_.begin(), representedDefinitions_.end());
  return RecordText("CoreDefinitionOccurrence")
      .field("id", id_)
      .field("representedDefinitions", represented)
      .field("role", role_)
      .field("origin", origin_)
      .field("references", references_)
      .str();
}

// ---------------------------------------------------------------------------
// CoreAuthoringMap

CoreAuthoringMap::CoreAuthoringMap(std::vector<CoreDefinitionOccurrence> occurrences, std::vector<Reference> references)
    : references_(std::move(references)) {
  occurrences_.reserve(occurrences.size());
  for (CoreDefinitionOccurrence& occurrence : occurrences) {
    // Moves each occurrence out of the by-value argument into its own shared allocation, so a
    // copied pointer keeps the occurrence alive after the map is gone.
    occurrences_.push_back(std::make_shared<const CoreDefinitionOccurrence>(std::move(occurrence)));
  }
  // Both indexes point into vectors that never change after this.
  occurrenceById_.reserve(occurrences_.size());
  // The loop variable must stay a reference: its address is stored as the address of the element
  // in occurrences_. A copy would leave the index pointing at a dead loop variable.
  for (const CoreDefinitionOccurrencePtr& occurrence : occurrences_) {
    // emplace keeps the first entry and reports false for a second one with the same id. Throwing
    // here means no map with an ambiguous id comes into being.
    if (!occurrenceById_.emplace(occurrence->id(), &occurrence).second) {
      throw InvalidArgumentFailure("definition occurrence ids must be unique");
    }
  }
  referenceBySite_.reserve(references_.size());
  for (std::size_t i = 0; i < references_.size(); ++i) {
    // The key is the address of the site inside references_, the value its position. SiteHash and
    // SiteEqual look through the pointer, so two equal sites at different addresses still count as
    // duplicates.
    if (!referenceBySite_.emplace(&references_[i].first, i).second) {
      throw InvalidArgumentFailure("annotation reference sites must be unique");
    }
  }
}

const CoreDefinitionOccurrencePtr& CoreAuthoringMap::occurrence(const ids::DefinitionOccurrenceId& id) const noexcept {
  const auto found = occurrenceById_.find(id);
  return found == occurrenceById_.end() ? kNoOccurrence : *found->second;
}

std::optional<ids::DefinitionOccurrenceId> CoreAuthoringMap::reference(const CoreAnnotationReferenceSite& site) const {
  // The address of the caller's site serves only as a probe. Hash and equality go by content, so
  // it finds an equal site stored elsewhere, without copying the site.
  const auto found = referenceBySite_.find(&site);
  if (found == referenceBySite_.end()) return std::nullopt;
  // The index gives a position: a site third in the list has 2, so the id comes from
  // references_[2]. Pass that id to occurrence() to get the record itself.
  return references_[found->second].second;
}

// ---------------------------------------------------------------------------
// CoreArtifact

CoreArtifact::CoreArtifact(std::shared_ptr<const CoreProgram> program,
                           std::shared_ptr<const CoreAuthoringMap> authoringMap)
    : program_(requireNonNull(std::move(program), "program")),
      authoringMap_(requireNonNull(std::move(authoringMap), "authoringMap")) {}

}  // namespace vesk::core::ir
