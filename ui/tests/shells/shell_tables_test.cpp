// The UI framework's generated shells and application stubs, as the bridge
// reaches them: the shells of one UI program compared by name with the lists
// they follow (each type's kind, an enum's constants in order, a shell's
// members), every difference printed with the reason it is kept; and a few
// of the stubs called directly, one of them reaching a host subclass's
// override.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/runner/generated_links.hpp"
#include "ui/tests/shells/hosts.hpp"

namespace vesk::ui::shelltests {
namespace {

using core::execution::HostValue;

// The shells of modules ui, ui.desktop and ui.theme: per line a type, its
// kind (class for classes and values), then an enum's constants in ordinal
// order or a shell's members by name (a property's getter and setter are one
// name each; "*" marks an interface member with a default body).
constexpr const char* kListed = R"(
ui.Axis enum Horizontal Vertical
ui.Binding class value value
ui.Box class nativeView
ui.Column class nativeView
ui.Computed class close value
ui.ConfiguredRenderNode interface configure
ui.CrossAlignment enum Center End Start Stretch
ui.Dependency interface attach detach
ui.Dimension enum Content Fill Fixed
ui.Dock class nativeView
ui.EntityKey class
ui.Flex class nativeView
ui.FlexItem class
ui.ForEach class widgets
ui.Grid class nativeView
ui.GridBreakpoint class
ui.GridItem class
ui.Insets class
ui.ItemKey interface
ui.Key class connect current
ui.KeyConnection class close
ui.Keyed class nativeView
ui.LayoutBackend interface createLayout
ui.LayoutSpec enum Box Dock Flex Grid Masonry Scroll Stack
ui.LayoutView class children create kind
ui.MainAlignment enum Center End SpaceAround SpaceBetween SpaceEvenly Start
ui.Masonry class nativeView
ui.MountedView class accepts close node update
ui.NativeView interface children create kind
ui.NativeWidget interface build* nativeView
ui.NodeKey enum Id Item Named
ui.Reaction class clear close derived evaluate track
ui.ReactiveRuntime class batch close derive enqueue evaluate flush forget observe settle track
ui.RenderBackend interface create
ui.RenderNode interface children update
ui.Renderer class close node render
ui.Row class nativeView
ui.Scroll class nativeView
ui.SizeConstraints class
ui.StackLayout class nativeView
ui.State class binding peek value value
ui.Text class nativeView
ui.TextArea class nativeView
ui.TextDirection enum LeftToRight RightToLeft
ui.TextFieldControl interface clear focus readText
ui.TextFieldHandle class clear focus text
ui.TextFieldReference class connect
ui.TextFieldRenderNode interface textFieldHandle
ui.ThemeProvider class children create kind nativeView
ui.ThemedRenderNode interface theme
ui.TrackedDependency class attach changed detach track
ui.UiConfiguration class
ui.UiProvider class children create kind nativeView
ui.UiScheduler interface later report* track
ui.UiTaskTracker class activeCount await close track
ui.ValueKey class
ui.View class build
ui.ViewContent enum Button Component Input Multiline Native Text Toggle WidgetObject
ui.ViewReference interface connect
ui.ViewScope class bind bind close createState dispatch execute observe own release remember report start state within
ui.Widget interface build dispose* init*
ui.WidgetCollection interface build* widgets
ui.WidgetFields class close
ui.WidgetLifetime class build close initialize owns update
ui.WidgetRole enum Card Default Destructive Muted Primary Title
ui.desktop.CloseRequest class accept cancel
ui.desktop.ComponentNode class children close configure fxNode theme update
ui.desktop.ComponentView class children create kind
ui.desktop.FxApplication class adopt button close component dispatch hide input interceptClose later reportFailure requestClose root run scene show text textArea toggle trackTermination
ui.desktop.FxLayoutRenderNode class children close configure fxNode theme update
ui.desktop.FxNode class appearance checked children clear close dispatch enabled focus nativeNode node onAction onText onToggle placeholder readText text textAreaConfiguration
ui.desktop.FxNodePeer interface fxNode
ui.desktop.FxRenderNode class children close configure fxNode textFieldHandle theme update
ui.desktop.FxTextFieldControl class clear focus readText
ui.desktop.JavaFxBackend class create createLayout fxApplication
ui.desktop.JavaFxScheduler class later report track
ui.theme.Appearance enum Filled Outlined Plain Soft
ui.theme.Color class alpha contrast hex mix tone withOpacity
ui.theme.ColorPair class
ui.theme.ControlColors class
ui.theme.ControlState class
ui.theme.Theme class control
ui.theme.ThemeBranch class close current scope setOverride watch
ui.theme.ThemeChange class
ui.theme.ThemeDefinition class
ui.theme.ThemeListener class close deliver
ui.theme.ThemeManager class close configure current scope setDefinition setMode watch
ui.theme.ThemeMode enum Dark Light
ui.theme.ThemeNode class attachOwner close configure current prepare scope submit watch
ui.theme.ThemeOverride class
ui.theme.ThemeScope interface scope setOverride
ui.theme.ThemeSource interface current watch
ui.theme.ThemeTree class publish submit
ui.theme.Tone enum Danger Info Neutral Primary Secondary Success Warning
)";

// A shell as the lists or the manifest give it.
struct Shell {
  // One of "class", "interface" or "enum" in the list. The manifest's "value" is turned into
  // "class" when it is read, so the two sides can be compared as plain text.
  std::string kind;
  // Compared position by position, so constants that merely change places count as a difference.
  std::vector<std::string> constants;
  // A multiset keeps overloads apart: ui.ViewScope lists bind twice, and losing one of the two
  // must show. Its sorted order is also what std::set_difference requires of its inputs.
  std::multiset<std::string> members;
};

// Runs of blanks count as one separator, and a blank line gives an empty vector, which both
// readers skip.
std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Parses kListed into the same form that generated() gives the manifest, so that difference() can
// treat both alike.
std::map<std::string, Shell> listed() {
  std::map<std::string, Shell> out;
  std::istringstream in(kListed);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words = wordsOf(line);
    // Skips the empty line that follows the opening of the raw string. A line of exactly two
    // words, such as "ui.EntityKey class", is kept as a type with no members.
    if (words.size() < 2) continue;
    Shell& shell = out[words[0]];
    shell.kind = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
      // The kind read just above decides where the remaining words go: ordered constants for an
      // enum, member names for the rest.
      if (shell.kind == "enum") {
        shell.constants.push_back(words[i]);
      } else {
        shell.members.insert(words[i]);
      }
    }
  }
  return out;
}

