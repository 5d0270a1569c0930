/*
 * Builds a whole ProgramArtifact in memory in one forward pass. Documents come first, because
 * spans point into them; then groups are generated in order, each feeding the list of ids that
 * later groups draw their external references from. The annotation tables are derived afterwards
 * from the finished occurrences and groups, and only then are the containers moved into the
 * program, the authoring map and the artifact. That order matters, since the vectors are read by
 * index until those moves.
 */
#pragma once
// A synthetic program artifact built from the generated corpus: groups that
// refer to the groups before them, one occurrence per definition with node
// spans and local names, and a few entries in every annotation table. Used by
// the benchmarks (at the size of the real program) and for fuzzing seeds.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/encoding/testing/corpus.hpp"

namespace vesk::core::encoding::testing {

// groups and documents must be at least 1, since the builder indexes groups[0] and takes a
// remainder by the document count. documentLength must be at least 81, which yields 80 characters
// of text; span placement needs more than 64.
struct SyntheticShape {
  int groups = 1900;
  int maxMembers = 4;
  int bodyStatements = 3;
  int maxDepth = 5;
  int documents = 40;
  std::size_t documentLength = 60000;
  std::uint64_t seed = 1;
};

// The value category is fixed to VALUE; only id, arguments and nullability vary. Nested calls
// build generic types, as the nullable list of strings below does.
inline ir::CoreTypePtr syntheticBuiltin(const std::string& id, std::vector<ir::CoreTypePtr> arguments = {},
                                        ir::CoreNullability nullability = ir::CoreNullability::NON_NULL) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(id)), std::move(arguments),
      ir::CoreValueCategory::VALUE, nullability);
}

