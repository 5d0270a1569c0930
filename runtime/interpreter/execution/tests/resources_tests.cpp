/*
 * Checks the bookkeeping that closes host resources for a scope. A test registers fake resources,
 * or borrows them together with an owner object, and gets records back. Closing an owned record
 * closes its host object and takes it off the scope's open list; closing the scope closes the
 * owned resources still open, newest first. The fakes count their closes and write their names to
 * a shared journal, so both the number and the order can be compared. The last test closes a
 * resource on a second thread that needs the execution lock held by the test thread.
 */
#include "runtime/interpreter/execution/resources.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"

namespace vesk::interpreter {
namespace {

using namespace std::chrono_literals;

class CloseJournal {
 public:
  void add(std::string name) {
    std::lock_guard guard(mutex_);
    names_.push_back(std::move(name));
  }
  // Answers a copy made under the lock, so a caller can keep iterators into it while further
  // closes are recorded.
  std::vector<std::string> names() const {
    std::lock_guard guard(mutex_);
    return names_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

class FakeResource final : public HostResource {
 public:
  FakeResource(std::string name, std::shared_ptr<CloseJournal> journal, bool fails = false)
      : name_(std::move(name)), journal_(std::move(journal)), fails_(fails) {}
  void close() override {
    // Counted and journaled before the throw, so a failing close still leaves its mark and tests
    // can tell "tried and failed" from "not tried".
    ++closes;
    journal_->add(name_);
    if (fails_) throw core::IoFailure("cannot close " + name_);
  }
  std::atomic<int> closes{0};

 private:
  std::string name_;
  std::shared_ptr<CloseJournal> journal_;
  bool fails_;
};

template <class Body>
std::string failureMessage(Body body) {
  core::FailurePtr failure = core::failureOf(body);
  // A body that does not fail gives a text no failure here uses, so a missing failure shows up as
  // an ordinary mismatch.
  return failure ? failure->messageText() : std::string("<no failure>");
}

struct ResourceScopeTest : ::testing::Test {
  std::shared_ptr<ResourceScope> scope = ResourceScope::create();
  // One journal for all fakes of a test, which is what makes the order between different resources
  // visible.
  std::shared_ptr<CloseJournal> journal = std::make_shared<CloseJournal>();
  std::shared_ptr<FakeResource> make(const std::string& name, bool fails = false) {
    return std::make_shared<FakeResource>(name, journal, fails);
  }
};

TEST_F(ResourceScopeTest, SameHostObjectAnswersTheSameRecordAndClosesOnce) {
  auto file = make("file");
  auto first = scope->registerResource("first name", file);
  auto second = scope->registerResource("second name", file);
  // Records are looked up by host object and not by name. The second call adds nothing and its
  // name is dropped; two open entries would mean two closes of one object.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->name(), "first name");
  EXPECT_EQ(scope->openCount(), 1u);
  scope->close();
  EXPECT_EQ(file->closes, 1);
}

TEST_F(ResourceScopeTest, OwnedAndBorrowedRecordsAreSharedByIdentity) {
  auto owner = std::make_shared<int>(1);
  auto owned = make("owned");
  auto ownedRecord = scope->registerResource("owned", owned);
  // Whichever call comes first decides who owns the object. Borrowing something the scope already
  // owns answers the owned record, so the scope still closes it.
  EXPECT_EQ(scope->borrow("as borrowed", owned, owner), ownedRecord);
  EXPECT_FALSE(ownedRecord->borrowed());

  auto lent = make("lent");
  auto lentRecord = scope->borrow("lent", lent, owner);
  EXPECT_TRUE(lentRecord->borrowed());
  // The other way round, registering a lent object does not take it over: the record stays
  // borrowed, and the scope's close below leaves the object alone.
  EXPECT_EQ(scope->registerResource("as owned", lent), lentRecord);
  EXPECT_EQ(failureMessage([&] { lentRecord->close(); }), "borrowed resource must be closed by its owner");
  EXPECT_FALSE(lentRecord->closed());

  scope->close();
  EXPECT_EQ(owned->closes, 1);
  EXPECT_EQ(lent->closes, 0);
}

TEST_F(ResourceScopeTest, ClosesInReverseOrderAndRaisesTheFirstFailureWithLaterOnesSuppressed) {
  // Closing runs C, B, A. C fails first and becomes the raised failure, with the host's own error
  // as its cause; B closes normally; A fails later and is attached as suppressed, wrapped in the
  // same way.
  auto a = make("A", true);
  auto b = make("B");
  auto c = make("C", true);
  scope->registerResource("A", a);
  scope->registerResource("B", b);
  scope->registerResource("C", c);
  try {
    scope->close();
    FAIL() << "the scope close should fail";
  } catch (const ResourceCloseException& failure) {
    EXPECT_EQ(failure.messageText(), "failed to close C");
    ASSERT_NE(failure.cause(), nullptr);
    EXPECT_EQ(failure.cause()->messageText(), "cannot close C");
    ASSERT_EQ(failure.suppressed().size(), 1u);
    EXPECT_EQ(failure.suppressed()[0]->messageText(), "failed to close A");
  }
  EXPECT_EQ(journal->names(), (std::vector<std::string>{"C", "B", "A"}));
}

// Failing closes, every other one: none of them stops the loop.
TEST_F(ResourceScopeTest, EveryResourceIsClosedEvenWhenTheFirstFails) {
  std::vector<std::shared_ptr<FakeResource>> resources;
  for (int i = 0; i < 5; ++i) {
    // r0, r2 and r4 fail. The scope closes from the end, so r4 is the first to fail and gives the
    // message, while the other four must still be closed once.
    resources.push_back(make("r" + std::to_string(i), i % 2 == 0));
    scope->registerResource("r" + std::to_string(i), resources.back());
  }
  EXPECT_EQ(failureMessage([&] { scope->close(); }), "failed to close r4");
  for (const auto& resource : resources) EXPECT_EQ(resource->closes, 1);
}

TEST_F(ResourceScopeTest, GuestClosedResourceIsNotClosedAgain) {
  auto file = make("file");
  auto record = scope->registerResource("file", file);
  record->close();
  // Closing a closed record does nothing and raises nothing; the count at the end stays at 1 even
  // after the scope's own close.
  record->close();
  EXPECT_TRUE(record->closed());
  EXPECT_EQ(scope->openCount(), 0u);
  // Registering the still living object again answers the closed record.
  EXPECT_EQ(scope->registerResource("again", file), record);
  EXPECT_EQ(scope->openCount(), 0u);
  scope->close();
  EXPECT_EQ(file->closes, 1);
}

// A resource closed on its own leaves the close list wherever it stands in it
// (the search runs from the end); the rest still close in reverse order.
TEST_F(ResourceScopeTest, ResourcesClosedOnTheirOwnLeaveTheRestInOrder) {
  struct Case {
    std::vector<int> closedFirst;
    std::vector<std::string> closedByScope;
  };
  // The first list holds the indexes closed one by one, in that order; the second is what the
  // scope must then close. Closing 2, 0 and 4 leaves r1 and r3, which go in reverse as r3, r1. The
  // last case leaves the scope nothing to do.
  const std::vector<Case> cases = {
      {{4, 3}, {"r2", "r1", "r0"}},
      {{0}, {"r4", "r3", "r2", "r1"}},
      {{2, 0, 4}, {"r3", "r1"}},
      {{4, 3, 2, 1, 0}, {}},
  };
  for (const auto& [closedFirst, closedByScope] : cases) {
    auto caseScope = ResourceScope::create();
    auto caseJournal = std::make_shared<CloseJournal>();
    std::vector<ManagedResourcePtr> records;
    for (int i = 0; i < 5; ++i) {
      std::string name = "r" + std::to_string(i);
      // Nothing else in the test keeps this fake, so an owned, open resource has to be kept alive
      // on the scope's side until it is closed.
      records.push_back(caseScope->registerResource(name, std::make_shared<FakeResource>(name, caseJournal)));
    }
    for (int index : closedFirst) records[static_cast<std::size_t>(index)]->close();
    EXPECT_EQ(caseScope->openCount(), 5 - closedFirst.size());
    // The journal already holds the names closed one by one. Comparing from this position on
    // leaves just those that the scope closed.
    const std::size_t before = caseJournal->names().size();
    caseScope->close();
    auto names = caseJournal->names();
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(before), names.end()),
              closedByScope);
  }
}

TEST_F(ResourceScopeTest, FailedCloseRaisesTheSameRecordedFailureEveryTime) {
  auto broken = make("broken", true);
  auto record = scope->registerResource("broken", broken);
  const core::Failure* firstObject = nullptr;
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      record->close();
      FAIL() << "close should fail";
    } catch (const ResourceCloseException& failure) {
      if (!firstObject) firstObject = &failure;
      // Compares addresses and not texts: the later attempts must raise the failure recorded by
      // the first one, and not build a new one that reads the same.
      EXPECT_EQ(&failure, firstObject);
      EXPECT_EQ(failure.messageText(), "failed to close broken");
    }
  }
  // A failed close counts as done. The host object is not asked again, and the failure stays
  // readable from the record.
  EXPECT_EQ(broken->closes, 1);
  ASSERT_NE(record->failure(), nullptr);
  EXPECT_EQ(record->failure()->messageText(), "failed to close broken");
}

