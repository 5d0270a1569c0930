// A CoreType as a hash-map key (cached hash, deep equality) against a map
// keyed by the type's text form. Probes are built apart from the stored keys,
// so every hit runs the full equality, as lookups with freshly built types do.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"

namespace {

using namespace vesk::core;
using namespace vesk::core::ir;

constexpr int kTypes = 1024;

CoreTypePtr builtin(const std::string& name, std::vector<CoreTypePtr> arguments = {},
                    CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(name)), std::move(arguments),
      CoreValueCategory::VALUE, nullability);
}

CoreTypePtr user(int member, std::vector<CoreTypePtr> arguments) {
  static const auto group = ids::DefinitionGroupId(
      ids::ContentHash::parse("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const CoreTypeConstructor::User>(
          ids::DefinitionReference::External::of(ids::DefinitionId(group, member))),
      std::move(arguments), CoreValueCategory::IDENTITY, CoreNullability::NON_NULL);
}

// The i-th type of a family shaped like the keys the value runtime and the
// host bridge use: declared types with a few nested arguments and the odd
// function type.
CoreTypePtr sample(int i) {
  const auto string = builtin("std.core.String");
  const auto element = user(
      i, {builtin("std.core.Integer"), std::make_shared<const CoreType::Parameter>(i % 3, CoreNullability::NULLABLE)});
  switch (i % 3) {
    case 0: return builtin("std.core.List", {element});
    case 1: return builtin("std.core.Map", {string, element}, CoreNullability::NULLABLE);
    default:
      return std::make_shared<const CoreType::Function>(element, std::vector<CoreTypePtr>{string, element},
                                                        CoreNullability::NON_NULL);
  }
}

struct Fixture {
  std::vector<CoreTypePtr> probes;
  std::vector<std::string> probeTexts;
  CoreTypeMap<int> byType;
  std::unordered_map<std::string, int> byText;

  Fixture() {
    for (int i = 0; i < kTypes; ++i) {
      auto stored = sample(i);
      byType.emplace(stored, i);
      byText.emplace(stored->toString(), i);
      probes.push_back(sample(i));  // equal to the stored key, not the same object
      probeTexts.push_back(probes.back()->toString());
    }
  }
};

const Fixture& fixture() {
  static const Fixture value;
  return value;
}

void BM_LookupByCoreType(benchmark::State& state) {
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    auto found = f.byType.find(f.probes[i]);
    benchmark::DoNotOptimize(found);
    if (++i == f.probes.size()) i = 0;
  }
}
BENCHMARK(BM_LookupByCoreType);

// The text key already at hand: the map lookup alone.
void BM_LookupByTextForm(benchmark::State& state) {
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    auto found = f.byText.find(f.probeTexts[i]);
    benchmark::DoNotOptimize(found);
    if (++i == f.probeTexts.size()) i = 0;
  }
}
BENCHMARK(BM_LookupByTextForm);

// What a text-keyed cache costs its callers, who hold types: the text form
// is made for each lookup.
void BM_LookupByTextFormOfType(benchmark::State& state) {
  const auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    auto found = f.byText.find(f.probes[i]->toString());
    benchmark::DoNotOptimize(found);
    if (++i == f.probes.size()) i = 0;
  }
}
BENCHMARK(BM_LookupByTextFormOfType);

}  // namespace
