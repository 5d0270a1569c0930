// Asynchronous requests: their starters run on the kit's workers, their
// results follow the starters' futures, and a cancel reaches the starter's
// future whenever it comes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/async_request.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;
using Future = AsyncRequest::Future;
using core::execution::HostValue;

core::Outcome<HostValue> outcomeOf(const AsyncRequest& request) {
  auto outcome = request.result()->awaitFor(10s);
  EXPECT_TRUE(outcome.has_value());
  // EXPECT_TRUE does not stop the helper, so a wait that runs out still needs an outcome to
  // return. The ten seconds turn a lost completion into a failed test instead of a hang.
  return outcome.value_or(core::Outcome<HostValue>::failure(std::make_shared<core::TimeoutFailure>()));
}

TEST(AsyncRequest, TheResultFollowsTheStartersFutureFromAWorker) {
  const auto caller = std::this_thread::get_id();
  // Written on the worker and read on the test's thread, hence atomic.
  std::atomic<bool> elsewhere = false;
  auto work = Future::create();
  // The starter refers to locals of the test, so the test must not end before it has run. Waiting
  // for the result ensures this, as the result follows the future the starter returns.
  auto request = AsyncRequest::start([&] {
    elsewhere = std::this_thread::get_id() != caller;
    return work;
  });
  work->complete(HostValue("done"));
  const auto outcome = outcomeOf(*request);
  ASSERT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.value(), HostValue("done"));
  EXPECT_TRUE(elsewhere);
  request->cancel();  // a completed result stays
  EXPECT_FALSE(request->result()->isCancelled());
}

TEST(AsyncRequest, AStartersFailureOrMissingFutureFailsTheResult) {
  // The exception is thrown on a worker and does not come out of start(); it becomes the failure
  // of the result.
  auto failing = AsyncRequest::start([]() -> std::shared_ptr<Future> { throw core::IoFailure("unreachable"); });
  auto outcome = outcomeOf(*failing);
  ASSERT_FALSE(outcome.succeeded());
  EXPECT_EQ(outcome.failure()->messageText(), "unreachable");

  auto empty = AsyncRequest::start([] { return std::shared_ptr<Future>(); });
  outcome = outcomeOf(*empty);
  ASSERT_FALSE(outcome.succeeded());
  EXPECT_EQ(outcome.failure()->hostTypeName(), "java.lang.NullPointerException");

  auto work = Future::create();
  auto failed = AsyncRequest::start([&] { return work; });
  work->fail(std::make_shared<core::IllegalStateFailure>("work failed"));
  outcome = outcomeOf(*failed);
  EXPECT_EQ(outcome.failure()->messageText(), "work failed");
  // A missing starter is refused in the caller at once, whereas a missing future shows up in the
  // result, after the starter has run.
  EXPECT_THROW(AsyncRequest::start({}), core::NullPointerFailure);
}

TEST(AsyncRequest, ACancelBeforeTheStarterRanStillRunsItOnceAndCancelsItsFuture) {
  // Both workers wait, so the request's starter cannot run yet.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::shared_ptr<AsyncRequest>> blockers;
  // One blocker for each of the kit's two workers. With more workers, a free one could run the
  // starter before the cancel, and this order would no longer be tested.
  for (int i = 0; i < 2; ++i) {
    blockers.push_back(AsyncRequest::start([released] {
      released.wait();
      auto future = Future::create();
      future->complete(HostValue());
      return future;
    }));
  }
  std::atomic<int> runs = 0;
  auto work = Future::create();
  auto request = AsyncRequest::start([&] {
    ++runs;
    return work;
  });
  request->cancel();
  EXPECT_TRUE(request->result()->isCancelled());
  release.set_value();
  for (const auto& blocker : blockers) EXPECT_TRUE(outcomeOf(*blocker).succeeded());
  // The request gets to know `work` through the starter's return value, so finding it cancelled
  // proves that the starter ran after the cancel.
  const auto cancelled = work->awaitFor(10s);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_TRUE(cancelled->cancelled());
  EXPECT_EQ(runs, 1);
}

TEST(AsyncRequest, ACancelWhileTheStarterRunsCancelsBoth) {
  auto work = Future::create();
  std::promise<void> startedPromise;
  auto started = startedPromise.get_future();
  auto request = AsyncRequest::start([&] {
    // Signals that the starter has begun, not that it has returned, so the cancel below may come
    // on either side of the return.
    startedPromise.set_value();
    return work;
  });
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  // Whether the worker has stored the future yet or not, one of the two
  // sides cancels it.
  request->cancel();
  // Waits instead of checking at once, because the worker may be the one to cancel `work`, after
  // cancel() has returned here.
  const auto cancelled = work->awaitFor(10s);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_TRUE(work->isCancelled());
  EXPECT_TRUE(request->result()->isCancelled());
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
