#include "runtime/bridge/application_dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/bridge/function_proxies.hpp"
#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/bridge/value_projection.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::bridge {
namespace {

using core::execution::ClassRegistry;
using core::execution::HostClass;
using testing::failureOf;
using namespace vesk::interpreter::testing;  // NOLINT(google-build-using-namespace)

// The identities the generated shells would hold as constants; the program
// is built per test, so the test fills them in.
struct CounterIdentities {
  std::string type;
  std::string constructor;
  std::string add;
  std::string label;
  std::string apply;
};
CounterIdentities& counterIds() {
  static CounterIdentities ids;
  return ids;
}

// The shell of fixture.app.Counter in the form the generator writes.
class CounterShell : public JavaApplicationObject {
 public:
  std::int32_t count = 0;
  std::string label;
  HostObjectPtr next;
  HostObjectPtr callback;

  explicit CounterShell(JavaApplicationBridge::SuperCall) {}
  ~CounterShell() override = default;

  static const HostClassPtr& type() {
    static const HostClassPtr shellClass = HostClass::declare("fixture.app.Counter", HostClass::Kind::Class);
    return shellClass;
  }
  HostClassPtr hostClass() const override { return type(); }

  static HostObjectPtr create(std::int32_t initial, const std::string& text) {
    auto shell = std::make_shared<CounterShell>(JavaApplicationBridge::SuperCall{});
    const HostValue arguments[] = {HostValue(initial), HostValue(text)};
    return JavaApplicationBridge::construct(type(), shell, counterIds().constructor, arguments);
  }
  static HostObjectPtr create(std::int32_t initial) {
    auto shell = std::make_shared<CounterShell>(JavaApplicationBridge::SuperCall{});
    const HostValue arguments[] = {HostValue(initial)};
    return JavaApplicationBridge::construct(type(), shell, counterIds().constructor, arguments);
  }

  virtual std::int32_t add(std::int32_t amount) {
    const HostValue arguments[] = {HostValue(amount)};
    return *JavaApplicationBridge::invoke(type(), this, counterIds().add, arguments).getIf<std::int32_t>();
  }
  std::string labelText() {
    return *JavaApplicationBridge::invoke(type(), this, counterIds().label, {}).getIf<std::string>();
  }

