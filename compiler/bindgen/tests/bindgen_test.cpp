// vesk-bindgen's first phase: declaration files in, keys and guest sources
// out. The generated sources are compiled as binding modules here, so a
// naming or syntax fault of the generator shows as a compile error.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"
#include "compiler/bindgen/linked_calls.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/compile.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::bindgen {
namespace {

const std::string kPlatform = R"(# the platform library's view
module java.base 1
package java.base.util

interface java.lang.AutoCloseable
  cpp vesk::platform::Closeable runtime/platform/closeable.hpp
  method close() void
interface java.util.Collection<E> extends java.lang.Iterable<E>
  cpp vesk::platform::Collection runtime/platform/collection.hpp
  method size() int
  method add(E) boolean
  method contains(java.lang.Object) boolean
interface java.util.List<E> extends java.util.Collection<E>
  cpp vesk::platform::List runtime/platform/list.hpp
  method get(int) E
  method remove(int) E
class java.io.File implements java.lang.AutoCloseable
  cpp vesk::platform::File runtime/platform/file.hpp
  constructor(java.lang.String)
  constructor()
  method getPath() java.lang.String
  method list() java.lang.String[]
  static separator() java.lang.String
  static copy(java.lang.String) void
  static touch() void
  method refresh() void
enum java.time.Month MARCH JANUARY FEBRUARY
  cpp vesk::platform::Month runtime/platform/month.hpp
  method getValue() int
  static of(int) java.time.Month
class javafx.scene.control.Alert$AlertType
  cpp vesk::ui::AlertType ui/toolkit/alert.hpp
  static valueOf(java.lang.String) javafx.scene.control.Alert$AlertType
class javafx.scene.Node
  cpp vesk::ui::Node ui/toolkit/node.hpp
  method applyCss() void
  method lookup(java.lang.String) javafx.scene.Node
class javafx.scene.control.Button extends javafx.scene.Node
  cpp vesk::ui::Button ui/toolkit/button.hpp
  method applyCss() void
  method lookup(int) javafx.scene.Node
callback java.lang.Runnable run() void
callback java.util.Comparator<T> compare(T, T) int
class javafx.collections.FXCollections
  cpp vesk::ui::Collections ui/toolkit/collections.hpp
  static <T> sort(java.util.List<T>, java.util.Comparator<T>) void
  static <T> sortFiles(java.util.List<T>, java.util.Comparator<java.util.List<T>>) void
  static <T> sortLists(java.util.List<T>, java.util.Comparator<java.util.List<java.io.File>>) void
  static attach(java.lang.Runnable, java.lang.Integer, double, boolean) void
  static lifeCycle() java.io.File descriptor ()Ljava/lang/AutoCloseable;
  static classes(java.lang.Class<java.io.File>) java.lang.Class<java.io.File> borrowed
)";

GuestModule generate(const std::string& text, const std::string& name = "platform.bindings") {
  return generateGuestModule(parseDeclarations(text, name));
}

std::map<std::string, HostCall> byMember(const GuestModule& module) {
  std::map<std::string, HostCall> calls;
  for (const auto& call : module.calls) calls.emplace(call.owner + "." + call.member + call.descriptor, call);
  return calls;
}

std::string signaturePart(const std::string& key) { return key.substr(9 + 65, 64); }

