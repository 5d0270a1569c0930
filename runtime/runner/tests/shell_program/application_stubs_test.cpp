// The shell fixture program's generated application stubs and shells called
// directly, as the bridge would call them: the linkage in identity order, the
// stub's checks in the host's order, the shell makers and an enum shell.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/runner/generated_links.hpp"
#include "runtime/runner/tests/shell_program/hosts.hpp"

namespace vesk::runner::shellfixture {
namespace {

using core::execution::HostValue;

// Member name -> identity text of the manifest's methods of `type`.
std::map<std::string, std::string> manifestMembers(const std::string& type) {
  // Reads the manifest line by line, taking the first word as the keyword. If the file cannot be
  // opened, the loop ends at once and the map is empty.
  std::ifstream in(VESK_SHELL_MANIFEST);
  std::map<std::string, std::string> members;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "type") {
      std::string kind;
      std::string name;
      words >> kind >> name;
      // Each type line switches collecting on or off, so member lines belong to the nearest type
      // line above them.
      inside = name == type;
    } else if (inside && (keyword == "method" || keyword == "abstract" || keyword == "default")) {
      std::string identity;
      std::string name;
      words >> identity >> name;
      // Names are the keys, so a name that occurs twice within the type keeps the identity read
      // last.
      members[name] = identity;
    }
  }
  return members;
}

// "ok", or the failure's host type and message.
std::string outcome(const core::execution::JavaDirectCall& stub, const std::vector<HostValue>& arguments) {
  try {
    (void)stub.invoke(arguments);
    return "ok";
  } catch (const core::Failure& failure) {
    // Unlike the stub contract's text, this one has no trailing colon when the message is empty:
    // the cases below expect a bare "java.lang.NullPointerException".
    return failure.toString();
  }
}

// Compares the linked identities with those read from the manifest. Set equality works both ways:
// a member without a stub fails the test, and so does a stub whose identity none of the listed
// types declares.
TEST(ShellStubs, TheLinkageHoldsOneStubPerMemberByIdentityAndEveryShellsName) {
  auto runtime = std::dynamic_pointer_cast<binding::JvmJarBindingRuntime>(generatedLinkTables()->closedWorld());
  ASSERT_TRUE(runtime);
  const auto calls = runtime->applicationCalls();
  std::set<std::string> identities;
  for (const char* type :
       {"fixture.shells.Counter", "fixture.shells.Named", "fixture.shells.Reporting", "std.concurrent.TaskScope",
        "std.concurrent.TaskExecutor", "std.io.Resource", "std.io.ResourceOwner"}) {
    // Only the identity matters here; the name is just the map's key.
    for (const auto& [name, identity] : manifestMembers(type)) identities.insert(identity);
  }
  std::set<std::string> linked;
  for (const auto& [identity, stub] : calls) linked.insert(identity);
  EXPECT_EQ(linked, identities);
  // The type names are a wider set than the types whose members were gathered above: Colour,
  // Exception, Unit and Path appear only here.
  EXPECT_EQ(runtime->applicationTypes(),
            (std::set<std::string>{"fixture.shells.Colour", "fixture.shells.Counter", "fixture.shells.Named",
                                   "fixture.shells.Reporting", "std.concurrent.TaskExecutor",
                                   "std.concurrent.TaskScope", "std.core.Exception", "std.core.Unit",
                                   "std.filesystem.Path", "std.io.Resource", "std.io.ResourceOwner"}));
  runtime->close();
}