// Accepts a type directly in ui, or directly in ui.desktop or ui.theme. "ui.Axis" has no further
// dot and passes; "ui.desktop.FxNode" passes through the package "desktop"; "ui.other.X" and
// "ui.desktop.a.B" do not, and "std.core.Exception" fails on the prefix.
bool ofTheFramework(const std::string& name) {
  if (!name.starts_with("ui.")) return false;
  // Three is the length of "ui.", so "ui.theme.Color" leaves "theme.Color", whose dot is at index
  // 5.
  const std::string rest = name.substr(3);
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos) return true;
  const std::string package = rest.substr(0, dot);
  // A second dot would mean a deeper package or a nested name, which the lists do not cover.
  return (package == "desktop" || package == "theme") && rest.find('.', dot + 1) == std::string::npos;
}

// The manifest's shells of the framework's packages; `identities` gets each
// member's identity by "type.member" (the last of an overloaded name).
std::map<std::string, Shell> generated(std::map<std::string, std::string>* identities = nullptr) {
  // A manifest that cannot be opened makes the loop read no lines and the result empty. The
  // comparison test asserts against that before it uses the map.
  std::ifstream in(VESK_UI_SHELL_MANIFEST);
  std::map<std::string, Shell> out;
  // Points at the type whose member lines are being read, or is null while that type is outside
  // the framework. Insertion into a std::map does not move its elements, so the pointer stays good
  // as types are added.
  Shell* current = nullptr;
  std::string type;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) continue;
    // A type line carries the kind as its second word and the name as its third, and everything up
    // to the next such line belongs to it.
    if (words[0] == "type" && words.size() >= 3) {
      type = words[2];
      current = ofTheFramework(type) ? &out[type] : nullptr;
      if (current) current->kind = words[1] == "value" ? "class" : words[1];
    } else if (!current || words.size() < 3) {
      // The condition above also catches each line of a type outside the framework, so the branch
      // after this one may use current without a test. Of the shorter lines only "constant X"
      // counts.
      if (current && words[0] == "constant" && words.size() == 2) current->constants.push_back(words[1]);
    } else if (words[0] == "method" || words[0] == "abstract" || words[0] == "default") {
      // The third word is the member's name. A default method gets the "*" that the lists use, so
      // a default report is stored as "report*" and matches the line of ui.UiScheduler.
      current->members.insert(words[2] + (words[0] == "default" ? "*" : ""));
      // The key has no "*", so a default member is looked up by its plain name, as in
      // "ui.UiScheduler.report".
      if (identities) (*identities)[type + "." + words[2]] = words[1];
    }
  }
  return out;
}

