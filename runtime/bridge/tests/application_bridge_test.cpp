/*
 * Checks that the bridge's static entry points hand each call to the handler installed for a
 * loader, and fail in a fixed way when there is none. A recording handler stands at the far end:
 * it notes what arrived and returns canned answers, so a test compares its record with what was
 * passed in. Installing yields a registration, and closing that registration frees the loader for
 * the next handler; the tests close theirs before they end. The last test needs no handler, since
 * guest state is read from and written to the object itself.
 */
#include "runtime/bridge/application_bridge.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::bridge {
namespace {

using core::execution::ClassRegistry;
using core::execution::HostClass;
using testing::failureOf;

// A shell class as the generator writes one, reduced to its class.
class PlainShell : public JavaApplicationObject {
 public:
  // The function-local static makes every call return the same class object. That identity
  // matters: a second declaration under the same name counts as a different class and finds no
  // handler.
  static const HostClassPtr& type() {
    static const HostClassPtr shellClass = HostClass::declare("fixture.bridge.Plain", HostClass::Kind::Class);
    return shellClass;
  }
  HostClassPtr hostClass() const override { return type(); }
};

// A host class derived from the shell: it declares no state of its own.
class DerivedShell final : public PlainShell {
 public:
  // Naming PlainShell::type() as the parent also makes sure the parent class is declared before
  // this one.
  static const HostClassPtr& derivedType() {
    static const HostClassPtr derived =
        HostClass::declare("fixture.bridge.Derived", HostClass::Kind::Class, PlainShell::type());
    return derived;
  }
  // Overriding this changes the name the handler sees for the receiver, while callers still pass
  // the shell class to the bridge.
  HostClassPtr hostClass() const override { return derivedType(); }
};

// Derives from HostObject directly and not from JavaApplicationObject, so it has nowhere to keep a
// guest state. The java.lang.Object class it reports is the name that ends up in the failure text.
class NotAShell final : public HostObject {
 public:
  HostClassPtr hostClass() const override { return core::execution::host_classes::object(); }
};

// Builds a new registry on each call, over the same two static classes.
ClassRegistryPtr loaderWithShells() {
  return ClassRegistry::Builder().add(PlainShell::type()).add(DerivedShell::derivedType()).build();
}

// Records what reaches it and answers fixed values.
class RecordingHandler final : public JavaApplicationBridge::Handler {
 public:
  // One entry per call, in arrival order: the method's name followed by whatever identifies the
  // call.
  std::vector<std::string> calls;
  // Set by construct and invoke only; the other methods leave the previous arguments in place.
  std::vector<HostValue> lastArguments;

