// Malformed sources (the front end's fixtures, faulty ones included) never
// crash the checker and never reach a core record it cannot build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

TEST(Robustness, FrontEndFixturesCompileWithoutInternalErrors) {
  std::filesystem::path folder(VESKC_FRONTEND_FIXTURE_DIR);
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".vesk") continue;
    ++seen;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Compilation compilation = compile(text.str());
    EXPECT_EQ(compilation.diagnostics.find("internal compiler error"), std::string::npos) << entry.path() << "\n"
                                                                                          << compilation.diagnostics;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
