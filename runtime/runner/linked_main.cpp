// The runner of a program with binding modules: vesk-run with the program's
// generated link tables (vesk_guest_artifact's RUNNER), so every run gets the
// linked binding runtime over the program's stubs, made when the run starts
// and closed when it ends, and the bridge makes the program's shells.

#include "runtime/core/base/process.hpp"
#include "runtime/runner/artifact_runner.hpp"
#include "runtime/runner/generated_links.hpp"

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  return vesk::runner::runFromCommandLine(argc, argv, vesk::runner::kUsage, vesk::runner::generatedLinkTables(),
                                          vesk::runner::generatedShellMakers());
}
