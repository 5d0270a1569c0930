// Verifying and unpacking a runtime of the real one's shape (6,000 files,
// about 60 MB), each timed against the command-line tool that does the same
// work, in the same run:
//   Verify  / Sha256sumPeer   hashing every listed file    (target ≤ 1.5x)
//   Unpack  / UnzipPeer       unpacking the whole archive  (target ≤ 1.5x)
// The fixture is made once per run in a temporary folder and removed at exit.
// Run with --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
// and compare the medians.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qorvex/runtime/mcpruntime/archive_extraction.hpp"
#include "qorvex/runtime/mcpruntime/runtime_files.hpp"
#include "qorvex/runtime/service/json.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qorvex::runtime;

constexpr int kFiles = 6000;
constexpr std::size_t kFileBytes = 10000;

// Text-like content that compresses about as well as Python sources do.
std::string content(std::uint32_t seed, std::size_t size) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz_     ().:=\n";
  std::string text(size, ' ');
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& c : text) {
    state = state * 1664525u + 1013904223u;
    c = alphabet[(state >> 24) % (sizeof alphabet - 1)];
  }
  return text;
}

struct Fixture {
  fs::path root;
  fs::path installed;
  fs::path archive;
  fs::path checksums;
  JsonValue files;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "qorvex-mcpruntime-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    installed = root / "installed";
    archive = root / "runtime.zip";
    checksums = root / "runtime.sha256";

    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<std::unique_ptr<std::string>> buffers;  // kept until the archive is written
    JsonValue::Members listed;
    std::ofstream sums(checksums);
    for (int i = 0; i < kFiles; ++i) {
      std::string name = i < 36 ? "top-" + std::to_string(i) + ".pyd"
                         : i < 38
                             ? "Scripts/tool-" + std::to_string(i) + ".exe"
                             : "Lib/site-packages/pkg" + std::to_string(i / 50) + "/mod" + std::to_string(i) + ".py";
      auto bytes = std::make_unique<std::string>(content(static_cast<std::uint32_t>(i), kFileBytes));
      fs::create_directories((installed / name).parent_path());
      std::ofstream(installed / name, std::ios::binary) << *bytes;
      std::string digest = mcpruntime::sha256Hex(*bytes);
      listed.emplace_back(name, JsonValue::string(digest));
      sums << digest << "  " << name << "\n";
      zip_source_t* source = zip_source_buffer(zip, bytes->data(), bytes->size(), 0);
      zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
      buffers.push_back(std::move(bytes));
    }
    zip_close(zip);
    files = JsonValue::object(std::move(listed));
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

void Verify(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    if (!mcpruntime::validRuntime(f.installed, f.files, mcpruntime::StopCheck())) state.SkipWithError("not valid");
  }
}

void Sha256sumPeer(benchmark::State& state) {
  auto& f = fixture();
  if (!have("sha256sum")) return state.SkipWithError("sha256sum is not installed");
  std::string command = "cd '" + f.installed.string() + "' && sha256sum -c --quiet '" + f.checksums.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
  }
}

// Each pass unpacks into a new folder; removing it is not timed.
template <class Unpack>
void unpackPasses(benchmark::State& state, Unpack unpack) {
  auto& f = fixture();
  int pass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path target = f.root / ("unpacked-" + std::to_string(pass++));
    fs::create_directory(target);
    state.ResumeTiming();
    unpack(f.archive, target);
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
}

void Unpack(benchmark::State& state) {
  unpackPasses(state, [](const fs::path& archive, const fs::path& target) {
    mcpruntime::extractArchive(archive, target, mcpruntime::StopCheck());
  });
}

void UnzipPeer(benchmark::State& state) {
  if (!have("unzip")) return state.SkipWithError("unzip is not installed");
  unpackPasses(state, [&state](const fs::path& archive, const fs::path& target) {
    std::string command = "unzip -q -o '" + archive.string() + "' -d '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  });
}

BENCHMARK(Verify)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sha256sumPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnzipPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