TEST_F(ResourceScopeTest, ClosedExternallyLeavesTheHostObjectOpen) {
  auto task = make("task");
  auto record = scope->registerResource("task", task);
  // Marks the record closed because the host side has ended by itself. The host object's own close
  // is not called, neither now nor by the two closes that follow.
  record->closedExternally();
  EXPECT_TRUE(record->closed());
  EXPECT_EQ(scope->openCount(), 0u);
  record->close();  // quiet
  scope->close();
  EXPECT_EQ(task->closes, 0);
}

TEST_F(ResourceScopeTest, ClosedScopeRefusesAndClosesOnlyOnce) {
  auto file = make("file");
  scope->registerResource("file", file);
  scope->close();
  // The second close of a scope is a quiet no-op, but adding to a closed scope fails, because
  // nothing would close the newcomer any more.
  scope->close();
  EXPECT_EQ(file->closes, 1);
  auto owner = std::make_shared<int>(0);
  EXPECT_EQ(failureMessage([&] { scope->registerResource("x", make("x")); }), "resource scope is closed");
  EXPECT_EQ(failureMessage([&] { scope->borrow("x", make("x"), owner); }), "resource scope is closed");
}

TEST_F(ResourceScopeTest, AbsentArgumentsFailWithTheirNames) {
  auto owner = std::make_shared<int>(0);
  // A null argument is refused with the parameter's name as the message, which is why the same
  // text is expected from registering and from borrowing.
  core::FailurePtr failure = core::failureOf([&] { scope->registerResource("x", nullptr); });
  ASSERT_NE(dynamic_cast<const core::NullPointerFailure*>(failure.get()), nullptr);
  EXPECT_EQ(failure->messageText(), "resource");
  EXPECT_EQ(failureMessage([&] { scope->borrow("x", nullptr, owner); }), "resource");
  EXPECT_EQ(failureMessage([&] { scope->borrow("x", make("x"), nullptr); }), "owner");
}

