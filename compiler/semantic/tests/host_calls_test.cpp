// Host calls: `__jarInvokeN` / `__jarInvokeVoidN` in binding modules, their
// lowering, where they may be written, and the host-call keys a program can
// reach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// Supplies std.core.Exception, which host calls need to compile, so tests put this module ahead of
// those that make them.
ModuleSources standardLibrary() {
  return {"std", false, {{"core/exception.vesk", "package std.core\npublic class Exception(val message: String)\n"}}};
}

// A binding module's view of two host classes and an interface.
ModuleSources javaBase() {
  // Button overrides applyCss while Node inherits close, which lets the key tests tell overriding
  // from inheriting. nodeNew deliberately mixes up its named arguments, writing arg1, call, arg0,
  // for the lowering test.
  return {"java.base",
          true,
          {{"io/file.vesk",
            "package java.base.io\n"
            "public interface Closeable {\n"
            "  fun close(): Void = __jarInvokeVoid1(call: \"k:closeable.close\", arg0: this)\n"
            "}\n"
            "public class Node(token: __JarBindingToken) : Closeable {\n"
            "  fun applyCss(): Void = __jarInvokeVoid1(call: \"k:node.applyCss\", arg0: this)\n"
            "  fun unused(): Boolean = __jarInvoke1<Boolean>(call: \"k:node.unused\", arg0: this)\n"
            "}\n"
            "public class Button(token: __JarBindingToken) : Node(token) {\n"
            "  override fun applyCss(): Void = __jarInvokeVoid1(call: \"k:button.applyCss\", arg0: this)\n"
            "}\n"
            "public fun nodeNew(arg0: String?, arg1: () -> Void): Node =\n"
            "    __jarInvoke2<Node>(arg1: arg1, call: \"k:node.new\", arg0: arg0)\n"
            "public fun nodeRoots(): Void = __jarInvokeVoid0(call: \"k:node.roots\")\n"}}};
}

// Matches by substring, so every definition whose symbol contains the name is included. With no
// match the result is empty, and later searches in it find nothing.
std::string loweredText(const assembly::AuthoredProgram& program, const std::string& name) {
  std::string out;
  for (const auto& definition : program.definitions) {
    if (definition.symbol.find(name) != std::string::npos) out += definition.definition->toString() + "\n";
  }
  return out;
}

// Checks the printed form of two lowered functions: nodeNew, which returns a value and takes
// arguments, and nodeRoots, which does neither.
TEST(HostCalls, LowerToJarInvokeWithTheKeyFirstAndTheExceptionDependency) {
  Compilation compilation = compile({standardLibrary(), javaBase()});
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  const std::string created = loweredText(*compilation.program, "nodeNew");
  EXPECT_NE(created.find("intrinsic=JAR_INVOKE,"), std::string::npos) << created;
  // The key is a literal at parameter 0 although it was written second.
  const auto key = created.find("k:node.new");
  // This has to be fatal: npos is the largest position, so a missing key would let the order check
  // below pass for any index found.
  ASSERT_NE(key, std::string::npos) << created;
  // The call argument is parameter 0, arg0 is 1 and arg1 is 2. As arg1 was written first, its
  // index 2 must be printed ahead of the key, which shows that arguments keep their written order.
  EXPECT_LT(created.find("parameterIndex=2"), key) << created;
  EXPECT_NE(created.find("runtimeType=Optional[CoreRuntimeType["), std::string::npos) << created;
  EXPECT_NE(created.find("runtimeDependencies=[Declared[constructor=User"), std::string::npos) << created;
  const std::string roots = loweredText(*compilation.program, "nodeRoots");
  EXPECT_NE(roots.find("intrinsic=JAR_INVOKE_VOID"), std::string::npos) << roots;
  // The void form has no result to convert, so its runtime type is empty, whereas nodeNew above
  // carries one for Node.
  EXPECT_NE(roots.find("runtimeType=Optional.empty"), std::string::npos) << roots;

  // The binding module's files are named under stdlib:/java/base/.
  bool named = false;
  for (const auto& document : compilation.program->documents) {
    named = named || document->id().uri().text() == "stdlib:/java/base/io/file.vesk";
  }
  EXPECT_TRUE(named);
}

