// vesk-bindgen's second phase over small declaration files: one stub per
// linked key numbered by key rank, the tables in key order and a rerun that
// gives the same bytes. The generated source is compiled and run by the
// binding fixture's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"
#include "compiler/bindgen/link_tables.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::bindgen {
namespace {

// Several tests depend on this exact text. The module line's "fixture.counter 1" is searched for
// and replaced to make a second module, and the members total and add are looked up by name.
// Renaming one of them here breaks those tests rather than the generator.
const std::string kCounterView = R"(module fixture.counter 1
package fixture.counter
class fixture.Counter
  cpp vesk::fixture::Counter fixture/counter.hpp
  constructor()
  method add(int) void
  method total() int
  method label() java.lang.String
  static zero() fixture.Counter
  method names() java.lang.String[]
)";

// Collects the keys in file order and, within a file, in the order of the guest module's calls.
// Nothing is sorted or made unique, so a test that wants ranks must sort the result itself.
std::vector<std::string> allKeys(const std::vector<DeclarationFile>& files) {
  std::vector<std::string> keys;
  for (const auto& file : files) {
    for (const auto& call : generateGuestModule(file).calls) keys.push_back(call.key);
  }
  return keys;
}

// Each key's position in the generated source: the "// KEY" line above its stub.
std::vector<std::size_t> stubPositions(const std::string& source, const std::vector<std::string>& keys) {
  // The result is parallel to keys: a key without a stub still gets an entry, npos, so that index
  // and rank stay aligned.
  std::vector<std::size_t> positions;
  // The needle runs over the line end into "class Stub", so a key that is merely mentioned
  // elsewhere in the source does not count as its stub.
  for (const auto& key : keys) positions.push_back(source.find("// " + key + "\nclass Stub"));
  return positions;
}

// The keys are handed over in reverse with one repeated, so neither the input order nor the number
// of entries can give the expected result by itself. The generator has to sort them and drop the
// repeat to pass.
TEST(LinkTables, StubsFollowTheKeyOrderAndARerunGivesTheSameBytes) {
  const std::vector<DeclarationFile> files{parseDeclarations(kCounterView, "counter.decl")};
  std::vector<std::string> keys = allKeys(files);
  // The declared order is not the key order; the reachable list is given unordered, one key twice.
  std::vector<std::string> reachable(keys.rbegin(), keys.rend());
  // Without removal of repeats this entry would cost one more stub, which the check for "class
  // Stub" plus keys.size() after the loop would find.
  reachable.push_back(keys.front());
  const std::string source = generateLinkTables(files, reachable);
  // Sorted after the generator has run, so that from here on the index of a key in this list is
  // the rank its stub should carry.
  std::sort(keys.begin(), keys.end());
  const std::vector<std::size_t> positions = stubPositions(source, keys);
  for (std::size_t rank = 0; rank < keys.size(); ++rank) {
    // Fatal rather than expected: with npos the later search for the line end would also give
    // npos, and adding 1 would wrap to offset 0 and compare the start of the source.
    ASSERT_NE(positions[rank], std::string::npos) << keys[rank];
    if (rank > 0) {
      EXPECT_LT(positions[rank - 1], positions[rank]);
    }
    // Looks at the line after the key line. The length 12 is "class Stub" (10) plus one digit and
    // a space, as in "class Stub3 ", so the comparison holds for ranks 0 to 9. A fixture with more
    // than ten keys needs a computed length.
    EXPECT_EQ(source.compare(source.find('\n', positions[rank]) + 1, 12, "class Stub" + std::to_string(rank) + " "), 0)
        << keys[rank];
    // The table row of the key, as opposed to its stub: it has to name the stub with the same
    // rank.
    const std::size_t row = source.find("{.key = \"" + keys[rank] + "\"");
    ASSERT_NE(row, std::string::npos);
    // The search starts at the row, so a mention of the stub's maker before the row does not
    // count.
    EXPECT_NE(source.find("std::make_shared<const Stub" + std::to_string(rank) + ">()}", row), std::string::npos);
  }
  // Ranks run from 0 to keys.size() - 1, so the next number must not exist. The trailing space
  // keeps a longer number from matching, as Stub1 would otherwise match inside Stub10.
  EXPECT_EQ(source.find("class Stub" + std::to_string(keys.size()) + " "), std::string::npos);
  // The declarations are parsed afresh, so equal output does not rest on both runs sharing one
  // parsed object. The unordered list with its repeat is passed again.
  EXPECT_EQ(generateLinkTables({parseDeclarations(kCounterView, "counter.decl")}, reachable), source);
  EXPECT_NE(source.find("#include \"fixture/counter.hpp\""), std::string::npos);
}