// What differs between the listed shell and the generated one, "" for none:
// "kind K", "constants A B", "-m" for a listed member it lacks, "+m" for one
// it has beyond the list.
std::string difference(const Shell& listed, const Shell& made) {
  // The parts are gathered in a fixed order: kind, constants, lacking members, then members beyond
  // the list. The kept differences are compared as whole strings and depend on this order.
  std::vector<std::string> parts;
  if (listed.kind != made.kind) parts.push_back("kind " + made.kind);
  if (listed.constants != made.constants) {
    std::string constants = "constants";
    // Names the full generated sequence instead of just the odd ones out. If Dark Light were
    // listed and Light Dark generated, the part would read "constants Light Dark".
    for (const std::string& constant : made.constants) constants += " " + constant;
    parts.push_back(constants);
  }
  std::vector<std::string> lacking;
  // Repeated names are matched one for one. For ui.Binding the list has value twice and the
  // generated shell has get and set, so both values are lacking and the result is "-value -value
  // +get +set".
  std::set_difference(listed.members.begin(), listed.members.end(), made.members.begin(), made.members.end(),
                      std::back_inserter(lacking));
  std::vector<std::string> beyond;
  std::set_difference(made.members.begin(), made.members.end(), listed.members.begin(), listed.members.end(),
                      std::back_inserter(beyond));
  for (const std::string& member : lacking) parts.push_back("-" + member);
  for (const std::string& member : beyond) parts.push_back("+" + member);
  std::string out;
  // The separator goes before every part but the first, so there is no trailing blank to upset the
  // exact comparison.
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

// The differences kept, by type: the difference exactly, and why.
struct Kept {
  // Must equal the text that difference() returns, character for character: lacking members before
  // added ones, each group sorted as std::string sorts. That is why "+changeOverride" stands
  // before "+changesFor", capital O coming before small s.
  std::string difference;
  // Printed beside an accepted difference and not compared with anything.
  std::string reason;
};

const std::map<std::string, Kept>& keptDifferences() {
  // Built on the first call and then shared, so the reference returned stays valid for the rest of
  // the run. A type has one entry, which must cover its whole difference.
  static const std::map<std::string, Kept> kept{
      {"ui.Binding",
       {"-value -value +get +set",
        "a value type's fields cannot be observed, so a binding is read with get() and written with set(next) rather "
        "than through a property value"}},
      {"ui.Box",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.Column",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.Computed",
       {"-value",
        "value is a public field whose reads go through the cell's field observation; host code reads it as the "
        "shell's public field"}},
      {"ui.Dock",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.Flex",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.ForEach", {"+build", "WidgetCollection declares no build() of its own, so ForEach writes it"}},
      {"ui.Grid",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.Keyed",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.Masonry",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.MountedView",
       {"+inherit +updateEnvironment",
        "the mounted node takes its parent's theme source and configuration and pushes a change down its subtree "
        "through members of its own"}},
      {"ui.NativeWidget",
       {"-build*",
        "build() stays Widget's abstract member: each native widget writes its own build() (nativeView()), since the "
        "interface declares none of its own"}},
      {"ui.Row",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.Scroll",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.StackLayout",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.State",
       {"-value -value +close",
        "value is a public field whose reads and writes go through the cell's field observation; host code reads and "
        "writes it as the shell's public field, and a cell is a resource, closed by whoever made it"}},
      {"ui.Text",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.TextArea",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.ThemeProvider",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.UiProvider",
       {"+build",
        "each native widget writes its own build() (nativeView()), since the interface declares none of its own"}},
      {"ui.ViewScope",
       {"+within", "within has a second overload for an action without a result (written within_2 in C++)"}},
      {"ui.WidgetCollection",
       {"-build*", "build() stays Widget's abstract member: ForEach writes its own (a column of its widgets)"}},
      {"ui.theme.ThemeNode",
       {"-attachOwner -current -prepare +attach +changeOverride +changesFor",
        "the theme tree's node attaches its owner with attach, is read through its public field snapshot, computes a "
        "change with changesFor and changes a branch's override with changeOverride"}},
      {"ui.theme.ThemeTree",
       {"-publish", "publishing a set of changes is a private function of the file, not a member of the tree"}},
  };
  return kept;
}

// Works in three steps: collect what differs in either direction, accept those findings that a
// kept entry matches exactly, then require that each kept entry was found. An outdated entry
// therefore fails the test just as a new difference does.
TEST(UiShells, TheGeneratedShellsFollowTheListsByName) {
  const std::map<std::string, Shell> expected = listed();
  const std::map<std::string, Shell> made = generated();
  // Stops here when nothing was read, since otherwise each listed type would be reported as
  // missing and bury the real cause.
  ASSERT_FALSE(made.empty()) << "no manifest at " << VESK_UI_SHELL_MANIFEST;
  std::map<std::string, std::string> found;
  for (const auto& [name, shell] : expected) {
    auto generatedShell = made.find(name);
    if (generatedShell == made.end()) {
      // "missing" goes into the same map as an ordinary difference and would need a kept entry
      // with just that text. The continue avoids dereferencing the end iterator below.
      found[name] = "missing";
      continue;
    }
    if (std::string diff = difference(shell, generatedShell->second); !diff.empty()) found[name] = diff;
  }
  // The opposite direction: a framework type that the list does not have. Shells of other packages
  // were already filtered out by generated().
  for (const auto& [name, shell] : made) {
    if (!expected.contains(name)) found[name] = "unlisted";
  }
  const auto& kept = keptDifferences();
  for (const auto& [name, diff] : found) {
    auto reason = kept.find(name);
    // Having an entry is not enough. If ui.Box went from "+build" to "+build +close", its entry
    // would no longer match, and the message would show the kept text next to the new one.
    if (reason != kept.end() && reason->second.difference == diff) {
      std::cout << name << ": " << diff << "\n    kept: " << reason->second.reason << "\n";
    } else {
      ADD_FAILURE() << name << ": " << diff << " (no reason kept"
                    << (reason != kept.end() ? " for this; the one kept is " + reason->second.difference : "") << ")";
    }
  }
  // Keeps the table honest: once a listed difference disappears, its entry has to be removed as
  // well.
  for (const auto& [name, reason] : kept) {
    if (!found.contains(name)) ADD_FAILURE() << name << ": kept difference no longer occurs";
  }
}

// "ok", or the failure's host type and message.
std::string outcome(const core::execution::JavaDirectCall& stub, const std::vector<HostValue>& arguments) {
  // Discards the call's result and turns a core::Failure into text for comparison. A failure
  // without a message gives its type alone, such as "java.lang.NullPointerException". Other
  // exceptions pass through, and GoogleTest reports them as a failed test.
  try {
    (void)stub.invoke(arguments);
    return "ok";
  } catch (const core::Failure& failure) {
    return failure.toString();
  }
}

// Gives each test its own pointer to the linked runtime and the table from member names to
// identities, so a test can name a stub by "type.member". The runtime is closed again after each
// test.
class UiShellStubs : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = std::dynamic_pointer_cast<binding::JvmJarBindingRuntime>(runner::generatedLinkTables()->closedWorld());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use runtime
    // without checking it.
    ASSERT_TRUE(runtime);
    (void)generated(&identities);
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, and in that case the pointer may be null.
    if (runtime) runtime->close();
  }
  const core::execution::JavaDirectCall& stub(const std::string& member) const {
    // The name is first turned into its identity, which is the key of the runtime's calls. A
    // misspelled name throws at the first lookup instead of quietly adding an empty entry.
    return *runtime->applicationCalls().at(identities.at(member));
  }

  std::shared_ptr<binding::JvmJarBindingRuntime> runtime;
  // Holds one identity per name, so stub() reaches an overloaded member through the overload that
  // comes last in the manifest.
  std::map<std::string, std::string> identities;
};

