#include <cstdio>

#include "runtime/core/base/process.hpp"

int main() {
  vesk::core::ignoreBrokenPipe();
  std::fputs("qorvex-cli: this build holds the runtime's core only; the client cannot run yet\n", stderr);
  return 1;
}
