/*
 * Checks that encoding and decoding undo each other for definition groups, single definitions,
 * types and references. Generated or hand-built inputs go through CoreCodec, come back through
 * CoreDecoder and are compared by value, not by pointer. Definitions only come back equal if their
 * lists were in canonical order beforehand, which the last test pins down.
 */
#include <gtest/gtest.h>

#include "runtime/core/encoding/canonical_order.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/core_decoder.hpp"
#include "runtime/core/encoding/testing/corpus.hpp"
#include "runtime/core/encoding/tests/encoding_fixtures.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace vesk::core::encoding {
namespace {

using namespace testing;

TEST(RoundTripTest, GeneratedCorpusDecodesToTheSameRecordsAndTheSameBytes) {
  // 0x7F and 0x80 lie on either side of the signed byte limit (127 and -128), where signed and
  // unsigned comparison order them differently.
  const std::vector<std::pair<ids::DefinitionGroupId, std::int32_t>> externals = {{groupOf(0x7F), 3},
                                                                                  {groupOf(0x80), 1}};
  KindSet seen;
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    CorpusGenerator generator(seed, externals);
    const auto definitions = generator.group(4);
    const Bytes bytes = CoreCodec::encodeGroup(definitions);
    const auto decoded = CoreDecoder::decodeGroup(bytes);
    // Must be an ASSERT: the loop indexes definitions by decoded.size(), so a longer result would
    // read past the end.
    ASSERT_EQ(decoded.size(), definitions.size()) << "seed " << seed;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
      // Equality covers every component, node indexes included.
      EXPECT_TRUE(*decoded[k] == *definitions[k]) << "seed " << seed << " member " << k << "\n"
                                                  << decoded[k]->toString() << "\n"
                                                  << definitions[k]->toString();
      if (const auto* callable = decoded[k]->as<ir::CoreDefinition::Callable>()) {
        EXPECT_TRUE(ir::isNumbered(*callable->body())) << "seed " << seed;
      }
    }
    // Record equality alone does not show that the bytes are reproducible, so the decoded group is
    // encoded once more.
    EXPECT_EQ(CoreCodec::encodeGroup(decoded), bytes) << "seed " << seed;
    seen.insert(generator.kinds().begin(), generator.kinds().end());
  }
  // Kinds are pooled over all 400 seeds, so no single seed has to produce every one.
  for (const auto& kind : allCorpusKinds()) EXPECT_TRUE(seen.contains(kind)) << "the corpus never produced " << kind;
}

TEST(RoundTripTest, SingleDefinitionsTypesAndReferencesRoundTrip) {
  CorpusGenerator generator(7, {{groupOf(0x01), 2}});
  for (int k = 0; k < 50; ++k) {
    const auto type = generator.type();
    EXPECT_TRUE(*CoreDecoder::decodeType(CoreCodec::typeKey(type)) == *type) << type->toString();
    const auto definition = ir::numberDefinition(withCanonicalLists(generator.definition()));
    const Bytes bytes = CoreCodec::encodeDefinition(definition);
    EXPECT_TRUE(*CoreDecoder::decodeDefinition(bytes) == *definition);
  }
  // 70000 does not fit in 16 bits; an index cut to two bytes would come back as 4464.
  for (const auto& reference : {member(0), member(70000), external(0xFE, 12)}) {
    EXPECT_TRUE(*CoreDecoder::decodeReference(CoreCodec::referenceBytes(reference)) == *reference);
  }
}

TEST(RoundTripTest, ListsOutOfCanonicalOrderComeBackSorted) {
  // Why the compiler emits these lists sorted: decoding keeps the written order.
  auto interface = std::make_shared<const ir::CoreDefinition::Interface>(
      nominal("Shape"), std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{},
      std::vector<ids::DefinitionReferencePtr>{member(2), member(1)});
  const auto decoded = CoreDecoder::decodeDefinition(CoreCodec::encodeDefinition(interface));
  // The encoder writes member(1) before member(2), and equality is sensitive to list order, so the
  // unsorted input no longer matches.
  EXPECT_FALSE(*decoded == *interface);
  EXPECT_TRUE(*decoded == *withCanonicalLists(interface));
}

}  // namespace
}  // namespace vesk::core::encoding
