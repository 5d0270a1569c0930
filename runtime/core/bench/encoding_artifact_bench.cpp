// Loading the program artifact (decoding plus model construction) and
// encoding plus hashing of definition groups, on a synthetic artifact the size
// of the real program: about 1,900 groups and 9 MB of group encodings.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/encoding/testing/synthetic_artifact.hpp"

namespace {

using namespace vesk::core;

struct Sample {
  std::shared_ptr<const encoding::ProgramArtifact> artifact;
  std::vector<std::uint8_t> bytes;
  std::size_t groupBytes = 0;
};

const Sample& sample() {
  static const Sample built = [] {
    Sample s;
    s.artifact = encoding::testing::syntheticArtifact({});
    s.bytes = s.artifact->encode();
    for (const auto& group : s.artifact->program().groups()) s.groupBytes += group->bytes().size();
    return s;
  }();
  return built;
}

// Releasing the loaded program is left out of the timing: the runtime loads
// it once and keeps it for the life of the process.
void BM_LoadProgramArtifact(benchmark::State& state) {
  const Sample& s = sample();
  for (auto _ : state) {
    auto loaded = encoding::ProgramArtifact::load(s.bytes, {false});
    benchmark::DoNotOptimize(loaded.get());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.counters["groups"] = static_cast<double>(s.artifact->program().groups().size());
  state.counters["groupMB"] = static_cast<double>(s.groupBytes) / 1e6;
  state.counters["artifactMB"] = static_cast<double>(s.bytes.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.bytes.size()));
}
BENCHMARK(BM_LoadProgramArtifact)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with every group id recomputed, as tests and debug builds load.
void BM_LoadProgramArtifactVerified(benchmark::State& state) {
  const Sample& s = sample();
  for (auto _ : state) {
    auto loaded = encoding::ProgramArtifact::load(s.bytes, {true});
    benchmark::DoNotOptimize(loaded.get());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadProgramArtifactVerified)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EncodeAndHashGroups(benchmark::State& state) {
  const Sample& s = sample();
  for (auto _ : state) {
    for (const auto& group : s.artifact->program().groups()) {
      const std::vector<std::uint8_t> bytes = encoding::CoreCodec::encodeGroup(group->definitions());
      benchmark::DoNotOptimize(encoding::definitionGroupId(bytes));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.groupBytes));
}
BENCHMARK(BM_EncodeAndHashGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same over the loaded program, whose decoded types are shared.
void BM_EncodeAndHashLoadedGroups(benchmark::State& state) {
  const Sample& s = sample();
  static const auto loaded = encoding::ProgramArtifact::load(s.bytes, {false});
  for (auto _ : state) {
    for (const auto& group : loaded->program().groups()) {
      const std::vector<std::uint8_t> bytes = encoding::CoreCodec::encodeGroup(group->definitions());
      benchmark::DoNotOptimize(encoding::definitionGroupId(bytes));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.groupBytes));
}
BENCHMARK(BM_EncodeAndHashLoadedGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EncodeGroups(benchmark::State& state) {
  const Sample& s = sample();
  for (auto _ : state) {
    for (const auto& group : s.artifact->program().groups()) {
      benchmark::DoNotOptimize(encoding::CoreCodec::encodeGroup(group->definitions()).size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.groupBytes));
}
BENCHMARK(BM_EncodeGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
