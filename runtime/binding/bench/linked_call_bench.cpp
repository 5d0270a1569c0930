// A linked two-argument void host call made in place from a callback thread
// against Lua 5.4 calling a C function with two integers from a Lua loop, in
// the same run. Target: <= 5x Lua.
//
//   LinkedCallFromCallback  the call as guest code on a callback thread makes
//                           it: the thread holds the execution lock of a run
//                           (taken through the run's scheduler, with the
//                           heap's safe points), and every call goes through
//                           hostCall (all holds given up, the host call, the
//                           holds taken back) around the runtime's invoke
//                           (key probe, receiver check, two int adapters, the
//                           stub, the Void result). Rounds of it and of the
//                           Lua loop take turns; medians and ratio_lua_max_5.
//   LinkedInvoke            the runtime's invoke alone, for the breakdown.
//
// Both add to a counter so that neither call can be dropped.

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"

namespace {

using namespace vesk;
namespace t = vesk::interpreter::testing;
using core::execution::HostClass;
using core::execution::HostValue;
using Clock = std::chrono::steady_clock;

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

std::shared_ptr<binding::JvmJarBindingRuntime> addRuntime() {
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
  return JvmJarBindingRuntime::closedWorld(std::move(calls), {}, core::execution::JavaApplicationLinkage::empty(),
                                           registry.build());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// ---- A run to call from: its state made by the execution thread, which then
// waits serving callbacks as `main` does in a host call.

std::shared_ptr<const interpreter::PreparedProgram> emptyProgram() {
  t::IrProgram program;
  auto main = t::DefinitionId(
      program.group({t::callable(std::nullopt, {}, t::integerType(), t::block({t::ret(t::integer(0))}), {})}), 0);
  program.function(main, "bench", "main", 10);
  return interpreter::ProgramBuilder::build(program.build(), {});
}

// Runs `body(scheduler)` on this thread as a callback of a run whose
// execution thread waits meanwhile.
template <class Body>
void asCallback(Body&& body) {
  interpreter::ExecutableProgram::Setup setup;
  setup.values = std::make_shared<const interpreter::testing::PlainValues>();
  setup.entryPackage = "bench";
  setup.entryFunction = "main";
  const interpreter::ExecutableProgram executable(emptyProgram(), std::move(setup));
  std::atomic<interpreter::GuestCallbackScheduler*> published{nullptr};
  std::atomic<bool> done{false};
  std::thread execution([&] {
    std::shared_ptr<const interpreter::ExecutionState> run =
        executable.execution(core::execution::ExecutionContext::Builder().build());
    published = run->callbacks().get();
    run->callbacks()->runUntilWoken([&] { return done.load(); });
    run->close(nullptr);
  });
  while (published.load() == nullptr) std::this_thread::yield();
  interpreter::GuestCallbackScheduler& scheduler = *published.load();
  scheduler.invoke([&] { body(scheduler); });
  done = true;
  scheduler.wake();
  execution.join();
}

// ---- The peer.

std::int64_t luaTotal = 0;

int luaAdd(lua_State* lua) {
  luaTotal += luaL_checkinteger(lua, 1) + luaL_checkinteger(lua, 2);
  return 0;
}

class LuaLoop {
 public:
  LuaLoop() : lua_(luaL_newstate()) {
    luaL_openlibs(lua_);
    lua_register(lua_, "add", luaAdd);
    luaL_loadstring(lua_, "local add, n = add, ... for i = 1, n do add(1, 2) end");
    chunk_ = luaL_ref(lua_, LUA_REGISTRYINDEX);
  }
  ~LuaLoop() { lua_close(lua_); }
  LuaLoop(const LuaLoop&) = delete;
  LuaLoop& operator=(const LuaLoop&) = delete;

  // Makes `count` calls in one Lua loop; answers false on a Lua error.
  bool run(std::int64_t count) {
    lua_rawgeti(lua_, LUA_REGISTRYINDEX, chunk_);
    lua_pushinteger(lua_, static_cast<lua_Integer>(count));
    return lua_pcall(lua_, 1, 0, 0) == LUA_OK;
  }

 private:
  lua_State* lua_;
  int chunk_;
};

// ---- The benchmarks.

void LinkedCallFromCallback(benchmark::State& state) {
  constexpr std::int64_t kCalls = 200'000;
  constexpr int kRounds = 11;
  auto runtime = addRuntime();
  auto counter = std::make_shared<Counter>();
  const std::vector<HostValue> arguments{HostValue(core::execution::HostObjectPtr(counter)), 1, 2};
  LuaLoop lua;
  std::vector<double> ours, peer;
  std::int64_t made = 0;
  asCallback([&](interpreter::GuestCallbackScheduler& scheduler) {
    for (auto _ : state) {
      for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        for (std::int64_t i = 0; i < kCalls; ++i) {
          benchmark::DoNotOptimize(scheduler.hostCall([&] { return runtime->invoke(kAdd, arguments); }));
        }
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count() / kCalls);
        made += kCalls;
        start = Clock::now();
        if (!lua.run(kCalls)) {
          state.SkipWithError("the Lua loop failed");
          return;
        }
        peer.push_back(std::chrono::duration<double>(Clock::now() - start).count() / kCalls);
      }
    }
  });
  if (counter->total != 3 * made || luaTotal != 3 * made) state.SkipWithError("lost calls");
  runtime->close();
  state.counters["ns_per_call"] = median(ours) * 1e9;
  state.counters["lua_ns_per_call"] = median(peer) * 1e9;
  state.counters["ratio_lua_max_5"] = median(ours) / std::max(median(peer), 1e-15);
}
BENCHMARK(LinkedCallFromCallback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void LinkedInvoke(benchmark::State& state) {
  auto runtime = addRuntime();
  auto counter = std::make_shared<Counter>();
  const std::vector<HostValue> arguments{HostValue(core::execution::HostObjectPtr(counter)), 1, 2};
  for (auto _ : state) benchmark::DoNotOptimize(runtime->invoke(kAdd, arguments));
  if (counter->total != 3 * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("lost calls");
  runtime->close();
}
BENCHMARK(LinkedInvoke);

}  // namespace
