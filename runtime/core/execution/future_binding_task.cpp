#include "runtime/core/execution/future_binding_task.hpp"

#include <optional>

#include "runtime/core/base/interruption.hpp"
#include "runtime/core/execution/host_call_failures.hpp"

namespace vesk::core::execution {

namespace {

using Phase = FutureBindingTask::ExecutionPhase;

// Runs a created task's body once, on whatever thread the submitter chose.
// Its own outcome is set at most once: by the body, by a cancellation, or by a
// start failure, whichever comes first. The outcome goes on into the raw
// result; the termination tells when the body has stopped running.
class BodyRunner final : public Cancellable {
 public:
  explicit BodyRunner(FutureBindingTask::Body body)
      : termination(CompletableFuture<void>::create()),
        rawResult(CompletableFuture<HostValue>::create()),
        body_(std::move(body)) {}

  const std::shared_ptr<CompletableFuture<void>> termination;
  const std::shared_ptr<CompletableFuture<HostValue>> rawResult;

  void run() {
    Phase expected = Phase::WAITING;
    if (!phase_.compare_exchange_strong(expected, Phase::RUNNING)) return;
    bool start;
    {
      std::lock_guard guard(mutex_);
      // The runner may have been completed between the last look and here; the
      // body must not run then.
      start = !outcome_.has_value();
      if (start) {
        std::lock_guard interruptGuard(interruptMutex_);
        runner_ = currentInterruptHandle();
      }
    }
    if (start) {
      std::optional<Outcome<HostValue>> outcome;
      {
        // The body and what it holds are released before its outcome is
        // published, so an awaiter never races with their destruction.
        auto body = std::move(body_);
        try {
          outcome.emplace(Outcome<HostValue>::success(body()));
        } catch (...) {
          outcome.emplace(Outcome<HostValue>::failure(currentFailure()));
        }
      }
      {
        // From here on a cancellation no longer interrupts this thread.
        std::lock_guard guard(interruptMutex_);
        runner_ = InterruptHandle();
      }
      finish(std::move(*outcome));
    }
    phase_.store(Phase::FINISHED);
    termination->complete();
  }

  bool cancel(bool mayInterrupt) override {
    {
      std::lock_guard guard(mutex_);
      if (outcome_) return false;
      outcome_.emplace(Outcome<HostValue>::failure(std::make_shared<CancellationFailure>()));
    }
    if (mayInterrupt) {
      // Interrupting under this lock keeps the interrupt from reaching the
      // thread after the body has returned (run clears runner_ under it). The
      // state lock is not held, so wake-ups of the body may look at the task.
      std::lock_guard guard(interruptMutex_);
      runner_.interrupt();
    }
    completed(*outcome_);
    return true;
  }

  // The failure consumer of the submitter.
  void failToStart(FailurePtr failure) {
    if (!failure) failure = std::make_shared<NullPointerFailure>("failure");
    finish(Outcome<HostValue>::failure(std::move(failure)));
  }

  bool isDone() const override {
    std::lock_guard guard(mutex_);
    return outcome_.has_value();
  }

  bool isCancelled() const override {
    std::lock_guard guard(mutex_);
    return outcome_ && outcome_->cancelled();
  }

 private:
  void finish(Outcome<HostValue> outcome) {
    {
      std::lock_guard guard(mutex_);
      if (outcome_) return;
      outcome_.emplace(std::move(outcome));
    }
    completed(*outcome_);
  }

  // Runs once, when the runner has its outcome (never changed afterwards).
  void completed(const Outcome<HostValue>& outcome) {
    if (outcome.succeeded()) {
      rawResult->complete(outcome.value());
    } else {
      rawResult->fail(outcome.failure());
    }
    Phase expected = Phase::WAITING;
    if (phase_.compare_exchange_strong(expected, Phase::FINISHED)) termination->complete();
  }

