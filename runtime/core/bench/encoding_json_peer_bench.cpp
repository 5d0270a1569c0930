// The artifact load against a JSON DOM parse of a document of the same size,
// in the same run: the load's throughput should be at least a third of the
// parser's. The JSON document is shaped like a program: nested objects of
// definitions with names, kinds, type lists and bodies of numbered nodes.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/encoding/testing/synthetic_artifact.hpp"

namespace {

using namespace vesk::core;

const std::vector<std::uint8_t>& artifactBytes() {
  static const std::vector<std::uint8_t> bytes = encoding::testing::syntheticArtifact({})->encode();
  return bytes;
}

std::string programShapedJson(std::size_t targetBytes) {
  std::string out = "{\"groups\":[";
  for (int group = 0; out.size() < targetBytes; ++group) {
    if (group) out += ',';
    out += "{\"id\":\"" + std::string(64, 'a' + group % 6) + "\",\"definitions\":[";
    for (int member = 0; member < 4; ++member) {
      if (member) out += ',';
      out += "{\"kind\":\"callable\",\"name\":\"member" + std::to_string(member) +
             "\",\"parameters\":[{\"name\":\"value\",\"type\":{\"builtin\":\"std.core.String\",\"nullable\":false}}],"
             "\"body\":[";
      for (int node = 0; node < 24; ++node) {
        if (node) out += ',';
        out += "{\"node\":" + std::to_string(node + 1) + ",\"op\":\"call\",\"target\":" + std::to_string(member) +
               ",\"literal\":" + std::to_string(node * 1.5) + ",\"text\":\"s" + std::to_string(node) + "\"}";
      }
      out += "]}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

void BM_PeerJsonDomParse(benchmark::State& state) {
  static const std::string json = programShapedJson(artifactBytes().size());
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError()) state.SkipWithError("the JSON document does not parse");
    benchmark::DoNotOptimize(document.IsObject());
  }
  state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}
BENCHMARK(BM_PeerJsonDomParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The load as the runtime does it at start-up (unverified), for the ratio.
void BM_PeerArtifactLoad(benchmark::State& state) {
  const auto& bytes = artifactBytes();
  for (auto _ : state) {
    auto loaded = encoding::ProgramArtifact::load(bytes, {false});
    benchmark::DoNotOptimize(loaded.get());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_PeerArtifactLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
