// How the compile time grows with the size of what a program holds: shown as
// the ratio of the times of two sizes (processor time of this thread, the
// best of a few runs), never against a clock limit.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best of three compilations of `source`, which must compile.
double compileSeconds(const std::string& source) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const double start = threadSeconds();
    Compilation compilation = compile(source);
    const double elapsed = threadSeconds() - start;
    EXPECT_EQ(compilation.diagnostics, "");
    if (run == 0 || elapsed < best) best = elapsed;
  }
  return best;
}

TEST(CompileScaling, LocalsOfOneBlockCostLinearTime) {
  // `blocks` functions of `locals` locals each: the same number of locals in
  // blocks of 100 and in one block of 80,000. A lookup that scans its scope
  // makes the one block more than thirty times slower.
  auto program = [](int blocks, int locals) {
    std::string text = "package qorvex.cli\n";
    for (int b = 0; b < blocks; ++b) {
      text += "fun f" + std::to_string(b) + "() {\n";
      for (int i = 0; i < locals; ++i) text += "  val v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
      text += "}\n";
    }
    return text;
  };
  const double split = compileSeconds(program(800, 100));
  const double whole = compileSeconds(program(1, 80000));
  EXPECT_LT(whole / split, 8.0);
}

TEST(CompileScaling, NestedCapturingLambdasCostLinearTime) {
  // `depth` lambdas, each inside the one before, each reading the outer
  // parameter and a local of the lambda around it.
  auto program = [](int depth) {
    std::string body = "x";
    for (int level = depth; level-- > 0;) {
      std::string lines;
      for (int i = 0; i < 40; ++i) {
        lines += "val a" + std::to_string(level) + "_" + std::to_string(i) + " = x + " + std::to_string(i) + "\n";
      }
      body = "{ ->\n" + lines + (level > 0 ? "a" + std::to_string(level - 1) + "_0 + " : "") + body + "\n}()";
    }
    return "package qorvex.cli\nfun f(x: Integer): Integer = " + body + "\n";
  };
  // Twice as deep: about twice the time (lowering a lambda again with every
  // lambda inside it doubles the time at each level, 256 times here).
  EXPECT_LT(compileSeconds(program(16)) / compileSeconds(program(8)), 6.0);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
