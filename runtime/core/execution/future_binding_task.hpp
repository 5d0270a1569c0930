#pragma once
// The host-future task: either a created task, which starts a body of its own
// through a submitter, or a task over a host future.
//
// A created task's body runner moves through WAITING -> RUNNING -> FINISHED
// (or straight from WAITING to FINISHED when it completes before the body ever
// started: cancelled first, or refused by the submitter). Its termination
// completes exactly once, when the body has returned or when it never ran, so
// a body cancelled while running still counts as running until it returns.
//
// The raw outcome waits until someone asks for completion() (or await());
// from then on it is settled into a JarBindingResult by the converter on the
// thread that completes it, or at once when it is already there.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/jar_binding_task.hpp"

namespace vesk::core::execution {

class FutureBindingTask final : public JarBindingTask {
 public:
  enum class ExecutionPhase : std::uint8_t { WAITING, RUNNING, FINISHED };

  using Body = std::function<HostValue()>;
  using Converter = std::function<JarBindingResultPtr(const HostValue&)>;

  // A task whose body `submitter` starts. Nothing waits here. An empty body
  // fails with NullPointerFailure "body", an absent executor with
  // "continuationExecutor", an empty submitter with "submitter"; a submitter
  // that throws lets its failure out of create.
  static std::shared_ptr<FutureBindingTask> create(const TaskSubmitter& submitter, Body body, Converter converter,
                                                   ExecutorPtr continuationExecutor);

  // A task over a host future: its future is the stage itself, cancelled by
  // cancel and close; there is no termination. An absent stage fails with
  // NullPointerFailure "stage".
  static std::shared_ptr<FutureBindingTask> fromCompletion(std::shared_ptr<CompletableFuture<HostValue>> stage,
                                                           Converter converter, ExecutorPtr continuationExecutor);

  // A submitter that starts a body only once `stage` has completed (with a
  // value or a failure, both ignored), on `executor`. When the executor refuses
  // the body, the refusal fails the task.
  static TaskSubmitter after(std::shared_ptr<const StageBase> stage, ExecutorPtr executor);

  void close() override;
  JarBindingResultPtr await() override;
  bool cancel(bool mayInterrupt) override;
  bool completed() const override;
  std::shared_ptr<const CompletionStage<JarBindingResultPtr>> completion() override;
  const ExecutorPtr& continuationExecutor() const override { return continuationExecutor_; }
  std::shared_ptr<const CompletionStage<void>> ownedTermination() const override { return ownedTermination_; }

 private:
  FutureBindingTask(std::shared_ptr<Cancellable> future, std::shared_ptr<const CompletionStage<void>> ownedTermination,
                    ExecutorPtr continuationExecutor, std::shared_ptr<const CompletionStage<HostValue>> sourceFuture,
                    Converter converter);

  const std::shared_ptr<Cancellable> future_;
  const std::shared_ptr<const CompletionStage<void>> ownedTermination_;
  const ExecutorPtr continuationExecutor_;
  const std::shared_ptr<const CompletionStage<HostValue>> sourceFuture_;
  const std::shared_ptr<const Converter> converter_;
  const std::shared_ptr<CompletableFuture<JarBindingResultPtr>> result_;
  const std::shared_ptr<const CompletionStage<JarBindingResultPtr>> resultView_;
  std::mutex monitor_;
  bool attached_ = false;  // guarded by monitor_
};

std::string_view enumName(FutureBindingTask::ExecutionPhase phase) noexcept;

inline constexpr std::array kExecutionPhases{FutureBindingTask::ExecutionPhase::WAITING,
                                             FutureBindingTask::ExecutionPhase::RUNNING,
                                             FutureBindingTask::ExecutionPhase::FINISHED};

}  // namespace vesk::core::execution
