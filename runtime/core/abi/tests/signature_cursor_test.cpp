/*
 * Drives the signature reader by hand in the order a signature is written: name, type parameters,
 * parameter list, then the result or the end. One test reads well-formed text with uneven spacing,
 * the other checks the message for each kind of malformed text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/abi/signature_cursor.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::core::abi {
namespace {

TEST(SignatureCursor, ReadsNameTypeParametersAndParametersAcrossSpaces) {
  SignatureCursor cursor(" pick < A ,B >( first : A , second: B ) : A", "test");
  EXPECT_EQ(cursor.identifier(), "pick");
  EXPECT_EQ(cursor.typeParameterNames(), (std::vector<std::string_view>{"A", "B"}));
  std::vector<std::string> read;
  // The callback gets the parameter's name with the cursor standing at its type, and must read the
  // type itself before the list can go on.
  cursor.parameterList(
      [&](std::string_view name) { read.emplace_back(std::string(name) + "=" + std::string(cursor.identifier())); });
  EXPECT_EQ(read, (std::vector<std::string>{"first=A", "second=B"}));
  cursor.expect(':');
  EXPECT_EQ(cursor.rest(), "A");
  // Looking at the rest does not consume it, so the one character of A is skipped before the end
  // is checked.
  cursor.advance(1);
  cursor.expectEnd();

  SignatureCursor empty("none(): Void", "test");
  empty.identifier();
  EXPECT_TRUE(empty.typeParameterNames().empty());
  empty.parameterList([](std::string_view) { ADD_FAILURE() << "no parameter was written"; });
  EXPECT_TRUE(empty.accept(':'));
}

TEST(SignatureCursor, AMalformedSignatureNamesItsTableTextAndFault) {
  struct Case {
    const char* text;
    const char* why;
  };
  // Each text breaks at a different step below: in the second, the list needs a closing
  // parenthesis after A but meets a colon.
  const Case cases[] = {
      {"(x: A): B", "expected a name"},
      {"f(x: A: B", "expected ')'"},
      {"f<A(x: A): B", "expected '>'"},
      {"f() trailing", "unexpected text after the signature"},
  };
  for (const Case& each : cases) {
    SignatureCursor cursor(each.text, "intrinsic");
    try {
      cursor.identifier();
      cursor.typeParameterNames();
      cursor.parameterList([&](std::string_view) { cursor.identifier(); });
      cursor.expectEnd();
      ADD_FAILURE() << each.text << " was read";
    } catch (const IllegalStateFailure& failure) {
      EXPECT_EQ(failure.message().value_or(""),
                std::string("intrinsic signature \"") + each.text + "\" is malformed: " + each.why);
    }
  }
}

}  // namespace
}  // namespace vesk::core::abi
