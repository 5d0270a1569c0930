// Writes the seed corpus of the decoder fuzzer into the folder given as the
// only argument: generated groups, single definitions and types, a small
// artifact, and bodies nested to the node limit.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/encoding/testing/corpus.hpp"
#include "runtime/core/encoding/testing/synthetic_artifact.hpp"
#include "runtime/core/ir/local.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace {

using namespace vesk::core;

// Binary mode keeps the platform from translating newline bytes, so the file holds exactly the
// bytes the encoder returned. A file of the same name is truncated first, so running the tool
// again replaces a seed instead of appending to it.
void write(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A group of one function whose body nests unary expressions to `levels` node levels.
std::vector<std::uint8_t> nestedBody(std::size_t levels) {
  // The innermost node, around which the loop adds its layers from the inside out.
  ir::CoreExpressionPtr expression =
      std::make_shared<const ir::CoreExpression::NullLiteral>(0, ir::WellKnownTypes::nullType());
  // Counting starts at 3 because the block, the expression statement and the literal already make
  // three levels. With levels = 5 the loop runs for k = 3 and 4, giving block, statement, NOT,
  // NOT, literal. A value of 3 or less adds no operator and still yields the three basic levels.
  for (std::size_t k = 3; k < levels; ++k) {
    expression = std::make_shared<const ir::CoreExpression::Unary>(0, ir::CoreUnaryOperator::NOT, expression,
                                                                   ir::WellKnownTypes::dynamicType());
  }
  auto body = std::make_shared<const ir::CoreBlock>(
      0,
      std::vector<ir::CoreStatementPtr>{std::make_shared<const ir::CoreStatement::ExpressionStatement>(0, expression)});
  // Parameters, locals and interceptors stay empty and the return type is void, so the body is the
  // only part of the function that nests with the argument.
  auto function = std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreCallableParameter>{}, std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{},
      ir::WellKnownTypes::voidType(), std::vector<ir::CoreLocal>{}, body);
  return encoding::CoreCodec::encodeGroup({function});
}

// A group of a class whose field has an interceptor with values, and a
// function whose parameter has one, so the fuzzer starts from both lists.
std::vector<std::uint8_t> interceptedGroup() {
  using V = ir::CoreAnnotationValue;
  const ir::CoreTypePtr& integer = ir::WellKnownTypes::integerType();
  // An external reference, because the annotation's definition is not one of the two members
  // encoded below.
  const ids::DefinitionReferencePtr annotation = ids::DefinitionReference::External::of(
      ids::DefinitionId(ids::DefinitionGroupId(ids::ContentHash(ids::ContentHash::Bytes{})), 2));
  // One typed literal and one null, so the value list shows both forms. The same interceptor is
  // attached to the field and to the parameter.
  const ir::CoreInterceptor interceptor(annotation, {V(integer, std::make_shared<const V::Literal>(std::int32_t{5})),
                                                     V(ir::WellKnownTypes::nullType(), V::Null::instance())});
  auto aggregate = std::make_shared<const ir::CoreDefinition::Aggregate>(
      ir::CoreNominalTypeKey(source::ModuleCoordinate("app", 1), "app", "Guarded", ir::CoreVisibility::PUBLIC,
                             std::nullopt),
      ir::CoreAggregateKind::CLASS, ir::CoreValueCategory::IDENTITY, std::vector<ir::CoreTypeParameter>{}, std::nullopt,
      1,
      std::vector<ir::CoreField>{
          ir::CoreField(ir::CoreVisibility::PUBLIC, "x", 0, integer, {interceptor}, std::nullopt)},
      std::vector<ir::CoreMethodDispatch>{}, std::vector<ids::DefinitionReferencePtr>{},
      std::vector<ir::CoreConformance>{});
  // The single parameter comes with a PARAMETER local of the same type, and the body is an empty
  // block, which leaves the interceptor list as the notable part of this member.
  auto function = std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreCallableParameter>{ir::CoreCallableParameter("count", integer, 0, {interceptor})},
      std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{}, ir::WellKnownTypes::voidType(),
      std::vector<ir::CoreLocal>{ir::CoreLocal(0, integer, ir::CoreLocal::Kind::PARAMETER)},
      std::make_shared<const ir::CoreBlock>(0, std::vector<ir::CoreStatementPtr>{}));
  return encoding::CoreCodec::encodeGroup({aggregate, function});
}

}  // namespace

// Returns 2 after printing the usage when the argument count is wrong, before anything is created
// on disk, and 0 once all seeds are written. A full run makes three files for each of 40 seeds and
// four fixed ones, 124 in all.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Needed before the first write, since opening an output stream does not create folders. Missing
  // parents are created too, and a folder that already exists is accepted.
  std::filesystem::create_directories(folder);
  const std::vector<std::pair<ids::DefinitionGroupId, std::int32_t>> externals = {
      {ids::DefinitionGroupId(ids::ContentHash(ids::ContentHash::Bytes{})), 2}};
  // Each round has its own generator, so the number in a file name is the seed to use when
  // reproducing that file. The small body size and depth are set before the first value is drawn.
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    encoding::testing::CorpusGenerator generator(seed, externals);
    generator.setBodySize(2);
    generator.setMaxDepth(3);
    write(folder, "group-" + std::to_string(seed), encoding::CoreCodec::encodeGroup(generator.group(2)));
    // The lists are put in canonical form before the definition is numbered, so that the numbering
    // is computed on the definition in the shape that gets encoded.
    write(folder, "definition-" + std::to_string(seed),
          encoding::CoreCodec::encodeDefinition(
              ir::numberDefinition(encoding::withCanonicalLists(generator.definition()))));
    // The type key is the encoding the fuzz target compares a decoded type with, so these bytes
    // fit its type reading.
    write(folder, "type-" + std::to_string(seed), encoding::CoreCodec::typeKey(generator.type()));
  }
  encoding::testing::SyntheticShape shape;
  shape.groups = 3;
  shape.maxMembers = 2;
  shape.bodyStatements = 1;
  shape.maxDepth = 2;
  shape.documents = 1;
  shape.documentLength = 200;
  write(folder, "artifact", encoding::testing::syntheticArtifact(shape)->encode());
  // The two nested seeds sit on either side of the node limit: the first has exactly the permitted
  // depth, the second a single NOT more.
  write(folder, "nested-limit", nestedBody(ir::kMaxNodeDepth));
  write(folder, "nested-beyond", nestedBody(ir::kMaxNodeDepth + 1));
  write(folder, "interceptors", interceptedGroup());
  return 0;
}
