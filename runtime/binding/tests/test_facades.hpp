#pragma once
// Linked calls over the test classes, under short keys.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/binding/tests/test_classes.hpp"
#include "runtime/core/execution/host_call_value.hpp"

namespace vesk::binding::testing {

// Keys of the linked calls.
namespace keys {
inline constexpr const char* add = "java-v19:a:b:instance_method:test.Counter:add:(II)V";
inline constexpr const char* total = "java-v19:a:b:instance_method:test.Counter:total:()I";
inline constexpr const char* sum = "java-v19:a:b:static_method:test.Counter:sum:(II)I";
inline constexpr const char* shrink = "java-v19:a:b:static_method:test.Counter:shrink:(B)V";
inline constexpr const char* half = "java-v19:a:b:static_method:test.Counter:half:(D)D";
inline constexpr const char* fail = "java-v19:a:b:instance_method:test.Counter:fail:()V";
inline constexpr const char* child = "java-v19:a:b:instance_method:test.Counter:child:()Ltest/Counter;";
inline constexpr const char* open = "java-v19:a:b:static_method:test.Handle:open:()Ltest/Handle;";
inline constexpr const char* close = "java-v19:a:b:instance_method:test.Handle:close:()V";
inline constexpr const char* closeCounter = "java-v19:a:b:instance_method:test.Counter:close:()V";
inline constexpr const char* paint = "java-v19:a:b:static_method:test.Counter:paint:(Ltest/Color;)Ltest/Color;";
inline constexpr const char* textsNew =
    "java-v19:a:b:array_constructor:[Ljava/lang/String;:<array>:(I)[Ljava/lang/String;";
inline constexpr const char* textGet = "java-v19:a:b:array_get:[Ljava/lang/String;:get:(I)Ljava/lang/String;";
inline constexpr const char* counterGet = "java-v19:a:b:array_get:[Ltest/Counter;:get:(I)Ltest/Counter;";
}  // namespace keys

LinkedCalls linkedCalls();
std::shared_ptr<JvmJarBindingRuntime> makeRuntime();

// A fresh runtime over the test tables and a counter to call.
class RuntimeFixture : public ::testing::Test {
 protected:
  core::execution::JarBindingResultPtr call(const char* key, std::vector<core::execution::HostValue> arguments) {
    return runtime->invoke(key, arguments);
  }

  std::shared_ptr<JvmJarBindingRuntime> runtime = makeRuntime();
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

}  // namespace vesk::binding::testing