TEST(BindingKeys, HaveTheExactFormAndDerivedDescriptors) {
  const GuestModule module = generate(kPlatform);
  const std::regex form(
      "java-v19:[0-9a-f]{64}:[0-9a-f]{64}:(instance_method|static_method|constructor|array_length|"
      "array_get|array_set|array_constructor):[^:]+:[^:]+:[^:]+");
  for (const auto& call : module.calls) {
    EXPECT_TRUE(std::regex_match(call.key, form)) << call.key;
    EXPECT_EQ(call.key.substr(0, 74), "java-v19:ab77e49fab963a7b6dfaf4f7ce1dcd536a0c134af33a4f0488b6964e208fe338:")
        << "the module hash of java.base@1";
    EXPECT_TRUE(call.key.ends_with(":" + call.kind + ":" + call.owner + ":" + call.member + ":" + call.descriptor));
  }
  const auto calls = byMember(module);
  const std::set<std::string> expected = {
      "java.util.Collection.add(Ljava/lang/Object;)Z",
      "java.util.Collection.contains(Ljava/lang/Object;)Z",
      "java.util.List.get(I)Ljava/lang/Object;",
      "java.io.File.<init>(Ljava/lang/String;)V",
      "java.io.File.list()[Ljava/lang/String;",
      "java.time.Month.of(I)Ljava/time/Month;",
      "javafx.scene.control.Alert$AlertType.valueOf(Ljava/lang/String;)Ljavafx/scene/control/Alert$AlertType;",
      "javafx.collections.FXCollections.sort(Ljava/util/List;Ljava/util/Comparator;)V",
      "javafx.collections.FXCollections.attach(Ljava/lang/Runnable;Ljava/lang/Integer;DZ)V",
      "javafx.collections.FXCollections.lifeCycle()Ljava/lang/AutoCloseable;",
      "javafx.collections.FXCollections.classes(Ljava/lang/Class;)Ljava/lang/Class;",
      "[Ljava/lang/String;.<array>(I)[Ljava/lang/String;",
      "[Ljava/lang/String;.set(ILjava/lang/String;)V",
      "[Ljava/lang/String;.get(I)Ljava/lang/String;",
      "[Ljava/lang/String;.length()I",
  };
  for (const auto& member : expected) EXPECT_TRUE(calls.contains(member)) << member;
  EXPECT_EQ(calls.at("[Ljava/lang/String;.<array>(I)[Ljava/lang/String;").kind, "array_constructor");
  EXPECT_TRUE(calls.at("javafx.collections.FXCollections.classes(Ljava/lang/Class;)Ljava/lang/Class;").borrowed);
}

TEST(BindingKeys, OneSignatureHashPerGuestSignature) {
  const auto calls = byMember(generate(kPlatform));
  auto hashOf = [&](const std::string& member) { return signaturePart(calls.at(member).key); };
  // The receiver does not count: an instance and a static "()V" share one.
  EXPECT_EQ(hashOf("java.io.File.refresh()V"), hashOf("java.io.File.touch()V"));
  EXPECT_EQ(hashOf("java.io.File.refresh()V"), "e36737f8f0c820d4712ed7344e8f1f6e7d5a8cf29ff48590b2698489978f6265");
  EXPECT_EQ(hashOf("java.io.File.copy(Ljava/lang/String;)V"),
            "f96c099f30c24f754996dae6a0d573c9b50c2fa0986dcf73d570e4e7d32d29c4");
  EXPECT_EQ(hashOf("java.util.Collection.size()I"), hashOf("[Ljava/lang/String;.length()I"));
  // A constructor's result is its class.
  EXPECT_NE(hashOf("java.io.File.<init>()V"), hashOf("java.io.File.touch()V"));
  EXPECT_EQ(calls.at("java.io.File.<init>()V").signature, "()java.base.util.File");
  // Type arguments inside a callback do not separate signatures; outside they do.
  EXPECT_EQ(hashOf("javafx.collections.FXCollections.sortLists(Ljava/util/List;Ljava/util/Comparator;)V"),
            hashOf("javafx.collections.FXCollections.sortFiles(Ljava/util/List;Ljava/util/Comparator;)V"));
  EXPECT_NE(hashOf("javafx.collections.FXCollections.sort(Ljava/util/List;Ljava/util/Comparator;)V"),
            hashOf("javafx.collections.FXCollections.sortFiles(Ljava/util/List;Ljava/util/Comparator;)V"));
  EXPECT_EQ(calls.at("javafx.collections.FXCollections.attach(Ljava/lang/Runnable;Ljava/lang/Integer;DZ)V").signature,
            "((() -> Void)?,Integer?,Double,Boolean)Void");
}