// Two modules declare the same class with the same members, and one key of each is linked. This
// shows both that unlisted members get no stub and that equal members of different modules stay
// apart.
TEST(LinkTables, OnlyReachableKeysAreLinkedAndEachModuleGetsItsOwn) {
  std::string second = kCounterView;
  // 17 is the length of "fixture.counter 1". The rest of the text is untouched, so the two modules
  // differ in their first line alone.
  second.replace(second.find("fixture.counter 1"), 17, "fixture.other 1");
  const std::vector<DeclarationFile> files{parseDeclarations(kCounterView, "counter.decl"),
                                           parseDeclarations(second, "other.decl")};
  const GuestModule first = generateGuestModule(files[0]);
  const GuestModule other = generateGuestModule(files[1]);
  // Returns an empty string when the module has no such member. If that happened for both modules,
  // the inequality check below would fail, since the two results would be equal.
  auto totalKey = [](const GuestModule& module) {
    for (const auto& call : module.calls) {
      if (call.member == "total") return call.key;
    }
    return std::string();
  };
  const std::string source = generateLinkTables(files, {totalKey(first), totalKey(other)});
  // Class, member and signature are the same in both files, so the keys can differ only through
  // the module line.
  EXPECT_NE(totalKey(first), totalKey(other));
  EXPECT_NE(source.find("class Stub0 "), std::string::npos);
  EXPECT_NE(source.find("class Stub1 "), std::string::npos);
  // Two keys were listed, so the numbering has to stop at 1.
  EXPECT_EQ(source.find("class Stub2 "), std::string::npos);
  EXPECT_NE(source.find("// " + totalKey(first) + "\n"), std::string::npos);
  EXPECT_NE(source.find("// " + totalKey(other) + "\n"), std::string::npos);
  // A key holds its member name between colons, so this finds a trace of the unlisted add in stubs
  // and tables alike.
  EXPECT_EQ(source.find(":add:"), std::string::npos);
}

// Two classes declare the same static method, but just one of them has an initialise line.
// Comparing their stubs shows where the initialiser runs and that the other class is left without
// one.
TEST(LinkTables, AnInitialisedClassRunsItsInitialiserFromItsConstructorsAndStaticMethods) {
  const auto files = std::vector<DeclarationFile>{parseDeclarations(R"(module m 1
package p
class a.Services
  cpp Services services.hpp
  initialise setUp
  constructor()
  static open(java.lang.String, boolean) int
  method close() void
class a.Plain
  cpp Plain plain.hpp
  static open(java.lang.String, boolean) int
)",
                                                                    "services.decl")};
  const std::vector<std::string> keys = allKeys(files);
  const std::string source = generateLinkTables(files, keys);
  // Finds a stub by owner and member, since open exists in both classes. The text returned runs
  // from the key line up to the line that closes the class.
  auto stubOf = [&](const std::string& owner, const std::string& member) {
    for (const auto& key : keys) {
      // The colons on both sides make this a match on whole parts of the key, so a name that
      // merely begins or ends alike is passed over.
      if (key.find(":" + owner + ":" + member + ":") == std::string::npos) continue;
      const std::size_t start = source.find("// " + key + "\n");
      // The length is end minus start. If the key had no stub, start would be npos and substr
      // would throw std::out_of_range, which fails the test.
      return source.substr(start, source.find("\n};\n", start) - start);
    }
    return std::string();
  };
  const std::string run = "initialisation_->run();";
  // After every element is read and tested, before the call.
  const std::string open = stubOf("a.Services", "open");
  // Checked first because npos is the largest size_t: with the run missing, the "less than" on the
  // next line would hold for the wrong reason.
  ASSERT_NE(open.find(run), std::string::npos);
  // Argument 1, the boolean, is the last of the two. If its unboxing comes before the run, a bad
  // argument is refused before the class initialiser has had an effect.
  EXPECT_LT(open.find("unboxBoolean(argumentAt(arguments, 1))"), open.find(run));
  EXPECT_LT(open.find(run), open.find("Services::open(arg0, arg1)"));
  // Before anything else.
  const std::string made = stubOf("a.Services", "<init>");
  // The constructor here takes no arguments, so there is nothing to read before the initialiser
  // and the object creation is the only step to compare with.
  ASSERT_NE(made.find(run), std::string::npos);
  EXPECT_LT(made.find(run), made.find("std::make_shared<Services>"));
  // close is an instance method. Its stub does not run the initialiser, in contrast to the
  // constructor and the static method.
  EXPECT_EQ(stubOf("a.Services", "close").find(run), std::string::npos);
  // Searches for the bare word, not the run statement, so that a stored but unused initialisation
  // member would be noticed too.
  EXPECT_EQ(stubOf("a.Plain", "open").find("initialisation"), std::string::npos);
  // One initialisation per run of the tables, shared by the class's stubs.
  const std::string tables = source.substr(source.find("LinkedCalls linkedCalls() {"));
  EXPECT_NE(tables.find("  const auto initialisation0 = std::make_shared<ClassInitialisation>(&Services::setUp);\n"
                        "  LinkedCalls calls;\n"),
            std::string::npos);
  // Just a.Services has an initialiser, so index 0 is the sole one; a.Plain must not take up a
  // number.
  EXPECT_EQ(tables.find("initialisation1"), std::string::npos);
  std::size_t shared = 0;
  // Counts the stubs that are handed the shared object. Moving on from at + 1 finds the next
  // occurrence and ends the loop when find gives npos.
  for (std::size_t at = tables.find("(initialisation0));"); at != std::string::npos;
       at = tables.find("(initialisation0));", at + 1)) {
    ++shared;
  }
  // The two are the constructor and open. A third would mean that close or a.Plain's open was
  // given the initialisation as well.
  EXPECT_EQ(shared, 2u);
}

