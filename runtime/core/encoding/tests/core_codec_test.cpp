/*
 * Fixes the canonical byte encoding of the core IR by building small models and comparing
 * CoreCodec output with token sequences written out by hand. Complete outputs are compared where
 * the model is small; for larger definitions a test looks at the end of the output or searches for
 * a run of bytes. Other tests cover how lists are sorted by the bytes of their keys, how a link
 * mapper affects those keys, which models are refused, and that CoreDecoder restores interceptors.
 * Group ids are hashes of these bytes, so a changed token order changes identities as well.
 */
#include "runtime/core/encoding/core_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/encoding/core_decoder.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/encoding/tests/encoding_fixtures.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ir/local.hpp"

namespace vesk::core::encoding {
namespace {

using namespace testing;
using ir::CoreExpression;
using ir::CoreNullability;
using ir::CoreStatement;
using ir::CoreType;
using ir::CoreValueCategory;

// The same hash that external(0xAB, n) is expected to write, kept as raw bytes so that the
// expectation does not go through the reference encoder.
const ids::ContentHash::Bytes kGroupAB = [] {
  ids::ContentHash::Bytes bytes{};
  bytes.fill(0xAB);
  return bytes;
}();

// The result type carries a nullable flag and one type argument, while the receiver uses the
// default nullability and has none, so both shapes of a declared type appear in one signature.
ir::CoreDefinitionPtr getMessageSignature() {
  auto receiver = user(member(0), CoreValueCategory::POLYMORPHIC);
  auto result = user(external(0xAB, 4), CoreValueCategory::IDENTITY, CoreNullability::NULLABLE, {textType()});
  return std::make_shared<const ir::CoreDefinition::MethodSignature>(
      "getMessage", receiver, std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, result);
}

TEST(CoreCodecTest, GroupOfOneEmptyCallable) {
  const Bytes encoded = CoreCodec::encodeGroup({function(block({}))});
  Tokens expected;
  // The 1 is the number of definitions in the group, and false stands for the absent optional that
  // comes first in a Callable.
  expected.sym("core-group").i32(1).sym("callable").boolean(false);
  // Six zero counts, as many as the lists a Callable takes between its optional first argument and
  // its result type. Empty lists still write their count, so a reader never has to guess whether a
  // list is there.
  for (int k = 0; k < 6; ++k) expected.i32(0);
  // After the result type come the zero count of locals and the body block, itself a symbol
  // followed by its statement count.
  expected.special("VOID").i32(0).sym("block").i32(0);
  EXPECT_EQ(encoded, expected.bytes());
  // SHA-256 of the group domain, 22, 15, the length and these bytes.
  EXPECT_EQ(definitionGroupId(encoded).toString(), "d4f707c2df7917b9403c5f6bc97dba0684cc569e1e7d15e67ff9ccf9bcf0e556");
}

TEST(CoreCodecTest, MethodSignatureWithNullableExternalReturnType) {
  Tokens expected;
  expected.sym("method-signature").str("getMessage");
  expected.sym("declared-type").sym("user-type").recursive(0).sym("POLYMORPHIC").sym("NON_NULL").i32(0);
  // The two zeros are the counts of type parameters and of parameter types, both empty here.
  expected.i32(0).i32(0);
  expected.sym("declared-type").sym("user-type").sym("external-definition").raw(kGroupAB).i32(4);
  // The 1 counts the type arguments of the result, and the argument follows at once. A declared
  // type ends with this list, so nothing closes it.
  expected.sym("IDENTITY").sym("NULLABLE").i32(1).builtinType("std.core.String");
  // These bytes serve two checks, the token order and a digest. The digest's domain is given an
  // explicit length of 23 because its 22 characters are followed by a NUL, which a view made from
  // a plain C string would drop.
  const Bytes encoded = CoreCodec::encodeDefinition(getMessageSignature());
  EXPECT_EQ(encoded, expected.bytes());
  // The member identity this payload gives under the member domain.
  EXPECT_EQ(ids::ContentHasher::hash(std::string_view("vesk:runtime:member:v1\0", 23), kProgramIdentityVersion, encoded)
                .toString(),
            "4069c0dc6b02dcc5837fb529ac861e693ba7c9880126a82fe762c63f841e0019");
}

TEST(CoreCodecTest, IfStatementComparingALocalWithNull) {
  auto nullableValue = user(member(0), CoreValueCategory::VALUE, CoreNullability::NULLABLE);
  auto nullType = special(CoreType::SpecialKind::NULL_);
  // The operands surround the operator in the constructor, but the encoding puts EQUAL before both
  // of them and the Boolean result type after them.
  auto condition = std::make_shared<const CoreExpression::Binary>(
      0, std::make_shared<const CoreExpression::LocalRead>(0, 1, nullableValue), ir::CoreBinaryOperator::EQUAL,
      std::make_shared<const CoreExpression::NullLiteral>(0, nullType), booleanType());
  auto thenBlock = block({std::make_shared<const CoreStatement::ReturnStatement>(
      0, std::make_shared<const CoreExpression::NullLiteral>(0, nullType))});
  // The else branch is an empty block, not a null pointer, and it is written as a block with count
  // 0.
  auto statement = std::make_shared<const CoreStatement::IfStatement>(0, condition, thenBlock, block({}));

  Tokens expected;
  expected.sym("if").sym("binary").sym("EQUAL");
  expected.sym("local-read")
      .i32(1)
      .sym("declared-type")
      .sym("user-type")
      .recursive(0)
      .sym("VALUE")
      .sym("NULLABLE")
      .i32(0);
  // The first type belongs to the null literal and the second closes the binary expression. Since
  // children are written in full before the parent goes on, no end marker is needed.
  expected.sym("null").special("NULL").builtinType("std.core.Boolean");
  // The true after return says that a value follows; a return without a value writes false and
  // stops there.
  expected.sym("block").i32(1).sym("return").boolean(true).sym("null").special("NULL");
  expected.sym("block").i32(0);
  CanonicalWriter writer;
  // writeStatement appends to the caller's writer with no group or definition header, so the
  // expected bytes start directly at the if symbol.
  CoreCodec::writeStatement(writer, statement);
  EXPECT_EQ(writer.bytes(), expected.bytes());
}

TEST(CoreCodecTest, SortedListsFollowTheUnsignedBytesOfTheirKeys) {
  auto self = user(member(0), CoreValueCategory::IDENTITY);
  // Target and self type are the same in all three entries, so the slot alone tells them apart and
  // decides their order.
  auto entry = [&](ids::DefinitionReferencePtr slot) { return ir::CoreMethodDispatch(slot, member(9), self); };
  // Given as external, 5, 1 and expected as 1, 5, external. The two kinds of key first differ in
  // the last byte of the symbol length, 16 for recursive-member against 19 for
  // external-definition, which places the external slot last whatever its hash or index.
  auto aggregate = aggregateWithDispatch({entry(external(0x01, 2)), entry(member(5)), entry(member(1))});
  Tokens dispatch;
  dispatch.i32(3);
  for (auto slot : {Tokens().recursive(1), Tokens().recursive(5),
                    Tokens().sym("external-definition").raw(Bytes(32, 0x01)).i32(2)}) {
    dispatch.then(slot)
        .recursive(9)
        .sym("declared-type")
        .sym("user-type")
        .recursive(0)
        .sym("IDENTITY")
        .sym("NON_NULL")
        .i32(0);
  }
  const Bytes encoded = CoreCodec::encodeDefinition(aggregate);
  // The run is searched for because the rest of the aggregate does not matter here. It begins with
  // the count 3 and holds the entries back to back, so a wrong order or an extra token between
  // them is not found.
  EXPECT_NE(std::search(encoded.begin(), encoded.end(), dispatch.bytes().begin(), dispatch.bytes().end()),
            encoded.end());

  // Declared methods: written 1, 2, 3; the model keeps its own order.
  auto interface = std::make_shared<const ir::CoreDefinition::Interface>(
      nominal("Shape"), std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{},
      std::vector<ids::DefinitionReferencePtr>{member(3), member(1), member(2)});
  Tokens methods;
  methods.i32(3).recursive(1).recursive(2).recursive(3);
  const Bytes interfaceBytes = CoreCodec::encodeDefinition(interface);
  // Without this guard a shorter output would make end() minus size point before the start of the
  // buffer. The comparison uses the end because the declared methods are the last list an
  // interface writes.
  ASSERT_GE(interfaceBytes.size(), methods.size());
  EXPECT_TRUE(std::equal(methods.bytes().begin(), methods.bytes().end(), interfaceBytes.end() - methods.size()));
  // The casts are unchecked and hold because the interface was built just above with member(3) in
  // first place. Sorting therefore has to work on a copy or on an index list, not on the model's
  // own vector.
  EXPECT_EQ(static_cast<const ids::DefinitionReference::RecursiveMember&>(
                *static_cast<const ir::CoreDefinition::Interface&>(*interface).declaredMethods()[0])
                .memberIndex(),
            3);

  // Two external references to one group sort by member index; a byte 0x80
  // sorts after 0x7F; equal keys keep their list order (stable).
  auto parents = std::vector<ir::CoreTypePtr>{user(external(0x80, 0), CoreValueCategory::POLYMORPHIC),
                                              user(external(0x7F, 1), CoreValueCategory::POLYMORPHIC),
                                              user(external(0x7F, 0), CoreValueCategory::POLYMORPHIC)};
  // The parents go in as 0x80/0, 0x7F/1, 0x7F/0 and must come out as 0x7F/0, 0x7F/1, 0x80/0. A
  // comparison through signed char would read 0x80 as -128 and put it first.
  auto withParents = std::make_shared<const ir::CoreDefinition::Interface>(
      nominal("Shape"), std::vector<ir::CoreTypeParameter>{}, parents, std::vector<ids::DefinitionReferencePtr>{});
  Tokens expectedParents;
  expectedParents.i32(3);
  for (auto [fill, index] : {std::pair<std::uint8_t, int>{0x7F, 0}, {0x7F, 1}, {0x80, 0}}) {
    expectedParents.sym("declared-type").sym("user-type").sym("external-definition").raw(Bytes(32, fill)).i32(index);
    expectedParents.sym("POLYMORPHIC").sym("NON_NULL").i32(0);
  }
  // This zero is the count of the empty method list that follows the parents; it has to be part of
  // the expectation because the comparison runs up to the last byte.
  expectedParents.i32(0);
  const Bytes parentBytes = CoreCodec::encodeDefinition(withParents);
  EXPECT_TRUE(std::equal(expectedParents.bytes().begin(), expectedParents.bytes().end(),
                         parentBytes.end() - expectedParents.size()));

  // Witnesses with equal requirement keys keep their order.
  auto witness = [](std::int32_t target) {
    // The requirement is member(1) for both witnesses and only the target differs, which makes
    // their sort keys equal.
    return ir::CoreWitness(member(1), std::make_shared<const ir::CoreWitnessTarget::Callable>(member(target)));
  };
  // The targets are given as 7, then 6. A sort that used the whole witness as its key, or one that
  // is not stable, could write 6 first and change the encoding of an unchanged model.
  auto conformance =
      ir::CoreConformance(user(external(0x02, 0), CoreValueCategory::POLYMORPHIC), {witness(7), witness(6)});
  CanonicalWriter writer;
  CoreCodec::writeConformance(writer, conformance);
  Tokens expectedConformance;
  expectedConformance.sym("declared-type").sym("user-type").sym("external-definition").raw(Bytes(32, 0x02)).i32(0);
  expectedConformance.sym("POLYMORPHIC").sym("NON_NULL").i32(0).i32(2);
  expectedConformance.recursive(1).sym("callable-witness").recursive(7);
  expectedConformance.recursive(1).sym("callable-witness").recursive(6);
  EXPECT_EQ(writer.bytes(), expectedConformance.bytes());
}

TEST(CoreCodecTest, PrivateFieldsWriteAPositionAndPrivateTypesAName) {
  ir::CoreField field(ir::CoreVisibility::PRIVATE, "count", 0, builtin("std.core.Integer"), {}, std::nullopt);
  auto aggregate = std::make_shared<const ir::CoreDefinition::Aggregate>(
      nominal("Counter", ir::CoreVisibility::PRIVATE), ir::CoreAggregateKind::VALUE, CoreValueCategory::VALUE,
      std::vector<ir::CoreTypeParameter>{}, std::nullopt, 1, std::vector<ir::CoreField>{field},
      std::vector<ir::CoreMethodDispatch>{}, std::vector<ids::DefinitionReferencePtr>{},
      std::vector<ir::CoreConformance>{});
  Tokens expected;
  // The nominal type is written in place: its texts, then the visibility symbol, then a flag and
  // the path that the flag announces on the next line.
  expected.sym("aggregate").sym("nominal-type").str("app").i32(3).str("app.model").str("Counter").sym("PRIVATE");
  // The two VALUE symbols stand for the aggregate kind and the value category. The 0 counts the
  // type parameters, false is the absent optional after them, and 1 is the integer passed to the
  // constructor next.
  expected.boolean(true).str("app/model.vesk").sym("VALUE").sym("VALUE").i32(0).boolean(false).i32(1);
  // After the field's type come 0 for its empty interceptor list and false for the initializer it
  // does not have.
  expected.i32(1).i32(1).str("count").i32(0).builtinType("std.core.Integer").i32(0).boolean(false);
  // The three lists that end an aggregate are empty here: method dispatch, method references and
  // conformances.
  expected.i32(0).i32(0).i32(0);
  EXPECT_EQ(CoreCodec::encodeDefinition(aggregate), expected.bytes());
}

TEST(CoreCodecTest, LocalsWriteKindBeforeType) {
  using ir::CoreLocal;
  // The numbers in this model fit together: parameters a and b carry 0 and 1, the indexes of the
  // PARAMETER locals with the same types, and the list holding 2 names the REIFIED_TYPE local.
  // Keep them in step when changing the fixture.
  auto callable = std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{ir::CoreTypeParameter(0, std::nullopt, std::nullopt)},
      std::vector<ir::CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreCallableParameter>{ir::CoreCallableParameter("a", textType(), 0, {}),
                                             ir::CoreCallableParameter("b", parameterType(0), 1, {})},
      std::vector<std::int32_t>{2}, std::vector<ir::CoreInterceptor>{}, special(CoreType::SpecialKind::VOID),
      std::vector<CoreLocal>{CoreLocal(0, textType(), CoreLocal::Kind::PARAMETER),
                             CoreLocal(1, parameterType(0), CoreLocal::Kind::PARAMETER),
                             CoreLocal(2, special(CoreType::SpecialKind::DYNAMIC), CoreLocal::Kind::REIFIED_TYPE)},
      block({}));
  Tokens local;
  // These are the bytes of local 1: its index, its kind, then its type. With the type ahead of the
  // kind, the type's tokens would separate the index from PARAMETER and the search would find
  // nothing.
  local.i32(1).sym("PARAMETER").sym("type-parameter").i32(0).sym("NON_NULL");
  const Bytes encoded = CoreCodec::encodeDefinition(callable);
  EXPECT_NE(std::search(encoded.begin(), encoded.end(), local.bytes().begin(), local.bytes().end()), encoded.end());
}

TEST(CoreCodecTest, NodeIndexesAreNotWritten) {
  // Numbers the block, the statement and the literal as base, base + 1 and base + 2, so the two
  // calls below build equal bodies with indexes 1 to 3 and 40 to 42.
  auto body = [](std::int32_t base) {
    auto literal = std::make_shared<const CoreExpression::Literal>(base + 2, ir::CoreLiteralValue::ofInteger(4),
                                                                   builtin("std.core.Integer"));
    return block({std::make_shared<const CoreStatement::ExpressionStatement>(base + 1, literal)}, base);
  };
  const Bytes first = CoreCodec::encodeGroup({function(body(1))});
  const Bytes second = CoreCodec::encodeGroup({function(body(40))});
  EXPECT_EQ(first, second);
  // The id is computed from the encoded bytes. If a node index got into them, renumbering a body
  // would give the same code a new identity.
  EXPECT_EQ(definitionGroupId(first), definitionGroupId(second));
}

TEST(CoreCodecTest, BodyProductions) {
  auto integer = builtin("std.core.Integer");
  auto list = builtin("std.core.List", {integer});
  // The leading 0 is the node index, which has no effect on the bytes; the second number is the
  // local that is read.
  auto local = [&](std::int32_t index) { return std::make_shared<const CoreExpression::LocalRead>(0, index, integer); };
  auto intLiteral = [&](std::int32_t value) {
    return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofInteger(value), integer);
  };
  // The expected counterpart of the local helper above. Both fix the type to Integer, so a change
  // to one must be made to the other.
  auto localTokens = [](std::int32_t index) {
    return Tokens().sym("local-read").i32(index).builtinType("std.core.Integer");
  };
  auto listIteration = std::make_shared<const ir::CoreIteration::Builtin>(abi::IntrinsicId::LIST_ITERATOR);

