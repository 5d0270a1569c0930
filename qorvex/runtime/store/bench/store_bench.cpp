// 10,000 put+get pairs on the key/value store, each put a durable commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "qorvex/runtime/store/kv_store.hpp"

namespace {

void StorePutGet10000(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qorvex-store-bench-XXXXXX").string();
  std::filesystem::path folder = ::mkdtemp(pattern.data());
  {
    qorvex::runtime::KvStore store(folder);
    const std::string value(256, 'v');
    for (auto _ : state) {
      for (int i = 0; i < 10000; ++i) {
        std::string key = "bench/" + std::to_string(i);
        store.put(key, value);
        benchmark::DoNotOptimize(store.get(key));
      }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    store.close();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(StorePutGet10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