TEST_F(ResourceScopeTest, HostValueFollowsTheHostObjectsLifetime) {
  auto owner = std::make_shared<int>(0);
  auto lent = make("lent");
  auto borrowed = scope->borrow("lent", lent, owner);
  EXPECT_EQ(borrowed->host(), lent);
  EXPECT_EQ(borrowed->hostValue(), core::execution::HostObjectPtr(lent));
  // Drops the last strong reference. A borrowed record holds its object weakly, so it cannot keep
  // it alive and has to refuse from here on.
  lent.reset();
  EXPECT_EQ(failureMessage([&] { borrowed->host(); }), "closed resource is unavailable");

  // A closed resource lends its object no more, even while someone keeps it.
  auto kept = make("kept");
  auto owned = scope->registerResource("kept", kept);
  EXPECT_EQ(owned->host(), kept);
  owned->close();
  EXPECT_EQ(failureMessage([&] { owned->host(); }), "closed resource is unavailable");
  auto external = make("external");
  auto marked = scope->registerResource("external", external);
  marked->closedExternally();
  EXPECT_EQ(failureMessage([&] { marked->host(); }), "closed resource is unavailable");
}

TEST_F(ResourceScopeTest, GoneHostObjectsLeaveTheIdentityMap) {
  auto owner = std::make_shared<int>(0);
  for (int i = 0; i < 200; ++i) {
    auto resource = make("r");
    scope->borrow("r", resource, owner);
    // Closed at once, because an open owned resource would be kept alive. Together with the
    // borrowed one, both objects of a round are gone before the next round starts.
    scope->registerResource("r", make("r"))->close();
  }
  scope->registerResource("last", make("last"));
  // The loop makes 400 records and one more follows. Staying under 64 shows that records of
  // vanished objects are dropped along the way and do not pile up for the length of a run.
  EXPECT_LT(scope->recordCount(), 64u);
}

