/*
 * Turns a program artifact into one canonical byte string and back, and defines the records it
 * holds beside the program. ArtifactWriter and ArtifactLoader mirror each other: the same nine
 * sections in the same order, each a name, a count and its entries, so a change on one side needs
 * the same change on the other. Documents come first because source spans are stored as positions
 * in that list, and groups are decoded before the references between them are resolved. The loader
 * checks as it reads, and ties a failure to the byte offset of the item concerned.
 */
#include "runtime/core/encoding/program_artifact.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/decoder_internal.hpp"
#include "runtime/core/encoding/encoder_internal.hpp"
#include "runtime/core/encoding/group_id.hpp"

namespace vesk::core::encoding {

// ---------------------------------------------------------------------------
// Records

std::string_view enumName(AnnotatedDeclaration::Kind value) noexcept {
  // The artifact format does not depend on these texts: ArtifactWriter::application writes tags of
  // its own, such as "type-declaration", for the four kinds.
  switch (value) {
    case AnnotatedDeclaration::Kind::TYPE: return "TYPE";
    case AnnotatedDeclaration::Kind::FIELD: return "FIELD";
    case AnnotatedDeclaration::Kind::CALLABLE: return "CALLABLE";
    case AnnotatedDeclaration::Kind::PARAMETER: return "PARAMETER";
  }
  // Reached only by a value cast from outside the enum. Giving back a text instead of throwing
  // lets the function stay noexcept.
  return "UNKNOWN";
}

// The four factories decide which parts are filled: a definition for TYPE and FIELD, a name for
// every kind but TYPE, an index for PARAMETER alone. ArtifactWriter::application dereferences the
// optional parts by kind without testing them, so a new factory or kind must keep the two in step.
AnnotatedDeclaration AnnotatedDeclaration::type(ids::DefinitionId typeIdentity) {
  return AnnotatedDeclaration(Kind::TYPE, typeIdentity, std::string(), std::nullopt);
}

AnnotatedDeclaration AnnotatedDeclaration::field(ids::DefinitionId ownerIdentity, std::string fieldName) {
  return AnnotatedDeclaration(Kind::FIELD, ownerIdentity, std::move(fieldName), std::nullopt);
}

// A callable is named by its declaration key and not by a definition id. The key goes into the
// same name slot that holds a field's name, and the writer fetches it from there with name().
AnnotatedDeclaration AnnotatedDeclaration::callable(std::string declarationKey) {
  return AnnotatedDeclaration(Kind::CALLABLE, std::nullopt, std::move(declarationKey), std::nullopt);
}

AnnotatedDeclaration AnnotatedDeclaration::parameter(std::string declarationKey, std::int32_t parameterIndex) {
  // Index 0 is the first one accepted and -1 throws. The loader calls this factory too, so an
  // index read from an artifact passes the same check as one made in code.
  if (parameterIndex < 0) throw InvalidArgumentFailure("parameter index must not be negative");
  return AnnotatedDeclaration(Kind::PARAMETER, std::nullopt, std::move(declarationKey), parameterIndex);
}

std::size_t AnnotatedDeclaration::hash() const noexcept { return hashAll(kind_, definition_, name_, parameterIndex_); }

std::string AnnotatedDeclaration::toString() const {
  return RecordText("AnnotatedDeclaration")
      .field("kind", kind_)
      .field("definition", definition_)
      .field("name", name_)
      .field("parameterIndex", parameterIndex_)
      .str();
}

namespace {

// Says whether an annotation target may sit on a kind of declaration. FUNCTION and CONSTRUCTOR
// share the CALLABLE kind, so FUNCTION with CALLABLE fits while FUNCTION with TYPE does not.
// PACKAGE and LOCAL have no matching kind, so no application can be built with them.
bool targetFits(ir::AnnotationTarget target, AnnotatedDeclaration::Kind kind) {
  switch (target) {
    case ir::AnnotationTarget::TYPE: return kind == AnnotatedDeclaration::Kind::TYPE;
    case ir::AnnotationTarget::FIELD: return kind == AnnotatedDeclaration::Kind::FIELD;
    case ir::AnnotationTarget::FUNCTION:
    case ir::AnnotationTarget::CONSTRUCTOR: return kind == AnnotatedDeclaration::Kind::CALLABLE;
    case ir::AnnotationTarget::PARAMETER: return kind == AnnotatedDeclaration::Kind::PARAMETER;
    case ir::AnnotationTarget::PACKAGE:
    case ir::AnnotationTarget::LOCAL: return false;
  }
  return false;
}

}  // namespace

AnnotationApplication::AnnotationApplication(ids::DefinitionId annotation, ir::AnnotationTarget target,
                                             AnnotatedDeclaration declaration,
                                             std::vector<ir::CoreAnnotationValue> values,
                                             ir::CoreAnnotationReferenceSite site)
    : annotation_(annotation),
      target_(target),
      declaration_(std::move(declaration)),
      values_(std::move(values)),
      site_(std::move(site)) {
  // Tests the member and not the parameter, which has been moved from by now. Since the
  // constructor throws on a mismatch, later code such as the writer can store target and
  // declaration side by side without comparing them again.
  if (!targetFits(target_, declaration_.kind())) {
    throw InvalidArgumentFailure("annotation target does not match its declaration");
  }
}

bool AnnotationApplication::operator==(const AnnotationApplication& other) const {
  return annotation_ == other.annotation_ && target_ == other.target_ && declaration_ == other.declaration_ &&
         values_ == other.values_ && site_ == other.site_;
}

// Covers the same five parts that operator== compares, so equal applications hash equally. A part
// that was hashed but not compared would break that and make hash lookups miss.
std::size_t AnnotationApplication::hash() const noexcept {
  return hashAll(annotation_, target_, declaration_, values_, site_);
}

std::string AnnotationApplication::toString() const {
  return RecordText("AnnotationApplication")
      .field("annotation", annotation_)
      .field("target", target_)
      .field("declaration", declaration_)
      .field("values", values_)
      .field("site", site_)
      .str();
}

std::string AnnotationPolicyEntry::toString() const {
  return RecordText("AnnotationPolicyEntry").field("annotationType", annotationType_).field("policy", policy_).str();
}

std::string ConstructorLayout::toString() const {
  return RecordText("ConstructorLayout").field("constructor", constructor_).field("parameters", parameters_).str();
}

std::string TypeIdentityEntry::toString() const {
  return RecordText("TypeIdentityEntry").field("definition", definition_).field("identity", identity_).str();
}

std::string ProviderEntry::Implementation::toString() const {
  return RecordText("Implementation").field("qualifiedName", qualifiedName_).field("type", type_).str();
}

std::string ProviderEntry::toString() const {
  return RecordText("ProviderEntry").field("service", service_).field("implementations", implementations_).str();
}

ProgramArtifact::ProgramArtifact(ids::CoreIdentityVersion version, std::vector<source::SourceFilePtr> documents,
                                 std::shared_ptr<const ir::CoreArtifact> artifact,
                                 std::vector<AnnotationApplication> applications,
                                 std::vector<AnnotationPolicyEntry> policies,
                                 std::vector<ConstructorLayout> constructorLayouts,
                                 std::vector<TypeIdentityEntry> typeIdentities, std::vector<ProviderEntry> providers)
    : version_(version),
      artifact_(requireNonNull(std::move(artifact), "artifact")),
      applications_(std::move(applications)),
      policies_(std::move(policies)),
      constructorLayouts_(std::move(constructorLayouts)),
      typeIdentities_(std::move(typeIdentities)),
      providers_(std::move(providers)) {
  // The check below walks the stored list, since the parameter has been handed over here.
  documents_ = copyElements(std::move(documents));
  std::unordered_map<std::string, bool> seen;
  for (const auto& document : documents_) {
    // Two documents are the same for this check when their URI texts are equal, whatever their
    // path or text. The writer relies on it: its map from URI to position would otherwise keep
    // only the first of the two.
    if (!seen.emplace(document->id().uri().text(), true).second) {
      throw InvalidArgumentFailure("artifact documents must have unique ids");
    }
  }
}

const ProviderEntry* ProgramArtifact::providersOf(const ids::DefinitionId& service) const {
  // A linear search that returns the first match, or null when the service has no entry. The
  // pointer leads into this artifact's own list, so it must not be used after the artifact is
  // gone.
  for (const auto& entry : providers_) {
    if (entry.service() == service) return &entry;
  }
  return nullptr;
}

ir::CoreDefinitionGroupPtr makeDefinitionGroup(std::vector<ir::CoreDefinitionPtr> definitions,
                                               const ids::CoreIdentityVersion& version) {
  // The order of these steps matters: the definitions are encoded before they are moved into the
  // group, and the id is taken from the bytes before those are moved as well. The group keeps
  // exactly the bytes that were hashed, which is what lets the loader check the id later.
  std::vector<std::uint8_t> bytes = CoreCodec::encodeGroup(definitions);
  // The loader recomputes this hash with the version in the artifact's header. A group made under
  // one version and stored in an artifact that states another therefore fails to load when ids are
  // verified.
  const ids::DefinitionGroupId id = definitionGroupId(bytes, version);
  return std::make_shared<const ir::CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes));
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Writes one artifact into one buffer. The helpers append their fields in the order in which the
// loader's helpers of the same names read them, and nothing in the output marks a field by name,
// so swapping two writes here changes the format.
class ArtifactWriter {
 public:
  // Numbers the documents from 0 in list order, under both their address and their URI text, so
  // that span() can turn a source file into its position. The null mapper makes the encoder write
  // links as they stand.
  explicit ArtifactWriter(const ProgramArtifact& artifact) : artifact_(artifact), encoder_(out_, nullptr) {
    std::int32_t position = 0;
    for (const auto& document : artifact.documents()) {
      byPointer_.emplace(document.get(), position);
      byUri_.emplace(document->id().uri().text(), position);
      ++position;
    }
  }

