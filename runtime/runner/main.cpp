// The vesk-run executable: vesk-run ARTIFACT [ARGS...] runs the program
// artifact file ARTIFACT with ARGS as the program's arguments, through the
// same process entry as qorvex-cli.

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/base/process.hpp"
#include "runtime/launcher/entry/native_application_main.hpp"
#include "runtime/runner/artifact_runner.hpp"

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
  vesk::runner::RunnerSetup setup = vesk::runner::setUpRun(argv[1]);
  if (!setup.program) {
    writeErrorLine(setup.problem);
    return 1;
  }
  std::vector<std::string> arguments(argv + 2, argv + argc);
  vesk::launcher::NativeApplicationMain::main(*setup.program, std::move(arguments));
}
