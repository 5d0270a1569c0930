/*
 * Checks the two-way mapping between Vesk class views and host classes, including enum constants,
 * class arguments and loading by name. The catalog starts from a table of linked classes and can
 * also learn a class when its view is resolved by name, so earlier calls affect what later ones
 * find. Misses are reported as binding failures whose texts are compared here, and clearing drops
 * the mappings.
 */
#include <gtest/gtest.h>

#include "runtime/binding/class_catalog.hpp"
#include "runtime/binding/tests/test_classes.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::binding {
namespace {

using core::execution::HostClass;
using core::execution::JarBindingRuntimeException;
using testing::classes;
namespace host_classes = core::execution::host_classes;

// Answers a fixed text when the body succeeds, so a missing refusal shows up as a readable
// mismatch. Failures of other types pass through and fail the test.
std::string refusalOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const JarBindingRuntimeException& failure) {
    return failure.messageText();
  }
  return "no refusal";
}

class ClassCatalogTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so neither a learned shell nor a clear carries
  // over to the next one.
  std::shared_ptr<ClassCatalog> catalog = std::make_shared<ClassCatalog>(classes().registry, testing::linkedClasses());
};

TEST_F(ClassCatalogTest, ResolvesTableRowsAndShellsByName) {
  // The Vesk integer maps to the primitive int class and not to its box.
  EXPECT_EQ(catalog->resolve(*linked::builtin("std.core.Integer")), host_classes::primitive('I'));
  EXPECT_EQ(catalog->resolve(*testing::counterView()), classes().counter);
  EXPECT_EQ(refusalOf([&] { catalog->resolve(*linked::builtin("std.core.Float")); }),
            "Vesk class has no Java mapping: Builtin[typeId=std.core.Float]");

  auto shell = linked::nominal("qorvex.cli", 1, "qorvex.cli", "LocalProxies");
  // The order matters here: the class has no view until its view has been resolved once by name.
  // That lookup records the pair, after which the reverse direction works, and resolving again
  // must not add a second entry.
  EXPECT_EQ(refusalOf([&] { catalog->references(classes().shell); }),
            "Java class has no Vesk mapping: qorvex.cli.LocalProxies");
  EXPECT_EQ(catalog->resolve(*shell), classes().shell);
  ASSERT_EQ(catalog->references(classes().shell).size(), 1u);
  EXPECT_EQ(*catalog->references(classes().shell)[0], *shell);
  EXPECT_EQ(catalog->resolve(*shell), classes().shell);
  EXPECT_EQ(catalog->references(classes().shell).size(), 1u);
}

TEST_F(ClassCatalogTest, ListsReferencesInTableOrderAndThroughSupertypes) {
  // One Java class may have several Vesk views. Their order follows the table, so callers get the
  // same first candidate each time.
  auto closeables = catalog->references(classes().closeable);
  ASSERT_EQ(closeables.size(), 2u);
  EXPECT_EQ(*closeables[0], *testing::closeableView());
  EXPECT_EQ(closeables[1]->toString(),
            "Nominal[module=ModuleCoordinate[name=test, version=1], packageName=test.io, name=CloseableBindingValue]");
  // An unmapped class that implements a mapped interface.
  EXPECT_EQ(catalog->nominalReferences(classes().handle).size(), 2u);
  // This lookup answers an unmapped class with an empty list, where the direct one refuses it.
  EXPECT_TRUE(catalog->nominalReferences(classes().runnable).empty());
}

TEST_F(ClassCatalogTest, EnumConstantsRoundTrip) {
  auto red = classes().color->enumConstant("RED");
  auto value = catalog->reference(*red);
  EXPECT_EQ(value, core::execution::JarBindingEnumValue(testing::colorView(), "Red"));
  EXPECT_EQ(catalog->resolve(value), red);
  // The view is mapped, but to a class that is no enum, so the message differs from the one for an
  // unmapped view.
  EXPECT_EQ(refusalOf([&] {
              catalog->resolve(core::execution::JarBindingEnumValue(
                  core::execution::JarBindingClassReference::Nominal({"test", 1}, "test", "Counter"), "Red"));
            }),
            "Vesk enum maps to a non-enum Java class: " + testing::counterView()->toString());
  EXPECT_EQ(refusalOf([&] { catalog->reference(*classes().shade->enumConstant("DARK")); }),
            "Java enum does not map to exactly one Vesk declaration: test.Shade");
}

TEST_F(ClassCatalogTest, ArgumentsAndLoads) {
  core::execution::HostValue text("x");
  EXPECT_EQ(catalog->argument(text), text);
  EXPECT_TRUE(catalog->argument({}).isNull());
  // A view passed as an argument turns into the host's class object for it; texts and null pass
  // through unchanged.
  auto type = catalog->argument(core::execution::HostValue(testing::counterView()));
  auto* classObject = dynamic_cast<const core::execution::HostClassObject*>(type.object().get());
  ASSERT_NE(classObject, nullptr);
  EXPECT_EQ(classObject->represented(), classes().counter);

  // Java's own notation for the class of a string array, which a lookup by plain class name would
  // not cover.
  EXPECT_EQ(catalog->load("[Ljava.lang.String;"), host_classes::stringArray());
  try {
    catalog->load("test.Missing");
    ADD_FAILURE() << "no failure";
  } catch (const JarBindingRuntimeException& failure) {
    EXPECT_EQ(failure.messageText(), "Java class is unavailable: test.Missing");
    // The host's ClassNotFoundException is kept as the cause, so the reason for the failed load is
    // not lost.
    ASSERT_TRUE(failure.cause());
    EXPECT_EQ(failure.cause()->toString(), "java.lang.ClassNotFoundException: test.Missing");
  }
}

TEST_F(ClassCatalogTest, ClearForgetsEveryClass) {
  catalog->clear();
  EXPECT_TRUE(catalog->cleared());
  EXPECT_EQ(refusalOf([&] { catalog->references(classes().counter); }), "Java class has no Vesk mapping: test.Counter");
  // A binding-module type is no longer known; only shells are found by name.
  EXPECT_EQ(refusalOf([&] { catalog->resolve(*testing::closeableView()); }),
            "Vesk class has no Java mapping: " + testing::closeableView()->toString());
  // Found by name again, as the shell above was, so a cleared catalog can still learn a class
  // whose view leads to its Java name.
  EXPECT_EQ(catalog->resolve(*testing::counterView()), classes().counter);
}

}  // namespace
}  // namespace vesk::binding
