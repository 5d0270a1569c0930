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
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/testing/child_process.hpp"

namespace vesk::compiler::modules {
namespace {

namespace fs = std::filesystem;

using vesk::testing::ChildRun;

// Runs the driver to its end and hands back its exit status and output. The arguments go as
// separate strings, so an empty one can be passed as such.
ChildRun veskc(const std::vector<std::string>& arguments) { return vesk::testing::runChild(VESKC_PATH, arguments); }

std::string readFile(const fs::path& path) { return vesk::testing::readWholeFile(path); }

// Gives the tests a scratch folder under a common prefix. Some tests hold two at the same time and
// need them to be different places.
class Folder : public vesk::testing::ScratchFolder {
 public:
  Folder() : ScratchFolder("veskc-driver") {}
};

// The rows leave out the output or the roots, repeat --output, use an unknown option, give an
// empty value, or put --shells without a manifest. In the row with --host-call-keys root, the
// option takes root as its value and no module root remains. The last row gives
// --generated-sources one value where it needs two.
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
      {"--output", "a", "--shells", "list.bindings", "root"},
      {"--output", "a", "--shell-manifest", "", "root"},
      {"--output", "a", "root", "--generated-sources", "root"},
  };
  for (const auto& line : lines) {
    const ChildRun run = veskc(line);
    // Status 2 is kept for the command line; the tests below expect 1 when the input itself has
    // errors.
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(line);
    EXPECT_EQ(run.output,
              "usage: veskc --output FILE [--host-call-keys KEYS] [--shell-manifest MANIFEST [--shells "
              "DECLARATIONS]...] [--generated-sources MODULE_ROOT FOLDER]... MODULE_ROOT...\n");
  }
}

// Two dependencies are missing, so a driver that stopped at the first error would print one line
// too few.
TEST(Veskc, ReportsEveryErrorAndLeavesTheOutputAlone) {
  Folder folder;
  // std::ofstream does not create folders, so the module folder has to exist before its files are
  // written.
  fs::create_directories(folder.path() / "m");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the driver reads it.
  std::ofstream(folder.path() / "m/module.vesk")
      << "module(name: \"m\", version: 1, dependencies: [dependency(\"w\", \"x\"), dependency(\"w\", \"y\")])\n";
  const fs::path output = folder.path() / "out.artifact";
  // Gives the output file known content, so that a failed run that truncates or replaces it is
  // noticed.
  std::ofstream(output) << "previous";
  const ChildRun run = veskc({"--output", output.string(), (folder.path() / "m").string()});
  EXPECT_EQ(run.status, 1);
  // The reports come in source order, at the two dependency calls: the first starts at column 46
  // and the second 22 characters later, at 68. They name the module by its fixed URI and not by
  // the scratch folder.
  EXPECT_EQ(run.output,
            "file:///vesk/workspace/m/1/module.vesk:1:46: error: module x is not among the module roots\n"
            "file:///vesk/workspace/m/1/module.vesk:1:68: error: module y is not among the module roots\n");
  EXPECT_EQ(readFile(output), "previous");
  // Only m and out.artifact may be in the folder. A temporary file left beside the output would
  // make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// The module name m.n and version 3 become m/n/3 in the URI, followed by the path below the module
// root, p/f.vesk.
TEST(Veskc, SourceErrorsNameTheDocumentUri) {
  Folder folder;
  fs::create_directories(folder.path() / "m/p");
  std::ofstream(folder.path() / "m/module.vesk") << "module(name: \"m.n\", version: 3)\n";
  std::ofstream(folder.path() / "m/p/f.vesk") << "fun f( {\n";
  const fs::path output = folder.path() / "out.artifact";
  const ChildRun run = veskc({"--output", output.string(), (folder.path() / "m").string()});
  EXPECT_EQ(run.status, 1);
  // rfind with position 0 matches only at the start, so this checks a prefix. The column and the
  // message stay open, as they belong to the parser.
  EXPECT_EQ(run.output.rfind("file:///vesk/workspace/m/n/3/p/f.vesk:1:", 0), 0u) << run.output;
  EXPECT_EQ(run.output.find(folder.path().string()), std::string::npos) << run.output;
  // There was no output file before, and a failed run must not create one.
  EXPECT_FALSE(fs::exists(output));
}

// The copies differ in depth and in their parent folders, while the roots are given in the same
// order. Any path of the machine that reached the artifact would make the bytes differ.
TEST(Veskc, TwoCheckoutsInDifferentFoldersGiveTheSameBytes) {
  Folder first;
  Folder second;
  const fs::path a = first.path() / "program";
  const fs::path b = second.path() / "some/deeper/checkout";
  // fs::copy creates the target folder itself but not its missing parents. This also creates some,
  // which the copies of the libraries below need.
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
  // The second run puts -- before the roots, so the form that ends the options is tried too and
  // must not change the bytes.
  const ChildRun runB =
      veskc({"--output", (second.path() / "b.artifact").string(), "--", stdB.string(), b.string(), platformB.string()});
  ASSERT_EQ(runA.status, 0) << runA.output;
  ASSERT_EQ(runB.status, 0) << runB.output;
  // A successful run prints nothing.
  EXPECT_EQ(runA.output, "");
  const std::string bytes = readFile(first.path() / "a.artifact");
  // Rules out that the comparisons below hold only because nothing was written.
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes, readFile(second.path() / "b.artifact"));
  // And the same as the artifact the build made from the checked-in sources.
  EXPECT_EQ(bytes, readFile(VESKC_TEST_PROGRAM_ARTIFACT));
  EXPECT_EQ(bytes.find(first.path().string()), std::string::npos);
}

