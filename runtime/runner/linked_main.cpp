// The runner of a program with binding modules: vesk-run with the program's
// generated link tables (vesk_guest_artifact's RUNNER), so every run gets the
// linked binding runtime over the program's stubs, made when the run starts
// and closed when it ends.

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/base/process.hpp"
#include "runtime/launcher/entry/native_application_main.hpp"
#include "runtime/runner/artifact_runner.hpp"
#include "runtime/runner/generated_links.hpp"

namespace {

void writeErrorLine(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  if (argc < 2) {
    writeErrorLine(std::string(vesk::runner::kUsage));
    return vesk::runner::kUsageStatus;
  }
  vesk::runner::RunnerSetup setup = vesk::runner::setUpRun(argv[1], vesk::runner::generatedLinkTables());
  if (!setup.program) {
    writeErrorLine(setup.problem);
    return 1;
  }
  std::vector<std::string> arguments(argv + 2, argv + argc);
  vesk::launcher::NativeApplicationMain::main(*setup.program, std::move(arguments));
}