  // As the writer starts empty, expected covers everything a lambda writes, even where it writes
  // two nodes in a row.
  struct Case {
    const char* name;
    std::function<void(CanonicalWriter&)> write;
    Tokens expected;
  };
  // The lambdas capture the helpers above by reference, so the table must not outlive this
  // function. In many rows an optional child appears as a flag: false alone when it is absent,
  // true followed by the child when it is present.
  const std::vector<Case> cases = {
      {"return without value",
       [&](CanonicalWriter& w) {
         CoreCodec::writeStatement(w, std::make_shared<const CoreStatement::ReturnStatement>(0, nullptr));
       },
       Tokens().sym("return").boolean(false)},
      {"for without index local",
       [&](CanonicalWriter& w) {
         // The absent index local takes up one false and no placeholder number, so the iterable
         // follows directly after it.
         CoreCodec::writeStatement(w, std::make_shared<const CoreStatement::ForStatement>(
                                          0, 2, 3, std::nullopt, local(1), block({}), listIteration));
       },
       Tokens()
           .sym("for")
           .i32(2)
           .i32(3)
           .boolean(false)
           .then(localTokens(1))
           .sym("block")
           .i32(0)
           .sym("builtin")
           .sym("LIST_ITERATOR")},
      {"for with index local 7",
       [&](CanonicalWriter& w) {
         // With an index local the flag becomes true and 7 comes right after it; the other tokens
         // are the same as in the row above.
         CoreCodec::writeStatement(
             w, std::make_shared<const CoreStatement::ForStatement>(0, 2, 3, 7, local(1), block({}), listIteration));
       },
       Tokens()
           .sym("for")
           .i32(2)
           .i32(3)
           .boolean(true)
           .i32(7)
           .then(localTokens(1))
           .sym("block")
           .i32(0)
           .sym("builtin")
           .sym("LIST_ITERATOR")},
      {"try with two catches and no finally",
       [&](CanonicalWriter& w) {
         // The clauses name members 4 and 3, and the encoding keeps that order. Unlike dispatch
         // entries or parents, catches must not be sorted, because their order decides which
         // handler is tried first.
         std::vector<ir::CoreCatchClause> catches{
             ir::CoreCatchClause(user(member(4), CoreValueCategory::IDENTITY), 5, block({})),
             ir::CoreCatchClause(user(member(3), CoreValueCategory::IDENTITY), 6, block({}))};
         // The null last argument is the finally block, which appears as the closing false.
         CoreCodec::writeStatement(w,
                                   std::make_shared<const CoreStatement::TryStatement>(0, block({}), catches, nullptr));
       },
       Tokens()
           .sym("try")
           .sym("block")
           .i32(0)
           .i32(2)
           .sym("declared-type")
           .sym("user-type")
           .recursive(4)
           .sym("IDENTITY")
           .sym("NON_NULL")
           .i32(0)
           .i32(5)
           .sym("block")
           .i32(0)
           .sym("declared-type")
           .sym("user-type")
           .recursive(3)
           .sym("IDENTITY")
           .sym("NON_NULL")
           .i32(0)
           .i32(6)
           .sym("block")
           .i32(0)
           .boolean(false)},
      {"double literal 1.0",
       [&](CanonicalWriter& w) {
         // The expected number is the bit pattern of 1.0 read as an integer: 1023 times 2 to the
         // power of 52, or 0x3FF0000000000000.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Literal>(
                                           0, ir::CoreLiteralValue::ofDouble(1.0), builtin("std.core.Double")));
       },
       Tokens().sym("literal").sym("double").i64(4607182418800017408LL).builtinType("std.core.Double")},
      {"long literal 1",
       [&](CanonicalWriter& w) {
         // A long and an integer of equal value differ in the symbol, in the payload width of
         // eight against four bytes, and in the type, so the two literals cannot share an
         // encoding.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Literal>(
                                           0, ir::CoreLiteralValue::ofLong(1), builtin("std.core.Long")));
       },
       Tokens().sym("literal").sym("long").i64(1).builtinType("std.core.Long")},
      {"integer literal 1", [&](CanonicalWriter& w) { CoreCodec::writeExpression(w, intLiteral(1)); },
       Tokens().sym("literal").sym("integer").i32(1).builtinType("std.core.Integer")},
      {"code point literal",
       [&](CanonicalWriter& w) {
         // A code point uses the integer form with its numeric value; the type at the end is what
         // separates it from an Integer literal of 32.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Literal>(
                                           0, ir::CoreLiteralValue::ofInteger(32), builtin("std.core.CodePoint")));
       },
       Tokens().sym("literal").sym("integer").i32(32).builtinType("std.core.CodePoint")},
      {"NaN keeps its payload",
       [&](CanonicalWriter& w) {
         // All exponent bits are set and the low bits are 0x123, which makes this a NaN. Turning
         // it into one standard NaN would lose those bits, and a comparison of doubles could not
         // show it, since NaN is unequal to itself.
         CoreCodec::writeExpression(w,
                                    std::make_shared<const CoreExpression::Literal>(
                                        0, ir::CoreLiteralValue::ofDouble(std::bit_cast<double>(0x7FF0000000000123ULL)),
                                        builtin("std.core.Double")));
       },
       Tokens().sym("literal").sym("double").i64(0x7FF0000000000123LL).builtinType("std.core.Double")},
      {"text and boolean literals",
       [&](CanonicalWriter& w) {
         // Both literals go into one writer, so the row also shows that neighbouring encodings are
         // joined without a separator.
         CoreCodec::writeExpression(
             w, std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofText("hi"), textType()));
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Literal>(
                                           0, ir::CoreLiteralValue::ofBoolean(true), booleanType()));
       },
       Tokens()
           .sym("literal")
           .sym("string")
           .str("hi")
           .builtinType("std.core.String")
           .sym("literal")
           .sym("boolean")
           .boolean(true)
           .builtinType("std.core.Boolean")},
      {"expression element 5", [&](CanonicalWriter& w) { CoreCodec::writeCollectionElement(w, intLiteral(5)); },
       Tokens().sym("element").sym("literal").sym("integer").i32(5).builtinType("std.core.Integer")},
      {"conditional element without else",
       [&](CanonicalWriter& w) {
         // The condition comes first, then the chosen element, which is a plain expression and so
         // gets its own element symbol. The final false is the null else element.
         CoreCodec::writeCollectionElement(
             w, std::make_shared<const ir::CoreCollectionElement::Conditional>(0, local(1), intLiteral(2), nullptr));
       },
       Tokens()
           .sym("conditional-element")
           .then(localTokens(1))
           .sym("element")
           .sym("literal")
           .sym("integer")
           .i32(2)
           .builtinType("std.core.Integer")
           .boolean(false)},
      {"repeated element",
       [&](CanonicalWriter& w) {
         // The iteration stands before the body element here, whereas a for statement writes its
         // body block before the iteration.
         CoreCodec::writeCollectionElement(w, std::make_shared<const ir::CoreCollectionElement::Repeated>(
                                                  0, 4, 5, std::nullopt, local(1), listIteration, local(5)));
       },
       Tokens()
           .sym("repeated-element")
           .i32(4)
           .i32(5)
           .boolean(false)
           .then(localTokens(1))
           .sym("builtin")
           .sym("LIST_ITERATOR")
           .sym("element")
           .then(localTokens(5))},
      {"variant pattern without arguments",
       [&](CanonicalWriter& w) {
         // The empty argument list still writes its count, so the name is followed by 0.
         CoreCodec::writePattern(
             w, std::make_shared<const ir::CorePattern::Variant>("None", std::vector<ir::CorePatternPtr>{}));
       },
       Tokens().sym("variant-pattern").str("None").i32(0)},
      {"wildcard and binding patterns",
       [&](CanonicalWriter& w) {
         // The wildcard has no children and is a single symbol, so the binding pattern starts
         // right after it in the same buffer.
         CoreCodec::writePattern(w, ir::CorePattern::Wildcard::instance());
         // A runtime type is its type followed by a counted list of captures. Here that gives the
         // type parameter tokens, the count 1, and the capture's own two numbers, 0 and 2.
         CoreCodec::writePattern(w, std::make_shared<const ir::CorePattern::Binding>(
                                        3, ir::CoreRuntimeType(parameterType(0), {ir::CoreTypeCapture(0, 2)})));
       },
       Tokens()
           .sym("wildcard-pattern")
           .sym("binding-pattern")
           .i32(3)
           .sym("type-parameter")
           .i32(0)
           .sym("NON_NULL")
           .i32(1)
           .i32(0)
           .i32(2)},
      {"parameter-provided has no type",
       [&](CanonicalWriter& w) {
         // The number is the sole payload. Adding a result type here, as most expressions have,
         // would shift whatever comes next.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::ParameterProvided>(0, 2));
       },
       Tokens().sym("parameter-provided").i32(2)},
      {"let has no type",
       [&](CanonicalWriter& w) {
         // The local index comes first, then the bound value, then the body. Its type can be read
         // from the body, which ends with its own type.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Let>(0, 3, intLiteral(1), local(3)));
       },
       Tokens()
           .sym("let")
           .i32(3)
           .sym("literal")
           .sym("integer")
           .i32(1)
           .builtinType("std.core.Integer")
           .then(localTokens(3))},
      {"binary writes the operator first",
       [&](CanonicalWriter& w) {
         // The constructor takes left, operator, right, so the writer has to reorder them: ADD,
         // local 1, local 2, then the result type.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Binary>(
                                           0, local(1), ir::CoreBinaryOperator::ADD, local(2), integer));
       },
       Tokens().sym("binary").sym("ADD").then(localTokens(1)).then(localTokens(2)).builtinType("std.core.Integer")},
      {"intrinsic writes nullSafe before its dependencies",
       [&](CanonicalWriter& w) {
         // The constructor takes the type list before the true flag, but in the bytes the flag
         // stands before that list and its count of 1. The false ahead of the flag is the absent
         // optional that follows the empty argument list.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::Intrinsic>(
                                           0, abi::IntrinsicId::SIZE, local(1), std::vector<ir::CoreArgument>{},
                                           std::nullopt, std::vector<ir::CoreTypePtr>{textType()}, true, integer));
       },
       Tokens()
           .sym("intrinsic")
           .sym("SIZE")
           .boolean(true)
           .then(localTokens(1))
           .i32(0)
           .boolean(false)
           .boolean(true)
           .i32(1)
           .builtinType("std.core.String")
           .builtinType("std.core.Integer")},
      {"collection literal writes the materializer first",
       [&](CanonicalWriter& w) {
         // The list type appears twice in the result. The first copy belongs to the runtime type
         // and is closed by 0 for its empty captures; the second is the type of the expression
         // itself.
         CoreCodec::writeExpression(w, std::make_shared<const CoreExpression::CollectionLiteral>(
                                           0, std::vector<ir::CoreCollectionElementPtr>{intLiteral(5)},
                                           abi::IntrinsicId::LIST_CONSTRUCT, ir::CoreRuntimeType(list, {}), list));
       },
       Tokens()
           .sym("collection-literal")
           .sym("LIST_CONSTRUCT")
           .i32(1)
           .sym("element")
           .sym("literal")
           .sym("integer")
           .i32(5)
           .builtinType("std.core.Integer")
           .sym("declared-type")
           .sym("builtin-type")
           .str("std.core.List")
           .sym("VALUE")
           .sym("NON_NULL")
           .i32(1)
           .builtinType("std.core.Integer")
           .i32(0)
           .sym("declared-type")
           .sym("builtin-type")
           .str("std.core.List")
           .sym("VALUE")
           .sym("NON_NULL")
           .i32(1)
           .builtinType("std.core.Integer")},
      {"index with a write intrinsic",
       [&](CanonicalWriter& w) {
         // The read intrinsic is written without a flag, while the write intrinsic is optional and
         // comes after a true.
         CoreCodec::writeExpression(
             w, std::make_shared<const CoreExpression::Index>(0, local(1), local(2), abi::IntrinsicId::LIST_INDEX_READ,
                                                              abi::IntrinsicId::LIST_INDEX_WRITE, integer));
       },
       Tokens()
           .sym("index")
           .then(localTokens(1))
           .then(localTokens(2))
           .sym("LIST_INDEX_READ")
           .boolean(true)
           .sym("LIST_INDEX_WRITE")
           .builtinType("std.core.Integer")},
      {"intrinsic assignment without index, break",
       [&](CanonicalWriter& w) {
         // The null index leaves a false between the target and the assigned value, so the form
         // with an index and the form without one cannot be confused.
         CoreCodec::writeStatement(w, std::make_shared<const CoreStatement::IntrinsicAssignment>(
                                          0, abi::IntrinsicId::PAIR_FIRST_WRITE, local(1), nullptr, local(2)));
         CoreCodec::writeStatement(w, std::make_shared<const CoreStatement::BreakStatement>(0));
       },
       Tokens()
           .sym("intrinsic-assignment")
           .sym("PAIR_FIRST_WRITE")
           .then(localTokens(1))
           .boolean(false)
           .then(localTokens(2))
           .sym("break")},
      {"function type writes nullability first",
       [&](CanonicalWriter& w) {
         // The constructor takes nullability last, but it is written right after the symbol, ahead
         // of the result type and the counted parameter types. The reference type below has no
         // nullability token of its own.
         CoreCodec::writeType(w, std::make_shared<const CoreType::Function>(
                                     integer, std::vector<ir::CoreTypePtr>{textType()}, CoreNullability::NULLABLE));
         CoreCodec::writeType(w, std::make_shared<const CoreType::Reference>(integer));
       },
       Tokens()
           .sym("function-type")
           .sym("NULLABLE")
           .builtinType("std.core.Integer")
           .i32(1)
           .builtinType("std.core.String")
           .sym("reference-type")
           .builtinType("std.core.Integer")},
  };
  for (const auto& c : cases) {
    CanonicalWriter writer;
    c.write(writer);
    // Comparing the hex text gives the same verdict as comparing the bytes, but a failure prints
    // both sequences in readable form.
    EXPECT_EQ(hex(writer.bytes()), hex(c.expected.bytes())) << c.name;
  }
}

