// Start-up cost of a compiled guest program: decoding the artifact's bytes
// (ProgramArtifact::load) and preparing the node tree from it
// (ProgramBuilder::build), the two steps between an embedded artifact and the
// first guest call. The artifacts are made at build time by veskc from
// generated sources (compiler/bench/generate_program.py); their paths come
// from the build.
//
//   BM_LoadAndPrepare/<artifact>  both steps, as a run does them
//   BM_Load/<artifact>            decoding alone
//   BM_Prepare/<artifact>         preparing alone, from a decoded artifact
//   BM_LoadVerified/<artifact>    decoding with every group id rehashed
//
// The file is read once, outside the timed region. Freeing the results is
// not timed either: a run keeps its program until the process ends.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace {

using vesk::core::encoding::ArtifactLoadOptions;
using vesk::core::encoding::ProgramArtifact;
using vesk::interpreter::ProgramBuilder;

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the artifact once per process; a missing file skips the benchmark.
const std::vector<std::uint8_t>* artifactBytes(benchmark::State& state, const std::string& path) {
  static std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cache;
  for (const auto& [cached, bytes] : cache) {
    if (cached == path) return &bytes;
  }
  auto bytes = readBytes(path);
  if (bytes.empty()) {
    state.SkipWithError(("cannot read the artifact " + path).c_str());
    return nullptr;
  }
  cache.emplace_back(path, std::move(bytes));
  return &cache.back().second;
}

void setSize(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

std::shared_ptr<const vesk::interpreter::PreparedProgram> prepare(const ProgramArtifact& artifact) {
  return ProgramBuilder::build(artifact.artifact(), vesk::interpreter::artifactBuilderOptions(artifact));
}

void BM_LoadAndPrepare(benchmark::State& state, const std::string& path) {
  const auto* bytes = artifactBytes(state, path);
  if (!bytes) return;
  for (auto _ : state) {
    auto artifact = ProgramArtifact::load(*bytes, ArtifactLoadOptions{.verifyGroupIds = false});
    auto prepared = prepare(*artifact);
    benchmark::DoNotOptimize(prepared.get());
    state.PauseTiming();
    prepared.reset();
    artifact.reset();
    state.ResumeTiming();
  }
  setSize(state, *bytes);
}

void BM_Load(benchmark::State& state, const std::string& path) {
  const auto* bytes = artifactBytes(state, path);
  if (!bytes) return;
  for (auto _ : state) {
    auto artifact = ProgramArtifact::load(*bytes, ArtifactLoadOptions{.verifyGroupIds = false});
    benchmark::DoNotOptimize(artifact.get());
    state.PauseTiming();
    artifact.reset();
    state.ResumeTiming();
  }
  setSize(state, *bytes);
}

void BM_Prepare(benchmark::State& state, const std::string& path) {
  const auto* bytes = artifactBytes(state, path);
  if (!bytes) return;
  auto artifact = ProgramArtifact::load(*bytes, ArtifactLoadOptions{.verifyGroupIds = false});
  for (auto _ : state) {
    auto prepared = prepare(*artifact);
    benchmark::DoNotOptimize(prepared.get());
    state.PauseTiming();
    prepared.reset();
    state.ResumeTiming();
  }
  setSize(state, *bytes);
}

void BM_LoadVerified(benchmark::State& state, const std::string& path) {
  const auto* bytes = artifactBytes(state, path);
  if (!bytes) return;
  for (auto _ : state) {
    auto artifact = ProgramArtifact::load(*bytes, ArtifactLoadOptions{.verifyGroupIds = true});
    benchmark::DoNotOptimize(artifact.get());
    state.PauseTiming();
    artifact.reset();
    state.ResumeTiming();
  }
  setSize(state, *bytes);
}

void registerAll(const char* label, const std::string& path) {
  const std::string suffix = std::string("/") + label;
  for (auto [name, function] : {std::pair{"BM_LoadAndPrepare", &BM_LoadAndPrepare}, std::pair{"BM_Load", &BM_Load},
                                std::pair{"BM_Prepare", &BM_Prepare}, std::pair{"BM_LoadVerified", &BM_LoadVerified}}) {
    benchmark::RegisterBenchmark((name + suffix).c_str(), function, path)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll("generated_50k_lines", VESKC_BENCH_PROGRAM_ARTIFACT);
  registerAll("scaled_to_9MB", VESKC_BENCH_SCALED_ARTIFACT);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