// Pins the order of a stub's checks by giving calls with two things wrong and seeing which one is
// reported. The receiver is element 0 and the parameters follow it.
TEST(ShellStubs, AStubChecksItsElementsBeforeItsReceiverAsTheHostDoes) {
  auto runtime = std::dynamic_pointer_cast<binding::JvmJarBindingRuntime>(generatedLinkTables()->closedWorld());
  const auto calls = runtime->applicationCalls();
  const auto counter = manifestMembers("fixture.shells.Counter");
  const auto& add = *calls.at(counter.at("add"));
  const auto& paint = *calls.at(counter.at("paint"));
  // An object of an unrelated host class, used both as a wrong receiver and as a wrong argument.
  const HostValue other(core::execution::HostObjectPtr(std::make_shared<ShellHosts>()));
  struct Case {
    const core::execution::JavaDirectCall* stub;
    std::vector<HostValue> arguments;
    std::string failure;
  };
  // In the first case the receiver is null and the argument is text, yet the class cast is
  // expected, so the argument is checked first. With a good argument the null receiver is
  // reported, and a receiver of another class gives a class cast of its own. A lone receiver fails
  // on index 1, where the argument should be.
  const std::vector<Case> cases{
      {&add,
       {HostValue(), HostValue("one")},
       "java.lang.ClassCastException: class java.lang.String cannot be cast to class java.lang.Integer"},
      {&add, {HostValue(), HostValue(std::int32_t{1})}, "java.lang.NullPointerException"},
      {&add, {HostValue(), HostValue()}, "java.lang.NullPointerException"},
      {&add,
       {other, HostValue(std::int32_t{1})},
       "java.lang.ClassCastException: class fixture.ShellHosts cannot be cast to class fixture.shells.Counter"},
      {&add, {HostValue()}, "java.lang.IndexOutOfBoundsException: Index 1 out of bounds for length 1"},
      {&paint,
       {HostValue(), other},
       "java.lang.ClassCastException: class fixture.ShellHosts cannot be cast to class fixture.shells.Colour"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(*c.stub, c.arguments), c.failure);
  runtime->close();
}

// Covers the maker table and the enum shells' lookups. The two lookups differ on an unknown name:
// a maker's constant gives null, while valueOf throws.
TEST(ShellStubs, MakersAndEnumShells) {
  const auto makers = generatedShellMakers();
  // The table is dereferenced right below, so the test stops here if there is none.
  ASSERT_TRUE(makers);
  // A class shell is made unbound; an interface has no maker; an enum gives
  // its constants, one object each.
  const auto made = makers->at("fixture.shells.Counter").make();
  EXPECT_TRUE(std::dynamic_pointer_cast<shells::fixture_shells::Counter>(made));
  EXPECT_TRUE(bridge::JavaApplicationState::get(*made).isAbsent());
  EXPECT_FALSE(makers->contains("fixture.shells.Named"));
  // Pointers are compared, so this holds only if the maker and the enum shell hand out the very
  // same object.
  EXPECT_EQ(makers->at("fixture.shells.Colour").constant("Green"), shells::fixture_shells::Colour::constant("Green"));
  EXPECT_EQ(makers->at("fixture.shells.Colour").constant("Blue"), nullptr);

  const auto values = shells::std_core::Unit::values();
  // A fatal check, because the lines below index the first value.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0]->toString(), "Value");
  EXPECT_EQ(shells::std_core::Unit::valueOf("Value"), values[0]);
  EXPECT_EQ(std::vector<std::string>(shells::fixture_shells::Colour::javaClass()->enumConstantNames()),
            (std::vector<std::string>{"Green", "Red"}));
  EXPECT_THROW(
      {
        try {
          (void)shells::std_core::Unit::valueOf("x");
        } catch (const core::InvalidArgumentFailure& failure) {
          EXPECT_EQ(failure.messageText(), "No enum constant std.core.Unit.x");
          // Rethrown so that the enclosing expectation still sees the exception; swallowing it
          // here after the message check would make that expectation fail.
          throw;
        }
      },
      core::InvalidArgumentFailure);
  // An absent name is a null pointer failure, not an unknown constant.
  EXPECT_THROW((void)shells::std_core::Unit::valueOf(std::nullopt), core::NullPointerFailure);
}

// Exercises field access through the base class, where a field is known by its position alone: 0
// is count, 1 is label and 2 is colour. The typed pointer to the same object then shows that the
// writes reached the real members.
TEST(ShellStubs, AShellsPublicFieldsAreReadWrittenAndComparedByPosition) {
  using shells::fixture_shells::Colour;
  using shells::fixture_shells::Counter;
  auto counter = std::make_shared<Counter>(bridge::JavaApplicationBridge::SuperCall{});
  bridge::JavaApplicationObject& shell = *counter;
  // Fatal on purpose, since positions 0 to 2 are indexed from here on.
  ASSERT_EQ(shell.publicFields().size(), 3u);
  const std::vector<std::string> names{std::string(shell.publicFields()[0].name),
                                       std::string(shell.publicFields()[1].name),
                                       std::string(shell.publicFields()[2].name)};
  EXPECT_EQ(names, (std::vector<std::string>{"count", "label", "colour"}));

  const core::execution::HostObjectPtr red = Colour::constant("Red");
  const core::execution::HostObjectPtr green = Colour::constant("Green");
  shell.setPublicFieldValue(0, HostValue(std::int32_t{4}));
  // The label goes through the field's own accessors, while the other two use the shell's
  // positional setter, so both routes are covered.
  shell.publicFields()[1].set(shell, HostValue("four"));
  shell.setPublicFieldValue(2, HostValue(red));
  EXPECT_EQ(counter->count, 4);
  EXPECT_EQ(counter->label, std::optional<std::string>("four"));
  EXPECT_EQ(counter->colour, red);
  EXPECT_EQ(shell.publicFieldValue(0), HostValue(std::int32_t{4}));
  EXPECT_EQ(shell.publicFields()[1].get(shell), HostValue("four"));

  // Held: the same scalar of the same kind, an equal text, the very constant.
  struct Case {
    std::size_t slot;
    HostValue value;
    bool held;
  };
  // The fields hold 4, "four" and Red at this point. A 64-bit 4 is not held by the 32-bit count
  // although the numbers are equal, and "fou" shows that a prefix of the text is not enough. Null
  // is held by none of the three while they are set.
  const std::vector<Case> cases{
      {0, HostValue(std::int32_t{4}), true},
      {0, HostValue(std::int32_t{5}), false},
      {0, HostValue(std::int64_t{4}), false},
      {0, HostValue(), false},
      {1, HostValue("four"), true},
      {1, HostValue("fou"), false},
      {1, HostValue(), false},
      {2, HostValue(red), true},
      {2, HostValue(green), false},
      {2, HostValue(), false},
  };
  for (const Case& c : cases) {
    // The slot and value are printed on a mismatch, since the loop would not otherwise tell which
    // case failed.
    EXPECT_EQ(shell.publicFieldHolds(c.slot, c.value), c.held) << c.slot << " " << c.value.toString();
  }
  // Once emptied, the text and the reference both count as holding null, the value they refused in
  // the table above.
  counter->label.reset();
  counter->colour = nullptr;
  EXPECT_TRUE(shell.publicFieldHolds(1, HostValue()));
  EXPECT_TRUE(shell.publicFieldHolds(2, HostValue()));
  // A value of the wrong kind is refused with a class cast failure instead of being converted.
  EXPECT_THROW(shell.setPublicFieldValue(0, HostValue("x")), core::ClassCastFailure);
}

}  // namespace
}  // namespace vesk::runner::shellfixture