inline std::shared_ptr<const ProgramArtifact> syntheticArtifact(const SyntheticShape& shape) {
  std::vector<source::SourceFilePtr> documents;
  for (int k = 0; k < shape.documents; ++k) {
    // The appended line is 40 bytes and the comparison is strict, so the text stays below
    // documentLength and never outgrows the reservation: 60000 gives 1499 lines, or 59960 bytes.
    // Documents differ only in their URI.
    std::string text;
    text.reserve(shape.documentLength);
    while (text.size() + 40 < shape.documentLength) text += "fun example(value: Integer): Integer {}\n";
    documents.push_back(std::make_shared<const source::SourceFile>(
        source::DocumentId(source::Uri("stdlib:/std/generated" + std::to_string(k) + ".vesk")), std::nullopt,
        std::move(text)));
  }

  std::vector<ir::CoreDefinitionGroupPtr> groups;
  std::vector<std::pair<ids::DefinitionGroupId, std::int32_t>> named;
  std::vector<ir::CoreDefinitionOccurrence> occurrences;
  for (int g = 0; g < shape.groups; ++g) {
    // Refer to a handful of earlier groups, as definitions refer to their library.
    std::vector<std::pair<ids::DefinitionGroupId, std::int32_t>> externals;
    // Picks at most eight groups, stepping back by seven from the newest and wrapping round. With
    // 10 earlier groups the indices are 9, 2, 5, 8, 1, 4, 7, 0. The first group gets none.
    for (std::size_t k = 0; k < named.size() && k < 8; ++k)
      externals.push_back(named[named.size() - 1 - k * 7 % named.size()]);
    // Each group has its own generator seed, so its seed doesn't depend on how many groups are
    // requested: with seed 1, group 5 uses 1000008.
    CorpusGenerator generator(shape.seed * 1000003 + static_cast<std::uint64_t>(g), std::move(externals));
    generator.setBodySize(shape.bodyStatements);
    generator.setMaxDepth(shape.maxDepth);
    auto group = makeDefinitionGroup(generator.group(shape.maxMembers));
    const auto& file = documents[static_cast<std::size_t>(g) % documents.size()];
    const std::int32_t length = file->length();
    for (std::int32_t m = 0; m < static_cast<std::int32_t>(group->definitions().size()); ++m) {
      const ids::DefinitionId id(group->id(), m);
      // Keeping 64 characters free at the end lets start + 40 stay inside the file. With length
      // 59960, g = 500 and m = 2 give 65534 % 59896 = 5638.
      const std::int32_t start = (g * 131 + m * 17) % (length - 64);
      source::SourceSpan root(file, start, start + 40, 0);
      // About one node per 100 bytes of encoding.
      const auto nodes = static_cast<std::int32_t>(group->bytes().size() / 100 / group->definitions().size());
      // The loop bound is inclusive, so even a tiny definition gets a span for node 0; 1200 bytes
      // over 3 definitions gives nodes 0 to 4. The offset n % 30 is at most 29, so no span is
      // empty and each lies within root.
      std::map<std::int32_t, source::SourceSpan> spans;
      for (std::int32_t n = 0; n <= nodes; ++n)
        spans.emplace(n, source::SourceSpan(file, start + n % 30, start + 30, n % 3));
      std::map<std::int32_t, ids::DefinitionOccurrenceId> references;
      // The target is always an occurrence already built, possibly from the same group; the very
      // first occurrence has no reference.
      if (!occurrences.empty())
        references.emplace(2, occurrences[static_cast<std::size_t>(g) % occurrences.size()].id());
      occurrences.emplace_back(
          ids::DefinitionOccurrenceId(id, 0), std::set<ids::DefinitionId>{id}, ir::CoreDefinitionRole::FUNCTION,
          ir::CoreDefinitionOrigin("generated" + std::to_string(m), root, std::move(spans),
                                   "authored/generated/" + std::to_string(g) + "/" + std::to_string(m),
                                   std::map<std::int32_t, std::string>{{0, "value"}, {1, "next"}}),
          std::move(references));
    }
    // Recorded after generation, so a group can't be its own external, and before the move below
    // empties the pointer.
    named.emplace_back(group->id(), static_cast<std::int32_t>(group->definitions().size()));
    groups.push_back(std::move(group));
  }

  std::vector<ir::CoreAuthoringMap::Reference> references;
  std::vector<AnnotationApplication> applications;
  std::vector<TypeIdentityEntry> identities;
  std::vector<ConstructorLayout> layouts;
  // Every application and the single policy entry use this one definition as their annotation.
  const ids::DefinitionId annotation(groups[0]->id(), 0);
  // Caps each of the tables filled here at 800 entries, however many occurrences exist. k also
  // numbers the application, which keeps the sites distinct.
  for (std::size_t k = 0; k < occurrences.size() && k < 800; ++k) {
    ir::CoreAnnotationReferenceSite site(
        std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Metadata>(ir::CoreAnnotationApplicationId(
            source::ModuleSourceCoordinate(source::ModuleCoordinate("std", 1), "std/generated.vesk"),
            static_cast<std::int32_t>(k))),
        ir::CoreAnnotationPath());
    // The same site goes into the application below, so the authoring reference and the
    // application describe one place.
    references.emplace_back(site, occurrences[k].id());
    ir::CoreAnnotationValue description(
        syntheticBuiltin("std.core.String"),
        std::make_shared<const ir::CoreAnnotationValue::Literal>(std::string("Generated documentation text")));
    ir::CoreAnnotationValue absent(
        syntheticBuiltin("std.core.List", {syntheticBuiltin("std.core.String")}, ir::CoreNullability::NULLABLE),
        ir::CoreAnnotationValue::Null::instance());
    applications.emplace_back(annotation, ir::AnnotationTarget::FUNCTION,
                              AnnotatedDeclaration::callable(*occurrences[k].origin().declarationIdentity()),
                              std::vector<ir::CoreAnnotationValue>{description, absent, absent, absent}, site);
    // The remainder matters only when there are fewer groups than entries: with 10 groups, entry
    // 23 pairs with group 3.
    identities.emplace_back(occurrences[k].id().representative(),
                            ids::DefinitionId(groups[k % groups.size()]->id(), 0));
    layouts.emplace_back(occurrences[k].id(), ir::CoreConstructorParameters(2, {1}));
  }
  std::vector<AnnotationPolicyEntry> policies{AnnotationPolicyEntry(
      annotation, ir::CoreAnnotationPolicy({ir::AnnotationTarget::TYPE, ir::AnnotationTarget::FUNCTION},
                                           ir::AnnotationRetention::BINARY, false, false))};

  auto program = std::make_shared<const ir::CoreProgram>(std::move(groups));
  auto authoring = std::make_shared<const ir::CoreAuthoringMap>(std::move(occurrences), std::move(references));
  return std::make_shared<const ProgramArtifact>(
      kProgramIdentityVersion, std::move(documents), std::make_shared<const ir::CoreArtifact>(program, authoring),
      std::move(applications), std::move(policies), std::move(layouts), std::move(identities));
}

}  // namespace vesk::core::encoding::testing
