#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/core/base/process.hpp"

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  // Every guest program starts the application log from these variables and
  // refuses an invalid level: a configuration of whoever runs the tests must
  // not reach the programs that tests run. Tests that need one set it.
  for (const char* name : {"VESK_LOG_LEVEL", "VESK_LOG_OUTPUTS", "VESK_WINDOWED_LOG_DIRECTORY"}) ::unsetenv(name);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