  HostObjectPtr construct(const std::string& identity, std::vector<HostValue> arguments,
                          const HostObjectPtr& shell) override {
    calls.push_back("construct " + identity);
    arguments.push_back(HostValue(std::int32_t{99}));  // the handler's copy is its own
    // Moved after the extra 99 went in, so two arguments from the caller are recorded as three.
    lastArguments = std::move(arguments);
    return shell;
  }
  HostObjectPtr allocate(const std::string& identity, const HostObjectPtr& shell) override {
    calls.push_back("allocate " + identity);
    return shell;
  }
  HostValue invoke(const ShellMember& member, JavaApplicationObject* receiver,
                   std::span<const HostValue> arguments) override {
    // The receiver is dereferenced unchecked, so it must not be null. Its own class name is
    // recorded, which tells a derived object from a plain shell.
    calls.push_back("invoke " + std::string(member.identity()) + " " + receiver->hostClassName());
    // A span only borrows the caller's storage, so the values are copied to stay readable after
    // the call.
    lastArguments.assign(arguments.begin(), arguments.end());
    return HostValue(std::int32_t{7});
  }
  values::Value invokeHost(const std::string& identity, const HostObjectPtr&, std::vector<values::Value>,
                           const core::ir::CoreTypePtr&, std::vector<core::ir::CoreTypePtr>) override {
    calls.push_back("invokeHost " + identity);
    return values::Value::integer(3);
  }
  HostValue toJava(const values::Value& value) override {
    calls.push_back(std::string("toJava ") + (value.isAbsent() ? "absent" : "value"));
    return HostValue();
  }
  values::Value fromJava(const HostValue&) override {
    calls.push_back("fromJava");
    return values::Value();
  }
  void writeField(const HostObjectPtr&, const std::string& field, const values::Value&) override {
    calls.push_back("writeField " + field);
  }
};

// Every entry point, with a loader holding the shells and a shell.
std::vector<std::pair<std::string, std::function<void()>>> entryPoints(const ClassRegistryPtr& loader,
                                                                       const HostObjectPtr& shell) {
  // The lambdas below capture by value, so each keeps its own copy of this vector, the loader and
  // the shell and can run after this function returns. The first three calls name only the shell
  // class; the other four name the loader.
  const std::vector<HostValue> none;
  return {
      {"allocate", [=] { (void)JavaApplicationBridge::allocate(PlainShell::type(), shell, "t"); }},
      {"construct", [=] { (void)JavaApplicationBridge::construct(PlainShell::type(), shell, "c", none); }},
      {"invoke", [=] { (void)JavaApplicationBridge::invoke(PlainShell::type(), shell.get(), "m", none); }},
      {"invokeHost", [=] { (void)JavaApplicationBridge::invokeHost(loader, shell, "m", {}, nullptr, {}); }},
      {"toJava", [=] { (void)JavaApplicationBridge::toJava(loader, values::Value::integer(1)); }},
      {"fromJava", [=] { (void)JavaApplicationBridge::fromJava(loader, HostValue(std::int32_t{1})); }},
      {"writeField", [=] { JavaApplicationBridge::writeField(loader, shell, "f", values::Value::integer(1)); }},
  };
}

// failureOf gives the exception's class name, a colon and the message, so both are compared at
// once.
constexpr const char* kNotInstalled = "java.lang.IllegalStateException: Vesk Java application bridge is not installed";
constexpr const char* kAlreadyInstalled =
    "java.lang.IllegalStateException: Vesk Java application bridge is already installed";

TEST(ApplicationBridge, EveryEntryPointFailsOutsideARunAndWhenItsHandlerIsGone) {
  const ClassRegistryPtr loader = loaderWithShells();
  const HostObjectPtr shell = std::make_shared<PlainShell>();
  for (const auto& [name, call] : entryPoints(loader, shell)) {
    EXPECT_EQ(failureOf(call), kNotInstalled) << name << " before any install";
  }

  auto handler = std::make_shared<RecordingHandler>();
  auto registration = JavaApplicationBridge::install(loader, handler);
  for (const auto& [name, call] : entryPoints(loader, shell)) {
    EXPECT_EQ(failureOf(call), "no failure") << name << " while installed";
  }
  // Seven entry points called once each leave seven records.
  EXPECT_EQ(handler->calls.size(), 7U);

  // The registry holds its handler weakly: one let go is not installed.
  handler.reset();
  // The registration is still open here, so this also shows that it does not keep the handler
  // alive.
  for (const auto& [name, call] : entryPoints(loader, shell)) {
    EXPECT_EQ(failureOf(call), kNotInstalled) << name << " after the handler was let go";
  }
  // ... and a new one may be installed over the stale entry.
  auto next = std::make_shared<RecordingHandler>();
  auto again = JavaApplicationBridge::install(loader, next);
  // Index 0 is allocate, taken as a sample of the entry points.
  EXPECT_EQ(failureOf(entryPoints(loader, shell)[0].second), "no failure");
  again->close();
  EXPECT_EQ(failureOf(entryPoints(loader, shell)[0].second), kNotInstalled);
  registration->close();
}

TEST(ApplicationBridge, NullArgumentsAreRefusedBeforeTheLookup) {
  // Nothing is installed in this test, so a lookup made first would report the missing bridge
  // instead of the null argument.
  const ClassRegistryPtr loader = loaderWithShells();
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::invokeHost(loader, nullptr, "m", {}, nullptr, {}); }),
            "java.lang.NullPointerException: receiver");
  EXPECT_EQ(failureOf([&] { JavaApplicationBridge::writeField(loader, nullptr, "f", values::Value()); }),
            "java.lang.NullPointerException: receiver");
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::fromJava(loader, HostValue()); }),
            "java.lang.NullPointerException: value");
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::toJava(nullptr, values::Value()); }),
            "java.lang.NullPointerException: loader");
  // Both arguments are null and the failure names the loader, so the loader is checked first. The
  // typed null picks the overload for a single loader.
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::install(ClassRegistryPtr(), nullptr); }),
            "java.lang.NullPointerException: loader");
}