TEST(CoreCodecTest, KindsWithoutProductionAreRefused) {
  auto integer = builtin("std.core.Integer");
  auto local = std::make_shared<const CoreExpression::LocalRead>(0, 1, integer);
  ir::CoreFieldReference field(member(0), 0);
  // The table holds statements, so the four expressions are wrapped in expression statements,
  // while ReferenceAssignment is a statement already and goes in directly.
  const std::vector<std::pair<ir::CoreStatementPtr, std::string>> cases = {
      {std::make_shared<const CoreStatement::ExpressionStatement>(
           0, std::make_shared<const CoreExpression::AddressLocal>(0, 1, integer)),
       "AddressLocal has no canonical encoding"},
      {std::make_shared<const CoreStatement::ExpressionStatement>(
           0, std::make_shared<const CoreExpression::AddressField>(0, local, field, integer)),
       "AddressField has no canonical encoding"},
      {std::make_shared<const CoreStatement::ExpressionStatement>(
           0, std::make_shared<const CoreExpression::Dereference>(0, local, integer)),
       "Dereference has no canonical encoding"},
      {std::make_shared<const CoreStatement::ExpressionStatement>(
           0, std::make_shared<const CoreExpression::CopyObject>(0, local, false, integer)),
       "CopyObject has no canonical encoding"},
      {std::make_shared<const CoreStatement::ReferenceAssignment>(0, local, local),
       "ReferenceAssignment has no canonical encoding"},
  };
  for (const auto& [statement, message] : cases) {
    // Encoding a whole group puts the refused node several levels deep, so the failure has to come
    // up through definition, function body and block unchanged.
    expectFailureContaining<NoMatchingCaseFailure>([&] { CoreCodec::encodeGroup({function(block({statement}))}); },
                                                   message);
  }

  // Call interception has no production.
  auto intercepted = std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreCallableParameter>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreInterceptor>{ir::CoreInterceptor(member(0), {})}, special(CoreType::SpecialKind::VOID),
      std::vector<ir::CoreLocal>{}, block({}));
  // One interceptor on the callable itself is enough for a refusal. An empty list passes, as the
  // other callables in these tests show, and interceptors on parameters are encoded.
  expectFailureContaining<UnsupportedOperationFailure>([&] { CoreCodec::encodeDefinition(intercepted); },
                                                       "callable interceptors have no canonical encoding");

  auto pending = std::make_shared<const CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(ids::PendingDefinitionReference::of("List", "app")),
      std::vector<ir::CoreTypePtr>{}, CoreValueCategory::IDENTITY, CoreNullability::NON_NULL);
  // A pending reference is made from names alone and has neither a member index nor a group hash
  // to write. Even asking for a sort key must fail, or a list could be ordered by a reference that
  // is resolved later.
  expectFailureContaining<IllegalStateFailure>([&] { CoreCodec::typeKey(pending); },
                                               "pending definition reference cannot be encoded");

  // A mapper that returns null gets the same named failure as a null reference passed in on the
  // next line, so the result is checked after mapping too.
  expectFailureContaining<NullPointerFailure>(
      [&] { CoreCodec::referenceBytes(member(1), [](const ids::CoreDefinitionLinkPtr&) { return nullptr; }); },
      "reference");
  expectFailureContaining<NullPointerFailure>([&] { CoreCodec::referenceBytes(nullptr); }, "reference");
  expectFailureContaining<NullPointerFailure>([&] { CoreCodec::encodeDefinition(nullptr); }, "definition");
}

