// Golden fixtures: each fixtures/**/*.vesk is parsed; its tree must print as
// the .dump beside it (when there is one) and its diagnostics must be those
// of the .diagnostics beside it (none when there is none). The command
// veskc-parse is checked on the same files for its output and exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/frontend/dump.hpp"
#include "parse_support.hpp"

namespace vesk::compiler {
namespace {

namespace fs = std::filesystem;

// Base for the golden files and the working directory of the command runs, so the names in
// diagnostics are relative to it.
const fs::path kFixtures = VESKC_FIXTURE_DIR;

// Binary mode keeps the bytes as stored, so goldens compare byte for byte, line ends included. A
// file that cannot be opened reads as empty text instead of failing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> fixtureSources() {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures)) {
    if (entry.is_regular_file() && entry.path().extension() == ".vesk") sources.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting makes runs and their failure lists repeatable.
  std::sort(sources.begin(), sources.end());
  return sources;
}

TEST(VeskFixtures, TreesAndDiagnosticsMatchTheGoldenFiles) {
  const std::vector<fs::path> sources = fixtureSources();
  // With no sources the loop below would check nothing and still pass.
  ASSERT_FALSE(sources.empty());
  int dumps = 0;
  int negatives = 0;
  for (const fs::path& path : sources) {
    // The relative name with forward slashes selects the file kind and heads the diagnostics, so
    // the goldens do not depend on where the tree is checked out.
    const std::string name = fs::relative(path, kFixtures).generic_string();
    std::unique_ptr<testing::Parsed> parsed = testing::parseText(readFile(path), fileKindForName(name), name);
    fs::path dump = path;
    dump.replace_extension(".dump");
    fs::path diagnostics = path;
    diagnostics.replace_extension(".diagnostics");
    if (fs::exists(dump)) {
      ++dumps;
      EXPECT_EQ(dumpTree(*parsed->file, *parsed->source), readFile(dump)) << name;
    }
    if (fs::exists(diagnostics)) ++negatives;
    EXPECT_EQ(parsed->diagnostics(), fs::exists(diagnostics) ? readFile(diagnostics) : "") << name;
  }
  // Guards against a fixture folder whose goldens were lost: at least one tree and one diagnostics
  // file must have been compared.
  EXPECT_GT(dumps, 0);
  EXPECT_GT(negatives, 0);
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the command through the shell. The arguments stay unquoted so the shell splits them into
// words, while output and error text go to separate files in a folder named after the process id,
// which keeps parallel test processes apart.
ToolRun runTool(const std::string& arguments) {
  const fs::path dir = fs::temp_directory_path() / ("veskc-parse-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string command = "cd '" + kFixtures.string() + "' && '" + std::string(VESKC_PARSE_TOOL) + "' " +
                              arguments + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int raw = std::system(command.c_str());
  // std::system gives a wait status, not an exit code; -1 stands for a run that did not exit
  // normally. Both files must be read before the folder is removed.
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / "out"), readFile(dir / "err")};
  fs::remove_all(dir);
  return run;
}

TEST(VeskFixtures, ParseCommandPrintsDiagnosticsAndExitsWithOneOnErrors) {
  ToolRun clean = runTool("--dump declarations.vesk");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, readFile(kFixtures / "declarations.dump"));
  EXPECT_EQ(clean.err, "");

  ToolRun failing = runTool("errors-syntax.vesk errors-literals.vesk");
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.out, "");
  // One listing for both files, sorted by file name.
  EXPECT_EQ(failing.err,
            readFile(kFixtures / "errors-literals.diagnostics") + readFile(kFixtures / "errors-syntax.diagnostics"));

  // The same file passes when its kind comes from its name and fails under --source, where a
  // leading 'module' is no declaration.
  ToolRun module = runTool("module/module.vesk");
  EXPECT_EQ(module.status, 0);
  ToolRun asSource = runTool("--source module/module.vesk");
  EXPECT_EQ(asSource.status, 1);
  EXPECT_EQ(asSource.err, "module/module.vesk:2:1: error: expected a declaration, found 'module'\n");

  // One unreadable input does not stop the next from being reported, and the listing is by name,
  // not in argument order.
  ToolRun missing = runTool("no-such-file.vesk module");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "module:1:1: error: cannot read the file\n"  // a folder
            "no-such-file.vesk:1:1: error: cannot read the file\n");

  // Status 2 marks a wrong command line, apart from 1 for errors in the input.
  EXPECT_EQ(runTool("").status, 2);
  EXPECT_EQ(runTool("--bogus declarations.vesk").status, 2);
}

}  // namespace
}  // namespace vesk::compiler
