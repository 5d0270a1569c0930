// The veskc driver, run as a child process: exit statuses, diagnostics on
// standard error, no partial artifacts, and the same bytes from any folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/testing/child_process.hpp"

namespace vesk::compiler::modules {
namespace {

namespace fs = std::filesystem;

using vesk::testing::ChildRun;

ChildRun veskc(const std::vector<std::string>& arguments) { return vesk::testing::runChild(VESKC_PATH, arguments); }

std::string readFile(const fs::path& path) { return vesk::testing::readWholeFile(path); }

class Folder : public vesk::testing::ScratchFolder {
 public:
  Folder() : ScratchFolder("veskc-driver") {}
};

TEST(Veskc, RefusesABadCommandLineWithStatusTwo) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--output"},
      {"--output", "a.artifact"},
      {"root"},
      {"--output", "a", "--output", "b", "root"},
      {"--verbose", "--output", "a", "root"},
      {"--output", "a", "--host-call-keys", "root"},
      {"--output", "a", "--host-call-keys", "", "root"},
  };
  for (const auto& line : lines) {
    const ChildRun run = veskc(line);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(line);
    EXPECT_EQ(run.output, "usage: veskc --output FILE [--host-call-keys KEYS] MODULE_ROOT...\n");
  }
}

TEST(Veskc, ReportsEveryErrorAndLeavesTheOutputAlone) {
  Folder folder;
  fs::create_directories(folder.path() / "m");
  std::ofstream(folder.path() / "m/module.vesk")
      << "module(name: \"m\", version: 1, dependencies: [dependency(\"w\", \"x\"), dependency(\"w\", \"y\")])\n";
  const fs::path output = folder.path() / "out.artifact";
  std::ofstream(output) << "previous";
  const ChildRun run = veskc({"--output", output.string(), (folder.path() / "m").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "file:///vesk/workspace/m/1/module.vesk:1:46: error: module x is not among the module roots\n"
            "file:///vesk/workspace/m/1/module.vesk:1:68: error: module y is not among the module roots\n");
  EXPECT_EQ(readFile(output), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(Veskc, SourceErrorsNameTheDocumentUri) {
  Folder folder;
  fs::create_directories(folder.path() / "m/p");
  std::ofstream(folder.path() / "m/module.vesk") << "module(name: \"m.n\", version: 3)\n";
  std::ofstream(folder.path() / "m/p/f.vesk") << "fun f( {\n";
  const fs::path output = folder.path() / "out.artifact";
  const ChildRun run = veskc({"--output", output.string(), (folder.path() / "m").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.rfind("file:///vesk/workspace/m/n/3/p/f.vesk:1:", 0), 0u) << run.output;
  EXPECT_EQ(run.output.find(folder.path().string()), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(output));
}

TEST(Veskc, TwoCheckoutsInDifferentFoldersGiveTheSameBytes) {
  Folder first;
  Folder second;
  const fs::path a = first.path() / "program";
  const fs::path b = second.path() / "some/deeper/checkout";
  fs::create_directories(b.parent_path());
  fs::copy(VESKC_TEST_PROGRAM_SOURCES, a, fs::copy_options::recursive);
  fs::copy(VESKC_TEST_PROGRAM_SOURCES, b, fs::copy_options::recursive);
  // The build compiles the standard library and the platform module with
  // every program.
  const fs::path stdA = first.path() / "std";
  const fs::path stdB = second.path() / "some/std";
  const fs::path platformA = first.path() / "platform";
  const fs::path platformB = second.path() / "some/platform";
  fs::copy(VESKC_STANDARD_LIBRARY_SOURCES, stdA, fs::copy_options::recursive);
  fs::copy(VESKC_STANDARD_LIBRARY_SOURCES, stdB, fs::copy_options::recursive);
  fs::copy(VESKC_PLATFORM_SOURCES, platformA, fs::copy_options::recursive);
  fs::copy(VESKC_PLATFORM_SOURCES, platformB, fs::copy_options::recursive);
  const ChildRun runA =
      veskc({"--output", (first.path() / "a.artifact").string(), stdA.string(), a.string(), platformA.string()});
  const ChildRun runB =
      veskc({"--output", (second.path() / "b.artifact").string(), "--", stdB.string(), b.string(), platformB.string()});
  ASSERT_EQ(runA.status, 0) << runA.output;
  ASSERT_EQ(runB.status, 0) << runB.output;
  EXPECT_EQ(runA.output, "");
  const std::string bytes = readFile(first.path() / "a.artifact");
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes, readFile(second.path() / "b.artifact"));
  // And the same as the artifact the build made from the checked-in sources.
  EXPECT_EQ(bytes, readFile(VESKC_TEST_PROGRAM_ARTIFACT));
  EXPECT_EQ(bytes.find(first.path().string()), std::string::npos);
}

TEST(Veskc, WritesTheReachableHostCallKeysBesideTheArtifact) {
  Folder folder;
  const fs::path std = folder.path() / "std";
  const fs::path platform = folder.path() / "platform";
  fs::copy(VESKC_STANDARD_LIBRARY_SOURCES, std, fs::copy_options::recursive);
  fs::copy(VESKC_PLATFORM_SOURCES, platform, fs::copy_options::recursive);
  fs::create_directories(folder.path() / "view/io");
  std::ofstream(folder.path() / "view/module.vesk")
      << "module(name: \"view\", version: 1, binding: jarBinding(jdkModule(\"java.base\"), []))\n";
  std::ofstream(folder.path() / "view/io/file.vesk")
      << "package view.io\n"
         "public fun fileExists(arg0: String?): Boolean = __jarInvoke1<Boolean>(call: \"k:z:exists\", arg0: arg0)\n"
         "public fun fileDelete(arg0: String?): Void = __jarInvokeVoid1(call: \"k:a:delete\", arg0: arg0)\n"
         "public fun fileRoots(): Void = __jarInvokeVoid0(call: \"k:m:roots\")\n";
  fs::create_directories(folder.path() / "app");
  std::ofstream(folder.path() / "app/module.vesk")
      << "module(name: \"app\", version: 1, dependencies: [dependency(\"w\", \"view\", 1)])\n";
  std::ofstream(folder.path() / "app/main.vesk")
      << "import view.io.*\nfun main() {\n  if (fileExists(\"a\")) { fileDelete(\"a\") }\n}\n";
  const fs::path keys = folder.path() / "program.keys";
  std::ofstream(keys) << "previous";
  const ChildRun run =
      veskc({"--output", (folder.path() / "program.artifact").string(), "--host-call-keys", keys.string(), std.string(),
             platform.string(), (folder.path() / "view").string(), (folder.path() / "app").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  // The program's own keys, after those that the standard library's own code
  // reaches in the platform module (the key text sorts them first).
  const std::string written = readFile(keys);
  const std::string own = "k:a:delete\nk:z:exists\n";
  ASSERT_GE(written.size(), own.size());
  EXPECT_EQ(written.substr(written.size() - own.size()), own);
  std::istringstream platformKeys(written.substr(0, written.size() - own.size()));
  for (std::string line; std::getline(platformKeys, line);) {
    EXPECT_TRUE(line.starts_with("java-v19:") && line.find(":java.util.") != std::string::npos) << line;
  }
  EXPECT_FALSE(fs::exists(folder.path() / "program.keys.tmp"));
}

}  // namespace
}  // namespace vesk::compiler::modules