  std::vector<std::uint8_t> write() {
    const ir::CoreProgram& program = artifact_.program();
    const ir::CoreAuthoringMap& authoring = artifact_.authoringMap();
    out_.writeKnownTag("vesk-program-artifact");
    // The loader accepts this one number and no other, so a change to the layout below needs a new
    // value for old artifacts to be refused by their header instead of being misread further on.
    out_.writeInt(kProgramArtifactFormat);
    out_.writeInt(ids::number(artifact_.version().schema()));
    out_.writeInt(ids::number(artifact_.version().semantics()));

    section("documents", artifact_.documents().size());
    for (const auto& document : artifact_.documents()) {
      out_.writeString(document->id().uri().text());
      // The flag tells the loader whether a path follows. A document without one is written as
      // URI, false, text, and an empty path stays distinct from an absent one.
      out_.writeBoolean(document->path().has_value());
      if (document->path()) out_.writeString(document->path()->string());
      out_.writeString(document->text());
    }

    section("groups", program.groups().size());
    for (const auto& group : program.groups()) {
      // The stored bytes are copied out, not encoded again, so that they stay the ones the id was
      // made from.
      out_.writeBytes(group->id().hash().bytes());
      out_.writeBytes(group->bytes());
    }

    section("occurrences", authoring.occurrences().size());
    for (const auto& occurrence : authoring.occurrences()) this->occurrence(*occurrence);

    section("annotation-references", authoring.references().size());
    // Each entry is a site followed by the occurrence it refers to, and the loader reads the two
    // in that order.
    for (const auto& [site, occurrence] : authoring.references()) {
      this->site(site);
      occurrenceId(occurrence);
    }

    section("annotation-applications", artifact_.applications().size());
    for (const auto& application : artifact_.applications()) this->application(application);

    section("annotation-policies", artifact_.policies().size());
    for (const auto& entry : artifact_.policies()) {
      definitionId(entry.annotationType());
      const auto& policy = entry.policy();
      count(policy.targets().size());
      // Targets and retention are stored by name, so the loader's parse functions must know the
      // same names; a renamed constant changes the format. The targets must come out in ascending
      // enum order, because the loader refuses another order.
      for (ir::AnnotationTarget target : policy.targets()) out_.writeKnownTag(enumName(target));
      out_.writeKnownTag(enumName(policy.retention()));
      out_.writeBoolean(policy.repeatable());
      out_.writeBoolean(policy.inherited());
    }

    section("constructor-layouts", artifact_.constructorLayouts().size());
    for (const auto& layout : artifact_.constructorLayouts()) {
      occurrenceId(layout.constructor());
      out_.writeInt(layout.parameters().count());
      count(layout.parameters().defaulted().size());
      // Positions must be written in ascending order without repeats. For a constructor of three
      // parameters whose last two have defaults, the entry holds 3, then the count 2, then 1 and
      // 2.
      for (std::int32_t position : layout.parameters().defaulted()) out_.writeInt(position);
    }

    section("type-identities", artifact_.typeIdentities().size());
    for (const auto& entry : artifact_.typeIdentities()) {
      definitionId(entry.definition());
      definitionId(entry.identity());
    }

    section("providers", artifact_.providers().size());
    // Nothing is sorted here: the entries go out in the order the artifact holds them. The loader
    // demands ascending services and, within each, ascending names, so whoever builds the table
    // must supply it in that order.
    for (const auto& entry : artifact_.providers()) {
      definitionId(entry.service());
      count(entry.implementations().size());
      for (const auto& implementation : entry.implementations()) {
        out_.writeString(implementation.qualifiedName());
        definitionId(implementation.type());
      }
    }
    return out_.takeBytes();
  }

