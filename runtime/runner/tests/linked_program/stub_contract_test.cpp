// The generated stubs of a linked fixture program called directly, as the
// host would call them: each stub is walked with a null argument array, one
// element short, a wrong element class, a null primitive, a null receiver and
// extra elements, and must fail with the host's failure and text. The same
// test runs over the counter program's stubs (a class, an enumeration's
// instance and static methods, an interface) and over the platform
// program's (the platform module's collections, files and string arrays, and
// a class over them).

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/binding/linked_calls.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_file.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "runtime/runner/generated_links.hpp"
#include "runtime/runner/tests/linked_program/counter.hpp"
#include "runtime/runner/tests/linked_program/lists.hpp"
#include "runtime/runner/tests/linked_program/seasons.hpp"

// The suite's name tells the two programs' runs apart.
#ifndef VESK_STUB_SUITE
#define VESK_STUB_SUITE GeneratedStubs
#endif

namespace vesk::runner::fixture {
namespace {

using binding::JavaPrimitive;
using binding::JavaType;
using core::execution::HostValue;

// "ok", or the failure's host type and message.
std::string outcomeOf(const binding::LinkedCallEntry& entry, std::span<const HostValue> arguments) {
  try {
    entry.target->invoke(arguments);
    return "ok";
  } catch (const core::Failure& failure) {
    return std::string(failure.hostTypeName()) + ": " + failure.messageText();
  }
}

bool takesReceiver(const binding::LinkedCallEntry& entry) {
  return entry.declaration.kind == binding::JavaCallableKind::InstanceMethod;
}

// An argument of the declared type that every fixture member accepts: host
// lists and iterators hold one element, so index 0 is within them.
HostValue goodValue(const binding::JavaTypePtr& type) {
  using core::execution::HostObjectPtr;
  if (type->kind == JavaType::Kind::Primitive) return HostValue(std::int32_t{0});
  if (type->kind == JavaType::Kind::Array)
    return HostValue(HostObjectPtr(std::make_shared<core::execution::HostStringArray>(1)));
  if (type->kind != JavaType::Kind::Reference) return HostValue();
  const std::string& name = type->binaryName;
  if (name == "java.lang.String" || name == "java.lang.Object") return HostValue("ab");
  if (name == "java.util.List" || name == "java.util.Collection") {
    return HostValue(HostObjectPtr(std::make_shared<core::execution::HostArrayList>(std::vector<HostValue>{"x"})));
  }
  if (name == "java.util.Iterator") {
    return HostValue(
        HostObjectPtr(std::make_shared<core::execution::HostArrayList>(std::vector<HostValue>{"x"})->iterator()));
  }
  if (name == "java.io.File") return HostValue(HostObjectPtr(std::make_shared<core::execution::HostFile>("a/b")));
  if (name == "fixture.Season") return HostValue(Season::javaClass()->enumConstant("SPRING"));
  if (name == "fixture.Greeter") return HostValue(HostObjectPtr(Greeter::polite(nullptr)));
  if (name == "fixture.Basket" || name == "java.lang.AutoCloseable") {
    return HostValue(HostObjectPtr(std::make_shared<Basket>()));
  }
  return HostValue(HostObjectPtr(std::make_shared<Counter>()));
}

// A value of another class than the declared one, with that class's name.
std::pair<HostValue, std::string> wrongValue(const binding::JavaTypePtr& type) {
  if (type->kind == JavaType::Kind::Reference && type->binaryName == "fixture.Counter") {
    return {HostValue(core::execution::HostObjectPtr(std::make_shared<core::execution::HostStringArray>(0))),
            "[Ljava.lang.String;"};
  }
  return {HostValue(core::execution::HostObjectPtr(std::make_shared<Counter>())), "fixture.Counter"};
}

// Callbacks are made by the binding runtime before a stub sees them, and
// java.lang.Object or a type variable takes any value: no cast to test.
bool takesAnyValue(const binding::JavaTypePtr& type) {
  return type->kind == JavaType::Kind::Callback || type->kind == JavaType::Kind::Variable ||
         (type->kind == JavaType::Kind::Reference && type->binaryName == "java.lang.Object");
}

std::string targetClass(const binding::JavaTypePtr& type) {
  if (type->kind == JavaType::Kind::Primitive) return "java.lang.Integer";
  if (type->kind == JavaType::Kind::Array) return "[Ljava.lang.String;";
  return type->binaryName;
}

struct Shape {
  std::vector<binding::JavaTypePtr> types;  // the receiver's first
  // Arguments every member accepts, made anew for each call: a call may use
  // its receiver up (an iterator's next, a list's remove).
  std::vector<HostValue> good() const {
    std::vector<HostValue> values;
    for (const auto& type : types) values.push_back(goodValue(type));
    return values;
  }
};

Shape shapeOf(const binding::LinkedCallEntry& entry) {
  Shape shape;
  if (takesReceiver(entry)) {
    shape.types.push_back(binding::java_types::reference(entry.declaration.owner, binding::JavaReferenceKind::Opaque));
  }
  for (const auto& parameter : entry.declaration.parameters) shape.types.push_back(parameter);
  return shape;
}

TEST(VESK_STUB_SUITE, CheckTheirArgumentsAsTheHostDoes) {
  const binding::LinkedCalls calls = generatedLinkedCalls();
  ASSERT_FALSE(calls.empty());
  for (const auto& entry : calls) {
    SCOPED_TRACE(entry.key);
    const Shape shape = shapeOf(entry);
    const auto length = static_cast<std::int32_t>(shape.types.size());
    const std::string regular = outcomeOf(entry, shape.good());

    // Extra elements are ignored.
    std::vector<HostValue> extra = shape.good();
    extra.emplace_back("surplus");
    EXPECT_EQ(outcomeOf(entry, extra), regular);
    if (length == 0) {
      EXPECT_EQ(outcomeOf(entry, {}), regular) << "a stub without arguments reads none";
      continue;
    }

    EXPECT_EQ(outcomeOf(entry, std::span<const HostValue>()), "java.lang.NullPointerException: ");
    const std::vector<HostValue> good = shape.good();
    EXPECT_EQ(outcomeOf(entry, std::span<const HostValue>(good).first(good.size() - 1)),
              "java.lang.IndexOutOfBoundsException: Index " + std::to_string(length - 1) +
                  " out of bounds for length " + std::to_string(length - 1));

    for (std::size_t at = 0; at < shape.types.size(); ++at) {
      const auto& type = shape.types[at];
      if (takesAnyValue(type)) continue;
      SCOPED_TRACE("element " + std::to_string(at));
      std::vector<HostValue> wrong = shape.good();
      auto [value, valueClass] = wrongValue(type);
      wrong[at] = value;
      EXPECT_EQ(outcomeOf(entry, wrong),
                "java.lang.ClassCastException: class " + valueClass + " cannot be cast to class " + targetClass(type));

      if (type->kind == JavaType::Kind::Primitive) {
        // A null primitive fails before a later element is read.
        std::vector<HostValue> unboxed = shape.good();
        unboxed[at] = HostValue();
        for (std::size_t later = at + 1; later < unboxed.size(); ++later)
          unboxed[later] = wrongValue(shape.types[later]).first;
        EXPECT_EQ(outcomeOf(entry, unboxed), "java.lang.NullPointerException: ");
      }
    }

    if (takesReceiver(entry)) {
      std::vector<HostValue> absent = shape.good();
      absent[0] = HostValue();
      EXPECT_EQ(outcomeOf(entry, absent), "java.lang.NullPointerException: ");
      // Every parameter is tested before the null receiver is reported.
      if (shape.types.size() > 1) {
        auto [value, valueClass] = wrongValue(shape.types.back());
        absent.back() = value;
        if (!takesAnyValue(shape.types.back())) {
          EXPECT_EQ(outcomeOf(entry, absent), "java.lang.ClassCastException: class " + valueClass +
                                                  " cannot be cast to class " + targetClass(shape.types.back()));
        }
      }
    }
  }
}

// The counter program's class with a one-time initialisation; the platform
// program links none.
#ifndef VESK_STUB_PLATFORM_PROGRAM
const binding::LinkedCallEntry& gateCall(const binding::LinkedCalls& calls, const std::string& member) {
  for (const auto& entry : calls) {
    if (entry.declaration.owner == "fixture.Gate" && entry.declaration.name == member) return entry;
  }
  throw core::IllegalStateFailure("no linked call of fixture.Gate." + member);
}

// Each generatedLinkedCalls() is the tables of a new run.
TEST(GeneratedStubs, RunTheClassInitialisationOncePerRunAfterTheElementsAndKeepItsFailure) {
  {
    const binding::LinkedCalls run = generatedLinkedCalls();
    const auto& admit = gateCall(run, "admit");
    const std::int32_t before = Gate::preparations();
    // Refused elements do not initialise the class.
    const std::vector<HostValue> wrong{HostValue(core::execution::HostObjectPtr(std::make_shared<Counter>()))};
    EXPECT_EQ(outcomeOf(admit, wrong),
              "java.lang.ClassCastException: class fixture.Counter cannot be cast to class java.lang.String");
    const std::vector<HostValue> text{HostValue("in")};
    EXPECT_EQ(outcomeOf(admit, std::span<const HostValue>(text).first(0)),
              "java.lang.IndexOutOfBoundsException: Index 0 out of bounds for length 0");
    EXPECT_EQ(outcomeOf(admit, std::span<const HostValue>()), "java.lang.NullPointerException: ");
    EXPECT_EQ(Gate::preparations(), before);
    EXPECT_EQ(admit.target->invoke(text).toString(), "in");
    EXPECT_TRUE(gateCall(run, "<init>").target->invoke(std::span<const HostValue>()).isObject());
    EXPECT_EQ(gateCall(run, "preparations").target->invoke({}).toString(), std::to_string(before + 1));
  }
  {
    // A constructor initialises before it looks at its array; a failure stays.
    const binding::LinkedCalls run = generatedLinkedCalls();
    const std::int32_t before = Gate::preparations();
    Gate::refuseWith("gate closed");
    EXPECT_EQ(outcomeOf(gateCall(run, "<init>"), std::span<const HostValue>()),
              "java.lang.IllegalStateException: gate closed");
    Gate::refuseWith(std::nullopt);
    for (const char* member : {"<init>", "preparations", "admit"}) {
      SCOPED_TRACE(member);
      const std::vector<HostValue> text{HostValue("in")};
      EXPECT_EQ(outcomeOf(gateCall(run, member), text), "java.lang.IllegalStateException: gate closed");
    }
    EXPECT_EQ(Gate::preparations(), before + 1);
  }
}

#endif

}  // namespace
}  // namespace vesk::runner::fixture