  std::span<const Field> publicFields() const noexcept override {
    static const Field fields[] = {
        {"count", [](const JavaApplicationObject& s) { return HostValue(dynamic_cast<const CounterShell&>(s).count); },
         [](JavaApplicationObject& s, const HostValue& v) {
           dynamic_cast<CounterShell&>(s).count = v.isNull() ? 0 : *v.getIf<std::int32_t>();
         }},
        {"label", [](const JavaApplicationObject& s) { return HostValue(dynamic_cast<const CounterShell&>(s).label); },
         [](JavaApplicationObject& s, const HostValue& v) {
           dynamic_cast<CounterShell&>(s).label = v.isNull() ? std::string() : *v.getIf<std::string>();
         }},
        {"next", [](const JavaApplicationObject& s) { return HostValue(dynamic_cast<const CounterShell&>(s).next); },
         [](JavaApplicationObject& s, const HostValue& v) { dynamic_cast<CounterShell&>(s).next = v.object(); }},
        {"callback",
         [](const JavaApplicationObject& s) { return HostValue(dynamic_cast<const CounterShell&>(s).callback); },
         [](JavaApplicationObject& s, const HostValue& v) { dynamic_cast<CounterShell&>(s).callback = v.object(); }},
    };
    return fields;
  }
};

// A host class derived from the shell that overrides a member.
class TunedCounter final : public CounterShell {
 public:
  TunedCounter() : CounterShell(JavaApplicationBridge::SuperCall{}) {}
  static const HostClassPtr& derivedType() {
    static const HostClassPtr derived =
        HostClass::declare("fixture.host.TunedCounter", HostClass::Kind::Class, CounterShell::type());
    return derived;
  }
  HostClassPtr hostClass() const override { return derivedType(); }
  std::int32_t add(std::int32_t amount) override { return 1000 + amount; }
};

class NotAShellObject final : public HostObject {
 public:
  HostClassPtr hostClass() const override { return core::execution::host_classes::object(); }
};

const HostClassPtr& colourClass() {
  static const HostClassPtr enumClass = HostClass::enumeration("fixture.app.Colour", {"RED", "GREEN"});
  return enumClass;
}

// The enum shell's constants: made once, never freed.
HostObjectPtr colourConstant(std::string_view name) {
  static const auto* constants =
      new std::vector<HostObjectPtr>{std::make_shared<JavaApplicationEnumConstant>(colourClass(), "RED", 0),
                                     std::make_shared<JavaApplicationEnumConstant>(colourClass(), "GREEN", 1)};
  for (const HostObjectPtr& constant : *constants) {
    if (dynamic_cast<const JavaApplicationEnumConstant&>(*constant).name() == name) return constant;
  }
  return nullptr;
}

// The application stub of Counter.add: calls the shell member, which a host
// subclass may override.
class CounterAddStub final : public core::execution::JavaDirectCall {
 public:
  HostValue invoke(std::span<const HostValue> arguments) const override {
    auto& shell = dynamic_cast<CounterShell&>(*arguments[0].object());
    return HostValue(shell.add(*arguments[1].getIf<std::int32_t>()));
  }
};

std::vector<CoreStatementPtr> addBody(const CoreTypePtr& self,
                                      const std::function<testing::FieldSlot(const std::string&)>& slot) {
  const testing::FieldSlot count = slot("count");
  return {setField(local(0, self), count.owner, count.ordinal,
                   binary(field(local(0, self), count.owner, count.ordinal), ir::CoreBinaryOperator::ADD, local(1))),
          ret(field(local(0, self), count.owner, count.ordinal))};
}

std::vector<CoreStatementPtr> labelBody(const CoreTypePtr& self,
                                        const std::function<testing::FieldSlot(const std::string&)>& slot) {
  const testing::FieldSlot label = slot("label");
  return {ret(field(local(0, self), label.owner, label.ordinal, textType()))};
}

// apply(f): f(this.count)
std::vector<CoreStatementPtr> applyBody(const CoreTypePtr& self,
                                        const std::function<testing::FieldSlot(const std::string&)>& slot) {
  const testing::FieldSlot count = slot("count");
  return {ret(invoke(local(1, functionType({integerType()}, integerType())),
                     {field(local(0, self), count.owner, count.ordinal)}))};
}

testing::ClassSpec counterSpec() {
  testing::ClassSpec counter;
  counter.packageName = "fixture.app";
  counter.name = "Counter";
  counter.module = "app";
  counter.fields = {
      {"count", integerType()},
      {"label", textType()},
      {"next", nullable(userType(member(0)))},
      {"callback", std::make_shared<const ir::CoreType::Function>(
                       integerType(), std::vector<CoreTypePtr>{integerType()}, ir::CoreNullability::NULLABLE)}};
  counter.constructors = {testing::ConstructorSpec{{"count", "label"}, {1}}};
  counter.methods = {{"add", {{"amount", integerType()}}, integerType(), addBody},
                     {"label", {}, textType(), labelBody},
                     {"apply", {{"f", functionType({integerType()}, integerType())}}, integerType(), applyBody}};
  return counter;
}

class DispatchFixture : public ::testing::Test {
 protected:
  DispatchFixture()
      : counterId(fixture.addClass(counterSpec())),
        colourId(fixture.addEnum("fixture.app", "Colour", {"RED", "GREEN"}, "app")),
        shadeId(fixture.addEnum("fixture.app", "Shade", {"DARK"}, "app")) {}

