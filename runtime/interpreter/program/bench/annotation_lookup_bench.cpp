// Type annotation lookups against a raw hash map of the same keys, the
// (annotation type, type) pairs of the stored type applications: the lookup
// of an application a type carries itself is meant to cost one hash lookup
// (target: at most 1.2 times the raw map's time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/interpreter/program/testing/annotation_program.hpp"

namespace vesk::interpreter::testing {
namespace {

constexpr int kLookups = 1'000'000;

struct Lookups {
  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  // The (annotation, type) pairs of the stored type applications.
  std::vector<std::pair<DefinitionId, DefinitionId>> keys;
  std::unordered_map<ProgramAnnotationRuntime::TypeApplicationKey, AnnotationValues,
                     ProgramAnnotationRuntime::TypeApplicationKeyHash>
      raw;

  Lookups() {
    for (const auto& [key, application] : prepared->annotations().applications()) {
      if (key.target() != ir::AnnotationTarget::TYPE) continue;
      keys.emplace_back(key.annotation(), *key.definition().definition());
      raw.emplace(keys.back(), application.values);
    }
  }
};

const Lookups& lookups() {
  static const Lookups made;
  return made;
}

std::size_t typeAnnotations(const Lookups& l) {
  const ProgramAnnotationRuntime& runtime = l.prepared->annotations();
  std::size_t found = 0;
  for (int i = 0; i < kLookups; ++i) {
    const auto& [annotation, type] = l.keys[static_cast<std::size_t>(i) % l.keys.size()];
    auto result = runtime.typeAnnotation(annotation, type);
    found += result ? result->values().size() + 1 : 0;
  }
  return found;
}

std::size_t rawLookups(const Lookups& l) {
  std::size_t found = 0;
  for (int i = 0; i < kLookups; ++i) {
    auto result = l.raw.find(l.keys[static_cast<std::size_t>(i) % l.keys.size()]);
    found += result != l.raw.end() ? result->second.size() + 1 : 0;
  }
  return found;
}

void BM_TypeAnnotation(benchmark::State& state) {
  const Lookups& l = lookups();
  for (auto _ : state) benchmark::DoNotOptimize(typeAnnotations(l));
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_TypeAnnotation)->Unit(benchmark::kMillisecond);

void BM_RawMapLookup(benchmark::State& state) {
  const Lookups& l = lookups();
  for (auto _ : state) benchmark::DoNotOptimize(rawLookups(l));
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_RawMapLookup)->Unit(benchmark::kMillisecond);

// Both in turn in every iteration; the counter is the ratio of their times.
void BM_TypeAnnotationAgainstRawMap(benchmark::State& state) {
  const Lookups& l = lookups();
  using Clock = std::chrono::steady_clock;
  Clock::duration annotations{}, raw{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(typeAnnotations(l));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(rawLookups(l));
    const auto end = Clock::now();
    annotations += middle - start;
    raw += end - middle;
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(annotations).count() / std::chrono::duration<double>(raw).count();
}
BENCHMARK(BM_TypeAnnotationAgainstRawMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk::interpreter::testing
