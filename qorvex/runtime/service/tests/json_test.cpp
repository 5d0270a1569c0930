#include "qorvex/runtime/service/json.hpp"

#include <gtest/gtest.h>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {
namespace {

std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "(no failure)";
}

TEST(JsonTest, ReadsAndWritesCompactly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"( { "a" : 1 , "b" : [ true , false , null ] } )", R"({"a":1,"b":[true,false,null]})"},
      {R"({"s":"line\nbreak \"q\" back\\slash \/ tab\t"})", R"({"s":"line\nbreak \"q\" back\\slash / tab\t"})"},
      {R"(["\u0001\u001f\u007f"])", "[\"\\u0001\\u001F\x7f\"]"},
      {R"(["中文 😀", "\u4e2d\ud83d\ude00"])", R"(["中文 😀","中😀"])"},
      {"[1.5, 1e3, -0.0, 12345678901234567890123, -9223372036854775808]",
       "[1.5,1000.0,-0.0,12345678901234567890123,-9223372036854775808]"},
      {R"(["\ud800"])", "[\"\xEF\xBF\xBD\"]"},  // a lone surrogate escape has no UTF-8 form
      {"\"\\b\\f\\r\"", "\"\\b\\f\\r\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json::write(Json::read(c.in)), c.out) << c.in;
  }
}

TEST(JsonTest, RefusesWhatIsNotStrictJson) {
  const char* cases[] = {
      "{",
      "[1,]",
      "{\"a\":1,}",
      "01",
      "1.",
      ".5",
      "+1",
      "NaN",
      "[1e400]",
      "'a'",
      "{a:1}",
      "[1] [2]",
      "\"a\tb\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\xC3\x28\"",
      "\"\xED\xA0\x80\"",
      "{\"a\":1,\"a\":2}",
      "tru",
      "// c\n1",
      "nul",
  };
  for (const char* text : cases) {
    try {
      Json::read(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const vesk::core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), "数据格式无效") << text;
      ASSERT_NE(failure.cause(), nullptr) << text;
    }
  }
}

TEST(JsonTest, BlankTextIsAbsentAndLimitsHold) {
  EXPECT_TRUE(Json::read("").isAbsent());
  EXPECT_TRUE(Json::read(" \n\t ").isAbsent());

  std::string deep(Json::kMaximumDepth, '[');
  deep += std::string(Json::kMaximumDepth, ']');
  EXPECT_TRUE(Json::read(deep).isArray());
  EXPECT_EQ(messageOf([&] { Json::read("[" + deep + "]"); }), "数据格式无效");
  EXPECT_EQ(messageOf([] { Json::read(std::string(Json::kMaximumNumberLength + 1, '1')); }), "数据格式无效");
  EXPECT_EQ(messageOf([] { Json::read("{\"" + std::string(Json::kMaximumNameLength + 1, 'n') + "\":1}"); }),
            "数据格式无效");
}

TEST(JsonTest, MemberReadingRules) {
  JsonValue doc = Json::read(R"({"s":"x y","n":12,"f":0.5,"big":123456789012345678901,"t":true,"z":false,)"
                             R"("nul":null,"o":{"k":1},"a":[1],"ns":" 2.5 ","bad":"2x","e":"1e2"})");
  struct Case {
    const char* name;
    const char* text;
    const char* textOrEmpty;
    double number;
  };
  const Case cases[] = {
      {"s", "x y", "x y", 0},
      {"n", "12", "12", 12},
      {"f", "0.5", "0.5", 0.5},
      {"big", "123456789012345678901", "123456789012345678901", 123456789012345678901.0},
      {"t", "true", "true", 1},
      {"z", "false", "false", 0},
      {"nul", "null", "", 0},
      {"missing", "", "", 0},
      {"o", "", "", 0},
      {"a", "", "", 0},
      {"ns", " 2.5 ", " 2.5 ", 2.5},
      {"bad", "2x", "2x", 0},
      {"e", "1e2", "1e2", 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doc[c.name].text(), c.text) << c.name;
    EXPECT_EQ(doc[c.name].textOrEmpty(), c.textOrEmpty) << c.name;
    EXPECT_EQ(doc[c.name].number(), c.number) << c.name;
  }
  // Members of something that is not an object are absent, not null.
  EXPECT_TRUE(doc["s"]["x"].isAbsent());
  EXPECT_TRUE(doc["missing"]["deeper"].isAbsent());
  EXPECT_TRUE(Json::read("")["anything"].isAbsent());
  EXPECT_TRUE(doc["nul"].isNull());
}

TEST(JsonTest, ObjectsKeepOrderAndReplaceInPlace) {
  JsonValue doc =
      JsonValue::object({{"b", JsonValue::integer(1)}, {"a", JsonValue::integer(2)}, {"b", JsonValue::integer(3)}});
  EXPECT_EQ(Json::write(doc), R"({"b":3,"a":2})");
  EXPECT_EQ(Json::write(doc.with("a", JsonValue::boolean(true)).with("c", JsonValue::null())),
            R"({"b":3,"a":true,"c":null})");
  EXPECT_EQ(Json::write(doc), R"({"b":3,"a":2})");
}

TEST(JsonTest, WritingRefusesWhatJsonCannotHold) {
  EXPECT_EQ(messageOf([] { Json::write(JsonValue::number(std::numeric_limits<double>::infinity())); }),
            "数据序列化失败");
  EXPECT_EQ(messageOf([] { Json::write(JsonValue::string("bad \xFF byte")); }), "数据序列化失败");
  EXPECT_EQ(Json::write(JsonValue::string("\xEF\xBF\xBD")), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(Json::write(JsonValue()), "null");
}

}  // namespace
}  // namespace qorvex::runtime