  std::atomic<Phase> phase_{Phase::WAITING};
  FutureBindingTask::Body body_;
  mutable std::mutex mutex_;
  std::optional<Outcome<HostValue>> outcome_;  // set once, under mutex_
  std::mutex interruptMutex_;
  InterruptHandle runner_;  // the body's thread while it runs; under interruptMutex_
};

void settle(CompletableFuture<JarBindingResultPtr>& result, const FutureBindingTask::Converter& converter,
            const Outcome<HostValue>& outcome) {
  if (!outcome.succeeded()) {
    result.fail(unwrapFailure(outcome.failure()));
    return;
  }
  try {
    if (!converter) throw NullPointerFailure("converter");
    JarBindingResultPtr converted = converter(outcome.value());
    // Every result kind is an object; a converter that answers none is faulty.
    if (!converted) throw NullPointerFailure("converter answered no result");
    result.complete(std::move(converted));
  } catch (...) {
    result.fail(currentFailure());
  }
}

}  // namespace

std::string_view enumName(FutureBindingTask::ExecutionPhase phase) noexcept {
  switch (phase) {
    case Phase::WAITING: return "WAITING";
    case Phase::RUNNING: return "RUNNING";
    case Phase::FINISHED: return "FINISHED";
  }
  return "?";
}

FutureBindingTask::FutureBindingTask(std::shared_ptr<Cancellable> future,
                                     std::shared_ptr<const CompletionStage<void>> ownedTermination,
                                     ExecutorPtr continuationExecutor,
                                     std::shared_ptr<const CompletionStage<HostValue>> sourceFuture,
                                     Converter converter)
    : future_(std::move(future)),
      ownedTermination_(std::move(ownedTermination)),
      continuationExecutor_(continuationExecutor ? std::move(continuationExecutor)
                                                 : throw NullPointerFailure("continuationExecutor")),
      sourceFuture_(std::move(sourceFuture)),
      converter_(std::make_shared<const Converter>(std::move(converter))),
      result_(CompletableFuture<JarBindingResultPtr>::create()),
      resultView_(readOnlyView(result_)) {}

std::shared_ptr<FutureBindingTask> FutureBindingTask::create(const TaskSubmitter& submitter, Body body,
                                                             Converter converter, ExecutorPtr continuationExecutor) {
  if (!body) throw NullPointerFailure("body");
  auto runner = std::make_shared<BodyRunner>(std::move(body));
  std::shared_ptr<FutureBindingTask> task(new FutureBindingTask(runner, readOnlyView(runner->termination),
                                                                std::move(continuationExecutor), runner->rawResult,
                                                                std::move(converter)));
  if (!submitter) throw NullPointerFailure("submitter");
  submitter([runner] { runner->run(); }, [runner](FailurePtr failure) { runner->failToStart(std::move(failure)); });
  return task;
}

std::shared_ptr<FutureBindingTask> FutureBindingTask::fromCompletion(
    std::shared_ptr<CompletableFuture<HostValue>> stage, Converter converter, ExecutorPtr continuationExecutor) {
  if (!stage) throw NullPointerFailure("stage");
  return std::shared_ptr<FutureBindingTask>(
      new FutureBindingTask(stage, nullptr, std::move(continuationExecutor), stage, std::move(converter)));
}

TaskSubmitter FutureBindingTask::after(std::shared_ptr<const StageBase> stage, ExecutorPtr executor) {
  if (!stage) throw NullPointerFailure("stage");
  if (!executor) throw NullPointerFailure("executor");
  return [stage = std::move(stage), executor = std::move(executor)](Runnable runnable, FailureConsumer onFailure) {
    stage->whenDone([executor, runnable = std::move(runnable), onFailure = std::move(onFailure)] {
      try {
        executor->execute(runnable);
      } catch (...) {
        // Any refusal, not only a run-time one: a body that is never handed on
        // must still fail its task, or its awaiter would wait forever.
        if (onFailure) onFailure(currentFailure());
      }
    });
  };
}

void FutureBindingTask::close() {
  if (!future_->isDone()) future_->cancel(true);
}

JarBindingResultPtr FutureBindingTask::await() {
  completion();
  std::optional<Outcome<JarBindingResultPtr>> outcome;
  try {
    outcome.emplace(result_->await());
  } catch (const InterruptionFailure& interruption) {
    interruption::set();
    throw JarBindingInvocationException("Java task await was interrupted", interruption.clone());
  }
  if (outcome->succeeded()) return outcome->value();
  const FailurePtr& failure = outcome->failure();
  if (outcome->cancelled()) throw JarBindingInvocationException("Java task was cancelled", failure);
  if (auto* callback = dynamic_cast<const JarBindingCallbackException*>(failure.get())) callback->failure()->raise();
  throw JarBindingInvocationException("Java task completed exceptionally", failure);
}

bool FutureBindingTask::cancel(bool mayInterrupt) { return future_->cancel(mayInterrupt); }

bool FutureBindingTask::completed() const { return future_->isDone(); }

std::shared_ptr<const CompletionStage<JarBindingResultPtr>> FutureBindingTask::completion() {
  bool attach;
  {
    std::lock_guard guard(monitor_);
    attach = !attached_;
    attached_ = true;
  }
  if (attach) {
    // Settling holds the result and the converter, not the task, so a task that
    // is dropped while pending still settles the views it handed out.
    sourceFuture_->whenComplete([result = result_, converter = converter_](const Outcome<HostValue>& outcome) {
      settle(*result, *converter, outcome);
    });
  }
  return resultView_;
}

}  // namespace vesk::core::execution