  void SetUp() override {
    loader =
        ClassRegistry::Builder().add(CounterShell::type()).add(TunedCounter::derivedType()).add(colourClass()).build();
    auto makers = std::make_shared<ShellMakers>();
    (*makers)["fixture.app.Counter"].make = [] {
      return std::make_shared<CounterShell>(JavaApplicationBridge::SuperCall{});
    };
    (*makers)["fixture.app.Colour"].constant = colourConstant;
    auto installer = std::make_shared<const ApplicationBridgeInstaller>(std::move(makers));
    fixture.setBridge(installer);
    fixture.prepare();
    counterIds() = {fixture.identityOf(counterId),
                    fixture.identityOf(testing::ProgramFixture::constructorOf(counterId, 0)),
                    fixture.identityOf(fixture.methodOf(counterId, "add")),
                    fixture.identityOf(fixture.methodOf(counterId, "label")),
                    fixture.identityOf(fixture.methodOf(counterId, "apply"))};
    runtime = binding::JvmJarBindingRuntime::closedWorld(
        {}, {},
        core::execution::JavaApplicationLinkage({{counterIds().add, std::make_shared<CounterAddStub>()}},
                                                {"fixture.app.Counter", "fixture.app.Colour"}),
        loader);
    fixture.setContext(core::execution::ExecutionContext::Builder().jarBindingRuntime(runtime).build());
    registration = installer->install(fixture.state(), *fixture.prepared());
  }
  void TearDown() override { registration->close(); }

  values::Value guestCounter(std::int32_t count, const std::string& label) {
    const values::Value arguments[] = {values::Value::integer(count),
                                       values::Value::string(values::GuestString::fromUtf8(label))};
    return fixture.values().construct(fixture.state(), GuestValues::Key{"app", 1, "fixture.app", "Counter"}, arguments);
  }
  values::Value fieldOf(const values::Value& object, const std::string& name) {
    auto* guest = object.as<values::ObjectValue>();
    for (const values::FieldPlan& plan : guest->info()->fields()) {
      if (plan.name() == name) return guest->rawField(plan.key());
    }
    return values::Value();
  }

  testing::ProgramFixture fixture;
  DefinitionId counterId;
  DefinitionId colourId;
  DefinitionId shadeId;
  ClassRegistryPtr loader;
  std::shared_ptr<binding::JvmJarBindingRuntime> runtime;
  std::unique_ptr<interpreter::BridgeRegistration> registration;
};

TEST_F(DispatchFixture, AShellConstructsItsGuestObjectAndCallsItsMembersFromAnyThread) {
  HostObjectPtr handle = CounterShell::create(5, "five");
  auto& shell = dynamic_cast<CounterShell&>(*handle);
  // The constructor's fields are mirrored into the shell.
  EXPECT_EQ(shell.count, 5);
  EXPECT_EQ(shell.label, "five");
  EXPECT_EQ(shell.add(2), 7);
  EXPECT_EQ(shell.count, 7);  // the guest method's field write is mirrored

  // From a host thread the request waits for the execution lock.
  std::atomic<bool> done{false};
  std::int32_t seen = 0;
  std::thread host([&] {
    seen = shell.add(3);
    done = true;
  });
  fixture.state().runCallbacksUntil([&] { return done.load(); });
  host.join();
  EXPECT_EQ(seen, 10);

  // A defaulted parameter may be left out.
  HostObjectPtr bare = CounterShell::create(1);
  EXPECT_EQ(dynamic_cast<CounterShell&>(*bare).add(1), 2);
}

TEST_F(DispatchFixture, ARequestFailsWithTheDispatchsMessages) {
  HostObjectPtr handle = CounterShell::create(1, "one");
  auto unbound = std::make_shared<CounterShell>(JavaApplicationBridge::SuperCall{});
  const HostValue one[] = {HostValue(std::int32_t{1})};
  const std::string shade = fixture.identityOf(shadeId);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"argument count",
       [&] { (void)JavaApplicationBridge::invoke(CounterShell::type(), handle.get(), counterIds().add, {}); },
       "java.lang.IllegalArgumentException: Java application argument count does not match"},
      {"no callable",
       [&] { (void)JavaApplicationBridge::invoke(CounterShell::type(), handle.get(), counterIds().type, one); },
       "java.lang.IllegalArgumentException: Java application target is not callable"},
      {"unbound receiver",
       [&] { (void)JavaApplicationBridge::invoke(CounterShell::type(), unbound.get(), counterIds().add, one); },
       "java.lang.IllegalStateException: Java application receiver has no Vesk object"},
      {"receiver that is no shell",
       [&] {
         NotAShellObject plain;
         (void)JavaApplicationBridge::invoke(CounterShell::type(), &plain, counterIds().add, one);
       },
       "java.lang.IllegalStateException: Missing application state: java.lang.Object"},
      {"constructor of a method",
       [&] { (void)JavaApplicationBridge::construct(CounterShell::type(), unbound, counterIds().add, one); },
       "java.lang.IllegalArgumentException: Java application constructor declaration is not unique"},
      {"allocation of an enum", [&] { (void)JavaApplicationBridge::allocate(CounterShell::type(), unbound, shade); },
       "java.lang.IllegalArgumentException: Java application allocation is not an aggregate"},
      {"too many constructor arguments",
       [&] {
         const HostValue three[] = {HostValue(std::int32_t{1}), HostValue("a"), HostValue("b")};
         (void)JavaApplicationBridge::construct(CounterShell::type(), unbound, counterIds().constructor, three);
       },
       "java.lang.IllegalArgumentException: Java application argument count does not match"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.call), c.failure) << c.what;
  // A failed construction leaves the shell unbound.
  EXPECT_TRUE(JavaApplicationState::get(*unbound).isAbsent());
}

