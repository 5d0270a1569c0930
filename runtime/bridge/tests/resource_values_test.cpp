// Resource values: the host object is the run's once the factory takes it
// over, so a registration that fails closes it, and a failure of that close
// stays with the registration failure.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::bridge::testing {
namespace {

// Counts before it throws, so a close that fails is counted like one that succeeds.
class ScopedCountingResource final : public interpreter::HostResource {
 public:
  explicit ScopedCountingResource(bool failClose) : failClose_(failClose) {}
  void close() override {
    ++closes;
    if (failClose_) throw core::IoFailure(std::string("close failed"));
  }
  int closes = 0;

 private:
  bool failClose_;
};

class ResourceValues : public ::testing::Test {
 protected:
  // The interface has to be added before prepare(), which builds the program from what the fixture
  // holds by then.
  void SetUp() override {
    resourceType = fixture.typeOf(fixture.addInterface("std.io", "Resource"));
    fixture.prepare();
  }
  ProgramFixture fixture;
  CoreTypePtr resourceType;
};

TEST_F(ResourceValues, RegistrationThatFailsClosesTheHostObjectAndKeepsItsCloseFailure) {
  // A run without a resource scope, and a run whose scope is closed already.
  interpreter::ExecutionState unscoped(nullptr, fixture.values().annotations(), fixture.sharedValues(), nullptr,
                                       nullptr, nullptr, nullptr);
  // state() answers the same run each time, so the cases below that use it meet this closed scope.
  fixture.state().resources()->close();
  struct Case {
    const interpreter::ExecutionState* state;
    bool failClose;
    std::string refusal;
  };
  for (const Case& c :
       {Case{&unscoped, false, "the run has no resource scope"}, Case{&unscoped, true, "the run has no resource scope"},
        Case{&fixture.state(), false, "resource scope is closed"},
        Case{&fixture.state(), true, "resource scope is closed"}}) {
    SCOPED_TRACE(c.refusal + (c.failClose ? ", close fails" : ""));
    // A new object for each case, so the count starts at 0; the test's own pointer keeps it
    // readable after the factory has let go.
    auto host = std::make_shared<ScopedCountingResource>(c.failClose);
    try {
      fixture.values().resource(*c.state, resourceType, host, "file");
      ADD_FAILURE() << "registered";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.refusal);
      // An assertion that ends the test, because the next check reads suppressed()[0]. The refusal
      // stays the main failure and the close failure hangs below it.
      ASSERT_EQ(failure.suppressed().size(), c.failClose ? 1u : 0u);
      if (c.failClose) {
        EXPECT_EQ(failure.suppressed()[0]->messageText(), "close failed");
      }
    }
    // Exactly one close, also where that close threw: a failed close is not tried again.
    EXPECT_EQ(host->closes, 1);
  }
}

// The failure type is the same as for a refused registration, so the count of 0 is what shows that
// ownership had not passed and the caller still has to close the object.
TEST_F(ResourceValues, ATypeRefusedBeforeTheTakeOverLeavesTheHostObjectOpen) {
  auto host = std::make_shared<ScopedCountingResource>(false);
  // An id for a definition the fixture never added, which makes the type unknown to the program.
  const DefinitionId unknown(DefinitionGroupId(core::ids::ContentHash({})), 1);
  EXPECT_THROW(fixture.values().resource(fixture.state(), userType(external(unknown)), host, "file"),
               core::IllegalStateFailure);
  EXPECT_EQ(host->closes, 0);
}

TEST_F(ResourceValues, OneHostObjectRegisteredTwiceIsOneManagedResource) {
  auto host = std::make_shared<ScopedCountingResource>(false);
  const Value first = fixture.values().resource(fixture.state(), resourceType, host, "file");
  const Value second = fixture.values().resource(fixture.state(), resourceType, host, "file again");
  // Each call makes its own guest value, yet both point to one managed resource. The scope
  // therefore counts one open entry, and closing it closes the host object once, not twice.
  EXPECT_FALSE(first.sameInstance(second));
  EXPECT_EQ(first.as<values::OpaqueResource>()->resource(), second.as<values::OpaqueResource>()->resource());
  EXPECT_EQ(fixture.state().resources()->openCount(), 1u);
  fixture.state().resources()->close();
  EXPECT_EQ(host->closes, 1);
}

}  // namespace
}  // namespace vesk::bridge::testing