TEST(HostCalls, AreRefusedOutsideBindingModulesAndNeedALiteralKey) {
  struct Case {
    ModuleSources module;
    std::string diagnostics;
  };
  // The prefix for files of the non-binding module. With binding set, the same module's files are
  // expected under stdlib:/java/base/ instead, as the other cases show.
  const std::string app = "file:///vesk/workspace/qorvex/cli/1/app/main.vesk";
  const Case cases[] = {
      {{"qorvex.cli", false, {{"app/main.vesk", "fun main() { __jarInvokeVoid0(call: \"k\") }\n"}}},
       app + ":1:14: error: intrinsic __jarInvokeVoid0 is only for binding modules\n"},
      {{"qorvex.cli", true, {{"app/main.vesk", "fun main() { __delay(1, 0) }\n"}}},
       "stdlib:/java/base/app/main.vesk:1:14: error: intrinsic __delay is only for the standard library\n"},
      {{"qorvex.cli", true, {{"app/main.vesk", "fun f(k: String) { __jarInvokeVoid0(call: k) }\n"}}},
       "stdlib:/java/base/app/main.vesk:1:43: error: the call argument of __jarInvokeVoid0 must be a non-empty "
       "text literal\n"},
      {{"qorvex.cli", true, {{"app/main.vesk", "fun f(k: String) { __jarInvokeVoid0(call: \"a${k}\") }\n"}}},
       "stdlib:/java/base/app/main.vesk:1:43: error: the call argument of __jarInvokeVoid0 must be a non-empty "
       "text literal\n"},
      {{"qorvex.cli", true, {{"app/main.vesk", "fun f() { __jarInvokeVoid1(call: \"k\") }\n"}}},
       "stdlib:/java/base/app/main.vesk:1:11: error: no function __jarInvokeVoid1 accepts these arguments\n"},
      {{"qorvex.cli", true, {{"app/main.vesk", "fun f() { __jarInvoke7(call: \"k\") }\n"}}},
       "stdlib:/java/base/app/main.vesk:1:11: error: unknown intrinsic __jarInvoke7\n"},
  };
  for (const auto& c : cases) {
    // The standard library comes first so that std.core.Exception exists and its absence adds no
    // diagnostic to the one under test.
    Compilation compilation = compile({standardLibrary(), c.module});
    EXPECT_EQ(compilation.diagnostics, c.diagnostics);
  }
  // The standard library may make host calls and name the token as well.
  Compilation std = compile({{"std",
                              false,
                              {{"core/exception.vesk",
                                "package std.core\npublic class Exception(val message: String)\n"
                                "class Held(token: __JarBindingToken)\n"
                                "fun f() { __jarInvokeVoid0(call: \"k\") }\n"}}}});
  // This module is not marked as binding, yet both the token type and the host call are accepted,
  // since its name is std.
  EXPECT_EQ(std.diagnostics, "");
  Compilation token =
      compile({standardLibrary(), {"qorvex.cli", false, {{"app/main.vesk", "class H(t: __JarBindingToken)\n"}}}});
  EXPECT_EQ(token.diagnostics, app + ":1:12: error: unknown type __JarBindingToken\n");
  // Without std.core.Exception a host call cannot report its failures.
  Compilation bare = compile({javaBase()});
  // Searches for one message instead of comparing the whole text, because javaBase contains
  // several host calls and this check is about a single one.
  EXPECT_NE(bare.diagnostics.find("error: intrinsic __jarInvokeVoid1 needs type std.core.Exception"), std::string::npos)
      << bare.diagnostics;
}

// In the nodeNew case k:button.applyCss is expected although no Button is created, because the
// call through Node may dispatch to the override. k:node.unused and k:closeable.close stay out, as
// nothing there calls those methods.
TEST(HostCalls, TheReachableKeysFollowCallsAndDispatch) {
  // Compiles the given main behind both libraries and returns the program's keys. The check is an
  // EXPECT because a fatal assertion cannot be used in a lambda that returns a value; on failure
  // the keys come back empty.
  auto keysOf = [](const std::string& main) {
    Compilation compilation = compile(
        {standardLibrary(), javaBase(), {"qorvex.cli", false, {{"app/main.vesk", "import java.base.io.*\n" + main}}}});
    EXPECT_TRUE(compilation.program) << compilation.diagnostics;
    return compilation.program ? compilation.program->hostCallKeys : std::vector<std::string>{};
  };
  using Keys = std::vector<std::string>;
  // Nothing of the binding module is used: no key, although it declares five.
  EXPECT_EQ(keysOf("fun main() {}\n"), Keys{});
  // A virtual call reaches the overrides of its slot; an interface call the
  // implementations; a lambda inside main is reached through main.
  EXPECT_EQ(keysOf("fun main() {\n"
                   "  val node = nodeNew(\"a\", { })\n"
                   "  node.applyCss()\n"
                   "}\n"),
            (Keys{"k:button.applyCss", "k:node.applyCss", "k:node.new"}));
  // Here main neither calls shut nor invokes the lambda it stores, yet both keys are expected. The
  // list covers what the module's code could reach, not what one run would perform.
  EXPECT_EQ(keysOf("fun shut(c: Closeable) { c.close() }\n"
                   "fun main() { val run = { nodeRoots() } }\n"),
            (Keys{"k:closeable.close", "k:node.roots"}));
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
