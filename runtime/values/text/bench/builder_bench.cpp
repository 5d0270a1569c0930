// Building a text from many small pieces: one million appends of the text
// of an integer, the way guest code does `builder.append(i.toString())`.

#include <benchmark/benchmark.h>

#include "runtime/values/text/guest_string.hpp"
#include "runtime/values/text/runtime_text.hpp"

namespace vesk::values {
namespace {

void BM_BuilderAppendIntegerTexts(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    GuestStringBuilder builder;
    for (std::int32_t i = 0; i < count; ++i) builder.append(RuntimeText::integerText(i));
    GuestString text = builder.toGuestString();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BuilderAppendIntegerTexts)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ConcatenateSmallTexts(benchmark::State& state) {
  const GuestString left = u"count="_gs;
  std::int32_t i = 0;
  for (auto _ : state) {
    GuestString text = RuntimeText::concatenate(left, RuntimeText::integerText(i++));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ConcatenateSmallTexts);

}  // namespace
}  // namespace vesk::values