// With a via line the calls go to the adapter's static functions, while the class named by cpp
// stays the type of the receiver. Both a class and an enum are covered, as their receivers are
// passed differently.
TEST(LinkTables, AClassWithAnAdapterCallsItAndKeepsItsFacadeForTheCast) {
  const auto files = std::vector<DeclarationFile>{parseDeclarations(R"(module m 1
package p
class a.Label
  cpp Label label.hpp
  via LabelAdapter label_adapter.hpp
  constructor(java.lang.String)
  method setText(java.lang.String) void
  method refresh() void
  static measure(java.lang.String) double
enum a.Pos LEFT RIGHT
  cpp Pos pos.hpp
  via PosAdapter pos_adapter.hpp
  method isLeft() boolean
)",
                                                                    "label.decl")};
  const std::vector<std::string> keys = allKeys(files);
  const std::string source = generateLinkTables(files, keys);
  // The member name alone is enough here, because the class and the enum share no member names. A
  // fixture that repeats one would get the first match.
  auto stubOf = [&](const std::string& member) {
    for (const auto& key : keys) {
      if (key.find(":" + member + ":") == std::string::npos) continue;
      const std::size_t start = source.find("// " + key + "\n");
      return source.substr(start, source.find("\n};\n", start) - start);
    }
    return std::string();
  };
  // One expected adapter call for the stub of one member.
  struct Case {
    std::string member;
    std::string call;
  };
  // The cases differ in form: the constructor's result becomes an object pointer, void methods are
  // plain statements ending in a semicolon, other results are wrapped in HostValue. The class
  // receiver is passed as *self and the enum receiver as self.
  const Case cases[] = {
      {"<init>", "HostObjectPtr(LabelAdapter::create(arg0))"},
      {"setText", "LabelAdapter::setText(*self, arg0);"},
      {"refresh", "LabelAdapter::refresh(*self);"},
      {"measure", "HostValue(LabelAdapter::measure(arg0))"},
      {"isLeft", "HostValue(PosAdapter::isLeft(self))"},
  };
  for (const auto& c : cases) {
    const std::string stub = stubOf(c.member);
    EXPECT_NE(stub.find(c.call), std::string::npos) << stub;
    // A call through self-> would go to the class itself and pass the adapter by.
    EXPECT_EQ(stub.find("self->"), std::string::npos) << stub;
    // Creation belongs to the adapter's create, so the stub must not build a Label on its own.
    EXPECT_EQ(stub.find("make_shared<Label>"), std::string::npos) << stub;
  }
  // The receiver arrives as argument 0 and is tested against Label's own class. That is why the
  // stub still needs label.hpp next to the adapter's header.
  EXPECT_NE(stubOf("setText").find("borrowedObject<Label>(argumentAt(arguments, 0), *Label::javaClass())"),
            std::string::npos);
  EXPECT_NE(source.find("#include \"label_adapter.hpp\""), std::string::npos);
  EXPECT_NE(source.find("#include \"label.hpp\""), std::string::npos);
  EXPECT_NE(source.find("Label::javaClass()},"), std::string::npos);
  // The adapter is no guest type: the class tables must take javaClass() from Label.
  EXPECT_EQ(source.find("LabelAdapter::javaClass"), std::string::npos);
}