// A record made for a host object that is gone must not answer for a new
// object that happens to get the same address.
TEST_F(ResourceScopeTest, ReusedAddressGetsANewRecord) {
  auto owner = std::make_shared<int>(0);
  const HostResource* address = nullptr;
  ManagedResourcePtr old;
  // Whether freed memory is handed out again is up to the allocator, so the test tries up to 1000
  // times and is skipped if it never happens.
  for (int i = 0; i < 1000; ++i) {
    // Allocated apart from its control block, so the memory is freed while
    // the record's weak reference still exists.
    std::shared_ptr<FakeResource> resource(new FakeResource("old", journal));
    auto record = scope->borrow("old", resource, owner);
    // Kept for comparison only. It dangles after the reset below and must not be dereferenced.
    address = resource.get();
    old = record;
    resource.reset();
    std::shared_ptr<FakeResource> fresh(new FakeResource("fresh", journal));
    if (fresh.get() == address) {
      auto freshRecord = scope->registerResource("fresh", fresh);
      EXPECT_NE(freshRecord, old);
      // The old record was borrowed, so an owned one proves that the stale entry did not answer.
      // Otherwise the scope would take the new object for a lent one and never close it.
      EXPECT_FALSE(freshRecord->borrowed());
      return;
    }
  }
  GTEST_SKIP() << "the allocator never reused an address";
}

// A host close that re-enters guest code from a callback thread while the
// execution thread looks at the same resource: the close must not hold the
// resource's lock while it waits for the execution lock.
TEST_F(ResourceScopeTest, HostCloseThatReentersGuestCodeDoesNotDeadlock) {
  // The thread that creates the scheduler holds its execution lock, so the callback started in
  // close() has to wait until this thread gives the lock up.
  GuestCallbackScheduler scheduler;
  std::promise<void> closeStarted;
  std::atomic<bool> guestRan{false};

  class ReenteringResource final : public HostResource {
   public:
    ReenteringResource(GuestCallbackScheduler& scheduler, std::promise<void>& started, std::atomic<bool>& ran)
        : scheduler_(scheduler), started_(started), ran_(ran) {}
    void close() override {
      // Signalled before the call that blocks, so the test goes on while the close is under way
      // but cannot finish.
      started_.set_value();
      scheduler_.invoke([this] {
        ran_ = true;
        return 0;
      });
    }

   private:
    GuestCallbackScheduler& scheduler_;
    std::promise<void>& started_;
    std::atomic<bool>& ran_;
  };

  auto resource = std::make_shared<ReenteringResource>(scheduler, closeStarted, guestRan);
  auto record = scope->registerResource("socket", resource);
  std::thread closer([record] { record->close(); });
  closeStarted.get_future().wait();

  // The execution thread (holding the lock) asks for the host object while
  // the close is pending on the callback thread.
  // It answers at once: the resource counts as closed from the start of its close.
  auto answered = std::async(std::launch::async, [record] { return failureMessage([&] { (void)record->host(); }); });
  ASSERT_EQ(answered.wait_for(5s), std::future_status::ready) << "hostValue blocked behind a pending host close";
  EXPECT_EQ(answered.get(), "closed resource is unavailable");
  record->close();  // a second close while the first is still waiting: returns at once
  EXPECT_EQ(failureMessage([&] { (void)record->host(); }), "closed resource is unavailable");

  // Gives the execution lock up for the length of the join. A plain join would deadlock: the
  // closer waits for the lock and this thread would wait for the closer.
  scheduler.hostCall([&] { closer.join(); });
  EXPECT_TRUE(guestRan);
  scheduler.close();
}

}  // namespace
}  // namespace vesk::interpreter
