// The desktop module's view as vesk-bindgen makes it from its declaration
// files: the keys of the toolkit's static operations, under the view's own
// module hash, and the guest functions the desktop module calls.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

using compiler::bindgen::GuestModule;

GuestModule desktopNativeModule() {
  std::ifstream in(VESK_DESKTOP_NATIVE_BINDINGS, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good()) << VESK_DESKTOP_NATIVE_BINDINGS;
  return compiler::bindgen::generateGuestModule(
      compiler::bindgen::parseDeclarations(text.str(), "desktop_native.bindings"));
}

TEST(DesktopNativeKeys, ThePlatformsStaticOperationsAreKeyedOnItsClass) {
  const std::map<std::string, std::string> descriptors{
      {"exit", "()V"},
      {"isFxApplicationThread", "()Z"},
      {"runLater", "(Ljava/lang/Runnable;)V"},
      {"setImplicitExit", "(Z)V"},
      {"startup", "(Ljava/lang/Runnable;)V"},
  };
  const std::string prefix = "java-v19:" + compiler::bindgen::moduleHash("ui.desktop.native", 1) + ":";
  std::map<std::string, std::string> found;
  for (const auto& call : desktopNativeModule().calls) {
    if (call.owner != "javafx.application.Platform") continue;
    EXPECT_EQ(call.key.rfind(prefix, 0), 0U) << call.key;
    EXPECT_EQ(call.kind, "static_method") << call.key;
    found[call.member] = call.descriptor;
  }
  EXPECT_EQ(found, descriptors);

  const std::string source = desktopNativeModule().source;
  for (const char* declaration : {
           "public fun platformExit(): Void {",
           "public fun platformIsFxApplicationThread(): Boolean {",
           "public fun platformRunLater(arg0: (() -> Void)?): Void {",
           "public fun platformSetImplicitExit(arg0: Boolean): Void {",
           "public fun platformStartup(arg0: (() -> Void)?): Void {",
       }) {
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration << "\n" << source;
  }
}

TEST(DesktopNativeKeys, AnEventIsConsumedThroughItsOwnClass) {
  int consume = 0;
  for (const auto& call : desktopNativeModule().calls) {
    if (call.owner != "javafx.event.Event") continue;
    EXPECT_EQ(call.kind, "instance_method") << call.key;
    EXPECT_EQ(call.member + call.descriptor, "consume()V") << call.key;
    ++consume;
  }
  EXPECT_EQ(consume, 1);
  EXPECT_NE(desktopNativeModule().source.find("public class Event(token: __JarBindingToken)"), std::string::npos);
}

TEST(DesktopNativeKeys, ObservableListenersAreInstanceCallsOfTheInterfaceTakingGuestFunctions) {
  std::map<std::string, std::string> found;
  for (const auto& call : desktopNativeModule().calls) {
    if (call.owner != "javafx.beans.Observable") continue;
    EXPECT_EQ(call.kind, "instance_method") << call.key;
    found[call.member] = call.descriptor;
  }
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"addListener", "(Ljavafx/beans/InvalidationListener;)V"},
                                                       {"removeListener", "(Ljavafx/beans/InvalidationListener;)V"}}));
  const std::string source = desktopNativeModule().source;
  EXPECT_NE(source.find("  fun addListener(arg0: ((Observable?) -> Void)?): Void {"), std::string::npos) << source;
  EXPECT_NE(source.find("private class ObservableBindingValue(token: ObservableBindingToken) : Observable"),
            std::string::npos)
      << source;
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