// Two refusals are covered: a key that none of the files declares, and a declared member whose
// parameter type cannot be written in C++.
TEST(LinkTables, RefuseWhatNoStubCanCall) {
  const std::vector<DeclarationFile> files{parseDeclarations(kCounterView, "counter.decl")};
  EXPECT_THROW(generateLinkTables(files, {"java-v19:nothing"}), core::InvalidArgumentFailure);
  // The static line is the fifth line of this text, after module, package, class and cpp, which is
  // where the ":5" in the expected message comes from.
  const auto floats =
      parseDeclarations("module m 1\npackage p\nclass a.B\n  cpp B b.hpp\n  static scale(float) void\n", "floats.decl");
  // Written as try and catch instead of EXPECT_THROW because the message is compared too, with
  // file, line and type name.
  try {
    generateLinkTables({floats}, allKeys({floats}));
    // Reached when nothing was thrown. Without it the test would pass silently, since the check in
    // the handler would never run.
    ADD_FAILURE() << "a float parameter was accepted";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "floats.decl:5: host type float has no C++ form");
  }
}

// The class object is argument 1 because bean is an instance method and argument 0 is its
// receiver. The type parameter T adds no argument of its own.
TEST(LinkTables, AClassParameterIsTestedAgainstJavaLangClassAndPassedAsTheClassObject) {
  const auto beans = parseDeclarations(
      "module m 1\npackage p\ninterface a.Beans\n  cpp Beans b.hpp\n  method <T> bean(java.lang.Class<T>) T\n",
      "beans.decl");
  const std::string source = generateLinkTables({beans}, allKeys({beans}));
  EXPECT_NE(source.find("objectArgument<core::execution::HostClassObject>(argumentAt(arguments, 1), "
                        "*core::execution::host_classes::classClass())"),
            std::string::npos)
      << source;
}

// A manifest of one interface, one class implementing it and one enum.
const std::string kShellManifest =
    "vesk-shell-manifest 1\n"
    "type class fixture.app.Counter " +
    std::string(64, 'c') +
    ":0\n"
    "implements fixture.app.Named\n"
    "field count int\n"
    "constructor " +
    std::string(64, 'd') +
    ":0 1 int java.lang.String\n"
    "method " +
    std::string(64, 'b') +
    ":0 add int int\n"
    "method " +
    std::string(64, 'e') +
    ":0 delete void fixture.app.Tint\n"
    "end\n"
    "type interface fixture.app.Named " +
    std::string(64, 'f') +
    ":0\n"
    "abstract " +
    std::string(64, 'a') +
    ":0 name java.lang.String\n"
    "end\n"
    "type enum fixture.app.Tint " +
    std::string(64, '9') +
    ":0\n"
    "constant Dark\n"
    "constant Light\n"
    "end\n";