TEST_F(UiShellStubs, EveryMemberOfEveryShellHasItsStubUnderItsIdentity) {
  std::set<std::string> linked;
  // Collects only the keys, because the test asks whether a stub exists and does not run it.
  for (const auto& [identity, call] : runtime->applicationCalls()) linked.insert(identity);
  std::size_t framework = 0;
  for (const auto& [member, identity] : identities) {
    EXPECT_TRUE(linked.contains(identity)) << member;
    ++framework;
  }
  // With an empty manifest the loop above would check nothing and still pass, so at least one
  // member is required.
  EXPECT_GT(framework, 0u);
  // The two interface members whose stubs reach the implementing class's
  // override: the key is the interface member's own identity.
  EXPECT_TRUE(linked.contains(identities.at("ui.UiScheduler.report")));
  EXPECT_TRUE(linked.contains(identities.at("ui.ViewReference.connect")));
  // Types are checked apart from members, because an enum or a type without methods adds nothing
  // to identities and would go unnoticed above.
  for (const auto& [name, shell] : generated()) {
    EXPECT_TRUE(runtime->applicationTypes().contains(name)) << name;
  }
}

// Calls stubs with hand-made argument lists in which index 0 is the receiver and the elements
// follow. Every case expects a failure, and which failure comes out shows the order of the tests.
TEST_F(UiShellStubs, AStubTestsItsElementsInOrderAndItsReceiverLast) {
  const auto makers = runner::generatedShellMakers();
  // The makers are reached through a pointer that the next lines dereference, so a null one has to
  // end the test here.
  ASSERT_TRUE(makers);
  const HostValue manager(makers->at("ui.theme.ThemeManager").make());
  const HostValue branch(makers->at("ui.theme.ThemeBranch").make());
  const HostValue color(makers->at("ui.theme.Color").make());
  struct Case {
    // A key of identities, in the form "type.member".
    std::string member;
    std::vector<HostValue> arguments;
    // The whole text that outcome() returns, the failure's type included.
    std::string failure;
  };
  // In the first case the null element passes, as the reported failure is the receiver's, whereas
  // a null for the scalar of tone fails at once. That tone case also leaves out the third value,
  // and the null is reported before its absence matters. In the last case the list holds just the
  // receiver, so reading the element at index 1 of a list of length 1 fails.
  const std::vector<Case> cases{
      // ThemeManager is a theme source but no theme scope.
      {"ui.theme.ThemeScope.scope",
       {manager, HostValue()},
       "java.lang.ClassCastException: class ui.theme.ThemeManager cannot be cast to class ui.theme.ThemeScope"},
      {"ui.theme.ThemeScope.scope",
       {branch, HostValue("dark")},
       "java.lang.ClassCastException: class java.lang.String cannot be cast to class ui.theme.ThemeOverride"},
      // A null scalar fails before the next element is read; a box of
      // another kind fails naming the one expected.
      {"ui.theme.Color.tone", {color, HostValue()}, "java.lang.NullPointerException"},
      {"ui.theme.Color.tone",
       {color, HostValue(std::int32_t{1}), HostValue(2.0)},
       "java.lang.ClassCastException: class java.lang.Integer cannot be cast to class java.lang.Double"},
      // A null receiver fails only after the elements have been tested.
      {"ui.theme.Color.withOpacity",
       {HostValue(), HostValue("half")},
       "java.lang.ClassCastException: class java.lang.String cannot be cast to class java.lang.Double"},
      {"ui.theme.Color.withOpacity", {HostValue(), HostValue(0.5)}, "java.lang.NullPointerException"},
      {"ui.theme.Color.withOpacity",
       {color},
       "java.lang.IndexOutOfBoundsException: Index 1 out of bounds for length 1"},
  };
  // Uses EXPECT so that one wrong case does not hide the others. Several cases share a member, so
  // the texts compared tell them apart.
  for (const Case& c : cases) EXPECT_EQ(outcome(stub(c.member), c.arguments), c.failure) << c.member;
}

