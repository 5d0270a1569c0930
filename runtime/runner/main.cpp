// The vesk-run executable: vesk-run ARTIFACT [ARGS...] runs the program
// artifact file ARTIFACT with ARGS as the program's arguments, through the
// same process entry as qorvex-cli.

#include "runtime/core/base/process.hpp"
#include "runtime/runner/artifact_runner.hpp"

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  return vesk::runner::runFromCommandLine(argc, argv, vesk::runner::kUsage);
}
