// Writing 100,000 JSON-lines records of 200 bytes: the rolling log against
// spdlog's basic file sink flushed after every record (both end each record
// in the kernel, neither buffers in user space).

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/log/json_log_record.hpp"
#include "runtime/log/rolling_log_file.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 100000;
constexpr std::size_t kRecordBytes = 200;

fs::path freshDirectory() {
  std::string name = (fs::temp_directory_path() / "vesk-log-bench-XXXXXX").string();
  if (!::mkdtemp(name.data())) std::abort();
  return name;
}

// One record line of exactly kRecordBytes bytes.
std::string benchRecord() {
  auto time = std::chrono::system_clock::now();
  std::string line = vesk::log::jsonLogRecord(time, vesk::log::LogRecordLevel::INFO, "qorvex.cli", "");
  std::string message(kRecordBytes - line.size(), 'm');
  return vesk::log::jsonLogRecord(time, vesk::log::LogRecordLevel::INFO, "qorvex.cli", message);
}

void BM_RollingLogFile(benchmark::State& state) {
  const std::string record = benchRecord();
  const fs::path directory = freshDirectory();
  {
    vesk::log::RollingLogFile log(directory, vesk::log::RollingLogFile::kDefaultSegmentBytes,
                                  vesk::log::RollingLogFile::kDefaultRetainDays,
                                  vesk::log::RollingLogFile::kDefaultTotalBytes);
    for (auto _ : state) benchmark::DoNotOptimize(log.write(record));
    log.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
  fs::remove_all(directory);
}
BENCHMARK(BM_RollingLogFile)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

void BM_SpdlogBasicFileSinkFlushEach(benchmark::State& state) {
  const std::string record = benchRecord();
  // The sink adds its own line end.
  const std::string payload = record.substr(0, record.size() - 1);
  const fs::path directory = freshDirectory();
  {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>((directory / "events.jsonl").string(), true);
    spdlog::logger logger("bench", sink);
    logger.set_pattern("%v");
    logger.set_level(spdlog::level::trace);
    logger.flush_on(spdlog::level::trace);
    for (auto _ : state) logger.info(payload);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
  fs::remove_all(directory);
}
BENCHMARK(BM_SpdlogBasicFileSinkFlushEach)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
