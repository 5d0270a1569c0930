// Handing work to the UI thread: 10^5 runLater calls from another thread, each
// run on the UI thread in order, against Qt's own queued invocation of a
// functor on an object of the same thread, in the same run. Each iteration
// times both; the counters give the median time of each over the iterations
// and the throughput ratio of the medians (ours over Qt's; the goal is at
// least 0.8).

#include <benchmark/benchmark.h>

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ui/toolkit/platform.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr int kActions = 100'000;

// Counts the actions that ran, checks their order, and wakes the poster
// after the last.
class Tally {
 public:
  void ran(int index) {
    if (index != next_) inOrder_ = false;
    ++next_;
    if (next_ == kActions) {
      std::lock_guard lock(mutex_);
      done_ = true;
      changed_.notify_all();
    }
  }
  void await() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
  }
  bool inOrder() const { return inOrder_ && next_ == kActions; }

 private:
  int next_ = 0;  // UI thread
  bool inOrder_ = true;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

template <class Post>
double secondsFor(Post&& post, bool& inOrder) {
  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kActions; ++i) post(tally, i);
  tally.await();
  inOrder = inOrder && tally.inOrder();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RunLaterAgainstQueuedInvoke(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Platform platform;
  platform.startup([] {});
  std::unique_ptr<QObject> target;
  platform.runAndWait([&] { target = std::make_unique<QObject>(); });

  std::vector<double> ours;
  std::vector<double> qt;
  bool inOrder = true;
  for (auto _ : state) {
    ours.push_back(secondsFor([&](Tally& tally, int i) { platform.runLater([&tally, i] { tally.ran(i); }); }, inOrder));
    qt.push_back(secondsFor(
        [&](Tally& tally, int i) {
          QMetaObject::invokeMethod(
              target.get(), [&tally, i] { tally.ran(i); }, Qt::QueuedConnection);
        },
        inOrder));
  }
  platform.runAndWait([&] { target.reset(); });
  platform.exit();
  platform.awaitTermination();
  if (!inOrder) state.SkipWithError("an action ran out of order");
  const double oursMedian = median(std::move(ours));
  const double qtMedian = median(std::move(qt));
  state.counters["runLater_ms"] = oursMedian * 1000;
  state.counters["queued_invoke_ms"] = qtMedian * 1000;
  state.counters["throughput_ratio"] = qtMedian / oursMedian;
}
BENCHMARK(BM_RunLaterAgainstQueuedInvoke)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vesk::ui::toolkit
