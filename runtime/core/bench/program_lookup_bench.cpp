// CoreProgram::definition on a program of the built application's size
// (1,883 groups, 4,835 definitions) against raw unordered_map lookups of the
// same ids. Group ids are real SHA-256 digests, as in a built program. The
// probes visit every id once per round in a shuffled order, with one miss in
// sixteen (an unknown group or a member past the group's end).
//
// Each benchmark reports `allocs_per_lookup`: heap allocations made inside
// the timed loop divided by the lookups, counted by the replaced global
// operator new below (it counts for the whole benchmark binary and otherwise
// behaves as the default one).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>

#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/identity_version.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/program.hpp"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

namespace {

// Out of line, so that the compiler does not pair the replaced operator new
// with free() at call sites and warn about a mismatch.
[[gnu::noinline]] void* acquire(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* memory) noexcept { std::free(memory); }

}  // namespace

void* operator new(std::size_t size) { return acquire(size); }
void* operator new[](std::size_t size) { return acquire(size); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }

namespace {

using namespace vesk::core;
using namespace vesk::core::ir;

constexpr int kGroups = 1883;
constexpr int kDefinitions = 4835;

struct Fixture {
  std::unique_ptr<CoreProgram> program;
  std::vector<ids::DefinitionId> probes;
  std::unordered_map<ids::DefinitionId, CoreDefinitionPtr> rawStdHash;
  std::unordered_map<ids::DefinitionId, CoreDefinitionPtr, DefinitionIdHash> rawSameHash;

  Fixture() {
    const ids::CoreIdentityVersion version(ids::CoreSchemaVersion::V22, ids::LanguageSemanticsVersion::V15);
    const auto definition = std::make_shared<const CoreDefinition::Enum>(
        CoreNominalTypeKey(source::ModuleCoordinate("app", 1), "app", "E", CoreVisibility::PUBLIC, std::nullopt),
        std::vector<CoreTypeParameter>{}, std::vector<CoreEnumVariant>{CoreEnumVariant("A", {})});

    // Sizes 1 to 61 that add up to the built program's definition count.
    std::mt19937 random(20240611);
    std::vector<int> sizes(kGroups, 1);
    for (int extra = kDefinitions - kGroups; extra > 0;) {
      int& size = sizes[random() % kGroups];
      if (size < 61) {
        ++size;
        --extra;
      }
    }

    std::vector<CoreDefinitionGroupPtr> groups;
    std::vector<ids::DefinitionId> misses;
    for (int g = 0; g < kGroups; ++g) {
      const std::uint8_t seed[4] = {static_cast<std::uint8_t>(g >> 24), static_cast<std::uint8_t>(g >> 16),
                                    static_cast<std::uint8_t>(g >> 8), static_cast<std::uint8_t>(g)};
      const ids::DefinitionGroupId id(ids::ContentHasher::hash(std::string_view("bench:group\0", 12), version, seed));
      std::vector<CoreDefinitionPtr> definitions(static_cast<std::size_t>(sizes[g]), definition);
      for (int m = 0; m < sizes[g]; ++m) {
        const ids::DefinitionId key(id, m);
        probes.push_back(key);
        rawStdHash.emplace(key, definition);
        rawSameHash.emplace(key, definition);
      }
      misses.emplace_back(id, sizes[g]);
      groups.push_back(
          std::make_shared<const CoreDefinitionGroup>(id, std::move(definitions), std::vector<std::uint8_t>{}));
    }
    program = std::make_unique<CoreProgram>(std::move(groups));

    for (int g = 0; g < kGroups; ++g) {
      const std::uint8_t seed[4] = {0xff, static_cast<std::uint8_t>(g >> 16), static_cast<std::uint8_t>(g >> 8),
                                    static_cast<std::uint8_t>(g)};
      misses.emplace_back(
          ids::DefinitionGroupId(ids::ContentHasher::hash(std::string_view("bench:unknown\0", 14), version, seed)), 0);
    }
    std::shuffle(misses.begin(), misses.end(), random);
    misses.erase(misses.begin() + static_cast<std::ptrdiff_t>(probes.size() / 15), misses.end());
    probes.insert(probes.end(), misses.begin(), misses.end());
    std::shuffle(probes.begin(), probes.end(), random);
  }
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

template <class Lookup>
void runLookups(benchmark::State& state, Lookup&& lookup) {
  const std::vector<ids::DefinitionId>& probes = fixture().probes;
  std::size_t next = 0;
  const std::uint64_t before = allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(probes[next]));
    if (++next == probes.size()) next = 0;
  }
  const std::uint64_t made = allocations.load(std::memory_order_relaxed) - before;
  state.counters["allocs_per_lookup"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}

void BM_ProgramDefinition(benchmark::State& state) {
  const CoreProgram& program = *fixture().program;
  runLookups(state, [&](const ids::DefinitionId& id) { return program.definition(id).get(); });
}
BENCHMARK(BM_ProgramDefinition);

// The baseline the target is set against: ids straight to definitions, with
// the ids' own std::hash.
void BM_RawUnorderedMap(benchmark::State& state) {
  const auto& map = fixture().rawStdHash;
  runLookups(state, [&](const ids::DefinitionId& id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second.get();
  });
}
BENCHMARK(BM_RawUnorderedMap);

// The same with the program's hash, to separate the map layout from the hash.
void BM_RawUnorderedMapProgramHash(benchmark::State& state) {
  const auto& map = fixture().rawSameHash;
  runLookups(state, [&](const ids::DefinitionId& id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second.get();
  });
}
BENCHMARK(BM_RawUnorderedMapProgramHash);

// A control for the counter: one allocation per lookup must read as 1.
void BM_AllocationCounterControl(benchmark::State& state) {
  runLookups(state,
             [](const ids::DefinitionId& id) { return std::make_unique<ids::DefinitionId>(id).get() != nullptr; });
}
BENCHMARK(BM_AllocationCounterControl);

}  // namespace