TEST_F(DispatchFixture, OnlyAnInstanceOfAHostSubclassIsDispatchedToTheHost) {
  HostObjectPtr plain = CounterShell::create(1, "plain");
  auto tuned = std::make_shared<TunedCounter>();
  HostObjectPtr tunedHandle = JavaApplicationBridge::allocate(CounterShell::type(), tuned, counterIds().type);
  const values::Value plainObject = JavaApplicationState::get(*plain);
  const values::Value tunedObject = JavaApplicationState::get(*tunedHandle);
  EXPECT_FALSE(plainObject.as<values::ObjectValue>()->hostDispatch());
  EXPECT_TRUE(tunedObject.as<values::ObjectValue>()->hostDispatch());

  // A second shell bound to the same object takes it as its state and
  // leaves the object's host value as it was.
  auto second = std::make_shared<CounterShell>(JavaApplicationBridge::SuperCall{});
  JavaApplicationState::set(*second, plainObject);
  EXPECT_EQ(plainObject.as<values::ObjectValue>()->host().get(), plain.get());
}

TEST_F(DispatchFixture, AGuestCallOnAHostObjectRunsTheApplicationStubWithTheLockReleased) {
  HostObjectPtr plain = CounterShell::create(1, "plain");
  auto tuned = std::make_shared<TunedCounter>();
  HostObjectPtr tunedHandle = JavaApplicationBridge::allocate(CounterShell::type(), tuned, counterIds().type);
  const values::Value one[] = {values::Value::integer(1)};
  const CoreTypePtr receiverType = JavaApplicationState::get(*plain).as<values::ObjectValue>()->type();
  // The override runs for the host subclass; a plain shell reaches the guest
  // member through the same stub.
  EXPECT_EQ(JavaApplicationBridge::invokeHost(loader, tunedHandle, counterIds().add, one, receiverType, {}).asInteger(),
            1001);
  EXPECT_EQ(JavaApplicationBridge::invokeHost(loader, plain, counterIds().add, one, receiverType, {}).asInteger(), 2);
  EXPECT_EQ(failureOf([&] {
              (void)JavaApplicationBridge::invokeHost(loader, plain, counterIds().add, {}, receiverType, {});
            }),
            "java.lang.IllegalArgumentException: Java host call does not match its signature");
  EXPECT_EQ(failureOf([&] {
              (void)JavaApplicationBridge::invokeHost(loader, plain, counterIds().label, {}, receiverType, {});
            }),
            "java.lang.IllegalStateException: Java host method is absent: " + counterIds().label);
}