 private:
  void count(std::size_t size) {
    // Counts are stored as signed 32-bit integers. A size above 2147483647 would turn negative in
    // the cast below, so it is refused first.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw InvalidArgumentFailure("list is too long for the canonical encoding");
    }
    out_.writeInt(static_cast<std::int32_t>(size));
  }

  // Writes the name and the count together, whereas the loader's section() reads the name alone
  // and leaves the count to whichever function reads the entries.
  void section(std::string_view name, std::size_t size) {
    out_.writeKnownTag(name);
    count(size);
  }

  void definitionId(const ids::DefinitionId& id) {
    out_.writeBytes(id.group().hash().bytes());
    out_.writeInt(id.member());
  }

  void occurrenceId(const ids::DefinitionOccurrenceId& id) {
    definitionId(id.representative());
    out_.writeInt(id.ordinal());
  }

  void span(const source::SourceSpan& span) {
    // Finds the document by address first, which is the cheap case. A span may also hold another
    // SourceFile object for the same document; that one is found by URI and accepted only if the
    // two files compare equal, since offsets into a different text would point at the wrong place.
    // If neither works the position stays -1 and the write fails.
    std::int32_t position = -1;
    if (auto found = byPointer_.find(span.source().get()); found != byPointer_.end()) {
      position = found->second;
    } else if (auto byUri = byUri_.find(span.source()->id().uri().text());
               byUri != byUri_.end() && *artifact_.documents()[byUri->second] == *span.source()) {
      position = byUri->second;
    }
    if (position < 0) throw InvalidArgumentFailure("source span names a document outside the artifact");
    // A span over offsets 10 to 14 of the second document is written as 1, 10, 14 and then its
    // expansion.
    out_.writeInt(position);
    out_.writeInt(span.startOffset());
    out_.writeInt(span.endOffset());
    out_.writeInt(span.expansion());
  }

  void occurrence(const ir::CoreDefinitionOccurrence& occurrence) {
    // The represented definitions, node spans, local names and references below are each written
    // as a count and then the entries in the container's own order. The loader refuses any of
    // these lists that is not strictly ascending, so the containers have to iterate that way.
    occurrenceId(occurrence.id());
    count(occurrence.representedDefinitions().size());
    for (const auto& id : occurrence.representedDefinitions()) definitionId(id);
    out_.writeKnownTag(enumName(occurrence.role()));
    const ir::CoreDefinitionOrigin& origin = occurrence.origin();
    out_.writeString(origin.definitionName());
    span(origin.rootSpan());
    count(origin.nodeSpans().size());
    for (const auto& [node, nodeSpan] : origin.nodeSpans()) {
      out_.writeInt(node);
      span(nodeSpan);
    }
    // As with a document's path, a flag goes first, so that a missing identity and an empty one
    // can be told apart.
    out_.writeBoolean(origin.declarationIdentity().has_value());
    if (origin.declarationIdentity()) out_.writeString(*origin.declarationIdentity());
    count(origin.localNames().size());
    for (const auto& [local, name] : origin.localNames()) {
      out_.writeInt(local);
      out_.writeString(name);
    }
    count(occurrence.references().size());
    for (const auto& [node, target] : occurrence.references()) {
      out_.writeInt(node);
      occurrenceId(target);
    }
  }

  void site(const ir::CoreAnnotationReferenceSite& site) {
    // The kind decides which class the owner is cast to without a run-time check, so each owner
    // class must report its own kind. A new kind needs a case here, a tag, and a branch in the
    // loader's site(); until then it ends in the failure of the default case.
    const auto& owner = *site.owner();
    switch (owner.kind()) {
      case ir::CoreAnnotationReferenceSite::Owner::Kind::DEFINITION:
        out_.writeKnownTag("definition-owner");
        occurrenceId(static_cast<const ir::CoreAnnotationReferenceSite::Owner::Definition&>(owner).occurrence());
        break;
      case ir::CoreAnnotationReferenceSite::Owner::Kind::METADATA: {
        const auto& application =
            static_cast<const ir::CoreAnnotationReferenceSite::Owner::Metadata&>(owner).application();
        out_.writeKnownTag("metadata-owner");
        out_.writeString(application.source().module().name());
        out_.writeInt(application.source().module().version());
        out_.writeString(application.source().relativePath());
        out_.writeInt(application.ordinal());
        break;
      }
      default: throw NoMatchingCaseFailure("unknown CoreAnnotationReferenceSite.Owner case");
    }
    // The path is a list of steps from the owner to the annotation reference, each a kind name and
    // an index. A path with no steps is written as the count 0.
    count(site.path().steps().size());
    for (const auto& step : site.path().steps()) {
      out_.writeKnownTag(enumName(step.kind()));
      out_.writeInt(step.index());
    }
  }

  void application(const AnnotationApplication& application) {
    definitionId(application.annotation());
    out_.writeKnownTag(enumName(application.target()));
    const AnnotatedDeclaration& declaration = application.declaration();
    // The tag written in each case tells the loader which parts follow. The dereferences hold
    // because the factories of AnnotatedDeclaration fill the definition for TYPE and FIELD, and
    // the index for PARAMETER.
    switch (declaration.kind()) {
      case AnnotatedDeclaration::Kind::TYPE:
        out_.writeKnownTag("type-declaration");
        definitionId(*declaration.definition());
        break;
      case AnnotatedDeclaration::Kind::FIELD:
        out_.writeKnownTag("field-declaration");
        definitionId(*declaration.definition());
        out_.writeString(declaration.name());
        break;
      case AnnotatedDeclaration::Kind::CALLABLE:
        out_.writeKnownTag("callable-declaration");
        out_.writeString(declaration.name());
        break;
      case AnnotatedDeclaration::Kind::PARAMETER:
        out_.writeKnownTag("parameter-declaration");
        out_.writeString(declaration.name());
        out_.writeInt(*declaration.parameterIndex());
        break;
    }
    count(application.values().size());
    // The encoder writes to the same buffer as this class, so the values land between their count
    // and the site without any copying.
    for (const auto& item : application.values()) encoder_.annotationValue(item);
    site(application.site());
  }

  const ProgramArtifact& artifact_;
  // The encoder keeps a reference to this buffer, so the two have to stay together in one object.
  // encode() uses the writer in place and never moves it.
  CanonicalWriter out_{1 << 16};
  detail::Encoder encoder_;
  std::unordered_map<const source::SourceFile*, std::int32_t> byPointer_;
  std::unordered_map<std::string, std::int32_t> byUri_;
};

}  // namespace

