#include <gtest/gtest.h>

#include "runtime/core/base/process.hpp"

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