TEST_F(DispatchFixture, CrossingsOfGuestValuesToTheHost) {
  // A guest object of a type with a shell gets one shell, made once, with
  // its fields mirrored.
  const values::Value object = guestCounter(4, "four");
  const HostValue first = JavaApplicationBridge::toJava(loader, object);
  const HostValue second = JavaApplicationBridge::toJava(loader, object);
  ASSERT_TRUE(first.isObject());
  EXPECT_EQ(first.object().get(), second.object().get());
  auto& shell = dynamic_cast<CounterShell&>(*first.object());
  EXPECT_EQ(shell.label, "four");
  // ... which reaches the same guest object.
  EXPECT_EQ(shell.add(1), 5);
  EXPECT_TRUE(JavaApplicationBridge::fromJava(loader, first).sameInstance(object));

  // A payload-free enum with a shell becomes its constant, carrying the
  // variant last paired with it; one without a shell crosses as itself.
  const values::Value green = fixture.values().enumValue(fixture.typeOf(colourId), "GREEN", {});
  const HostValue constant = JavaApplicationBridge::toJava(loader, green);
  EXPECT_EQ(constant.object(), colourConstant("GREEN"));
  EXPECT_TRUE(JavaApplicationState::get(*constant.object()).sameInstance(green));
  EXPECT_TRUE(JavaApplicationBridge::fromJava(loader, constant).sameInstance(green));
  const values::Value dark = fixture.values().enumValue(fixture.typeOf(shadeId), "DARK", {});
  EXPECT_TRUE(JavaApplicationBridge::fromJava(loader, JavaApplicationBridge::toJava(loader, dark)).sameInstance(dark));

  // The host object of an opaque value comes back as that very value.
  auto hostObject = std::make_shared<NotAShellObject>();
  const values::Value opaque = fixture.values().opaque(ir::WellKnownTypes::anyType(), hostObject, "Opaque");
  const HostValue opaqueHost = JavaApplicationBridge::toJava(loader, opaque);
  EXPECT_EQ(opaqueHost.object(), hostObject);
  EXPECT_TRUE(JavaApplicationBridge::fromJava(loader, opaqueHost).sameInstance(opaque));

  // A list becomes an unmodifiable host list of the elements' host forms.
  const values::Value list(values::makeRef<values::ListValue>(
      listOf(integerType()), values::ListContents{values::Value::integer(1), values::Value::integer(2)}));
  const HostValue hostList = JavaApplicationBridge::toJava(loader, list);
  const auto* elements = dynamic_cast<const ProjectedList*>(hostList.object().get());
  ASSERT_NE(elements, nullptr);
  EXPECT_EQ(elements->toString(), "[1, 2]");
  EXPECT_TRUE(core::execution::HostList::javaClass()->isInstance(hostList));
  EXPECT_THROW(elements->set(0, HostValue(std::int32_t{3})), core::UnsupportedOperationFailure);
  // It is a java.util.List to the collection stubs: read through the
  // interface, iterated, and refusing every change.
  auto asList = std::dynamic_pointer_cast<core::execution::HostList>(hostList.object());
  ASSERT_NE(asList, nullptr);
  EXPECT_EQ(asList->size(), 2);
  EXPECT_EQ(asList->get(1), HostValue(std::int32_t{2}));
  EXPECT_TRUE(asList->contains(HostValue(std::int32_t{1})));
  EXPECT_THROW(asList->get(2), core::IndexOutOfRangeFailure);
  std::vector<HostValue> iterated;
  for (auto iterator = asList->iterator(); iterator->hasNext();) iterated.push_back(iterator->next());
  EXPECT_EQ(iterated, elements->elements());
  EXPECT_THROW(asList->add(HostValue(std::int32_t{3})), core::UnsupportedOperationFailure);
  EXPECT_THROW(asList->clear(), core::UnsupportedOperationFailure);
}

