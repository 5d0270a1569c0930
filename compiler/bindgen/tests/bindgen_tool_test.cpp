// The vesk-bindgen driver, run as a child process: a rebuild from the same
// declarations leaves the guest source and the link tables untouched, and a
// reachable key that no declaration file declares stops the build.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/testing/child_process.hpp"

namespace vesk::compiler::bindgen {
namespace {

namespace fs = std::filesystem;

using vesk::testing::ChildRun;

// The tests rely on three exit statuses. 0 is success, 1 is a run refused because of its inputs (a
// missing declaration file, an undeclared key), and 2 is a command line that lacks a required
// part.
ChildRun bindgen(const std::vector<std::string>& arguments) {
  return vesk::testing::runChild(VESK_BINDGEN_PATH, arguments);
}

std::string readFile(const fs::path& path) { return vesk::testing::readWholeFile(path); }

class Folder : public vesk::testing::ScratchFolder {
 public:
  Folder() : ScratchFolder("vesk-bindgen") {}
};

TEST(VeskBindgen, ARebuildLeavesTheGuestSourceAsItWas) {
  Folder folder;
  const fs::path declarations = folder.path() / "file.bindings";
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before the
  // child process opens the file.
  std::ofstream(declarations) << "module view 1\npackage view\nclass java.io.File\n  cpp F f.hpp\n"
                                 "  method getPath() java.lang.String\n";
  const fs::path output = folder.path() / "file.vesk";
  ASSERT_EQ(bindgen({"guest", "--output", output.string(), declarations.string()}).status, 0);
  const std::string first = readFile(output);
  EXPECT_NE(first.find("public class File(token: __JarBindingToken)"), std::string::npos) << first;
  const auto written = fs::last_write_time(output);
  // Moving the timestamp back an hour makes a rewrite visible even when both runs fall within one
  // tick of the file system clock. Comparing contents alone would miss a rewrite with identical
  // text.
  fs::last_write_time(output, written - std::chrono::hours(1));
  const ChildRun again = bindgen({"guest", "--output", output.string(), declarations.string()});
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(readFile(output), first);
  EXPECT_EQ(fs::last_write_time(output), written - std::chrono::hours(1)) << "the file was rewritten";
  // The two entries are file.bindings and file.vesk, so a temporary file left behind by either run
  // would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);

  // A run that fails on its input must keep the output of the last good run, not truncate it
  // first.
  const ChildRun broken = bindgen({"guest", "--output", output.string(), (folder.path() / "missing").string()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(readFile(output), first);
  EXPECT_EQ(bindgen({"guest", "--output", output.string()}).status, 2);
}

TEST(VeskBindgen, CheckFailsOnAReachableKeyThatNothingDeclares) {
  Folder folder;
  const fs::path declarations = folder.path() / "file.bindings";
  std::ofstream(declarations) << "module view 1\npackage view\nclass java.io.File\n  cpp F f.hpp\n"
                                 "  method getPath() java.lang.String\n";
  const fs::path source = folder.path() / "file.vesk";
  ASSERT_EQ(bindgen({"guest", "--output", source.string(), declarations.string()}).status, 0);
  const std::string text = readFile(source);
  const auto start = text.find("java-v19:");
  // The key is cut out of a string literal in the guest source, from its prefix up to but not
  // including the closing quote. If the prefix were absent, start would be npos and substr would
  // throw, ending the test here.
  const std::string declared = text.substr(start, text.find('"', start) - start);

  const fs::path keys = folder.path() / "program.keys";
  std::ofstream(keys) << declared << "\n";
  const ChildRun fine = bindgen({"check", "--keys", keys.string(), declarations.string()});
  EXPECT_EQ(fine.status, 0) << fine.output;
  EXPECT_EQ(fine.output, "");

  // Reopening truncates the file, so it now holds the good key and the same key with an x
  // appended. The near miss shows that keys are matched whole, not by prefix.
  std::ofstream(keys) << declared << "\n" << declared << "x\n";
  const ChildRun missing = bindgen({"check", "--keys", keys.string(), declarations.string()});
  EXPECT_EQ(missing.status, 1);
  // Comparing the entire output also shows that the declared key on the first line is not
  // reported.
  EXPECT_EQ(missing.output,
            "vesk-bindgen: error: reachable host-call key " + declared + "x is declared by no binding module\n");

  // tables makes the same check before it writes anything, and a rerun leaves its output as it was.
  const fs::path tables = folder.path() / "links.cpp";
  const ChildRun refused =
      bindgen({"tables", "--keys", keys.string(), "--output", tables.string(), declarations.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, missing.output);
  EXPECT_FALSE(fs::exists(tables));
  std::ofstream(keys) << declared << "\n";
  ASSERT_EQ(bindgen({"tables", "--keys", keys.string(), "--output", tables.string(), declarations.string()}).status, 0);
  const std::string written = readFile(tables);
  EXPECT_NE(written.find("class Stub0 final"), std::string::npos) << written;
  // The same backdating as for the guest source: the second run has to leave this older stamp in
  // place.
  const auto stamp = fs::last_write_time(tables) - std::chrono::hours(1);
  fs::last_write_time(tables, stamp);
  ASSERT_EQ(bindgen({"tables", "--keys", keys.string(), "--output", tables.string(), declarations.string()}).status, 0);
  EXPECT_EQ(fs::last_write_time(tables), stamp) << "the tables were rewritten";
  // Without the --output flag the tables path is just one more positional argument, so this is a
  // usage error and not a failed check.
  EXPECT_EQ(bindgen({"tables", "--keys", keys.string(), tables.string(), declarations.string()}).status, 2);
}

}  // namespace
}  // namespace vesk::compiler::bindgen