// main reaches fileExists and fileDelete but not fileRoots, so k:m:roots must be missing from the
// key file. The two others come out in text order, delete before exists, although the program
// calls them the other way round.
TEST(Veskc, WritesTheReachableHostCallKeysBesideTheArtifact) {
  Folder folder;
  // A name in front of :: is looked up among namespaces and types only, so this variable does not
  // get in the way of std::ofstream below.
  const fs::path std = folder.path() / "std";
  const fs::path platform = folder.path() / "platform";
  fs::copy(VESKC_STANDARD_LIBRARY_SOURCES, std, fs::copy_options::recursive);
  fs::copy(VESKC_PLATFORM_SOURCES, platform, fs::copy_options::recursive);
  fs::create_directories(folder.path() / "view/io");
  std::ofstream(folder.path() / "view/module.vesk")
      << "module(name: \"view\", version: 1, binding: jarBinding(jdkModule(\"java.base\"), []))\n";
  // Each function passes a key of its own to the host call, so a key in the output shows which
  // function was reached.
  std::ofstream(folder.path() / "view/io/file.vesk")
      << "package view.io\n"
         "public fun fileExists(arg0: String?): Boolean = __jarInvoke1<Boolean>(call: \"k:z:exists\", arg0: arg0)\n"
         "public fun fileDelete(arg0: String?): Void = __jarInvokeVoid1(call: \"k:a:delete\", arg0: arg0)\n"
         "public fun fileRoots(): Void = __jarInvokeVoid0(call: \"k:m:roots\")\n";
  fs::create_directories(folder.path() / "app");
  // The dependency asks for version 1 of view, which must be the version that view declares for
  // the compilation to succeed.
  std::ofstream(folder.path() / "app/module.vesk")
      << "module(name: \"app\", version: 1, dependencies: [dependency(\"w\", \"view\", 1)])\n";
  std::ofstream(folder.path() / "app/main.vesk")
      << "import view.io.*\nfun main() {\n  if (fileExists(\"a\")) { fileDelete(\"a\") }\n}\n";
  const fs::path keys = folder.path() / "program.keys";
  // After a successful run the old content must be gone, since the checks below account for the
  // whole file.
  std::ofstream(keys) << "previous";
  const ChildRun run =
      veskc({"--output", (folder.path() / "program.artifact").string(), "--host-call-keys", keys.string(), std.string(),
             platform.string(), (folder.path() / "view").string(), (folder.path() / "app").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  // The program's own keys, after those that the standard library's own code
  // reaches in the platform module (the key text sorts them first).
  const std::string written = readFile(keys);
  const std::string own = "k:a:delete\nk:z:exists\n";
  // The size is subtracted below. With a shorter file the unsigned difference would wrap round and
  // substr would throw instead of reporting a failure.
  ASSERT_GE(written.size(), own.size());
  EXPECT_EQ(written.substr(written.size() - own.size()), own);
  // What stands before the program's keys is checked line by line for its form only, so the test
  // does not depend on which functions the standard library calls. These keys start with
  // java-v19:, which sorts before k:.
  std::istringstream platformKeys(written.substr(0, written.size() - own.size()));
  for (std::string line; std::getline(platformKeys, line);) {
    EXPECT_TRUE(line.starts_with("java-v19:") && line.find(":java.util.") != std::string::npos) << line;
  }
  // The temporary file next to the key file must be gone once the run has succeeded.
  EXPECT_FALSE(fs::exists(folder.path() / "program.keys.tmp"));
}

// A module of the types a shell list may name, compiled with the standard
// library; its shell list holds `lines`.
struct ShellModule {
  // Declared first because the paths below are initialized from it, in the order of declaration.
  Folder folder;
  fs::path std = folder.path() / "std";
  fs::path platform = folder.path() / "platform";
  fs::path list = folder.path() / "shapes/shells.bindings";
  fs::path manifest = folder.path() / "program.shells";

  // Writes the complete input and runs nothing; compile() does that. The lines are put into the
  // list unchecked, so a test can pass faulty ones.
  explicit ShellModule(const std::string& lines) {
    fs::copy(VESKC_STANDARD_LIBRARY_SOURCES, std, fs::copy_options::recursive);
    fs::copy(VESKC_PLATFORM_SOURCES, platform, fs::copy_options::recursive);
    fs::create_directories(folder.path() / "shapes");
    std::ofstream(folder.path() / "shapes/module.vesk")
        << "module(name: \"shapes\", version: 1, dependencies: [dependency(\"w\", \"std\", 1)])\n";
    // The types vary what a manifest line can depend on: private members, nullable and function
    // types, default values, enums with and without a payload, a base class, interfaces with and
    // without a body, and type parameters.
    std::ofstream(folder.path() / "shapes/shapes.vesk")
        << "package fixture.shapes\n"
           "public interface Shape {\n  fun area(): Integer\n  fun describe(): String = \"shape\"\n}\n"
           "public interface Solid : Shape {\n  fun depth(): Double\n}\n"
           "public enum Tint { Light, Dark }\n"
           "public enum Mixed { Plain, Valued(amount: Integer) }\n"
           "public class Base(val id: Integer) {\n  fun tag(): String = \"base\"\n}\n"
           "public class Box(val side: Integer, var tint: Tint = Tint.Light, var mixed: Mixed = Mixed.Plain) "
           ": Base(side), Shape {\n"
           "  private var hidden: Integer = 0\n"
           "  var note: String? = null\n"
           "  fun area(): Integer = side * side\n"
           "  fun scale(by: Double?, then: (Integer) -> Void, parts: List<Box>): Box? = null\n"
           "  private fun secret() {}\n"
           "}\n"
           "public value Point(val x: Integer)\n"
           "public class Empty\n"
           "public class Holder<T>(val item: T) {\n  fun map<R>(change: (T) -> R): R = change(item)\n}\n"
           "private class Secret(val x: Integer)\n";
    std::ofstream(list) << "# the shells\nmodule shapes 1\n" << lines;
  }

  // Changes nothing in the object, so it can be called again on the same input to compare two
  // runs.
  ChildRun compile() const {
    return veskc({"--output", (folder.path() / "program.artifact").string(), "--shell-manifest", manifest.string(),
                  "--shells", list.string(), std.string(), platform.string(), (folder.path() / "shapes").string()});
  }
};

// The manifest with every identity text replaced by "ID".
std::string withoutIdentities(const std::string& text) {
  // Matches 64 lower-case hexadecimal digits, a colon and a decimal number. The pattern is static,
  // so it is built once for the process.
  static const std::regex identity("[0-9a-f]{64}:[0-9]+");
  return std::regex_replace(text, identity, "ID");
}

// The list names the types in an order that is not sorted, and the manifest must give them by
// name, from Base to Tint. Enum constants are sorted as well: Tint declares Light before Dark and
// is written Dark, Light.
TEST(Veskc, WritesTheShellManifestOfTheListedTypes) {
  const ShellModule module(
      "shell fixture.shapes.Box\nshell fixture.shapes.Shape\nshell fixture.shapes.Solid\n"
      "shell fixture.shapes.Tint\nshell fixture.shapes.Mixed\nshell fixture.shapes.Base\n"
      "shell fixture.shapes.Point\nshell fixture.shapes.Empty\nshell fixture.shapes.Holder\n"
      "shell fixture.shapes.Secret\n");
  const ChildRun run = module.compile();
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string manifest = readFile(module.manifest);
  // In Box the private hidden and secret are left out, and the inherited id is listed under Base
  // only. Integer becomes int, but the nullable Double? needs java.lang.Double. Mixed has a
  // payload, so a field of that type is java.lang.Object, while Tint keeps its own name. The
  // constructor lists its three parameters even though two have defaults.
  EXPECT_EQ(withoutIdentities(manifest),
            "vesk-shell-manifest 1\n"
            "type class fixture.shapes.Base ID\n"
            "field id int\n"
            "constructor ID 1 int\n"
            "allocate\n"
            "method ID tag java.lang.String\n"
            "end\n"
            "type class fixture.shapes.Box ID\n"
            "extends fixture.shapes.Base\n"
            "implements fixture.shapes.Shape\n"
            "field side int\n"
            "field tint fixture.shapes.Tint\n"
            "field mixed java.lang.Object\n"
            "field note java.lang.String\n"
            "constructor ID 1 int fixture.shapes.Tint java.lang.Object\n"
            "allocate\n"
            "method ID area int\n"
            "method ID scale fixture.shapes.Box java.lang.Double java.util.function.Consumer java.util.List\n"
            "end\n"
            "type class fixture.shapes.Empty ID\n"
            "constructor ID 0\n"
            "end\n"
            // A generic type's parameters are plain objects.
            "type class fixture.shapes.Holder ID\n"
            "field item java.lang.Object\n"
            "constructor ID 1 java.lang.Object\n"
            "allocate\n"
            "method ID map java.lang.Object java.util.function.Function\n"
            "end\n"
            "type enum fixture.shapes.Mixed ID\n"
            "constant Plain\n"
            "constant Valued\n"
            "payload\n"
            "end\n"
            "type value fixture.shapes.Point ID\n"
            "field x int\n"
            "constructor ID 1 int\n"
            "end\n"
            "type class fixture.shapes.Secret ID\n"
            "field x int\n"
            "constructor ID 1 int\n"
            "allocate\n"
            "end\n"
            "type interface fixture.shapes.Shape ID\n"
            "abstract ID area int\n"
            "default ID describe java.lang.String\n"
            "end\n"
            "type interface fixture.shapes.Solid ID\n"
            "implements fixture.shapes.Shape\n"
            "abstract ID depth double\n"
            "end\n"
            "type enum fixture.shapes.Tint ID\n"
            "constant Dark\n"
            "constant Light\n"
            "end\n");
  // The same program gives the same bytes.
  ASSERT_EQ(module.compile().status, 0);
  // Compares the manifest as written, without masking, so the identities have to repeat as well as
  // the layout.
  EXPECT_EQ(readFile(module.manifest), manifest);
}

// The sources are the same as in the test above, so only the shell list can make these runs fail.
TEST(Veskc, RefusesAShellListNamingATypeWithoutAShell) {
  struct Case {
    std::string lines;
    std::string error;
  };
  const std::vector<Case> cases{
      {"shell fixture.shapes.Missing\n",
       "veskc: error: shells.bindings:3: shell type fixture.shapes.Missing is not a type of module shapes\n"},
      {"shell fixture.shapes.Box\nshell fixture.shapes.Box\n",
       "veskc: error: shells.bindings:4: shell type fixture.shapes.Box is listed twice\n"},
      {"shell fixture.shapes.Box extra\n", "veskc: error: shells.bindings:3: unexpected text after the shell line\n"},
  };
  for (const Case& c : cases) {
    const ShellModule module(c.lines);
    const ChildRun run = module.compile();
    EXPECT_EQ(run.status, 1) << c.lines;
    EXPECT_EQ(run.output, c.error) << c.lines;
    EXPECT_FALSE(fs::exists(module.manifest)) << c.lines;
    // A fault in the shell list holds back the artifact too, not only the manifest, so the two
    // outputs cannot come from different runs.
    EXPECT_FALSE(fs::exists(module.folder.path() / "program.artifact")) << c.lines;
  }
}

}  // namespace
}  // namespace vesk::compiler::modules
