/*
 * Checks that the decoder refuses malformed canonical bytes with an exact message and byte offset,
 * and that it accepts input just inside the limits. Inputs are written token by token with Tokens,
 * so expected offsets are sums of token sizes: a symbol or string takes five bytes plus its text,
 * an i32 takes five and a boolean two. Shared openings such as functionHead keep those sums short,
 * and expectRefused runs a decode call and compares the whole failure text. The last tests probe
 * the nesting limits and feed in cut or altered encodings, where only a decoding failure may come
 * out.
 */
#include "runtime/core/encoding/core_decoder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/testing/corpus.hpp"
#include "runtime/core/encoding/tests/encoding_fixtures.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace vesk::core::encoding {
namespace {

using namespace testing;

// The opening of a group of one function without receiver, parameters or
// locals, up to its return type.
Tokens functionHead(std::int32_t members = 1) {
  // The head is 65 bytes long: 15 for the group symbol, 5 for the member count, 13 for the
  // callable symbol, 2 for the receiver flag and 30 for six empty lists. Offsets in the tests
  // below build on this size, so a token added here moves them.
  Tokens t;
  t.sym("core-group").i32(members).sym("callable").boolean(false);
  // The sixth zero, at byte 60, is the interceptor count, which the decoder refuses when it is not
  // zero.
  for (int k = 0; k < 6; ++k) t.i32(0);
  return t;
}

// Adds a VOID return type, a zero local count and a block without statements, which makes a
// complete group of 111 bytes.
Tokens emptyFunctionGroup() { return functionHead().special("VOID").i32(0).sym("block").i32(0); }

// Stops after the type parameter count, so the caller appends a type list and the declared
// methods. These tokens take 80 bytes; behind the 20 bytes that open a group, the next token is at
// byte 100.
Tokens interfaceHead() {
  return Tokens()
      .sym("interface")
      .sym("nominal-type")
      .str("app")
      .i32(1)
      .str("app")
      .str("Shape")
      .sym("PUBLIC")
      .boolean(false)
      .i32(0);
}

// The message begins with the offset, so a case pins where decoding stopped as well as why.
struct Malformed {
  const char* name;
  Bytes input;
  std::string message;  // the whole message after "malformed canonical encoding at byte "
};

void expectRefused(const Malformed& c, const std::function<void(const Bytes&)>& decode) {
  // Comparing the whole text makes a wrong offset fail just as a wrong reason does. Handlers are
  // tried in order, so the decoding failure has to come before the general Failure, which reports
  // any other kind as an error.
  try {
    decode(c.input);
    ADD_FAILURE() << c.name << ": accepted";
  } catch (const CanonicalDecodingFailure& failure) {
    EXPECT_EQ(failure.messageText(), "malformed canonical encoding at byte " + c.message) << c.name;
  } catch (const Failure& failure) {
    ADD_FAILURE() << c.name << ": unexpected failure " << failure.toString();
  }
}

TEST(CoreDecoderTest, MalformedGroupsAreRefusedAtTheirOffset) {
  const std::size_t afterHead = functionHead().size();  // the return type starts here
  // Tag 1 announces 0x7FFFFFFF = 2147483647 bytes of text while a single byte follows, so the
  // length has to be compared with what is left of the input.
  Bytes truncatedLength = functionHead().plain({0x01, 0x7F, 0xFF, 0xFF, 0xFF, 'x'}).bytes();
  Bytes badBoolean = emptyFunctionGroup().bytes();
  // Byte 33 is the tag of the boolean and byte 34 its value. The failure names 33, because a bad
  // value is reported at the start of its token.
  badBoolean[34] = 2;  // the receiver flag of the callable
  Bytes trailing = emptyFunctionGroup().bytes();
  // The group before it is complete, so decoding gets as far as byte 111 and the leftover byte
  // itself is the error.
  trailing.push_back(0x02);

  // For the unknown nullability, the tokens after the head take 18 + 17 + 20 + 10 = 65 bytes. For
  // the methods out of order, 20 + 80 bytes and two counts put the first reference at 110; the
  // second, 26 bytes later at 136, is the one refused. Several inputs stop right after the bad
  // token, so the check must act before the decoder asks for more.
  const std::vector<Malformed> cases = {
      {"wrong tag", Tokens().str("core-group").i32(1).bytes(),
       "0: expected symbol token for a definition group, found string token"},
      {"unknown tag", Bytes{0x07, 0, 0, 0, 0}, "0: unknown token tag 7"},
      {"empty input", Bytes{}, "0: the input ends where a token was expected"},
      {"length past the end", truncatedLength,
       std::to_string(afterHead) + ": the token runs past the end of the input (2147483647 bytes needed, 1 left)"},
      {"boolean other than 0 or 1", badBoolean, "33: boolean token holds 2, not 0 or 1"},
      {"trailing bytes", trailing,
       std::to_string(emptyFunctionGroup().size()) + ": 1 trailing bytes after the definition group"},
      {"unknown definition kind", Tokens().sym("core-group").i32(1).sym("callablx").bytes(),
       "20: unknown definition kind \"callablx\""},
      {"unknown constant name",
       functionHead()
           .sym("declared-type")
           .sym("builtin-type")
           .str("std.core.String")
           .sym("VALUE")
           .sym("NON_NUL")
           .i32(0)
           .bytes(),
       std::to_string(afterHead + 65) + ": unknown nullability \"NON_NUL\""},
      {"category a declared type cannot have",
       functionHead()
           .sym("declared-type")
           .sym("builtin-type")
           .str("std.core.String")
           .sym("DYNAMIC")
           .sym("NON_NULL")
           .i32(0)
           .bytes(),
       std::to_string(afterHead + 55) + ": unknown declared type category \"DYNAMIC\""},
      {"negative count", Tokens().sym("core-group").i32(-1).bytes(), "15: list count -1 is negative"},
      {"count beyond the input", Tokens().sym("core-group").i32(1000).sym("x").bytes(),
       "15: list count 1000 exceeds the 6 bytes left"},
      {"group without definitions", Tokens().sym("core-group").i32(0).bytes(),
       "15: definition group has no definitions"},
      {"recursive member outside the group",
       functionHead().sym("declared-type").sym("user-type").recursive(1).sym("VALUE").sym("NON_NULL").i32(0).bytes(),
       std::to_string(afterHead + 32) + ": recursive member 1 is outside its group of 1 definitions"},
      {"negative recursive member", functionHead().sym("declared-type").sym("user-type").recursive(-2).bytes(),
       std::to_string(afterHead + 32) + ": recursive member index -2 is negative"},
      {"callable interceptors",
       Tokens()
           .sym("core-group")
           .i32(1)
           .sym("callable")
           .boolean(false)
           .i32(0)
           .i32(0)
           .i32(0)
           .i32(0)
           .i32(0)
           .i32(1)
           .special("VOID")
           .bytes(),
       "60: callable interceptor lists must be empty"},
      {"declared methods out of order",
       Tokens().sym("core-group").i32(3).then(interfaceHead()).i32(0).i32(2).recursive(2).recursive(1).bytes(),
       "136: declared methods are out of canonical order"},
      {"external reference with a short hash",
       Tokens()
           .sym("core-group")
           .i32(1)
           .then(interfaceHead())
           .i32(0)
           .i32(1)
           .sym("external-definition")
           .raw(Bytes(31, 0))
           .i32(0)
           .bytes(),
       "134: a group hash holds 31 bytes, not 32"},
  };
  // A mismatch is recorded without stopping the loop, so one bad case does not hide the later
  // ones.
  for (const auto& c : cases) expectRefused(c, [](const Bytes& b) { CoreDecoder::decodeGroup(b); });
}

TEST(CoreDecoderTest, EqualSortKeysAreLegal) {
  // The interface, member 0, lists member 1 twice. The order check refuses a step down, such as 2
  // before 1, but lets equal neighbours pass.
  const Bytes bytes = Tokens()
                          .sym("core-group")
                          .i32(2)
                          .then(interfaceHead())
                          .i32(0)
                          .i32(2)
                          .recursive(1)
                          .recursive(1)
                          .sym("method-signature")
                          .str("m")
                          .sym("declared-type")
                          .sym("user-type")
                          .recursive(0)
                          .sym("POLYMORPHIC")
                          .sym("NON_NULL")
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .special("VOID")
                          .bytes();
  const auto group = CoreDecoder::decodeGroup(bytes);
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0]->as<ir::CoreDefinition::Interface>()->declaredMethods().size(), 2u);
  // Encoding again must give both entries back, so neither direction may merge duplicates.
  EXPECT_EQ(CoreCodec::encodeGroup(group), bytes);
}

