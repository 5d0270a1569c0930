// The generated stubs of a linked fixture program called directly, as the
// host would call them, under the contract of stub_contract.hpp. The same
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
#include "runtime/runner/tests/linked_program/stub_contract.hpp"

// The suite's name tells the two programs' runs apart.
#ifndef VESK_STUB_SUITE
#define VESK_STUB_SUITE GeneratedStubs
#endif

namespace vesk::runner::fixture {
namespace {

using binding::JavaType;
using contract::outcomeOf;
using core::execution::HostValue;

// Arguments that every fixture member accepts: host lists and iterators
// hold one element, so index 0 is within them.
class FixtureValues final : public contract::StubValues {
 public:
  HostValue good(const binding::JavaTypePtr& type) const override {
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

  std::pair<HostValue, std::string> wrong(const binding::JavaTypePtr& type) const override {
    if (type->kind == JavaType::Kind::Reference && type->binaryName == "fixture.Counter") {
      return {HostValue(core::execution::HostObjectPtr(std::make_shared<core::execution::HostStringArray>(0))),
              "[Ljava.lang.String;"};
    }
    return {HostValue(core::execution::HostObjectPtr(std::make_shared<Counter>())), "fixture.Counter"};
  }
};

TEST(VESK_STUB_SUITE, CheckTheirArgumentsAsTheHostDoes) {
  const std::vector<std::string> breaches = contract::contractBreaches(generatedLinkedCalls(), FixtureValues());
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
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