TEST(ApplicationBridge, ASecondInstallFailsEvenForTheSameHandler) {
  const ClassRegistryPtr loader = loaderWithShells();
  auto handler = std::make_shared<RecordingHandler>();
  auto registration = JavaApplicationBridge::install(loader, handler);
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::install(loader, handler); }), kAlreadyInstalled);
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::install(loader, std::make_shared<RecordingHandler>()); }),
            kAlreadyInstalled);
  registration->close();
  registration->close();  // harmless
  // The same handler can come back once its earlier registration is closed.
  auto later = JavaApplicationBridge::install(loader, handler);
  later->close();
}

TEST(ApplicationBridge, InstallingForSeveralLoadersUndoesItselfOnFailure) {
  const ClassRegistryPtr first = loaderWithShells();
  const ClassRegistryPtr second = ClassRegistry::Builder().build();
  auto other = std::make_shared<RecordingHandler>();
  // Occupies the second loader in advance, so installing for both must fail although the first is
  // free.
  auto taken = JavaApplicationBridge::install(second, other);

  auto handler = std::make_shared<RecordingHandler>();
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::install({first, second}, handler); }), kAlreadyInstalled);
  // The first loader must end up without a handler, or the failed install would leave it half
  // done.
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::handler(first); }), kNotInstalled);
  EXPECT_EQ(JavaApplicationBridge::handler(second), other);

  // A loader named twice is installed once; closing after another handler
  // took a loader leaves that other handler installed.
  taken->close();
  // Without the duplicate check the second mention of first would collide with the entry just made
  // for it.
  auto both = JavaApplicationBridge::install({first, first, second}, handler);
  EXPECT_EQ(JavaApplicationBridge::handler(first), handler);
  both->close();
  auto replacement = JavaApplicationBridge::install(first, other);
  // This registration was already closed and first now belongs to another handler, so closing by
  // loader alone would remove the wrong entry.
  both->close();
  EXPECT_EQ(JavaApplicationBridge::handler(first), other);
  replacement->close();

  // An empty list is accepted, and its registration has nothing to undo.
  auto empty = JavaApplicationBridge::install(std::vector<ClassRegistryPtr>{}, handler);
  empty->close();
}

TEST(ApplicationBridge, ShellCallsReachTheHandlerOfTheDeclaringShellsLoaderWithCopiedArguments) {
  const ClassRegistryPtr loader = loaderWithShells();
  auto handler = std::make_shared<RecordingHandler>();
  auto registration = JavaApplicationBridge::install(loader, handler);

  // An object of a host class derived from the shell passes the shell class.
  const HostObjectPtr derived = std::make_shared<DerivedShell>();
  const std::vector<HostValue> arguments{HostValue(std::int32_t{1}), HostValue("two")};
  EXPECT_EQ(*JavaApplicationBridge::invoke(PlainShell::type(), derived.get(), "m", arguments).getIf<std::int32_t>(), 7);
  // The shell class was passed, yet the receiver arrives as the derived object it is.
  EXPECT_EQ(handler->calls.back(), "invoke m fixture.bridge.Derived");
  EXPECT_EQ(handler->lastArguments, arguments);

  (void)JavaApplicationBridge::construct(PlainShell::type(), derived, "c", arguments);
  // The handler appended to its own vector: the caller still has 2 arguments while the handler
  // recorded 3.
  EXPECT_EQ(arguments.size(), 2U);
  EXPECT_EQ(handler->lastArguments.size(), 3U);

  // A class of another loader (same name, another class) finds no handler.
  const HostClassPtr lookalike = HostClass::declare("fixture.bridge.Plain", HostClass::Kind::Class);
  // The lookup goes by class identity. A match by name would have found the handler that is still
  // installed here.
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::allocate(lookalike, derived, "t"); }), kNotInstalled);
  registration->close();
}

TEST(ApplicationState, OnlyApplicationObjectsCarryAGuestState) {
  NotAShell plain;
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationState::get(plain); }),
            "java.lang.IllegalStateException: Missing application state: java.lang.Object");
  EXPECT_EQ(failureOf([&] { JavaApplicationState::set(plain, values::Value::integer(1)); }),
            "java.lang.IllegalStateException: Missing application state: java.lang.Object");

  DerivedShell derived;
  // A new shell starts with no guest object bound to it.
  EXPECT_TRUE(JavaApplicationState::get(derived).isAbsent());
  JavaApplicationState::set(derived, values::Value::integer(5));
  EXPECT_EQ(JavaApplicationState::get(derived).asInteger(), 5);
}

}  // namespace
}  // namespace vesk::bridge
