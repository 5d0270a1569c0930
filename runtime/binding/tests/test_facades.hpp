#pragma once
// Linked calls over the test classes, under short keys, and a guest callback
// that records what host code hands it.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <span>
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
// Answer their argument as the stub received it.
inline constexpr const char* echoLong = "java-v19:a:b:static_method:test.Counter:echoLong:(J)J";
inline constexpr const char* echoFloat = "java-v19:a:b:static_method:test.Counter:echoFloat:(F)F";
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
inline constexpr const char* later = "java-v19:a:b:static_method:test.Counter:later:(Ljava/lang/Runnable;)V";
// A Runnable declared with one parameter: the host operation passes none.
inline constexpr const char* misshapen = "java-v19:a:b:static_method:test.Counter:misshapen:(Ljava/lang/Runnable;)V";
inline constexpr const char* each = "java-v19:a:b:static_method:test.Counter:each:(Ljava/util/function/Consumer;)V";
inline constexpr const char* remember =
    "java-v19:a:b:static_method:test.Counter:remember:(Ljava/lang/Runnable;)Ljava/lang/Runnable;";
inline constexpr const char* rememberConsumer =
    "java-v19:a:b:static_method:test.Counter:rememberConsumer:(Ljava/util/function/Consumer;)V";
inline constexpr const char* order = "java-v19:a:b:static_method:test.Counter:order:(Ljava/util/Comparator;)I";
}  // namespace keys

LinkedCalls linkedCalls();
std::shared_ptr<JvmJarBindingRuntime> makeRuntime();

// The proxy the last call of keys::remember or keys::rememberConsumer received.
core::execution::HostObjectPtr takeRemembered();

// A guest function: records its arguments (as a proxy classified them, and
// their host values), answers `result` or fails with
// JarBindingCallbackException carrying `failure`.
class RecordingCallback final : public core::execution::JarBindingCallback {
 public:
  explicit RecordingCallback(const void* function) : function_(function) {}
  core::execution::HostValue invoke(std::span<const core::execution::HostValue> arguments) override;
  core::execution::HostValue invokeClassified(std::span<const core::execution::JarBindingResultPtr> arguments) override;
  const void* identity() const noexcept override { return function_; }

  std::vector<std::vector<core::execution::HostValue>> calls;
  std::vector<std::vector<core::execution::JarBindingResultPtr>> classified;
  core::execution::HostValue result;
  core::FailurePtr failure;

 private:
  const void* function_;
};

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