std::vector<std::uint8_t> ProgramArtifact::encode() const {
  std::vector<std::uint8_t> bytes = ArtifactWriter(*this).write();
  // The size is known only once everything has been written, so the check comes last. loadFile
  // applies the same limit, so what passes here is not too large to be read back from a file.
  if (bytes.size() > static_cast<std::size_t>(kMaxProgramArtifactBytes)) {
    throw InvalidArgumentFailure("program artifact is larger than " + std::to_string(kMaxProgramArtifactBytes) +
                                 " bytes");
  }
  return bytes;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// Reads one artifact from front to back in a single pass. Most helpers note the offset before they
// read, then pass it to failAt or build, so that a failure points at the start of the item and not
// past its end.
class ArtifactLoader {
 public:
  ArtifactLoader(std::span<const std::uint8_t> bytes, const ArtifactLoadOptions& options)
      : in_(bytes), decoder_(in_, types_), options_(options) {}

  std::shared_ptr<const ProgramArtifact> load() {
    in_.expectSymbol("vesk-program-artifact", "the artifact header");
    // Taken before the read; afterwards the offset would already be past the version number.
    const std::size_t formatAt = in_.offset();
    const std::int32_t format = in_.readInt();
    if (format != kProgramArtifactFormat) {
      in_.failAt(formatAt, "unknown artifact format version " + std::to_string(format));
    }
    const ids::CoreIdentityVersion version = identityVersion();

    section("documents");
    // Has to run before any section that holds spans, since span() looks up positions in the list
    // filled here.
    documents();
    section("groups");
    std::shared_ptr<const ir::CoreProgram> program = groups(version);
    section("occurrences");
    const std::size_t occurrencesAt = in_.offset();
    std::vector<ir::CoreDefinitionOccurrence> occurrenceList = list([&] { return occurrence(); });
    section("annotation-references");
    std::vector<ir::CoreAuthoringMap::Reference> references = list([&] {
      // Site and target are read in separate statements because C++ leaves the order of evaluating
      // function arguments open. Read inside the constructor call, they could be taken from the
      // input in the wrong order. Other entries in this class follow the same pattern.
      ir::CoreAnnotationReferenceSite referenceSite = site();
      ids::DefinitionOccurrenceId target = occurrenceId();
      return ir::CoreAuthoringMap::Reference(std::move(referenceSite), target);
    });
    auto authoring = decoder_.build(occurrencesAt, "authoring map", [&] {
      return std::make_shared<const ir::CoreAuthoringMap>(std::move(occurrenceList), std::move(references));
    });
    section("annotation-applications");
    std::vector<AnnotationApplication> applications = list([&] { return application(); });
    section("annotation-policies");
    std::vector<AnnotationPolicyEntry> policies = list([&] { return policy(); });
    section("constructor-layouts");
    std::vector<ConstructorLayout> layouts = list([&] { return layout(); });
    section("type-identities");
    std::vector<TypeIdentityEntry> identities = list([&] {
      // The definition comes first and its identity second. Both have the same type, so a swap
      // would compile and go unnoticed.
      ids::DefinitionId definition = decoder_.definitionId();
      ids::DefinitionId identity = decoder_.definitionId();
      return TypeIdentityEntry(definition, identity);
    });
    section("providers");
    // Needs the finished program to look ids up in, and so must also come before the program is
    // moved into the core artifact below.
    std::vector<ProviderEntry> providerList = providers(*program);
    // Bytes left over after the last section make the load fail, so an artifact with something
    // appended is not accepted.
    in_.expectEnd("the program artifact");

    auto core = std::make_shared<const ir::CoreArtifact>(std::move(program), std::move(authoring));
    return std::make_shared<const ProgramArtifact>(version, documents_, std::move(core), std::move(applications),
                                                   std::move(policies), std::move(layouts), std::move(identities),
                                                   std::move(providerList));
  }

 private:
  // Reads a count and then calls `read` that many times, in input order. Its result type becomes
  // the element type, and a count of 0 gives an empty list without a call. Lists whose entries
  // must ascend either keep the previous key outside the callback, as providers() does, or use a
  // loop of their own.
  template <class Read>
  auto list(Read read) -> std::vector<decltype(read())> {
    const std::int32_t count = in_.readCount();
    std::vector<decltype(read())> out;
    detail::reserveFor(out, count);
    for (std::int32_t k = 0; k < count; ++k) out.push_back(read());
    return out;
  }

  void section(std::string_view name) { in_.expectSymbol(name, "an artifact section"); }

  ids::CoreIdentityVersion identityVersion() {
    const std::size_t at = in_.offset();
    const std::int32_t schema = in_.readInt();
    const std::int32_t semantics = in_.readInt();
    // The stored numbers start at 1 while the enum values start at 0, hence the subtraction below:
    // 1 becomes the constant with value 0, and the highest number accepted equals the count of
    // constants. The range is tested first, so the casts cannot make a value outside the enum.
    if (schema < 1 || schema > static_cast<std::int32_t>(ids::kCoreSchemaVersionCount) || semantics < 1 ||
        semantics > static_cast<std::int32_t>(ids::kLanguageSemanticsVersionCount)) {
      in_.failAt(at, "unknown identity version " + std::to_string(schema) + "/" + std::to_string(semantics));
    }
    return ids::CoreIdentityVersion(static_cast<ids::CoreSchemaVersion>(schema - 1),
                                    static_cast<ids::LanguageSemanticsVersion>(semantics - 1));
  }

  void documents() {
    const std::int32_t count = in_.readCount();
    detail::reserveFor(documents_, count);
    std::set<std::string> uris;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::size_t documentAt = in_.offset();
      std::string uri = in_.readString();
      std::optional<std::filesystem::path> path;
      if (in_.readBoolean()) path = std::filesystem::path(in_.readString());
      std::string text = in_.readString();
      // The URI is copied into the set because it is moved into the document just below.
      // ProgramArtifact would refuse a repeat as well, but only here is the offset of the second
      // document known.
      if (!uris.insert(uri).second) in_.failAt(documentAt, "document \"" + CanonicalReader::shown(uri) + "\" repeats");
      documents_.push_back(decoder_.build(documentAt, "document", [&] {
        return std::make_shared<const source::SourceFile>(source::DocumentId(source::Uri(std::move(uri))),
                                                          std::move(path), std::move(text));
      }));
    }
  }

  std::shared_ptr<const ir::CoreProgram> groups(const ids::CoreIdentityVersion& version) {
    // Marks the start of the group list. A failure in building the program from all the groups is
    // reported here, as it belongs to no single group.
    const std::size_t at = in_.offset();
    const std::int32_t count = in_.readCount();
    std::vector<ir::CoreDefinitionGroupPtr> groups;
    detail::reserveFor(groups, count);
    std::vector<std::pair<ids::DefinitionId, std::size_t>> externals;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::size_t idAt = in_.offset();
      const std::span<const std::uint8_t> hash = in_.readBytes();
      // The length is checked before the hash is made, because the bytes come with a length of
      // their own that could be anything.
      if (hash.size() != ids::ContentHash::kSize) {
        in_.failAt(idAt, "a group hash holds " + std::to_string(hash.size()) + " bytes, not 32");
      }
      const ids::DefinitionGroupId id(ids::ContentHash::of(hash));
      const std::size_t bytesAt = in_.offset();
      const std::span<const std::uint8_t> encoding = in_.readBytes();
      // The group's own offsets are counted from the start of the artifact.
      CanonicalReader groupReader(encoding, bytesAt + 5);
      // Each group gets its own reader and decoder, limited to that group's bytes, so a damaged
      // group cannot read on into the next one. The type cache is shared with the other groups and
      // with the main decoder.
      detail::Decoder groupDecoder(groupReader, types_);
      // References to other groups are only collected here, each with its offset. They cannot be
      // checked yet, because a group may refer to one that comes later in the list.
      groupDecoder.collectExternals(&externals);
      std::vector<ir::CoreDefinitionPtr> definitions = groupDecoder.group();
      // The definitions must use up the whole encoding; otherwise bytes that no definition
      // accounts for would still be part of the hash and of the stored group.
      groupReader.expectEnd("the definition group");
      // Hashes the bytes as they were read, under the version from the header. With the option
      // off, the stored id is taken as it stands and no hash is computed.
      if (options_.verifyGroupIds && definitionGroupId(encoding, version) != id) {
        in_.failAt(idAt, "definition group id " + id.toString() + " does not match the hash of its encoding");
      }
      // `encoding` is only a view of the input, so the group gets its own copy of the bytes, which
      // a later encode() writes out again.
      groups.push_back(std::make_shared<const ir::CoreDefinitionGroup>(
          id, std::move(definitions), std::vector<std::uint8_t>(encoding.begin(), encoding.end())));
    }
    auto program =
        decoder_.build(at, "program", [&] { return std::make_shared<const ir::CoreProgram>(std::move(groups)); });
    // All groups are now in the program, so each collected reference can be looked up. The first
    // one without a definition fails the load at the place where it was written.
    for (const auto& [id, offset] : externals) {
      if (!program->definition(id)) {
        in_.failAt(offset, "external reference " + id.toString() + " names no definition of the program");
      }
    }
    return program;
  }

  ids::DefinitionOccurrenceId occurrenceId() {
    // A local variable fixes the order of the two reads: the definition id first, then the
    // ordinal.
    ids::DefinitionId representative = decoder_.definitionId();
    const std::int32_t ordinal = in_.readInt();
    return ids::DefinitionOccurrenceId(representative, ordinal);
  }

  source::SourceSpan span() {
    const std::size_t at = in_.offset();
    const std::int32_t document = in_.readInt();
    const std::int32_t start = in_.readInt();
    const std::int32_t end = in_.readInt();
    const std::int32_t expansion = in_.readInt();
    // The sign is tested before the cast, as a negative number would otherwise become a huge
    // unsigned one. With no documents loaded, every position fails here.
    if (document < 0 || static_cast<std::size_t>(document) >= documents_.size()) {
      in_.failAt(at,
                 "source span names document " + std::to_string(document) + " of " + std::to_string(documents_.size()));
    }
    const source::SourceFilePtr& file = documents_[static_cast<std::size_t>(document)];
    // The end is exclusive and may equal the length, so empty spans are allowed. In a document of
    // length 10, 10..10 passes, while 4..3 and 9..11 fail.
    if (start < 0 || start > end || end > file->length()) {
      in_.failAt(at, "source span " + std::to_string(start) + ".." + std::to_string(end) +
                         " lies outside its document of length " + std::to_string(file->length()));
    }
    return source::SourceSpan(file, start, end, expansion);
  }

  // The provider table: services by ascending id, each one's classes by
  // ascending qualified name, every id a definition of the program.
  std::vector<ProviderEntry> providers(const ir::CoreProgram& program) {
    // Takes the offset from the caller because the id has already been read by then; the reader's
    // own offset would point behind it.
    auto known = [&](const ids::DefinitionId& id, std::size_t at) {
      if (!program.definition(id)) {
        in_.failAt(at, "the provider table names no definition of the program: " + id.toString());
      }
    };
    // Lives outside the callback so that it carries over from one service to the next.
    std::optional<ids::DefinitionId> previousService;
    return list([&] {
      const std::size_t serviceAt = in_.offset();
      ids::DefinitionId service = decoder_.definitionId();
      // Asks for strictly smaller before larger, so a repeated service fails just like one out of
      // order. Each service thus has one entry at most, and providersOf loses nothing by stopping
      // at the first match.
      if (previousService && !(*previousService < service)) {
        in_.failAt(serviceAt, "provider services are not in ascending order");
      }
      previousService = service;
      known(service, serviceAt);
      // Starts empty for each service: names must ascend within one service, but may begin
      // anywhere in the next.
      std::optional<std::string> previousName;
      std::vector<ProviderEntry::Implementation> implementations = list([&] {
        const std::size_t nameAt = in_.offset();
        std::string name = in_.readString();
        if (previousName && !(*previousName < name)) {
          in_.failAt(nameAt, "provider implementations are not in ascending order");
        }
        // A copy, since the name itself is moved into the implementation below.
        previousName = name;
        const std::size_t typeAt = in_.offset();
        ids::DefinitionId type = decoder_.definitionId();
        known(type, typeAt);
        return ProviderEntry::Implementation(std::move(name), type);
      });
      return ProviderEntry(service, std::move(implementations));
    });
  }

  // An ascending map key: each must be greater than the one before.
  void ascending(std::optional<std::int32_t>& previous, std::int32_t key, std::size_t at, std::string_view map) {
    // Equal keys fail too: 3, 5, 5 stops at the second 5. The first key is free, as there is
    // nothing to compare it with. This is also what guarantees that the callers' insertions at the
    // end of a map add an entry and never drop a duplicate.
    if (previous && key <= *previous) in_.failAt(at, std::string(map) + " keys are not in ascending order");
    previous = key;
  }

  ir::CoreDefinitionOccurrence occurrence() {
    const std::size_t at = in_.offset();
    ids::DefinitionOccurrenceId id = occurrenceId();
    std::set<ids::DefinitionId> represented;
    {
      const std::int32_t count = in_.readCount();
      for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t idAt = in_.offset();
        ids::DefinitionId definition = decoder_.definitionId();
        // The last element of the set is the one read just before, so comparing with it alone
        // proves the whole list ascending and free of repeats. It also makes the end the right
        // place to insert.
        if (!represented.empty() && !(*represented.rbegin() < definition)) {
          in_.failAt(idAt, "represented definitions are not in ascending order");
        }
        represented.insert(represented.end(), definition);
      }
    }
    const ir::CoreDefinitionRole role = decoder_.constant(ir::parseCoreDefinitionRole, "definition role");
    std::string name = in_.readString();
    source::SourceSpan rootSpan = span();
    std::map<std::int32_t, source::SourceSpan> nodeSpans;
    {
      const std::int32_t count = in_.readCount();
      std::optional<std::int32_t> previous;
      for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t keyAt = in_.offset();
        const std::int32_t node = in_.readInt();
        ascending(previous, node, keyAt, "node span");
        // The key was read above and span() reads the value now, so the input is consumed in the
        // order in which it was written. The hint spares a search, since each key is the greatest
        // so far.
        nodeSpans.emplace_hint(nodeSpans.end(), node, span());
      }
    }
    std::optional<std::string> declarationIdentity;
    if (in_.readBoolean()) declarationIdentity = in_.readString();
    std::map<std::int32_t, std::string> localNames;
    {
      const std::int32_t count = in_.readCount();
      std::optional<std::int32_t> previous;
      for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t keyAt = in_.offset();
        const std::int32_t local = in_.readInt();
        ascending(previous, local, keyAt, "local name");
        localNames.emplace_hint(localNames.end(), local, in_.readString());
      }
    }
    std::map<std::int32_t, ids::DefinitionOccurrenceId> references;
    {
      const std::int32_t count = in_.readCount();
      std::optional<std::int32_t> previous;
      for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t keyAt = in_.offset();
        const std::int32_t node = in_.readInt();
        ascending(previous, node, keyAt, "node reference");
        references.emplace_hint(references.end(), node, occurrenceId());
      }
    }
    // The parts are assembled only after all of them have been read, and a failure in doing so is
    // reported at the start of the occurrence.
    return decoder_.build(at, "occurrence", [&] {
      return ir::CoreDefinitionOccurrence(
          id, std::move(represented), role,
          ir::CoreDefinitionOrigin(std::move(name), std::move(rootSpan), std::move(nodeSpans),
                                   std::move(declarationIdentity), std::move(localNames)),
          std::move(references));
    });
  }

  ir::CoreAnnotationReferenceSite site() {
    const std::size_t at = in_.offset();
    // The tag selects what to read next, so these branches must match the cases of the writer's
    // site(): an occurrence id for one, and module name, version, path and ordinal for the other.
    const std::string_view kind = in_.readSymbol();
    ir::CoreAnnotationReferenceSite::OwnerPtr owner;
    if (kind == "definition-owner") {
      owner = std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Definition>(occurrenceId());
    } else if (kind == "metadata-owner") {
      std::string module = in_.readString();
      const std::int32_t version = in_.readInt();
      std::string path = in_.readString();
      const std::size_t ordinalAt = in_.offset();
      const std::int32_t ordinal = in_.readInt();
      owner = decoder_.build(ordinalAt, "annotation application id", [&] {
        return std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Metadata>(ir::CoreAnnotationApplicationId(
            source::ModuleSourceCoordinate(source::ModuleCoordinate(std::move(module), version), std::move(path)),
            ordinal));
      });
    } else {
      in_.failAt(at, "unknown annotation site owner \"" + CanonicalReader::shown(kind) + "\"");
    }
    // The steps follow the owner whichever kind it is, and are read by the same code for both.
    std::vector<ir::CoreAnnotationPath::Step> steps = list([&] {
      const std::size_t stepAt = in_.offset();
      const ir::CoreAnnotationPath::Kind stepKind =
          decoder_.constant(ir::parseCoreAnnotationPathKind, "annotation path step kind");
      const std::int32_t index = in_.readInt();
      return decoder_.build(stepAt, "annotation path step",
                            [&] { return ir::CoreAnnotationPath::Step(stepKind, index); });
    });
    return decoder_.build(at, "annotation reference site", [&] {
      return ir::CoreAnnotationReferenceSite(std::move(owner), ir::CoreAnnotationPath(std::move(steps)));
    });
  }

  AnnotationApplication application() {
    const std::size_t at = in_.offset();
    ids::DefinitionId annotation = decoder_.definitionId();
    const ir::AnnotationTarget target = decoder_.constant(ir::parseAnnotationTarget, "annotation target");
    const std::size_t declarationAt = in_.offset();
    const std::string_view kind = in_.readSymbol();
    // Optional because the value is made in one of four branches. Each branch either fills it or
    // fails, so it can be dereferenced at the end.
    std::optional<AnnotatedDeclaration> declaration;
    if (kind == "type-declaration") {
      declaration = AnnotatedDeclaration::type(decoder_.definitionId());
    } else if (kind == "field-declaration") {
      // The owner is read into a variable first; as an argument beside readString() it might be
      // read after the field name.
      ids::DefinitionId owner = decoder_.definitionId();
      declaration = AnnotatedDeclaration::field(owner, in_.readString());
    } else if (kind == "callable-declaration") {
      declaration = AnnotatedDeclaration::callable(in_.readString());
    } else if (kind == "parameter-declaration") {
      std::string key = in_.readString();
      const std::int32_t index = in_.readInt();
      // Only this factory is wrapped in build, since it is the one that rejects a value: a
      // negative index is reported at the start of the declaration.
      declaration = decoder_.build(declarationAt, "annotated parameter",
                                   [&] { return AnnotatedDeclaration::parameter(std::move(key), index); });
    } else {
      in_.failAt(declarationAt, "unknown annotated declaration kind \"" + CanonicalReader::shown(kind) + "\"");
    }
    std::vector<ir::CoreAnnotationValue> values = list([&] { return decoder_.annotationValue(); });
    ir::CoreAnnotationReferenceSite applicationSite = site();
    // The AnnotationApplication constructor compares target and declaration kind, so an entry with
    // target FIELD and a "callable-declaration" is turned down at this point, once it has been
    // read in full.
    return decoder_.build(at, "annotation application", [&] {
      return AnnotationApplication(annotation, target, std::move(*declaration), std::move(values),
                                   std::move(applicationSite));
    });
  }

  AnnotationPolicyEntry policy() {
    const std::size_t at = in_.offset();
    ids::DefinitionId annotationType = decoder_.definitionId();
    std::set<ir::AnnotationTarget> targets;
    const std::int32_t count = in_.readCount();
    for (std::int32_t k = 0; k < count; ++k) {
      const std::size_t targetAt = in_.offset();
      const ir::AnnotationTarget target = decoder_.constant(ir::parseAnnotationTarget, "annotation target");
      // Targets compare by their enum values, so reordering the constants of AnnotationTarget
      // would change which artifacts are accepted. A target listed twice fails as well.
      if (!targets.empty() && !(*targets.rbegin() < target)) {
        in_.failAt(targetAt, "annotation policy targets are not in ascending order");
      }
      targets.insert(targets.end(), target);
    }
    const ir::AnnotationRetention retention = decoder_.constant(ir::parseAnnotationRetention, "annotation retention");
    const bool repeatable = in_.readBoolean();
    const bool inherited = in_.readBoolean();
    return decoder_.build(at, "annotation policy", [&] {
      return AnnotationPolicyEntry(annotationType,
                                   ir::CoreAnnotationPolicy(std::move(targets), retention, repeatable, inherited));
    });
  }

  ConstructorLayout layout() {
    const std::size_t at = in_.offset();
    ids::DefinitionOccurrenceId constructor = occurrenceId();
    const std::int32_t parameterCount = in_.readInt();
    std::set<std::int32_t> defaulted;
    const std::int32_t count = in_.readCount();
    for (std::int32_t k = 0; k < count; ++k) {
      const std::size_t positionAt = in_.offset();
      const std::int32_t position = in_.readInt();
      // Positions must strictly increase: 1, 2 is accepted, while 2, 1 and 2, 2 fail at the second
      // number.
      if (!defaulted.empty() && position <= *defaulted.rbegin()) {
        in_.failAt(positionAt, "defaulted parameter positions are not in ascending order");
      }
      defaulted.insert(defaulted.end(), position);
    }
    return decoder_.build(at, "constructor layout", [&] {
      return ConstructorLayout(constructor, ir::CoreConstructorParameters(parameterCount, std::move(defaulted)));
    });
  }

  // The decoder is constructed from the reader and the type cache, and members are initialized in
  // the order of declaration, so both have to stay above it. It shares the reader's position,
  // which is why calls on in_ and decoder_ can be mixed freely.
  CanonicalReader in_;
  detail::TypeCache types_;
  detail::Decoder decoder_;
  ArtifactLoadOptions options_;
  // Filled once by documents() and read by span(). The finished artifact receives a copy of the
  // list.
  std::vector<source::SourceFilePtr> documents_;
};

}  // namespace

