/*
 * Builds small folders of modules on disk, loads them as a workspace and compares the result with
 * expected text. A Tree supplies the files, load() runs the loader with a fresh sink, and
 * listing() reduces the workspace to module names, versions and source URIs in order. Most
 * expectations are therefore plain strings in which a changed order, a missing file or a wrong URI
 * shows at once. The tests cover the order and naming of sources, generated sources, symbolic
 * links, faulty layouts and URI collisions. Expected URIs never contain the temporary folder,
 * which differs from run to run.
 */
#include "compiler/modules/workspace.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>

namespace vesk::compiler::modules {
namespace {

namespace fs = std::filesystem;

// A folder of files for one test, removed afterwards.
class Tree {
 public:
  // The process id keeps test processes running side by side apart, and the counter keeps several
  // trees within one process apart.
  Tree() {
    static std::atomic<int> counter{0};
    root_ =
        fs::temp_directory_path() / ("veskc-workspace-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder of the same name may be left from a run that was cut
    // short. Its files would otherwise join the test's.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  // remove_all deletes symbolic links themselves and does not follow them, so a link to another
  // folder does no harm here.
  ~Tree() { fs::remove_all(root_); }

  const fs::path& root() const { return root_; }
  // The argument must be relative: with an absolute path, operator/ would drop root_ and return
  // that path alone.
  fs::path path(const std::string& relative) const { return root_ / relative; }

  // Creates the missing parent folders first. Binary mode keeps the bytes as given, which the
  // tests with invalid UTF-8 and with exact columns need.
  void write(const std::string& relative, const std::string& text) const {
    const fs::path file = path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void write(const std::map<std::string, std::string>& files) const {
    for (const auto& [relative, text] : files) write(relative, text);
  }

 private:
  fs::path root_;
};

// Keeps the workspace next to its reports, since a faulty layout can give both: the modules that
// still load and the reason why others do not.
struct Loaded {
  Workspace workspace;
  std::string diagnostics;
};

// Loading is a statement of its own, so the sink is full by the time it is formatted.
Loaded load(const std::vector<fs::path>& roots) {
  DiagnosticSink sink;
  Workspace workspace = loadWorkspace(roots, sink);
  return Loaded{std::move(workspace), sink.formatAll()};
}

// "module: uri uri ..." per module, in workspace order.
std::string listing(const Workspace& workspace) {
  // A module without sources still has its line, ending at the colon as in m@1:, so a module that
  // loaded empty differs from one that is absent.
  std::string out;
  for (const LoadedModule& module : workspace.modules) {
    out += module.coordinate.name() + "@" + std::to_string(module.coordinate.version()) + ":";
    for (const SourceUnit& unit : module.sources) out += " " + unit.uri();
    out += "\n";
  }
  return out;
}

// Three module roots: app depends on kit and std. Between the sources stand files that must not be
// picked up, for example a text file, a test, and a tools folder that is a module of its own
// inside app.
const std::map<std::string, std::string> kApplication = {
    {"app/module.vesk",
     "module(name: \"qorvex.cli\", version: 1,\n"
     "       dependencies: [dependency(\"workspace\", \"ui.kit\", 2), dependency(\"workspace\", \"std\", 1)])\n"},
    {"app/main.vesk", "package qorvex.cli\n"},
    {"app/cli/args.vesk", "package qorvex.cli\n"},
    {"app/b c.vesk", ""},
    // By UTF-16 code unit U+1F600 (a surrogate pair) sorts before U+FB01,
    // although its UTF-8 bytes sort after.
    {"app/\xEF\xAC\x81.vesk", ""},
    {"app/\xF0\x9F\x98\x80.vesk", ""},
    {"app/notes.txt", "not a source"},
    {"app/tests/app_test.vesk", ""},                                   // the test root
    {"app/tools/module.vesk", "module(name: \"tools\", version: 1)"},  // another module's root
    {"app/tools/tool.vesk", ""},
    {"kit/module.vesk", "module(name: \"ui.kit\", version: 2, sources: [\"src\", \"generated\"])"},
    {"kit/src/widgets/button.vesk", ""},
    {"kit/generated/icons.vesk", ""},
    {"kit/readme.vesk", ""},  // outside the source roots
    {"std/module.vesk", "module(name: \"std\", version: 1)"},
    {"std/core/text.vesk", ""},
};

// Dependencies come before the module that needs them, so qorvex.cli is last although its root is
// given first. Within a module the files are sorted by path over its source roots together:
// generated/icons.vesk precedes src/widgets/button.vesk although src is listed first.
TEST(Workspace, FindsTheSourcesInAFixedOrderUnderFixedUris) {
  Tree tree;
  tree.write(kApplication);
  const Loaded loaded = load({tree.path("app"), tree.path("kit"), tree.path("std")});
  EXPECT_EQ(loaded.diagnostics, "");
  // The source root itself is not part of the URI, so kit/src/widgets/button.vesk ends in
  // widgets/button.vesk. Characters outside plain ASCII and the space are percent-encoded, byte by
  // byte of their UTF-8 form.
  EXPECT_EQ(listing(loaded.workspace),
            "std@1: stdlib:/std/core/text.vesk\n"
            "ui.kit@2: file:///vesk/workspace/ui/kit/2/icons.vesk file:///vesk/workspace/ui/kit/2/widgets/button.vesk\n"
            "qorvex.cli@1: file:///vesk/workspace/qorvex/cli/1/b%20c.vesk "
            "file:///vesk/workspace/qorvex/cli/1/cli/args.vesk file:///vesk/workspace/qorvex/cli/1/main.vesk "
            "file:///vesk/workspace/qorvex/cli/1/%F0%9F%98%80.vesk "
            "file:///vesk/workspace/qorvex/cli/1/%EF%AC%81.vesk\n");

  const LoadedModule& app = loaded.workspace.modules[2];
  EXPECT_EQ(app.declaration.dependencies.size(), 2u);
  // Index 1 relies on the order checked above, in which "b c.vesk" comes before cli/args.vesk.
  const SourceUnit& args = app.sources[1];
  EXPECT_EQ(args.coordinate.toString(),
            "ModuleSourceCoordinate[module=ModuleCoordinate[name=qorvex.cli, version=1], relativePath=cli/args.vesk]");
  EXPECT_EQ(args.document->id().uri().text(), args.uri());
  // The path is built from the module's name and version and is not the place in the temporary
  // folder from which the file was read.
  EXPECT_EQ(args.document->path(), fs::path("/vesk/workspace/qorvex/cli/1/cli/args.vesk"));
  EXPECT_EQ(args.document->text(), "package qorvex.cli\n");
  EXPECT_EQ(args.kind, FileKind::Source);
  EXPECT_FALSE(loaded.workspace.modules[0].sources[0].document->path());  // a stdlib document

  // The bootstrap source is held apart from the modules, so listing() does not show it and it is
  // checked here.
  const SourceUnit& bootstrap = loaded.workspace.bootstrap;
  EXPECT_EQ(bootstrap.uri(), "bootstrap:/module.vesk");
  EXPECT_FALSE(bootstrap.document->path());
  EXPECT_EQ(bootstrap.kind, FileKind::Source);
  EXPECT_NE(bootstrap.text->text().find("public fun module("), std::string::npos);
}

// The third argument pairs a module root with a folder of generated files. The first pair is valid
// apart from own.vesk; the second names a root that is not being loaded.
TEST(Workspace, GeneratedBindingSourcesJoinTheirModuleMarkedAsSuch) {
  Tree tree;
  tree.write({{"app/module.vesk", "module(name: \"qorvex.cli\", version: 1)"},
              {"app/main.vesk", "package qorvex.cli\n"},
              {"app/bindings/own.vesk", "package qorvex.cli\n"},
              {"out/server.vesk", "package qorvex.cli\n"},
              {"out/own.vesk", "package qorvex.cli\n"},
              {"out/server.bindings", "not a source"},
              {"lib/module.vesk", "module(name: \"lib\", version: 1)"}});
  DiagnosticSink sink;
  const Workspace workspace =
      loadWorkspace({tree.path("app"), tree.path("lib")}, sink,
                    {{tree.path("app"), tree.path("out")}, {tree.path("elsewhere"), tree.path("out")}});
  // A generated file may not take the path of one of the module's own, and
  // its module root must be one of the roots.
  EXPECT_EQ(sink.formatAll(), tree.path("elsewhere").generic_string() +
                                  ":1:1: error: module root of generated binding sources is not among the module "
                                  "roots\nfile:///vesk/workspace/qorvex/cli/1/module.vesk:1:1: error: source file "
                                  "bindings/own.vesk is both a generated binding source and the module's own\n");
  // The two modules do not depend on each other, and lib comes first in the result although app is
  // given first.
  const LoadedModule& app = workspace.modules[1];
  ASSERT_EQ(app.sources.size(), 3u);
  std::string marked;
  // A + after a path marks a generated source, which lets one string check order and origin
  // together.
  for (const SourceUnit& unit : app.sources)
    marked += unit.coordinate.relativePath() + (unit.generatedBinding ? "+ " : " ");
  // own.vesk appears once and without the mark: when paths clash the module's own file stays and
  // the generated one is dropped. server.bindings is passed over because it is not a .vesk file.
  EXPECT_EQ(marked, "bindings/own.vesk bindings/server.vesk+ main.vesk ");
  EXPECT_EQ(app.sources[1].uri(), "file:///vesk/workspace/qorvex/cli/1/bindings/server.vesk");
  // Generated files go only to the module they were paired with.
  EXPECT_TRUE(workspace.modules[0].sources.empty());
}

TEST(Workspace, TwoCheckoutsInDifferentFoldersGiveEqualDocuments) {
  Tree first;
  Tree second;
  first.write(kApplication);
  // Places the same files two folders deeper, so nothing but the location differs.
  for (const auto& [relative, text] : kApplication) second.write("deeper/checkout/" + relative, text);
  const Loaded a = load({first.path("app"), first.path("kit"), first.path("std")});
  // Given in another order, and through a path that is not normalised.
  const Loaded b = load(
      {second.path("deeper/checkout/std"), second.path("deeper/checkout/./kit/"), second.path("deeper/checkout/app")});
  EXPECT_EQ(a.diagnostics, "");
  EXPECT_EQ(b.diagnostics, "");
  // An assertion, because the loops below use the indexes of one workspace in the other. Equal
  // listings mean equal numbers of modules and files.
  ASSERT_EQ(listing(a.workspace), listing(b.workspace));
  for (std::size_t m = 0; m < a.workspace.modules.size(); ++m) {
    for (std::size_t f = 0; f < a.workspace.modules[m].sources.size(); ++f) {
      EXPECT_EQ(*a.workspace.modules[m].sources[f].document, *b.workspace.modules[m].sources[f].document);
    }
  }
}

// What counts is where a link leads, not where it stands: the target has to be inside the module
// root, but it may be outside the source root.
TEST(Workspace, FollowsOnlyLinksThatStayInsideTheModule) {
  Tree tree;
  tree.write({{"m/module.vesk", "module(name: \"m\", version: 1, sources: [\"src\"])"},
              {"m/src/a.vesk", ""},
              {"m/shared/inside.vesk", ""},
              {"outside/secret.vesk", ""},
              {"outside/folder/deep.vesk", ""}});
  // The target is in m/shared, outside src. The file is listed under the link's name, linked.vesk.
  fs::create_symlink(tree.path("m/shared/inside.vesk"), tree.path("m/src/linked.vesk"));
  fs::create_symlink(tree.path("m/shared"), tree.path("m/src/shared"));
  // Leads back to the folder that holds it. Following it without noticing the cycle would find
  // a.vesk again under loop/, loop/loop/ and so on.
  fs::create_symlink(tree.path("m/src"), tree.path("m/src/loop"));  // a cycle through a link
  // This file link and the folder link after it lead out of the module, so secret.vesk and
  // deep.vesk must not appear.
  fs::create_symlink(tree.path("outside/secret.vesk"), tree.path("m/src/secret.vesk"));
  fs::create_symlink(tree.path("outside/folder"), tree.path("m/src/folder"));
  fs::create_symlink(tree.path("m/missing.vesk"), tree.path("m/src/dangling.vesk"));
  const Loaded loaded = load({tree.path("m")});
  // Links that are not followed, the dangling one included, are passed over without a report.
  EXPECT_EQ(loaded.diagnostics, "");
  // inside.vesk is reached by two links and appears twice, under the path of each.
  EXPECT_EQ(listing(loaded.workspace),
            "m@1: file:///vesk/workspace/m/1/a.vesk file:///vesk/workspace/m/1/linked.vesk "
            "file:///vesk/workspace/m/1/shared/inside.vesk\n");
}

// One faulty layout: the files to write, the roots to load in the given order, and what must come
// out. The roots are relative to the test's folder.
struct BadLayout {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> roots;
  // "ROOT" stands for the test's folder.
  std::string diagnostics;
  // The modules that still load, as by listing().
  std::string modules;
};

// Faults found before a module has a valid and unique name are reported by the real path, under
// ROOT; later ones use the module's fixed URI. In the cycle case d depends on a but is not part of
// the cycle, so it gets no report. For c the report is at column 70, its second dependency, since
// that one closes the cycle.
TEST(Workspace, RefusesBadLayoutsWithAReportEach) {
  const BadLayout cases[] = {
      {"no module.vesk",
       {{"m/a.vesk", ""}},
       {"m"},
       "ROOT/m/module.vesk:1:1: error: module root has no module.vesk\n",
       ""},
      {"not a folder", {}, {"nowhere"}, "ROOT/nowhere/module.vesk:1:1: error: module root is not a folder\n", ""},
      {"malformed",
       {{"m/module.vesk", "module(name: \"m\", version: 0)"}},
       {"m"},
       "ROOT/m/module.vesk:1:28: error: module version must be positive\n",
       ""},
      {"not UTF-8",
       {{"m/module.vesk", "module(name: \"m\xFF\", version: 1)"}},
       {"m"},
       "ROOT/m/module.vesk:1:16: error: invalid UTF-8 byte sequence\n",
       ""},
      {"unnamed",
       {{"m/module.vesk", "module([])"}},
       {"m"},
       "ROOT/m/module.vesk:1:1: error: a module to build needs a name and a version\n",
       ""},
      {"bad name",
       {{"m/module.vesk", "module(name: \"a..b\", version: 1)"}},
       {"m"},
       "ROOT/m/module.vesk:1:14: error: module name must be a dotted name of identifiers\n",
       ""},
      {"reserved name",
       {{"m/module.vesk", "module(name: \"bootstrap\", version: 1)"}},
       {"m"},
       "ROOT/m/module.vesk:1:14: error: module name bootstrap is reserved for the bootstrap library\n",
       ""},
      {"duplicate module",
       {{"a/module.vesk", "module(name: \"m\", version: 1)"}, {"b/module.vesk", "module(name: \"m\", version: 2)"}},
       {"a", "b"},
       "ROOT/a/module.vesk:1:14: error: module m is declared by more than one module root\n"
       "ROOT/b/module.vesk:1:14: error: module m is declared by more than one module root\n",
       "m@1:\n"},
      {"unknown dependency",
       {{"a/module.vesk", "module(name: \"a\", version: 1, dependencies: [dependency(\"w\", \"b\")])"}},
       {"a"},
       "file:///vesk/workspace/a/1/module.vesk:1:46: error: module b is not among the module roots\n",
       "a@1:\n"},
      {"wrong version",
       {{"a/module.vesk", "module(name: \"a\", version: 1, dependencies: [dependency(\"w\", \"b\", 3)])"},
        {"b/module.vesk", "module(name: \"b\", version: 2)"}},
       {"a", "b"},
       "file:///vesk/workspace/a/1/module.vesk:1:46: error: module b version 3 is not among the module roots "
       "(found version 2)\n",
       "b@2:\na@1:\n"},
      {"cycle",
       {{"a/module.vesk", "module(name: \"a\", version: 1, dependencies: [dependency(\"w\", \"b\")])"},
        {"b/module.vesk", "module(name: \"b\", version: 1, dependencies: [dependency(\"w\", \"c\")])"},
        {"c/module.vesk",
         "module(name: \"c\", version: 1, dependencies: [dependency(\"w\", \"std\"), dependency(\"w\", \"a\")])"},
        {"d/module.vesk", "module(name: \"d\", version: 1, dependencies: [dependency(\"w\", \"a\")])"},
        {"e/module.vesk", "module(name: \"e\", version: 1)"}},
       {"d", "c", "b", "a", "e"},
       "file:///vesk/workspace/a/1/module.vesk:1:46: error: dependency cycle between modules a, b, c\n"
       "file:///vesk/workspace/b/1/module.vesk:1:46: error: dependency cycle between modules a, b, c\n"
       "file:///vesk/workspace/c/1/module.vesk:1:70: error: dependency cycle between modules a, b, c\n",
       "e@1:\na@1:\nb@1:\nc@1:\nd@1:\n"},
      {"depends on itself",
       {{"a/module.vesk", "module(name: \"a\", version: 1, dependencies: [dependency(\"w\", \"a\", 1)])"}},
       {"a"},
       "file:///vesk/workspace/a/1/module.vesk:1:46: error: module a depends on itself\n",
       "a@1:\n"},
      {"source root outside",
       {{"a/module.vesk", "module(name: \"a\", version: 1, sources: [\"../b\", \"/tmp\", \"missing\"])"}},
       {"a"},
       "file:///vesk/workspace/a/1/module.vesk:1:40: error: source root ../b must be a relative path inside the "
       "module root\n"
       "file:///vesk/workspace/a/1/module.vesk:1:40: error: source root /tmp must be a relative path inside the "
       "module root\n"
       "file:///vesk/workspace/a/1/module.vesk:1:40: error: source root missing is not a folder\n",
       "a@1:\n"},
      {"file in two source roots",
       {{"a/module.vesk", "module(name: \"a\", version: 1, sources: [\"x\", \"y\"])"},
        {"a/x/p/f.vesk", ""},
        {"a/y/p/f.vesk", ""}},
       {"a"},
       "file:///vesk/workspace/a/1/module.vesk:1:40: error: source file p/f.vesk is in more than one source root\n",
       "a@1: file:///vesk/workspace/a/1/p/f.vesk\n"},
      {"source not UTF-8",
       {{"a/module.vesk", "module(name: \"a\", version: 1)"},
        {"a/good.vesk", ""},
        {"a/bad.vesk", "fun f()\n  \xC0\xAF"}},
       {"a"},
       "file:///vesk/workspace/a/1/bad.vesk:2:3: error: invalid UTF-8 byte sequence\n",
       "a@1: file:///vesk/workspace/a/1/good.vesk\n"},
  };
  for (const BadLayout& c : cases) {
    // A new folder for each case, so files of one layout cannot turn up in the next.
    Tree tree;
    tree.write(c.files);
    std::vector<fs::path> roots;
    for (const std::string& root : c.roots) roots.push_back(tree.path(root));
    const Loaded loaded = load(roots);
    std::string expected = c.diagnostics;
    // Repeats until no ROOT is left, because a case may hold several: the duplicate module case
    // reports both a and b. The 4 is the length of the word.
    for (std::size_t at; (at = expected.find("ROOT")) != std::string::npos;) {
      expected.replace(at, 4, tree.root().generic_string());
    }
    EXPECT_EQ(loaded.diagnostics, expected) << c.name;
    // Checked even if the reports differ, since both comparisons use EXPECT. This shows that a
    // fault in one place leaves the other modules and files in the workspace.
    EXPECT_EQ(listing(loaded.workspace), c.modules) << c.name;
  }
}

TEST(Workspace, ReportsAFileThatCannotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  Tree tree;
  tree.write({{"a/module.vesk", "module(name: \"a\", version: 1)"}, {"a/locked.vesk", ""}});
  // The folder stays readable, so the file is still found and fails only when it is opened.
  // Deleting it afterwards needs rights on the folder and not on the file, so the Tree can still
  // clean up.
  fs::permissions(tree.path("a/locked.vesk"), fs::perms::none);
  const Loaded loaded = load({tree.path("a")});
  EXPECT_EQ(loaded.diagnostics,
            "file:///vesk/workspace/a/1/locked.vesk:1:1: error: cannot read source file: Permission denied\n");
}

// The URI of a source in a java.base binding module holds neither the module's name nor its
// version, so view.a and view.b can claim the same one. The file of plain has the same relative
// path but does not clash, because its URI contains plain/1.
TEST(Workspace, BindingModulesShareTheJavaBaseUrisAndMayNotCollideThere) {
  Tree tree;
  const std::string binding = "binding: jarBinding(jdkModule(\"java.base\"), [])";
  tree.write({
      {"a/module.vesk", "module(name: \"view.a\", version: 1, " + binding + ")"},
      {"a/io/file.vesk", ""},
      {"a/io/path.vesk", ""},
      {"b/module.vesk", "module(name: \"view.b\", version: 2, " + binding + ")"},
      {"b/io/file.vesk", ""},
      {"c/module.vesk", "module(name: \"plain\", version: 1)"},
      {"c/io/file.vesk", ""},
  });
  const Loaded loaded = load({tree.path("a"), tree.path("b"), tree.path("c")});
  // view.a comes first and keeps io/file.vesk. view.b stays in the workspace but loses its only
  // source, so its line ends at the colon.
  EXPECT_EQ(listing(loaded.workspace),
            "plain@1: file:///vesk/workspace/plain/1/io/file.vesk\n"
            "view.a@1: stdlib:/java/base/io/file.vesk stdlib:/java/base/io/path.vesk\n"
            "view.b@2:\n");
  EXPECT_EQ(
      loaded.diagnostics,
      "stdlib:/java/base/io/file.vesk:1:1: error: source file io/file.vesk of module view.b has the document URI of "
      "a file of module view.a\n");
  // Index 1 is view.a in the order above. Like the standard library's documents, these have no
  // file path.
  EXPECT_FALSE(loaded.workspace.modules[1].sources.front().document->path().has_value());
}

}  // namespace
}  // namespace vesk::compiler::modules