TEST(CoreDecoderTest, TextMustBeStrictUtf8) {
  // A method signature whose name holds an unpaired surrogate.
  const Bytes bytes = Tokens().sym("method-signature").str(std::string_view("ab\xED\xA0\x80", 5)).bytes();
  // Invalid text is reported at its first bad byte, not at its token: the symbol takes 21 bytes,
  // the tag and length of the string 5, and the two valid letters 2, which gives 28.
  expectRefused({"surrogate in a name", bytes, "28: the string for a text is not valid UTF-8"},
                [](const Bytes& b) { CoreDecoder::decodeDefinition(b); });
  // C0 AF is a two-byte form of the slash, which strict UTF-8 forbids. It starts right after the
  // tag and length, hence offset 5.
  const Bytes symbol = Tokens().sym(std::string_view("\xC0\xAF", 2)).bytes();
  expectRefused({"overlong symbol", symbol, "5: the symbol for a kind or constant name is not valid UTF-8"},
                [](const Bytes& b) { CoreDecoder::decodeReference(b); });
}

TEST(CoreDecoderTest, ModelChecksBecomeDecodingFailuresWithTheirCause) {
  // An aggregate of field count 1 whose one field has ordinal 5.
  const Bytes bytes = Tokens()
                          .sym("aggregate")
                          .sym("nominal-type")
                          .str("app")
                          .i32(1)
                          .str("app")
                          .str("Box")
                          .sym("PUBLIC")
                          .boolean(false)
                          .sym("CLASS")
                          .sym("IDENTITY")
                          .i32(0)
                          .boolean(false)
                          .i32(1)
                          .i32(1)
                          .i32(0)
                          .str("x")
                          .i32(5)
                          .builtinType("std.core.Integer")
                          .i32(0)
                          .boolean(false)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .bytes();
  try {
    CoreDecoder::decodeDefinition(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const CanonicalDecodingFailure& failure) {
    // The rule concerns the fields as a whole, so the offset is the start of the aggregate, 0, and
    // not that of the ordinal.
    EXPECT_EQ(failure.messageText(),
              "malformed canonical encoding at byte 0: invalid aggregate: java.lang.IllegalArgumentException: "
              "aggregate fields must be dense and ordered");
    // This has to be an ASSERT, because the next line dereferences the cause.
    ASSERT_NE(failure.cause(), nullptr);
    EXPECT_EQ(failure.cause()->messageText(), "aggregate fields must be dense and ordered");
  }

  // The second case only lends its bytes to the switch built further down, so its message stays
  // empty and it is not decoded on its own.
  const std::vector<Malformed> cases = {
      {"field visibility",
       Tokens()
           .sym("aggregate")
           .sym("nominal-type")
           .str("a")
           .i32(1)
           .str("")
           .str("B")
           .sym("PUBLIC")
           .boolean(false)
           .sym("CLASS")
           .sym("VALUE")
           .i32(0)
           .boolean(false)
           .i32(1)
           .i32(1)
           .i32(2)
           .bytes(),
       "103: field visibility 2 is neither 0 nor 1"},
      {"captures out of order",
       Tokens().sym("binding-pattern").i32(0).special("DYNAMIC").i32(2).i32(3).i32(0).i32(2).i32(1).bytes(), ""},
      {"blank builtin type id", Tokens().sym("method-signature").str("m").builtinType(" ").bytes(),
       "62: invalid builtin type: java.lang.IllegalArgumentException: builtin type id must not be blank"},
  };
  // The tokens before the visibility take 103 bytes and the input ends with it, so it must be
  // refused before the field name is read.
  expectRefused(cases[0], [](const Bytes& b) { CoreDecoder::decodeDefinition(b); });
  expectRefused(cases[2], [](const Bytes& b) { CoreDecoder::decodeDefinition(b); });

  // Patterns only occur inside bodies: a switch over local 0 with one case.
  const Bytes body = functionHead()
                         .special("VOID")
                         .i32(0)
                         .sym("block")
                         .i32(1)
                         .sym("expression-statement")
                         .sym("switch")
                         .sym("local-read")
                         .i32(0)
                         .special("DYNAMIC")
                         .i32(1)
                         .bytes();
  Bytes withCase = body;
  const Bytes pattern = cases[1].input;
  // The pattern becomes the first case of the switch and the input ends there, so the capture
  // order has to be checked before the rest of the case is read.
  withCase.insert(withCase.end(), pattern.begin(), pattern.end());
  // A capture is a pair of i32 tokens, 10 bytes in all. The pairs here are 3, 0 and 2, 1, so the
  // second one, 10 bytes before the end, steps down from 3 to 2.
  const std::size_t captureAt = withCase.size() - 10;
  expectRefused(
      {"captures out of order", withCase, std::to_string(captureAt) + ": run-time type captures are out of order"},
      [](const Bytes& b) { CoreDecoder::decodeGroup(b); });
}

TEST(CoreDecoderTest, NestingIsBounded) {
  // Types: function types nested 257 deep.
  auto nestedFunctions = [](int depth) {
    Tokens t;
    // A function type writes its return type before its parameter count, so the nested heads come
    // first and the zero counts follow.
    for (int k = 0; k < depth; ++k) t.sym("function-type").sym("NON_NULL");
    t.special("VOID");
    for (int k = 0; k < depth; ++k) t.i32(0);
    return t.bytes();
  };
  // The VOID inside counts as a level too, so 255 function types make 256 levels, the most
  // allowed. One more function type puts VOID on level 257, which starts at byte 256 * 31 = 7936.
  EXPECT_NO_THROW(CoreDecoder::decodeType(nestedFunctions(255)));
  expectRefused({"types", nestedFunctions(256),
                 std::to_string(256 * 31) + ": types and patterns are nested deeper than 256 levels"},
                [](const Bytes& b) { CoreDecoder::decodeType(b); });

  // Nodes: the body block is level 1, its statement level 2, then unary
  // expressions down to a null literal.
  auto nestedBody = [](int levels) {
    Tokens t = functionHead();
    t.special("VOID").i32(0).sym("block").i32(1).sym("expression-statement");
    // The block, the statement and the null literal take three levels, which leaves levels - 3 for
    // unary expressions. A unary expression has its type after its operand, hence the second loop.
    for (int k = 0; k < levels - 3; ++k) t.sym("unary").sym("NOT");
    t.sym("null").special("NULL");
    for (int k = 0; k < levels - 3; ++k) t.special("DYNAMIC");
    return t.bytes();
  };
  const auto deepest = CoreDecoder::decodeGroup(nestedBody(static_cast<int>(ir::kMaxNodeDepth)));
  // The token stream carries no node indexes, so the decoder has to number the tree it builds.
  EXPECT_TRUE(ir::isNumbered(*deepest[0]->as<ir::CoreDefinition::Callable>()->body()));
  // The return type, the local count, the block and its count, the statement, then the unary levels.
  const std::size_t tooDeepAt = functionHead().size() + 26 + 5 + 10 + 5 + 25 + (ir::kMaxNodeDepth - 2) * 18;
  expectRefused({"nodes", nestedBody(static_cast<int>(ir::kMaxNodeDepth) + 1),
                 std::to_string(tooDeepAt) + ": nodes are nested deeper than 1024 levels"},
                [](const Bytes& b) { CoreDecoder::decodeGroup(b); });
}

// Every prefix and every single-byte change of valid encodings either decodes
// or fails with a decoding failure: nothing else escapes, nothing crashes.
TEST(CoreDecoderTest, DamagedInputFailsCleanly) {
  CorpusGenerator generator(99, {{groupOf(0x42), 2}});
  generator.setBodySize(3);
  for (int round = 0; round < 6; ++round) {
    const Bytes bytes = CoreCodec::encodeGroup(generator.group(3));
    // Decoding may also succeed, since a changed byte can give another valid group. Only a failure
    // of another kind counts as an error.
    auto attempt = [](const Bytes& input) {
      try {
        CoreDecoder::decodeGroup(input);
      } catch (const CanonicalDecodingFailure&) {
      } catch (const Failure& failure) {
        ADD_FAILURE() << "escaped: " << failure.toString();
      }
    };
    // Lengths up to 64 are tried one by one; from there the step grows with the length, to 2 at 64
    // and 3 at 128.
    for (std::size_t length = 0; length < bytes.size(); length += 1 + length / 64) {
      attempt(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
      Bytes damaged = bytes;
      // The mask depends on the position, 0x5A at byte 0 and 0x5D at byte 3. A step of 3 also
      // reaches the tag and the four value bytes in turn within a run of five-byte tokens.
      damaged[at] ^= static_cast<std::uint8_t>(0x5A + at);
      attempt(damaged);
    }
  }
}

}  // namespace
}  // namespace vesk::core::encoding
