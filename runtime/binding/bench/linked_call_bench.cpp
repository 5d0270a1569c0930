// A linked two-argument void host call in place (key probe, receiver check,
// two int adapters, the stub, the Void result) against Lua 5.4 calling a C
// function with two integers from a Lua loop, in the same run. Both add to a
// counter so that neither call can be dropped.

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/binding/stub_support.hpp"

namespace {

using namespace vesk;
using core::execution::HostClass;
using core::execution::HostValue;

const core::execution::HostClassPtr& counterClass() {
  static const auto made =
      HostClass::declare("bench.Counter", HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

class Counter final : public core::execution::HostObject {
 public:
  core::execution::HostClassPtr hostClass() const override { return counterClass(); }
  std::int64_t total = 0;
};

class AddStub final : public core::execution::JavaDirectCall {
 public:
  HostValue invoke(std::span<const HostValue> arguments) const override {
    binding::receiver<Counter>(arguments[0], *counterClass())->total +=
        binding::unboxInt(arguments[1]) + binding::unboxInt(arguments[2]);
    return {};
  }
};

constexpr const char* kAdd = "java-v19:0:0:instance_method:bench.Counter:add:(II)V";

void linkedCall(benchmark::State& state) {
  using namespace binding;
  const auto intType = java_types::primitive(JavaPrimitive::Int);
  LinkedCalls calls{{kAdd,
                     {.owner = "bench.Counter",
                      .name = "add",
                      .descriptor = "(II)V",
                      .kind = JavaCallableKind::InstanceMethod,
                      .parameters = {intType, intType},
                      .returnType = java_types::primitive(JavaPrimitive::Void)},
                     std::make_shared<const AddStub>()}};
  core::execution::ClassRegistry::Builder registry;
  registry.add(counterClass());
  auto runtime = JvmJarBindingRuntime::closedWorld(std::move(calls), {},
                                                   core::execution::JavaApplicationLinkage::empty(), registry.build());
  auto counter = std::make_shared<Counter>();
  const std::vector<HostValue> arguments{HostValue(core::execution::HostObjectPtr(counter)), 1, 2};
  for (auto _ : state) benchmark::DoNotOptimize(runtime->invoke(kAdd, arguments));
  if (counter->total != 3 * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("lost calls");
  runtime->close();
}
BENCHMARK(linkedCall);

std::int64_t luaTotal = 0;

int luaAdd(lua_State* lua) {
  luaTotal += luaL_checkinteger(lua, 1) + luaL_checkinteger(lua, 2);
  return 0;
}

void luaCallsC(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_register(lua, "add", luaAdd);
  luaL_loadstring(lua, "local add, n = add, ... for i = 1, n do add(1, 2) end");
  const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  luaTotal = 0;
  constexpr benchmark::IterationCount kBatch = 10000;
  // Each batch of calls runs inside one Lua loop.
  while (state.KeepRunningBatch(kBatch)) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    lua_pushinteger(lua, static_cast<lua_Integer>(kBatch));
    if (lua_pcall(lua, 1, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(lua, -1));
  }
  if (luaTotal != 3 * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("lost calls");
  lua_close(lua);
}
BENCHMARK(luaCallsC);

}  // namespace
