// The colour view as vesk-bindgen makes it from color_math.bindings: seven
// static calls of dev.vesklanguage.theme.ColorMath with their descriptors,
// keyed by the hash of the view's own module, and guest functions of exactly
// the names and types the theme's Color calls.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"

namespace vesk::ui::theme::internal {
namespace {

using compiler::bindgen::GuestModule;

GuestModule colorMathModule() {
  std::ifstream in(VESK_COLOR_MATH_BINDINGS, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The copy reads through the buffer and leaves the state of the file stream alone, so this
  // reports whether the file could be opened. The check does not stop the helper: parsing still
  // runs on whatever text was read.
  EXPECT_TRUE(in.good()) << VESK_COLOR_MATH_BINDINGS;
  return compiler::bindgen::generateGuestModule(
      compiler::bindgen::parseDeclarations(text.str(), "color_math.bindings"));
}

TEST(ColorMathKeys, AreStaticCallsWithTheHostDescriptorsUnderTheViewsModuleHash) {
  const std::map<std::string, std::string> descriptors{
      {"parse", "(Ljava/lang/String;)I"},
      {"format", "(I)Ljava/lang/String;"},
      {"alpha", "(I)D"},
      {"opacity", "(ID)I"},
      {"mix", "(IID)I"},
      {"contrast", "(II)D"},
      {"tone", "(IDD)I"},
  };
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.theme.internal", 1) + ":";
  std::map<std::string, std::string> found;
  // The loop reads the member of the temporary directly, which keeps the module alive until the
  // loop ends.
  for (const auto& call : colorMathModule().calls) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(call.key.rfind(prefix, 0), 0u) << call.key;
    EXPECT_EQ(call.kind, "static_method") << call.key;
    EXPECT_EQ(call.owner, "dev.vesklanguage.theme.ColorMath") << call.key;
    found[call.member] = call.descriptor;
  }
  // Comparing whole maps catches a missing or an additional member as well as a changed
  // descriptor.
  EXPECT_EQ(found, descriptors);
}

TEST(ColorMathKeys, GiveTheGuestFunctionsColorCalls) {
  const std::string source = colorMathModule().source;
  for (const char* declaration : {
           "public class ColorMath(token: __JarBindingToken)\n",
           "public fun colorMathParse(arg0: String?): Integer {",
           "public fun colorMathFormat(arg0: Integer): String? {",
           "public fun colorMathAlpha(arg0: Integer): Double {",
           "public fun colorMathOpacity(arg0: Integer, arg1: Double): Integer {",
           "public fun colorMathMix(arg0: Integer, arg1: Integer, arg2: Double): Integer {",
           "public fun colorMathContrast(arg0: Integer, arg1: Integer): Double {",
           "public fun colorMathTone(arg0: Integer, arg1: Double, arg2: Double): Integer {",
       }) {
    // Each function text runs up to its opening brace, so the full return type is compared,
    // including the question mark of a nullable one.
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration;
  }
}

}  // namespace
}  // namespace vesk::ui::theme::internal