TEST_F(DispatchFixture, HostFieldsAndGuestFieldsFollowEachOther) {
  HostObjectPtr handle = CounterShell::create(1, "one");
  auto& shell = dynamic_cast<CounterShell&>(*handle);
  const values::Value object = JavaApplicationState::get(shell);

  // A host write reaches the guest object before the next call.
  shell.label = "renamed";
  EXPECT_EQ(shell.labelText(), "renamed");
  EXPECT_EQ(fieldOf(object, "label").asString().toUtf8(), "renamed");
  // An unchanged host field is not mirrored again, but a guest write ends
  // that: the host value from before the guest's write, written back by host
  // code, reaches the guest object.
  EXPECT_EQ(shell.add(1), 2);
  EXPECT_EQ(shell.count, 2);
  shell.count = 1;
  EXPECT_EQ(shell.add(0), 1);
  EXPECT_EQ(fieldOf(object, "count").asInteger(), 1);

  // A guest write is mirrored into the shell.
  JavaApplicationBridge::writeField(loader, handle, "count", values::Value::integer(42));
  EXPECT_EQ(shell.count, 42);

  // Two shells linked to each other through a public field: the crossing
  // ends, and each guest object refers to the other.
  HostObjectPtr other = CounterShell::create(2, "two");
  shell.next = other;
  dynamic_cast<CounterShell&>(*other).next = handle;
  EXPECT_EQ(shell.labelText(), "renamed");
  const values::Value otherObject = JavaApplicationState::get(*other);
  EXPECT_TRUE(fieldOf(object, "next").sameInstance(otherObject));
  EXPECT_TRUE(fieldOf(otherObject, "next").sameInstance(object));
  const HostValue back = JavaApplicationBridge::toJava(loader, object);
  EXPECT_EQ(dynamic_cast<CounterShell&>(*back.object()).next.get(), other.get());

  // A longer ring, past the few objects a crossing keeps in place, ends too,
  // both ways.
  std::vector<HostObjectPtr> ring;
  for (std::int32_t i = 0; i < 6; ++i) ring.push_back(CounterShell::create(i));
  auto linked = [&](std::size_t i) -> CounterShell& { return dynamic_cast<CounterShell&>(*ring[i % ring.size()]); };
  for (std::size_t i = 0; i < ring.size(); ++i) linked(i).next = ring[(i + 1) % ring.size()];
  EXPECT_EQ(linked(0).add(0), 0);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    EXPECT_TRUE(
        fieldOf(JavaApplicationState::get(linked(i)), "next").sameInstance(JavaApplicationState::get(linked(i + 1))))
        << i;
  }
  const HostValue ringBack = JavaApplicationBridge::toJava(loader, JavaApplicationState::get(linked(0)));
  EXPECT_EQ(dynamic_cast<CounterShell&>(*ringBack.object()).next.get(), ring[1].get());
  for (std::size_t i = 0; i < ring.size(); ++i) linked(i).next = nullptr;
}

TEST_F(DispatchFixture, AGuestChangeNoHostWriteFollowsStandsUntilHostCodeWritesTheField) {
  HostObjectPtr handle = CounterShell::create(1, "one");
  auto& shell = dynamic_cast<CounterShell&>(*handle);
  const values::Value object = JavaApplicationState::get(shell);
  auto* guest = object.as<values::ObjectValue>();
  const auto& fields = guest->info()->fields();
  const auto labelPlan =
      std::find_if(fields.begin(), fields.end(), [](const values::FieldPlan& plan) { return plan.name() == "label"; });
  ASSERT_NE(labelPlan, fields.end());
  const values::FieldKey label = labelPlan->key();
  const auto changeInPlace = [&](const std::string& text) {
    guest->writeRawField(label, values::Value::string(values::GuestString::fromUtf8(text)));
  };

  // A guest write reaches the shell; a later change of the guest field that
  // no host write follows (a list added to) survives the next crossing back.
  JavaApplicationBridge::writeField(loader, handle, "label",
                                    values::Value::string(values::GuestString::fromUtf8("written")));
  EXPECT_EQ(shell.label, "written");
  changeInPlace("changed in place");
  EXPECT_EQ(shell.labelText(), "changed in place");
  // Host code writing the field still reaches the guest object, and the
  // guest's own changes stand again after that.
  shell.label = "host";
  EXPECT_EQ(shell.labelText(), "host");
  changeInPlace("changed again");
  EXPECT_EQ(shell.labelText(), "changed again");
}

// Cycles that run through host objects: two counters whose shells refer to
// each other through `next`, and a counter whose shell's `callback` is the
// proxy of its own `add`, so its guest object is reachable only through the
// proxy's function, which refers back to it.
class HostCycleFixture : public DispatchFixture {
 protected:
  std::pair<HostObjectPtr, HostObjectPtr> linkedPair(std::int32_t count) {
    HostObjectPtr first = CounterShell::create(count, "first");
    HostObjectPtr second = CounterShell::create(count, "second");
    dynamic_cast<CounterShell&>(*first).next = second;
    dynamic_cast<CounterShell&>(*second).next = first;
    return {first, second};
  }
  HostObjectPtr selfCalling(std::int32_t count) {
    HostObjectPtr shell = CounterShell::create(count, "self");
    const values::Value closure(values::Closure::make(
        nullptr, fixture.prepared()->bridgeTargets().at(fixture.methodOf(counterId, "add")), std::nullopt, std::nullopt,
        false, JavaApplicationState::get(*shell), {}, {}, {}, functionType({integerType()}, integerType()), nullptr));
    dynamic_cast<CounterShell&>(*shell).callback = JavaApplicationBridge::toJava(loader, closure).object();
    return shell;
  }
  std::size_t collect() { return values::GuestHeap::collectCycles(fixture.state().hostReferences()); }
  static CounterShell& counter(const HostObjectPtr& shell) { return dynamic_cast<CounterShell&>(*shell); }
};