// The manifest lists Counter's members before Named's, yet Named.name has the lowest identity and
// must become stub 0. Only the three methods are numbered: the constructor's identity, d..., lies
// between b... and e... and leaves no gap.
TEST(ShellSources, ApplicationStubsFollowTheIdentityOrderAndARerunGivesTheSameBytes) {
  // The second argument is the name used for the manifest in messages, the third the header name
  // that the sources include.
  const ShellSources shells = generateShellSources(kShellManifest, "program.shells", "program_shells.hpp");
  // Numbered by the rank of the identity text: a..., b..., e....
  const std::size_t first = shells.linkSection.find("// " + std::string(64, 'a') +
                                                    ":0: fixture.app.Named.name\n"
                                                    "class ApplicationStub0 ");
  const std::size_t second = shells.linkSection.find("// " + std::string(64, 'b') +
                                                     ":0: fixture.app.Counter.add\n"
                                                     "class ApplicationStub1 ");
  const std::size_t third = shells.linkSection.find("// " + std::string(64, 'e') +
                                                    ":0: fixture.app.Counter.delete\n"
                                                    "class ApplicationStub2 ");
  // All three are fatal, since the order checks below compare these offsets and npos would count
  // as the largest of them.
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // The shell's forms: a defaulted constructor's two creates, the token
  // constructor, a member named like a C++ keyword, the interface's pure
  // member and the implemented interface.
  for (const std::string& text :
       {std::string("class Counter : public virtual ::vesk::bridge::JavaApplicationObject, public virtual "
                    "::vesk::shells::fixture_app::Named {"),
        std::string("static std::shared_ptr<Counter> create(std::int32_t arg0, const std::optional<std::string>& "
                    "arg1);"),
        std::string("static std::shared_ptr<Counter> create(std::int32_t arg0);"),
        std::string("explicit Counter(::vesk::bridge::JavaApplicationBridge::SuperCall) {}"),
        std::string("virtual void delete_(const ::vesk::core::execution::HostObjectPtr& arg0);"),
        std::string("virtual std::optional<std::string> name() = 0;")}) {
    EXPECT_NE(shells.header.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(shells.header.find("create();"), std::string::npos) << "no allocate line, no allocating create";
  // The package fixture.app becomes the single namespace fixture_app. All three kinds of type are
  // registered: the class, the interface and the enum.
  EXPECT_EQ(shells.registrations, (std::vector<std::string>{"::vesk::shells::fixture_app::Counter::javaClass()",
                                                            "::vesk::shells::fixture_app::Named::javaClass()",
                                                            "::vesk::shells::fixture_app::Tint::javaClass()"}));
  // A rerun from the same text must match in both the header and the link section, the two large
  // texts of the result.
  const ShellSources again = generateShellSources(kShellManifest, "program.shells", "program_shells.hpp");
  EXPECT_EQ(again.header, shells.header);
  EXPECT_EQ(again.linkSection, shells.linkSection);
  // The links file takes the stubs, the linkage and the makers.
  const std::string links = generateLinkTables({parseDeclarations(kCounterView, "counter.decl")}, {}, &shells);
  // The list of linked keys is empty, so what is tested here comes from the shells pointer: the
  // include, the linkage argument and the registrations.
  EXPECT_NE(links.find("#include \"program_shells.hpp\""), std::string::npos);
  EXPECT_NE(links.find("return JvmJarBindingRuntime::closedWorld(linkedCalls(), linkedClasses(),\n"
                       "                                             applicationLinkage(), classLoader());"),
            std::string::npos);
  EXPECT_NE(links.find("  registry.add(::vesk::shells::fixture_app::Tint::javaClass());\n"), std::string::npos);
}

// The fourth argument, true, moves the shells' part out of the links file. The test first checks
// what the links file keeps, then that the separate section defines the functions which the links
// file calls.
TEST(ShellSources, ASectionApartHoldsWhatTheLinksFileCalls) {
  const ShellSources shells = generateShellSources(kShellManifest, "program.shells", "program_shells.hpp");
  const std::string links = generateLinkTables({parseDeclarations(kCounterView, "counter.decl")}, {}, &shells, true);
  // The links file neither includes the shells nor holds their stubs: it
  // declares the section's three functions and calls them.
  EXPECT_EQ(links.find("program_shells.hpp"), std::string::npos);
  // A stub present in both files would be defined twice in one program.
  EXPECT_EQ(links.find("ApplicationStub"), std::string::npos);
  // The first text is a declaration without a body, the others use the section's functions. Their
  // names must agree with the definitions looked for in the section below.
  for (const std::string& text :
       {std::string("core::execution::JavaApplicationLinkage shellApplicationLinkage();\n"),
        std::string("                                             shellApplicationLinkage(), classLoader());"),
        std::string("  addShellClasses(registry);\n"),
        std::string("generatedShellMakers() { return shellSectionMakers(); }")}) {
    EXPECT_NE(links.find(text), std::string::npos) << text;
  }
  // Built from the same ShellSources as the links file, so both sides speak of the same types and
  // stubs.
  const std::string section = generateShellSection(shells, "program.shells");
  EXPECT_NE(section.find("#include \"program_shells.hpp\"\n"), std::string::npos);
  // The link section is carried over unchanged as one piece, so its stub numbering stays as the
  // previous test has it.
  EXPECT_NE(section.find(shells.linkSection), std::string::npos);
  // Each function gives the section's inner one a name that the links file can call. The
  // registrations come in the order of ShellSources::registrations.
  for (const std::string& text :
       {std::string(
            "core::execution::JavaApplicationLinkage shellApplicationLinkage() { return applicationLinkage(); }"),
        std::string("std::shared_ptr<const bridge::ShellMakers> shellSectionMakers() { return shellMakers(); }"),
        std::string("void addShellClasses(core::execution::ClassRegistry::Builder& registry) {\n"
                    "  registry.add(::vesk::shells::fixture_app::Counter::javaClass());\n"
                    "  registry.add(::vesk::shells::fixture_app::Named::javaClass());\n"
                    "  registry.add(::vesk::shells::fixture_app::Tint::javaClass());\n}")}) {
    EXPECT_NE(section.find(text), std::string::npos) << text;
  }
}

TEST(ShellSources, AShellSubclassReachesItsFieldsByPositionAfterTheInheritedOnes) {
  // The fields are named like the accessors' parameters, which then take
  // other names; the subclass's own field comes after the inherited one.
  const std::string manifest = "vesk-shell-manifest 1\ntype class a.Base " + std::string(64, 'a') +
                               ":0\nfield value int\nend\ntype class a.Sub " + std::string(64, 'b') +
                               ":0\nextends a.Base\nfield index java.lang.String\nend\n";
  // Positions count through the inheritance chain: Base's value is 0 and Sub's index is 1.
  const ShellSources shells = generateShellSources(manifest, "program.shells", "h.hpp");
  // Asked for position 0, a Sub has no case for it and falls to default, which calls
  // Base::publicFieldValue and gives value. The underscore goes just where a field clashes: Base's
  // setter renames its value parameter to value_, while Base's getter keeps index, and Sub's
  // getter must use index_.
  for (const std::string& text : {
           std::string("inline ::vesk::core::execution::HostValue Base::publicFieldValue(std::size_t index) const {\n"
                       "  switch (index) {\n    case 0:\n      return ::vesk::core::execution::HostValue(value);\n"),
           std::string("inline void Base::setPublicFieldValue(std::size_t index, const "
                       "::vesk::core::execution::HostValue& value_) {\n  switch (index) {\n    case 0:\n"
                       "      value = ::vesk::binding::unboxInt(value_);\n"),
           std::string("inline ::vesk::core::execution::HostValue Sub::publicFieldValue(std::size_t index_) const {\n"
                       "  switch (index_) {\n    case 1:\n      return ::vesk::bridge::shells::text(index);\n"
                       "    default:\n      return ::vesk::shells::a::Base::publicFieldValue(index_);\n"),
           std::string("{\"index\",\n         [](const ::vesk::bridge::JavaApplicationObject& shell) { return "
                       "shell.publicFieldValue(1); },"),
       }) {
    EXPECT_NE(shells.header.find(text), std::string::npos) << text;
  }
}

TEST(ShellSources, OverloadsThatCppHoldsAlikeTakeTheirPositionAndLocalsAvoidTheFields) {
  // A list and a function are both host values in C++: the second
  // constructor and the second bind would repeat the first ones. Fields
  // named like the definitions' locals push those to other names.
  auto id = [](char c) { return std::string(64, c) + ":0"; };
  // The differing guest types in each pair all become HostValue in C++, so the signatures of the
  // two constructors would coincide, and so would those of the two bind methods. The fields
  // identity and fields are chosen to clash with local names in the generated definitions.
  const std::string manifest = "vesk-shell-manifest 1\ntype class a.C " + id('c') +
                               "\nfield identity java.util.List\nfield fields int\n"
                               "constructor " +
                               id('1') +
                               " 1 java.util.List double\n"
                               "constructor " +
                               id('2') +
                               " 1 java.util.function.Supplier double\n"
                               "method " +
                               id('3') +
                               " bind java.lang.Runnable java.lang.Runnable\n"
                               "method " +
                               id('4') +
                               " bind java.util.function.Consumer java.util.function.Consumer\n"
                               "end\n";
  const ShellSources shells = generateShellSources(manifest, "program.shells", "h.hpp");
  // Both creates of the first constructor keep the plain name and the second constructor's become
  // create_2, with constructShell_2 behind them. The identity expected in the bind text is that of
  // the second method, 4..., which ties bind_2 to the right guest member.
  for (const std::string& text : {
           std::string(
               "static std::shared_ptr<C> create(const ::vesk::core::execution::HostValue& arg0, double arg1);"),
           std::string("static std::shared_ptr<C> create(const ::vesk::core::execution::HostValue& arg0);"),
           std::string("static std::shared_ptr<C> create_2(const ::vesk::core::execution::HostValue& arg0);"),
           std::string("return std::dynamic_pointer_cast<C>(constructShell_2(std::make_shared<C>("),
           std::string(
               "virtual ::vesk::core::execution::HostValue bind(const ::vesk::core::execution::HostValue& arg0);"),
           std::string("virtual ::vesk::core::execution::HostValue bind_2(const ::vesk::core::execution::HostValue& "
                       "arg0);"),
           std::string("static const ::vesk::bridge::ShellMember identity_(\"" + id('4') + "\");"),
           std::string("static const std::vector<Field> fields_ = [] {"),
       }) {
    EXPECT_NE(shells.header.find(text), std::string::npos) << text;
  }
  // The stub has to follow the renaming. With plain bind it would still compile, because the
  // signatures are alike, but would run the first overload.
  EXPECT_NE(shells.linkSection.find("self->bind_2(arg0)"), std::string::npos);
}

// The static create belongs to the shell, so the guest method of that name gives way and gets an
// underscore.
TEST(ShellSources, AMemberNamedCreateIsWrittenBesideTheShellsCreate) {
  const std::string identity = std::string(64, 'c') + ":0";
  const std::string manifest = "vesk-shell-manifest 1\ntype class a.B " + identity + "\nconstructor " +
                               std::string(64, 'e') + ":0 0\nmethod " + std::string(64, 'd') +
                               ":0 create java.lang.String java.lang.String\nend\n";
  const ShellSources shells = generateShellSources(manifest, "program.shells", "h.hpp");
  // The constructor has no parameters, which gives a create without arguments. The guest's create
  // takes a string, but is renamed all the same.
  EXPECT_NE(shells.header.find("static std::shared_ptr<B> create();"), std::string::npos) << shells.header;
  EXPECT_NE(shells.header.find("virtual std::optional<std::string> create_(const std::optional<std::string>& arg0);"),
            std::string::npos)
      << shells.header;
  // Header and stub must agree on the new name, or the stub would call the static create.
  EXPECT_NE(shells.linkSection.find("self->create_("), std::string::npos);
}

// Covers faults found while reading lines and faults that show up once a type is known, with the
// full message of each.
TEST(ShellSources, RefusesAManifestItCannotWriteShellsFrom) {
  const std::string identity = std::string(64, 'a') + ":0";
  struct Case {
    std::string manifest;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"vesk-shell-manifest 2\n", "program.shells:1: not a shell manifest"},
      {"vesk-shell-manifest 1\nfield x int\n", "program.shells:2: field outside a type"},
      {"vesk-shell-manifest 1\ntype class a.B " + identity + "\n", "program.shells:2: the last type has no end line"},
      {"vesk-shell-manifest 1\ntype record a.B " + identity + "\nend\n", "program.shells:2: unknown type kind record"},
      {"vesk-shell-manifest 1\ntype class a.B " + identity + "\nmethod " + identity + " javaClass void\nend\n",
       "program.shells: guest member a.B.javaClass takes the name of a shell operation"},
      {"vesk-shell-manifest 1\ntype class a.B " + identity + "\nfield publicFieldValue int\nend\n",
       "program.shells: guest field a.B.publicFieldValue takes the name of a shell operation"},
      {"vesk-shell-manifest 1\ntype class a.B " + identity + "\nmethod " + identity + " f void\nmethod " + identity +
           " g void\nend\n",
       "program.shells: two members of identity " + identity},
  };
  for (const Case& c : cases) {
    try {
      (void)generateShellSources(c.manifest, "program.shells", "h.hpp");
      // Prints the manifest that was accepted by mistake, since the loop gives no other hint of
      // the case that failed.
      ADD_FAILURE() << c.manifest;
    } catch (const core::InvalidArgumentFailure& failure) {
      // The whole message is compared, so a change in wording or line number must be made here
      // too.
      EXPECT_EQ(failure.messageText(), c.failure);
    }
  }
}

}  // namespace
}  // namespace vesk::compiler::bindgen