// The stub of the interface member UiScheduler.report, given an object of a
// host class derived from the JavaFxScheduler shell, runs that class's
// override: this one has no guest object, so nothing else could answer.
TEST_F(UiShellStubs, TheReportStubRunsTheOverrideOfAHostSubclass) {
  const auto makers = runner::generatedShellMakers();
  ASSERT_TRUE(makers);
  // Made directly and not through create(), so the guest constructor does not run and no window is
  // needed.
  auto scheduler = std::make_shared<ReportingScheduler>();
  auto error = std::dynamic_pointer_cast<shells::std_core::Exception>(makers->at("std.core.Exception").make());
  ASSERT_TRUE(error);
  // The override reads this field, and without it would keep "host none".
  error->message = "from the stub";
  const HostValue receiver{core::execution::HostObjectPtr(scheduler)};
  const HostValue failure{core::execution::HostObjectPtr(error)};
  const core::execution::JavaDirectCall& report = stub("ui.UiScheduler.report");
  EXPECT_EQ(outcome(report, {receiver, failure}), "ok");
  // The prefix "host " is added only by the override, so "from the stub" coming back as "host from
  // the stub" shows both that it ran and that the exception arrived intact. "nothing" would mean
  // that no report was kept.
  EXPECT_EQ(scheduler->reported().value_or("nothing"), "host from the stub");
  // The exception is a valid element but no scheduler, so the element's test passes and the
  // receiver's failure is the one reported. It names the interface, since the stub belongs to
  // ui.UiScheduler.
  EXPECT_EQ(outcome(report, {failure, failure}),
            "java.lang.ClassCastException: class std.core.Exception cannot be cast to class ui.UiScheduler");
  // Here the receiver is right and the element is wrong. The message names the host subclass by
  // its declared name, not the shell it derives from.
  EXPECT_EQ(
      outcome(report, {receiver, receiver}),
      "java.lang.ClassCastException: class fixture.ReportingScheduler cannot be cast to class std.core.Exception");
}

}  // namespace
}  // namespace vesk::ui::shelltests