TEST(BindingKeys, OneMemberOfTwoModulesHasTwoKeys) {
  const std::string declarations =
      "package p\nclass java.io.File\n  cpp F f.hpp\n  method getPath() java.lang.String\n";
  const GuestModule first = generate("module view.a 1\n" + declarations);
  const GuestModule second = generate("module view.b 1\n" + declarations);
  const GuestModule again = generate("module view.a 2\n" + declarations);
  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_NE(first.calls[0].key, second.calls[0].key);
  EXPECT_NE(first.calls[0].key, again.calls[0].key);
  EXPECT_EQ(first.calls[0].key.substr(74), second.calls[0].key.substr(74));
  EXPECT_EQ(generate("module view.a 1\n" + declarations).source, first.source);
}

TEST(GuestModule, FollowsTheNamingRules) {
  const std::string source = generate(kPlatform).source;
  const std::vector<std::string> expected = {
      "// Generated by vesk-bindgen from platform.bindings; do not edit.\npackage java.base.util\n",
      "public interface JavaList<E> : Collection<E> {",
      "public interface Collection<E> {",
      "private class JavaListBindingToken\n",
      "private class JavaListBindingValue<E>(token: JavaListBindingToken) : JavaList<E>\n",
      "public class File(token: __JarBindingToken) : AutoCloseable {",
      "  fun list(): JavaStringArray? {\n    return __jarInvoke1<JavaStringArray?>(call: \"java-v19:",
      "public fun fileNew(arg0: String?): File {\n  return __jarInvoke1<File>(call: \"java-v19:",
      "public fun fileNew(): File {",
      "public fun fileSeparator(): String? {",
      "public enum Month { FEBRUARY, JANUARY, MARCH }\n",
      "public fun monthGetValue(receiver: Month): Integer {\n  return __jarInvoke1<Integer>(call: \"java-v19:",
      "\", arg0: receiver)\n}\n",
      "public class AlertAlertType(token: __JarBindingToken)\n",
      "public fun alertAlertTypeValueOf(arg0: String?): AlertAlertType? {",
      "public class Button(token: __JarBindingToken) : Node(token) {\n  override fun applyCss(): Void {",
      "  fun lookup(arg0: Integer): Node? {",
      "public fun fxCollectionsSort<T>(arg0: JavaList<T>?, arg1: ((T?, T?) -> Integer)?): Void {\n"
      "  __jarInvokeVoid2(call: \"java-v19:",
      "public fun fxCollectionsAttach(arg0: (() -> Void)?, arg1: Integer?, arg2: Double, arg3: Boolean): Void {",
      "public fun fxCollectionsClasses(arg0: Class<File>?): Class<File>? {",
      "public class JavaStringArray(token: __JarBindingToken) {\n  fun size(): Integer {",
      "  fun set(index: Integer, value: String?): Void {\n    __jarInvokeVoid3(call: \"java-v19:",
      "public fun javaStringArrayNew(size: Integer): JavaStringArray {",
      "  fun add(arg0: E?): Boolean {\n    return __jarInvoke2<Boolean>(call: \"java-v19:",
      "\", arg0: this, arg1: arg0)\n  }\n",
  };
  for (const auto& text : expected) EXPECT_NE(source.find(text), std::string::npos) << text << "\n---\n" << source;
  // Callbacks are function types, not guest declarations.
  EXPECT_EQ(source.find("class Runnable"), std::string::npos);
  EXPECT_EQ(source.find("interface Runnable"), std::string::npos);
  EXPECT_EQ(source.find("interface Comparator"), std::string::npos);
}

