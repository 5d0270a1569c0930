// Tokenising a 5 MiB JSON document with the lexer, against a SAX reader with
// a handler that does nothing, in the same run. The goal is at least half
// the peer's speed: "speed_ratio" (peer time over ours) of 0.5 or more.

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/formats/json_lexer.hpp"

namespace {

// Records of names, short and escaped strings, integers, fractions,
// literals and nested arrays, until the text holds 5 MiB.
const std::string& document() {
  static const std::string text = [] {
    std::string out = "[";
    for (int i = 0; out.size() < 5 * 1024 * 1024; ++i) {
      if (i > 0) out += ',';
      out += "{\"id\":" + std::to_string(i * 7919) + ",\"name\":\"record number " + std::to_string(i) +
             "\",\"score\":" + std::to_string(i % 1000) + "." + std::to_string(i % 97) +
             "e-3,\"active\":" + (i % 2 ? "true" : "false") +
             ",\"note\":null,\"text\":\"line one\\nline \\\"two\\\" caf\xC3\xA9 \\u00e9\\uD83D\\uDE00\","
             "\"tags\":[\"alpha\",\"beta\",[1,2,3]],\"nested\":{\"x\":-12.5,\"y\":[]}}";
    }
    out += ']';
    return out;
  }();
  return text;
}

std::size_t lexAll(const std::string& text) {
  vesk::formats::JsonLexer lexer(text);
  std::size_t tokens = 0;
  while (lexer.next()) tokens += 1 + lexer.text().size();
  return tokens;
}

bool peerAll(const std::string& text) {
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> handler;
  rapidjson::StringStream stream(text.c_str());
  return !reader.Parse(stream, handler).IsError();
}

template <class F>
double millis(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_JsonLexerTokens(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) benchmark::DoNotOptimize(lexAll(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonLexerTokens)->Unit(benchmark::kMillisecond);

void BM_PeerSaxNullHandler(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    if (!peerAll(text)) state.SkipWithError("the peer refused the document");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PeerSaxNullHandler)->Unit(benchmark::kMillisecond);

// Both readers in turn, 15 rounds; the medians and their ratio.
void BM_JsonLexerAgainstPeer(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    std::vector<double> ours;
    std::vector<double> peer;
    for (int round = 0; round < 15; ++round) {
      ours.push_back(millis([&] { benchmark::DoNotOptimize(lexAll(text)); }));
      peer.push_back(millis([&] { benchmark::DoNotOptimize(peerAll(text)); }));
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["peer_ms"] = median(peer);
    state.counters["speed_ratio"] = median(peer) / median(ours);
  }
}
BENCHMARK(BM_JsonLexerAgainstPeer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