TEST_F(HostCycleFixture, CyclesThroughShellFieldsAndProxiesAreCollectedOnceHostCodeLetsGo) {
  (void)collect();
  const std::int64_t baseline = values::GuestHeap::liveObjects();
  {
    auto [first, second] = linkedPair(1);
    (void)counter(first).labelText();  // the links are in the guest objects too
    (void)selfCalling(2);
  }
  EXPECT_GT(collect(), 0U);
  EXPECT_EQ(values::GuestHeap::liveObjects(), baseline);

  // What host code still holds survives the collection, with all it
  // reaches, until host code lets go: a handle on one of a pair, and a
  // handle on a self-calling counter.
  HostObjectPtr kept = linkedPair(10).first;
  HostObjectPtr self = selfCalling(20);
  (void)collect();
  EXPECT_EQ(counter(counter(kept).next).next.get(), kept.get());
  EXPECT_EQ(counter(counter(kept).next).add(1), 11);
  auto callback = std::dynamic_pointer_cast<HostFunction>(counter(self).callback);
  ASSERT_TRUE(callback);
  EXPECT_EQ(callback->apply(HostValue(std::int32_t{1})), HostValue(std::int32_t{21}));
  callback.reset();
  kept.reset();
  self.reset();
  (void)collect();
  EXPECT_EQ(values::GuestHeap::liveObjects(), baseline);

  // A shell held by a pointer that is no handle can be reached from
  // outside: a collection leaves what it holds alone, so the guest object
  // that its proxy's function refers to stays.
  HostObjectPtr bare = JavaApplicationState::get(*selfCalling(30)).as<values::ObjectValue>()->host();
  (void)collect();
  callback = std::dynamic_pointer_cast<HostFunction>(counter(bare).callback);
  EXPECT_EQ(callback->apply(HostValue(std::int32_t{1})), HostValue(std::int32_t{31}));
}

TEST_F(HostCycleFixture, ShellPairsAndProxiesDroppedOnBothSidesAreFreed) {
  (void)collect();
  const std::int64_t baseline = values::GuestHeap::liveObjects();
  for (int i = 1; i <= 100000; ++i) {
    (void)linkedPair(i);
    (void)selfCalling(i);
    // What the lock's safe points do in a run once enough possible roots
    // have piled up.
    if (i % 10000 == 0) (void)collect();
  }
  (void)collect();
  EXPECT_EQ(values::GuestHeap::liveObjects(), baseline);
}

// A host function of host code: doubles an integer.
class Doubler final : public HostFunction {
 public:
  HostClassPtr hostClass() const override { return interfaceClass(); }
  HostValue apply(const HostValue& value) override { return HostValue(2 * *value.getIf<std::int32_t>()); }
};