TEST(GuestModule, CompilesAsABindingModule) {
  const GuestModule module = generate(kPlatform);
  core::source::ModuleCoordinate std("std", 1);
  core::source::ModuleCoordinate view("java.base", 1);
  modules::ModuleDeclaration stdDeclaration;
  stdDeclaration.name = "std";
  stdDeclaration.version = 1;
  modules::ModuleDeclaration viewDeclaration;
  viewDeclaration.name = "java.base";
  viewDeclaration.version = 1;
  viewDeclaration.binding = modules::JarBinding{modules::JarTarget{"jdk", "", "", "java.base", "", {}}, {}};
  viewDeclaration.dependencies.push_back(modules::ModuleRequirement{"workspace", "std", 1, false, {}});
  modules::Workspace workspace{
      modules::makeSourceUnit(
          core::source::ModuleSourceCoordinate(core::source::ModuleCoordinate("bootstrap", 1), "module.vesk"), "",
          FileKind::Source),
      {modules::LoadedModule{std,
                             stdDeclaration,
                             {modules::makeSourceUnit(core::source::ModuleSourceCoordinate(std, "core/exception.vesk"),
                                                      "package std.core\npublic class Exception(val message: String)\n",
                                                      FileKind::Source)}},
       modules::LoadedModule{view,
                             viewDeclaration,
                             {modules::makeSourceUnit(core::source::ModuleSourceCoordinate(view, "util/platform.vesk"),
                                                      module.source, FileKind::Source, true)}}}};
  // An application that reaches two of the calls, one of a nested class.
  core::source::ModuleCoordinate app("qorvex.cli", 1);
  modules::ModuleDeclaration appDeclaration;
  appDeclaration.name = "qorvex.cli";
  appDeclaration.version = 1;
  appDeclaration.dependencies.push_back(modules::ModuleRequirement{"workspace", "java.base", 1, false, {}});
  workspace.modules.push_back(
      modules::LoadedModule{app,
                            appDeclaration,
                            {modules::makeSourceUnit(core::source::ModuleSourceCoordinate(app, "main.vesk"),
                                                     "import java.base.util.*\n"
                                                     "fun main() {\n  val type = alertAlertTypeValueOf(\"x\")\n"
                                                     "  val names = javaStringArrayNew(0)\n}\n",
                                                     FileKind::Source)}});
  DiagnosticSink sink;
  auto program = semantic::compileWorkspace(workspace, sink);
  ASSERT_TRUE(program.has_value()) << sink.formatAll() << "\n---\n" << module.source;
  std::vector<std::string> expected;
  for (const auto& call : module.calls) {
    if (call.member == "valueOf" || call.kind == "array_constructor") expected.push_back(call.key);
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_NE(expected[1].find(":javafx.scene.control.Alert$AlertType:"), std::string::npos) << expected[1];
  EXPECT_EQ(program->hostCallKeys, expected) << "the keys the guest source carries are the generated keys";
}

TEST(BindingDeclarations, FaultsNameTheFileAndLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string head = "module m 1\npackage p\n";
  const Case cases[] = {
      {head + "class a.B\n  cpp B b.hpp\n  method f(a.C) void\n", "f:5: host class a.C is not declared"},
      {head + "class a.B\n  cpp B b.hpp\n  method f(byte) void\n", "f:5: host type byte has no guest form"},
      {head + "class a.B\n  cpp B b.hpp\n  method f(int) a.B descriptor (J)La/B;\n",
       "f:5: descriptor (J)La/B; does not fit the member (derived (I)La/B;)"},
      {head + "class a.B\n  cpp B b.hpp\n  method f(int) int descriptor (I)J\n",
       "f:5: descriptor (I)J does not fit the member (derived (I)I)"},
      {head + "class a.B\n  cpp B b.hpp\n  method f() a.B descriptor ()La:B;\n",
       "f:5: descriptor ()La:B; does not fit the member (derived ()La/B;)"},
      {head + "class a.B\n  cpp B b.hpp\n  method f(int, int, int, int, int, int) void\n",
       "f:5: member f passes 7 values; a host call takes at most 6"},
      {head + "class a.B\n  cpp B b.hpp\nclass c.B\n  cpp B b.hpp\n", "f:5: two guest types are named B"},
      {head + "class a.B\n  method f() void\n", "f:3: host class a.B has no cpp line"},
      {head + "class a.B\n  cpp B b.hpp\n  static f(int) void\n  static f(int) int\n",
       "f:6: two overloads of bF have one guest signature"},
      {head + "method f() void\n", "f:3: method line before any class"},
      {head + "class a.B\n  cpp B b.hpp\n  method f(void) void\n", "f:5: void is only a result"},
      {"package p\nclass a.B\n  cpp B b.hpp\n", "f:4: the file has no module line"},
      {head + "klass a.B\n", "f:3: unknown line klass"},
      {head + "interface a.B\n  cpp B b.hpp\n  initialise setUp\n", "f:5: only a class has an initialisation"},
      {head + "class a.B\n  cpp B b.hpp\n  initialise setUp\n  initialise again\n", "f:6: a second initialise line"},
      {head + "class a.B\n  cpp B b.hpp\n  initialise B::setUp\n", "f:5: initialiser B::setUp is not a function name"},
      {head + "initialise setUp\n", "f:3: initialise line before any class"},
      {head + "class a.B\n  cpp B b.hpp\n  via A a.hpp\n  via C c.hpp\n", "f:6: a second via line"},
      {head + "class a.B\n  cpp B b.hpp\n  via A\n", "f:5: expected a word"},
      {head + "class a.B\n  cpp B b.hpp\n  via A a.hpp x\n", "f:5: unexpected text after the via line"},
      {head + "callback a.R run() void\n  via A a.hpp\n", "f:4: a callback has only its one operation"},
      {head + "via A a.hpp\n", "f:3: via line before any class"},
  };
  for (const auto& c : cases) {
    try {
      generate(c.text, "f");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message) << c.text;
    }
  }
}