std::shared_ptr<const ProgramArtifact> ProgramArtifact::load(std::span<const std::uint8_t> bytes,
                                                             const ArtifactLoadOptions& options) {
  // The loader carries the position, documents and cached types of one load, so every call starts
  // with a new one.
  return ArtifactLoader(bytes, options).load();
}

std::shared_ptr<const ProgramArtifact> ProgramArtifact::loadFile(const std::filesystem::path& path,
                                                                 const ArtifactLoadOptions& options) {
  // Shared by the two checks below, one on the size known in advance and one on the bytes actually
  // read.
  auto tooLarge = [&] {
    return IoFailure("program artifact " + path.string() + " is larger than " +
                     std::to_string(kMaxProgramArtifactBytes) + " bytes");
  };
  // Binary mode keeps the platform from translating line ends, which would change lengths and
  // hashes.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw IoFailure("cannot open program artifact " + path.string() + ": " + std::strerror(errno));
  }
  // A regular file's size is known before anything is read; any other file
  // (a pipe, say) is read up to the bound and refused once it goes past it,
  // as is a file that grows while it is read.
  std::error_code unknown;
  std::uintmax_t size = 0;
  if (std::filesystem::is_regular_file(path, unknown)) size = std::filesystem::file_size(path, unknown);
  // On an error file_size returns the largest possible value, which the next check would take for
  // a file that is too large. Zero means unknown here: nothing is reserved and the loop below
  // enforces the limit.
  if (unknown) size = 0;
  if (size > static_cast<std::uintmax_t>(kMaxProgramArtifactBytes)) throw tooLarge();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::vector<char> chunk(std::size_t{1} << 16);
  // The last block is usually shorter than the buffer; read() then reports failure although bytes
  // have arrived, and gcount() keeps them from being lost. With a 65536-byte buffer, a file of
  // 70000 bytes takes one full round, one of 4464 bytes, and a third attempt that gets nothing and
  // ends the loop.
  while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0) {
    const auto read = static_cast<std::size_t>(file.gcount());
    // Checked before the block is added, so the collected bytes never go past the limit.
    if (bytes.size() + read > static_cast<std::size_t>(kMaxProgramArtifactBytes)) throw tooLarge();
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
  }
  // Reaching the end of the file also leaves the stream in a failed state, so only bad() tells a
  // real read error from a normal end.
  if (file.bad()) throw IoFailure("cannot read program artifact " + path.string());
  return load(bytes, options);
}

}  // namespace vesk::core::encoding
