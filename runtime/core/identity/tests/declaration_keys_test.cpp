// Declaration keys: the documented examples, the suffixes, lambda paths and
// how parameter types are written into signatures.

#include "runtime/core/identity/declaration_keys.hpp"

#include <gtest/gtest.h>

#include "runtime/core/identity/tests/identity_fixtures.hpp"

namespace vesk::core::identity::testing {
namespace {

// The document prefix holds three length-prefixed items: module, version and path. Here 3:std (5
// characters), 1:1 (3) and 18:std/yaml/yaml.vesk (21) make 29, the number that follows authored/
// in the keys built on it.
const std::string kYaml = DeclarationKeys::document("std", 1, "std/yaml/yaml.vesk");
const std::string kConstraints = DeclarationKeys::document("std", 1, "std/validation/constraints.vesk");
// Built through the coordinate overload. The fromJson key below expects the same layout as the
// three-argument form, so the two overloads have to stay in step.
const std::string kJson =
    DeclarationKeys::document(source::ModuleSourceCoordinate(source::ModuleCoordinate("std", 1), "std/json/json.vesk"));

TEST(DeclarationKeysTest, ReproducesTheLibraryKeys) {
  EXPECT_EQ(DeclarationKeys::item("std"), "3:std");
  // A type has no parameter list, so its name fills both the name item and the signature item;
  // that is why 10:YamlReader appears twice.
  EXPECT_EQ(DeclarationKeys::type(kYaml, "std.yaml", DeclarationKind::AGGREGATE, "YamlReader"),
            "authored/29:3:std1:118:std/yaml/yaml.vesk8:std.yaml9:aggregate10:YamlReader10:YamlReader");

  const std::string notBlank =
      DeclarationKeys::type(kConstraints, "std.validation", DeclarationKind::AGGREGATE, "NotBlank");
  // A member key wraps the whole owner key as one item. The owner is 102 characters: authored/
  // (9), 42: (3), the document (42), 14:std.validation (17), 9:aggregate (11) and 8:NotBlank twice
  // (20). An empty parameter list still leaves its parentheses, giving code().
  EXPECT_EQ(DeclarationKeys::member(notBlank, MemberKind::METHOD, "code",
                                    DeclarationKeys::signature("code", std::vector<std::string>{})),
            "authored/102:authored/42:3:std1:131:std/validation/constraints.vesk14:std.validation9:aggregate8:"
            "NotBlank8:NotBlank6:METHOD4:code6:code()");

  // Functions put their signature in the last item, where a type repeats its name. The names
  // argument can stay empty here because String is a builtin and needs no lookup.
  EXPECT_EQ(DeclarationKeys::topLevel(kJson, "std.json", DeclarationKind::FUNCTION, "fromJson",
                                      DeclarationKeys::signature("fromJson", {text()}, {})),
            "authored/29:3:std1:118:std/json/json.vesk8:std.json8:function8:fromJson16:fromJson(String)");
}

TEST(DeclarationKeysTest, ItemLengthsCountUtf16Units) {
  // U+00E9 is one unit in two bytes, U+1F600 two units in four bytes.
  EXPECT_EQ(DeclarationKeys::item("caf\xC3\xA9"), "4:caf\xC3\xA9");
  EXPECT_EQ(DeclarationKeys::item("\xF0\x9F\x98\x80"), "2:\xF0\x9F\x98\x80");
  // An empty item still writes its prefix, so it keeps its place when items are joined.
  EXPECT_EQ(DeclarationKeys::item(""), "0:");
}

TEST(DeclarationKeysTest, SuffixesAndMembers) {
  const std::string box = DeclarationKeys::type(kJson, "std.json", DeclarationKind::AGGREGATE, "Box");
  const std::string field = DeclarationKeys::field(box, "key");
  // The box key is 72 characters long, so this reads authored/72:, the key, then kind, name and
  // signature. A field has no signature and repeats its name, as a type does.
  EXPECT_EQ(field, "authored/" + std::to_string(box.size()) + ":" + box + "5:FIELD3:key3:key");
  // Derived keys append plain text to a finished key, with no length prefix and no new authored/
  // wrapper.
  EXPECT_EQ(DeclarationKeys::initializer(field), field + "/initializer");
  EXPECT_EQ(DeclarationKeys::implicitConstructor(box), box + "/constructor");
  const std::string method = DeclarationKeys::member(box, MemberKind::INTERFACE_METHOD, "frame", "frame(Integer)");
  EXPECT_EQ(DeclarationKeys::defaultBody(method), method + "/default");
  // The argument index is written in decimal as given; this call does not check it against the one
  // parameter in the signature.
  EXPECT_EQ(DeclarationKeys::argumentDefault(method, 8), method + "/argument/8");
  EXPECT_EQ(DeclarationKeys::member(box, MemberKind::CONSTRUCTOR, "Box", "Box(String)"),
            "authored/" + std::to_string(box.size()) + ":" + box + "11:CONSTRUCTOR3:Box11:Box(String)");
  EXPECT_EQ(DeclarationKeys::type(kJson, "std.json", DeclarationKind::INTERFACE, "Shape"),
            "authored/29:" + kJson + "8:std.json9:interface5:Shape5:Shape");
  EXPECT_EQ(DeclarationKeys::type(kJson, "std.json", DeclarationKind::ENUM, "Mode"),
            "authored/29:" + kJson + "8:std.json4:enum4:Mode4:Mode");
}

// Each path segment is an edge item, a label item and a discriminator item followed by a colon and
// an ordinal, with a slash between segments. For function("build()") that is 9:functions,
// 16:function:build() and 6:unique:0; the 6 counts the word unique and leaves out the :0.
TEST(DeclarationKeysTest, LambdaPaths) {
  const std::string build = DeclarationKeys::topLevel(kJson, "std.json", DeclarationKind::FUNCTION, "build", "build()");
  const std::string digest =
      DeclarationKeys::nodeDigest("body", "call-statement:nativeComponent", "nativeComponent(x)");
  // The digest segment carries ordinal 1, while the function and unique segments are written with
  // 0. The last label must be Lambda, or building the key fails as checked further down.
  const std::vector<LambdaPathSegment> path{
      LambdaPathSegment::function("build()"),
      LambdaPathSegment::digest("body", "call-statement:nativeComponent", digest, 1),
      LambdaPathSegment::unique("arguments", "argument:write"),
      LambdaPathSegment::unique("value", "Lambda"),
  };
  const std::string lambda = DeclarationKeys::lambda(build, path);
  EXPECT_EQ(lambda, build +
                        "/lambda/9:functions16:function:build()6:unique:0/4:body30:call-statement:nativeComponent64:" +
                        digest + ":1/9:arguments14:argument:write6:unique:0/5:value6:Lambda6:unique:0");

  // A lambda in a lambda carries the outer path first.
  const std::string inner = DeclarationKeys::lambda(
      lambda, {LambdaPathSegment::function("build()"), LambdaPathSegment::unique("body", "Lambda")});
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(inner.rfind(lambda + "/lambda/9:functions", 0), 0u);

  // A field initializer's lambda.
  const std::string field =
      DeclarationKeys::field(DeclarationKeys::type(kJson, "std.json", DeclarationKind::AGGREGATE, "Box"), "changed");
  // The owner of a lambda path can be any finished key, here one that already ends in
  // /initializer. The first segment then names the aggregate instead of a function.
  const std::string inInitializer = DeclarationKeys::lambda(
      DeclarationKeys::initializer(field),
      {LambdaPathSegment::aggregate("Box"), LambdaPathSegment::unique("initializer", "Lambda")});
  EXPECT_NE(inInitializer.find("/initializer/lambda/10:aggregates13:aggregate:Box6:unique:0/"), std::string::npos);

  expectFailure<InvalidArgumentFailure>([&] { DeclarationKeys::lambda(build, {}); }, "lambda path must not be empty");
  expectFailure<InvalidArgumentFailure>(
      [&] { DeclarationKeys::lambda(build, {LambdaPathSegment::function("build()")}); },
      "lambda path must end at a Lambda node");
  // ABC breaks both the length and the case rule, while ordinal 0 is valid, so the digest check is
  // what must fail. The next case pairs a valid digest with ordinal -1 for the same reason.
  expectFailure<InvalidArgumentFailure>([] { LambdaPathSegment::digest("body", "IfStatement", "ABC", 0); },
                                        "lambda path digest must be 64 lower-case hexadecimal digits");
  expectFailure<InvalidArgumentFailure>([&] { LambdaPathSegment::digest("body", "IfStatement", digest, -1); },
                                        "lambda path ordinal must not be negative");
}

TEST(DeclarationKeysTest, NodeDigestCoversEdgeLabelAndText) {
  const std::string base = DeclarationKeys::nodeDigest("body", "ReturnStatement", "return x");
  // 64 characters is the length LambdaPathSegment::digest demands, so a node digest can go
  // straight into a path.
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base, DeclarationKeys::nodeDigest("body", "ReturnStatement", "return x"));
  // Each of these three changes one part and keeps the other two, so a digest that ignored a part
  // would fail on its own line.
  EXPECT_NE(base, DeclarationKeys::nodeDigest("thenBody", "ReturnStatement", "return x"));
  EXPECT_NE(base, DeclarationKeys::nodeDigest("body", "IfStatement", "return x"));
  EXPECT_NE(base, DeclarationKeys::nodeDigest("body", "ReturnStatement", "return y"));
  // The parts are length-prefixed, so moving text between them changes the digest.
  EXPECT_NE(DeclarationKeys::nodeDigest("ab", "c", ""), DeclarationKeys::nodeDigest("a", "bc", ""));
}

TEST(DeclarationKeysTest, TypeTexts) {
  const DefinitionId field = idOf(0x61);
  // Links are compared by value through the pointers, since external() may give a different object
  // for the same id. Any id other than 0x61 answers Other, which shows that the name comes from
  // this callback.
  const DeclarationKeys::SimpleNames names = [&](const ids::CoreDefinitionLinkPtr& link) -> std::string {
    return *link == *external(field) ? "Field" : "Other";
  };
  struct Case {
    CoreTypePtr type;
    const char* text;
  };
  // The rules these rows fix: a builtin drops its std.core. qualifier, parameter n is $n, an
  // existential argument is a bare ?, arguments are joined by a comma without a space, and the
  // nullable mark comes last, after any closing bracket.
  const std::vector<Case> cases = {
      {text(), "String"},
      {nullable(text()), "String?"},
      {builtin("std.core.Map", {text(), param(0)}), "Map<String,$0>"},
      {user(external(field), {existential(), param(0)}), "Field<?,$0>"},
      {nullable(user(external(idOf(0x62)))), "Other?"},
      {param(1, CoreNullability::NULLABLE), "$1?"},
      {function(voidType(), {user(external(field))}), "Function<Void(Field)>"},
      {nullable(function(integer(), {text(), param(0)})), "Function<Integer(String,$0)>?"},
      {reference(integer()), "Ref<Integer>"},
      {ir::WellKnownTypes::nullType(), "Null"},
      {ir::WellKnownTypes::dynamicType(), "Dynamic"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeclarationKeys::typeText(c.type, names), c.text);
  EXPECT_EQ(DeclarationKeys::signature("write", {user(external(field), {existential(), param(0)}), param(0)}, names),
            "write(Field<?,$0>,$0)");
  expectFailure<NullPointerFailure>([&] { DeclarationKeys::typeText(nullptr, names); }, "type");
  // The type has to be a user type here: its name can come from nowhere but the callback, and the
  // empty std::function must be reported as a NullPointerFailure naming names.
  expectFailure<NullPointerFailure>([&] { DeclarationKeys::typeText(user(external(field)), {}); }, "names");
}

}  // namespace
}  // namespace vesk::core::identity::testing