// Field and parameter interceptors: the symbol, the annotation reference, then
// the values as annotation values; decoding gives the same records, and those
// encode to the same bytes.
TEST(CoreCodecTest, FieldAndParameterInterceptorsRoundTripByteForByte) {
  using V = ir::CoreAnnotationValue;
  const auto integer = builtin("std.core.Integer");
  const auto classOfAny = builtin("std.core.Class", {special(CoreType::SpecialKind::DYNAMIC)});
  // The values cover two literals, a nested list, a class reference and null. Each pairs a type
  // with its content, so the null still says that it is a nullable String.
  const std::vector<V> values{
      V(integer, std::make_shared<const V::Literal>(std::int32_t{5})),
      V(textType(), std::make_shared<const V::Literal>(std::string("code"))),
      V(builtin("std.core.List", {integer}),
        std::make_shared<const V::ListValue>(std::vector<V>{V(integer, std::make_shared<const V::Literal>(1))})),
      V(classOfAny, std::make_shared<const ir::CoreAnnotationReference::ClassReference>(integer)),
      V(builtin("std.core.String", {}, CoreNullability::NULLABLE), V::Null::instance()),
  };
  // Both interceptors refer to one group, at member 3 with five values and at member 4 with none,
  // so the round trip covers a filled and an empty value list.
  const ir::CoreInterceptor minimum(external(0xAB, 3), values);
  const ir::CoreInterceptor positive(external(0xAB, 4), {});
  auto aggregate = std::make_shared<const ir::CoreDefinition::Aggregate>(
      nominal("Guarded"), ir::CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY,
      std::vector<ir::CoreTypeParameter>{}, std::nullopt, 1,
      std::vector<ir::CoreField>{
          ir::CoreField(ir::CoreVisibility::PUBLIC, "x", 0, integer, {minimum, positive}, std::nullopt)},
      std::vector<ir::CoreMethodDispatch>{}, std::vector<ids::DefinitionReferencePtr>{},
      std::vector<ir::CoreConformance>{});
  // The interceptor sits on the parameter; the callable's own interceptor list stays empty, since
  // encoding refuses a callable that has one.
  auto callable = std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreCallableParameter>{ir::CoreCallableParameter("count", integer, 0, {minimum})},
      std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{}, special(CoreType::SpecialKind::VOID),
      std::vector<ir::CoreLocal>{ir::CoreLocal(0, integer, ir::CoreLocal::Kind::PARAMETER)}, block({}));
  const std::vector<std::uint8_t> bytes = CoreCodec::encodeGroup({aggregate, callable});
  const auto decoded = CoreDecoder::decodeGroup(bytes);
  // ASSERT stops here on a wrong count, before decoded[0] and decoded[1] are read.
  ASSERT_EQ(decoded.size(), 2u);
  // This refers into the decoded model, so decoded must stay alive as long as field is used.
  const auto& field = decoded[0]->as<ir::CoreDefinition::Aggregate>()->fields().front();
  // The field's interceptors come back as minimum, then positive, so their list order is part of
  // what the encoding keeps.
  EXPECT_EQ(field.interceptors(), (std::vector<ir::CoreInterceptor>{minimum, positive}));
  EXPECT_EQ(decoded[1]->as<ir::CoreDefinition::Callable>()->parameters().front().interceptors(),
            std::vector<ir::CoreInterceptor>{minimum});
  // Encoding again also covers the parts of both definitions that the two interceptor comparisons
  // do not look at.
  EXPECT_EQ(CoreCodec::encodeGroup(decoded), bytes);

  // The list sits between the field's type and its initializer flag.
  const auto plain = std::make_shared<const ir::CoreDefinition::Aggregate>(
      nominal("Guarded"), ir::CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY,
      std::vector<ir::CoreTypeParameter>{}, std::nullopt, 1,
      std::vector<ir::CoreField>{ir::CoreField(ir::CoreVisibility::PUBLIC, "x", 0, integer, {positive}, std::nullopt)},
      std::vector<ir::CoreMethodDispatch>{}, std::vector<ids::DefinitionReferencePtr>{},
      std::vector<ir::CoreConformance>{});
  const std::vector<std::uint8_t> one = CoreCodec::encodeDefinition(plain);
  // The expected ending starts at the interceptor count, so the check does not depend on how the
  // aggregate's name or the field's type is written.
  std::vector<std::uint8_t> tail = Tokens().i32(1).sym("interceptor").bytes();
  const std::vector<std::uint8_t> annotation = CoreCodec::referenceBytes(external(0xAB, 4));
  tail.insert(tail.end(), annotation.begin(), annotation.end());
  // The first 0 is the interceptor's empty value list and false is the absent initializer. The
  // last three zeros are the aggregate's empty dispatch, method and conformance lists.
  const Bytes rest = Tokens().i32(0).boolean(false).i32(0).i32(0).i32(0).bytes();
  tail.insert(tail.end(), rest.begin(), rest.end());
  ASSERT_GE(one.size(), tail.size());
  // The size is unsigned and iterator arithmetic is signed, hence the cast; the assertion above
  // keeps the start within the buffer.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), one.end() - static_cast<std::ptrdiff_t>(tail.size()))) << hex(one);
}