TEST(LinkedCalls, AreTheReachableKeysInAscendingOrderEachDeclared) {
  const std::string declarations =
      "package p\nclass java.io.File\n  cpp F f.hpp\n  method getPath() java.lang.String\n"
      "  static roots() java.lang.String[]\n  method close() void borrowed\n";
  const std::vector<GuestModule> modules = {generate("module view.a 1\n" + declarations),
                                            generate("module view.b 1\n" + declarations),
                                            generate("module view.a 1\n" + declarations)};
  std::vector<std::string> reachable;
  for (const auto& call : modules[1].calls) reachable.push_back(call.key);
  reachable.push_back(modules[0].calls[0].key);
  reachable.push_back(modules[2].calls[0].key);  // the same key from another file of the module
  const std::vector<HostCall> linked = linkedCalls(modules, reachable);
  ASSERT_EQ(linked.size(), modules[1].calls.size() + 1);
  for (std::size_t i = 1; i < linked.size(); ++i) EXPECT_LT(linked[i - 1].key, linked[i].key);
  EXPECT_EQ(linkedCalls(modules, {}).size(), 0u);

  // Every undeclared key is named, in key order; the build stops there.
  const std::string unknown = "java-v19:" + std::string(64, '0') + ":" + std::string(64, '1') +
                              ":instance_method:java.io.File:getName:()Ljava/lang/String;";
  std::vector<std::string> withUnknown = {modules[0].calls[0].key, unknown + "x", unknown};
  try {
    linkedCalls(modules, withUnknown);
    ADD_FAILURE() << "an undeclared key was linked";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "reachable host-call key " + unknown + " is declared by no binding module\n" +
                                         "reachable host-call key " + unknown + "x is declared by no binding module");
  }

  // One key, two declarations that disagree about the result's ownership.
  GuestModule owned = generate("module view.a 1\n" + declarations);
  for (auto& call : owned.calls) call.borrowed = !call.borrowed;
  EXPECT_THROW(linkedCalls({modules[0], owned}, {}), core::InvalidArgumentFailure);
}

}  // namespace
}  // namespace vesk::compiler::bindgen