TEST(FunctionShapes, ProxiesHandTheirCallsToTheInvokerAndComposeWithoutIt) {
  struct Case {
    std::int32_t count;
    bool voidResult;
    std::optional<JavaFunctionShape> shape;
  };
  for (const Case& c : {Case{0, true, JavaFunctionShape::ACTION}, Case{0, false, JavaFunctionShape::SUPPLIER},
                        Case{1, true, JavaFunctionShape::CONSUMER}, Case{1, false, JavaFunctionShape::FUNCTION},
                        Case{2, true, JavaFunctionShape::BI_CONSUMER}, Case{2, false, JavaFunctionShape::BI_FUNCTION},
                        Case{3, false, std::nullopt}, Case{-1, true, std::nullopt}}) {
    EXPECT_EQ(JavaFunctionShapes::of(c.count, c.voidResult), c.shape) << c.count << " " << c.voidResult;
  }

  std::vector<std::int32_t> seen;
  auto invoker = [&](JavaApplicationObject&, std::span<const HostValue> arguments) {
    seen.push_back(*arguments[0].getIf<std::int32_t>());
    return HostValue();
  };
  const HostObjectPtr proxy = JavaFunctionShapes::adapt(JavaFunctionShape::CONSUMER, values::Value(), invoker);
  const HostObjectPtr other = JavaFunctionShapes::adapt(JavaFunctionShape::CONSUMER, values::Value(), invoker);
  auto consumer = std::dynamic_pointer_cast<HostConsumer>(proxy);
  ASSERT_TRUE(consumer);
  auto twice = HostConsumer::andThen(consumer, consumer);
  EXPECT_TRUE(seen.empty());
  twice->accept(HostValue(std::int32_t{4}));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 4}));
  EXPECT_TRUE(proxy->equals(*proxy));
  EXPECT_FALSE(proxy->equals(*other));
  EXPECT_EQ(proxy->toString().rfind("java.util.function.Consumer@", 0), 0U);

  // The argument count is checked before the target is looked at.
  const HostValue two[] = {HostValue(std::int32_t{1}), HostValue(std::int32_t{2})};
  EXPECT_EQ(failureOf([&] { (void)JavaFunctionShapes::invoke(JavaFunctionShape::FUNCTION, nullptr, two); }),
            "java.lang.IllegalArgumentException: Java function argument count does not match");
  EXPECT_THROW((void)JavaFunctionShapes::invoke(JavaFunctionShape::FUNCTION, proxy, std::span(two, 1)),
               core::ClassCastFailure);
  EXPECT_EQ(JavaFunctionShapes::invoke(JavaFunctionShape::FUNCTION, std::make_shared<Doubler>(), std::span(two, 1)),
            HostValue(std::int32_t{2}));
}

TEST_F(DispatchFixture, FunctionsCrossAsProxiesAndHostFunctionsAsGuestFunctions) {
  // A guest function (Counter.add bound to a counter) becomes one proxy of
  // its shape, which runs the guest member.
  const values::Value object = guestCounter(4, "four");
  const auto& targets = fixture.prepared()->bridgeTargets();
  const CoreTypePtr addType = functionType({integerType()}, integerType());
  const values::Value closure(values::Closure::make(nullptr, targets.at(fixture.methodOf(counterId, "add")),
                                                    std::nullopt, std::nullopt, false, object, {}, {}, {}, addType,
                                                    nullptr));
  const HostValue proxy = JavaApplicationBridge::toJava(loader, closure);
  EXPECT_EQ(proxy.object(), JavaApplicationBridge::toJava(loader, closure).object());
  auto function = std::dynamic_pointer_cast<HostFunction>(proxy.object());
  ASSERT_TRUE(function);
  EXPECT_EQ(function->apply(HostValue(std::int32_t{2})), HostValue(std::int32_t{6}));
  EXPECT_TRUE(JavaApplicationBridge::fromJava(loader, proxy).sameInstance(closure));

  // A host function handed to a guest member runs for the guest, with the
  // execution lock released around it.
  HostObjectPtr handle = CounterShell::create(21, "x");
  auto doubler = std::make_shared<Doubler>();
  const HostValue argument[] = {HostValue(HostObjectPtr(doubler))};
  EXPECT_EQ(JavaApplicationBridge::invoke(CounterShell::type(), handle.get(), counterIds().apply, argument),
            HostValue(std::int32_t{42}));

  // Three parameters have no shape.
  const CoreTypePtr three = functionType({integerType(), integerType(), integerType()}, integerType());
  const values::Value wide(values::Closure::make(nullptr, targets.at(fixture.methodOf(counterId, "add")), std::nullopt,
                                                 std::nullopt, false, object, {}, {}, {}, three, nullptr));
  EXPECT_EQ(failureOf([&] { (void)JavaApplicationBridge::toJava(loader, wide); }),
            "java.lang.IllegalArgumentException: Java function arity is unsupported");
}

}  // namespace
}  // namespace vesk::bridge