TEST(CoreCodecTest, TextThatIsNotUnicodeCannotBeEncoded) {
  // The length 6 is three letters plus the three bytes ED A0 80, which would be the surrogate
  // U+D800. The writer's own failure has to reach the caller of encodeDefinition.
  auto signature = std::make_shared<const ir::CoreDefinition::MethodSignature>(
      std::string("get\xED\xA0\x80", 6), user(member(0), CoreValueCategory::POLYMORPHIC),
      std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, textType());
  expectFailureContaining<InvalidArgumentFailure>([&] { CoreCodec::encodeDefinition(signature); },
                                                  "value is not valid Unicode");
}

TEST(CoreCodecTest, TheLinkMapperSeesEveryLinkAndSortKeysFollowIt) {
  // Recursive members become external references of group 0x11 with the
  // member index reversed, so the written order is the reverse of the
  // unmapped one.
  int calls = 0;
  // The return type is spelled out because the two returns may have different pointer types. The
  // cast below is unchecked and relies on the kind test just before it.
  LinkMapper links = [&](const ids::CoreDefinitionLinkPtr& link) -> ids::CoreDefinitionLinkPtr {
    ++calls;
    if (link->kind() != ids::CoreDefinitionLink::Kind::RECURSIVE_MEMBER) return link;
    const auto index = static_cast<const ids::DefinitionReference::RecursiveMember&>(*link).memberIndex();
    // Reverses the order: members 1, 2 and 3 become indexes 9, 8 and 7.
    return external(0x11, 10 - index);
  };
  auto interface = std::make_shared<const ir::CoreDefinition::Interface>(
      nominal("Shape"), std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{},
      std::vector<ids::DefinitionReferencePtr>{member(1), member(2), member(3)});
  const Bytes encoded = CoreCodec::encodeDefinition(interface, links);
  Tokens methods;
  methods.i32(3);
  // Index 7 comes from member 3, so the methods are written in the order 3, 2, 1. If the keys were
  // taken from the unmapped links, the output would read 9, 8, 7.
  for (int index : {7, 8, 9}) methods.sym("external-definition").raw(Bytes(32, 0x11)).i32(index);
  EXPECT_TRUE(std::equal(methods.bytes().begin(), methods.bytes().end(), encoded.end() - methods.size()));
  // Three is a lower bound, because a link may be mapped once for its sort key and again when it
  // is written. A mapper must therefore give the same answer for the same link.
  EXPECT_GE(calls, 3);
  // The mapper applies to a single reference as well: member 4 becomes index 10 - 4 = 6.
  EXPECT_EQ(CoreCodec::referenceBytes(member(4), links),
            Tokens().sym("external-definition").raw(Bytes(32, 0x11)).i32(6).bytes());
}

TEST(CoreCodecTest, SortKeysCompareAsUnsignedBytesWithPrefixesFirst) {
  // The third value is compared exactly, so compareKeys has to return -1, 0 or 1 and not just a
  // number with the right sign. A key that is a prefix of another comes first even when the extra
  // byte is 0, as with {1, 2} and {1, 2, 0}.
  const std::vector<std::tuple<Bytes, Bytes, int>> cases = {
      {{0x7F}, {0x80}, -1}, {{0x80}, {0x7F}, 1}, {{1, 2}, {1, 2, 0}, -1},
      {{}, {}, 0},          {{5, 5}, {5, 5}, 0}, {{}, {0}, -1},
  };
  for (const auto& [a, b, expected] : cases) EXPECT_EQ(compareKeys(a, b), expected) << hex(a) << " vs " << hex(b);
  // "recursive-member" (16 bytes) sorts before "external-definition" (19 bytes).
  EXPECT_LT(compareKeys(CoreCodec::referenceBytes(member(99)), CoreCodec::referenceBytes(external(0x00, 0))), 0);
}

}  // namespace
}  // namespace vesk::core::encoding
