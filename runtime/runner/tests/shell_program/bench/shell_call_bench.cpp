/*
 * Times calls to a shell method against calls to a small Lua function and reports the median cost
 * of each with their ratio. Each round runs both loops over the same arguments, one straight after
 * the other, and yields one average per side. The two running sums must agree at the end, which
 * ties the timing to equal results.
 */
#include "runtime/runner/tests/shell_program/bench/shell_call_bench.hpp"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "vesk_shell_call_bench_shells.hpp"

namespace vesk::runner::shellbench {

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy to sort. The list must not be empty; for an even count the upper middle is
// chosen, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

const core::execution::HostClassPtr& ShellCallBench::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.ShellCallBench", core::execution::HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

std::int64_t ShellCallBench::nanoTime() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::optional<std::string> ShellCallBench::run(const core::execution::HostValue& counter, std::int32_t calls,
                                               std::int32_t rounds) {
  auto shell = std::dynamic_pointer_cast<shells::fixture_shells::Counter>(counter.object());
  // Counts below one are turned away with the same text, before a Lua state exists; later steps
  // divide by calls and need at least one round for the median.
  if (!shell || calls <= 0 || rounds <= 0) return "not a counter";
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  luaL_loadstring(lua, "return function(x) return x + 1 end");
  // Running the loaded chunk leaves the inner function on the stack; the reference then takes it
  // off and keeps it in the registry for the loop to fetch.
  lua_call(lua, 0, 1);
  const int function = luaL_ref(lua, LUA_REGISTRYINDEX);

  std::vector<double> shellTimes;
  std::vector<double> luaTimes;
  std::int64_t shellSum = 0;
  std::int64_t luaSum = 0;
  for (std::int32_t round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    for (std::int32_t i = 0; i < calls; ++i) shellSum += shell->next(i);
    const Clock::time_point middle = Clock::now();
    for (std::int32_t i = 0; i < calls; ++i) {
      lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
      lua_pushinteger(lua, i);
      lua_call(lua, 1, 1);
      luaSum += lua_tointeger(lua, -1);
      // Removes the result so that the stack stays at one height however many calls are made.
      lua_pop(lua, 1);
    }
    const Clock::time_point end = Clock::now();
    shellTimes.push_back(std::chrono::duration<double, std::nano>(middle - start).count() / calls);
    luaTimes.push_back(std::chrono::duration<double, std::nano>(end - middle).count() / calls);
  }
  lua_close(lua);
  // The Lua side adds i + 1, so three calls add 1 + 2 + 3 = 6 per round, and the shell must reach
  // the same total.
  if (shellSum != luaSum) return "the sums differ";
  const double shellNs = median(shellTimes);
  const double luaNs = median(luaTimes);
  char text[128];
  std::snprintf(text, sizeof text, "shell %.1f ns/call, lua %.1f ns/call, ratio %.2f", shellNs, luaNs, shellNs / luaNs);
  return std::string(text);
}

}  // namespace vesk::runner::shellbench
