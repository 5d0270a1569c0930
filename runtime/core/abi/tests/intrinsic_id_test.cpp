/*
 * Pins the numbering and the spelling of the intrinsic ids and runtime shapes. Selected ordinals
 * are written out by hand, so inserting or moving a constant shows up as a shifted sample, while
 * full passes over the arrays check that names are distinct. Names are also turned back into
 * constants, through a lookup that answers nothing for an unknown name and one that throws.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/abi/runtime_shape.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::core::abi {
namespace {

TEST(IntrinsicId, ConstantsInOrdinalOrder) {
  const std::pair<std::int32_t, std::string_view> samples[] = {
      {0, "PRINT_LINE"},
      {7, "JAR_INVOKE"},
      {8, "JAR_INVOKE_VOID"},
      {40, "TO_STRING"},
      {76, "LIST_CONSTRUCT"},
      {84, "SIZE"},
      {116, "BUILDER_TO_STRING"},
      {117, "STRING_BYTE_SIZE"},
      {137, "STRING_EQUALS_IGNORE_CASE_ASCII"},
      {138, "STRING_COMPARE_CODE_POINTS"},
      {146, "STRING_IS_NORMALIZED_NFKD"},
      {174, "ITERATOR_NEXT"},
      {202, "DELAY"},
      {215, "FILE_WRITE_ATOMIC"},
      {239, "FUNCTION_SNAPSHOT"},
      {244, "CLASS_SNAPSHOT"},
      {253, "SYSTEM_FORMAT_TIME"},
      {254, "TIME_MONOTONIC_NOW"},
  };
  // With 255 ids the highest ordinal is 254, the last sample. The assertion is fatal because the
  // samples index the array directly.
  ASSERT_EQ(kAllIntrinsicIds.size(), 255u);
  for (const auto& [ordinalValue, name] : samples) {
    const IntrinsicId id = kAllIntrinsicIds[static_cast<std::size_t>(ordinalValue)];
    EXPECT_EQ(ordinal(id), ordinalValue);
    EXPECT_EQ(enumName(id), name) << ordinalValue;
    EXPECT_EQ(intrinsicIdByName(name), id);
  }
  EXPECT_EQ(IntrinsicId::LIST_CONSTRUCT, kAllIntrinsicIds[76]);
}

TEST(IntrinsicId, EveryNameIsDistinctAndParsesBack) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kAllIntrinsicIds.size(); ++i) {
    const IntrinsicId id = kAllIntrinsicIds[i];
    // The array position must equal the ordinal, since other tests here index the array by
    // ordinal.
    EXPECT_EQ(ordinal(id), static_cast<std::int32_t>(i));
    ASSERT_FALSE(enumName(id).empty()) << i;
    names.insert(enumName(id));
    EXPECT_EQ(parseIntrinsicId(enumName(id)), id);
  }
  EXPECT_EQ(names.size(), kAllIntrinsicIds.size());
}

TEST(IntrinsicId, UnknownNamesAreRefused) {
  // Near misses of LIST_CONSTRUCT: other case, a trailing space, and 76, which is its ordinal and
  // not accepted as a name.
  for (const char* name : {"list_construct", "List_Construct", "LIST_CONSTRUCT ", "", "76"}) {
    EXPECT_FALSE(parseIntrinsicId(name).has_value()) << name;
    FailurePtr failure = failureOf([&] { intrinsicIdByName(name); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->hostTypeName(), "java.lang.IllegalArgumentException");
  }
}

TEST(RuntimeShape, ConstantsInOrdinalOrder) {
  ASSERT_EQ(kAllRuntimeShapes.size(), 33u);
  const std::pair<std::int32_t, std::string_view> samples[] = {
      {0, "ANY"},
      {5, "NUMBER"},
      {7, "BOOL"},
      {9, "VOID"},
      {19, "FUNCTION_COMPLETION"},
      {29, "STRING_BUILDER"},
      {31, "OPAQUE_VALUE"},
      {32, "OPAQUE_RESOURCE"},
  };
  for (const auto& [ordinalValue, name] : samples) {
    const RuntimeShape shape = kAllRuntimeShapes[static_cast<std::size_t>(ordinalValue)];
    EXPECT_EQ(enumName(shape), name);
    EXPECT_EQ(runtimeShapeByName(name), shape);
  }
  // A set drops duplicates, so 33 entries mean that no two shapes share a name.
  std::set<std::string_view> names;
  for (RuntimeShape shape : kAllRuntimeShapes) names.insert(enumName(shape));
  EXPECT_EQ(names.size(), 33u);
  EXPECT_FALSE(parseRuntimeShape("any").has_value());
  EXPECT_THROW(runtimeShapeByName("Any"), InvalidArgumentFailure);
}

}  // namespace
}  // namespace vesk::core::abi
