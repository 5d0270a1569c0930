// Guest programs run by the interpreter, one run per iteration. The peer
// interpreters run the same algorithms from peers.lua and peers.py, and
// bench/compare-peers runs all three in one go and prints the ratios against
// their targets. Each program's result is checked, so a run that skipped
// work shows as an error instead of a fast time.

#include <benchmark/benchmark.h>

#include "runtime/interpreter/bench/peers/peer_programs.hpp"

namespace {

using vesk::interpreter::bench::PeerProgram;

void runGuest(benchmark::State& state, const PeerProgram& program) {
  for (auto _ : state) {
    vesk::values::Value result = vesk::interpreter::bench::run(program);
    if (!program.check(result)) {
      state.SkipWithError("the guest program answered a wrong result");
      break;
    }
  }
}

// The programs are prepared once, outside the timed runs.
#define VESK_GUEST_BENCHMARK(Name, Make)     \
  void Name(benchmark::State& state) {       \
    static const PeerProgram program = Make; \
    runGuest(state, program);                \
  }                                          \
  BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()

namespace peers = vesk::interpreter::bench;

VESK_GUEST_BENCHMARK(Fib30, peers::fibonacci(30));
VESK_GUEST_BENCHMARK(WhileSumLong1e7, peers::longSum(10'000'000));
VESK_GUEST_BENCHMARK(DispatchedCalls1e7, peers::dispatchedCalls(10'000'000));
VESK_GUEST_BENCHMARK(FieldReadWrite1e7, peers::fieldUpdates(10'000'000));
VESK_GUEST_BENCHMARK(PassObject10Deep1e5, peers::objectPassing(10, 100'000));
VESK_GUEST_BENCHMARK(PassList10Deep1e5, peers::listPassing(1000, 10, 100'000));
// The for-each alone is ListAppendSum1e6 minus ListBuild1e6.
VESK_GUEST_BENCHMARK(ListBuild1e6, peers::listBuild(1'000'000));
VESK_GUEST_BENCHMARK(ListAppendSum1e6, peers::listAppendSum(1'000'000));
VESK_GUEST_BENCHMARK(StringMap2e5, peers::stringMap(200'000));
VESK_GUEST_BENCHMARK(BuilderAppend1e6, peers::builderAppends(1'000'000));

// No peer: each doubling of the depth must stay within 2.5 times the time
// (the complexity fit below should read N).
void NestedListBuild(benchmark::State& state) {
  const PeerProgram program = peers::nestedLists(static_cast<std::int32_t>(state.range(0)));
  runGuest(state, program);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(NestedListBuild)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace
