#pragma once
// The interpreter stack trace of guest failures. While a VeskGuestException
// unwinds, every guest function root it leaves adds one element (innermost
// first): the raising node for the innermost frame, and for every outer frame
// the call node through which the failure came out of the callee. The run
// takes the trace when it translates the failure.
//
// Every prepared program has a recorder of its own, which its runs' states
// hand to the nodes as their trace hooks. A recorder keeps the trace under
// construction per thread together with the failure it belongs to (held as
// an exception_ptr, so its address cannot be reused by a later failure while
// the trace refers to it).

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>

#include "runtime/interpreter/failure_translation.hpp"
#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/nodes/node.hpp"

namespace vesk::interpreter {

// The trace recorder of one prepared program's runs (see the top of this
// header); safe to use from every thread.
class GuestTraceRecorder : public GuestTraceHooks {
 public:
  // Inside a handler of `failure`: the failure leaves the frame of `root`.
  void leaveRoot(const values::VeskGuestException& failure, const values::RuntimeLocation* root,
                 const std::string* rootName) const override;
  // Inside a handler of `failure`: the failure leaves the call node `site`.
  void leaveCallSite(const values::VeskGuestException& failure, const values::RuntimeLocation* site) const override;
  // Inside a handler of `failure`: the trace this recorder recorded for it on
  // the calling thread (empty when none was), and that record is cleared.
  GuestStackTrace take(const values::VeskGuestException& failure) const;

 private:
  struct Record {
    std::exception_ptr failure;
    GuestStackTrace trace;
    // The call node of the frame the failure is in, once it left a callee.
    const values::RuntimeLocation* site = nullptr;
    void clear() noexcept;
  };
  // The calling thread's record (made on its first failure).
  Record& record() const;

  mutable std::mutex mutex_;
  mutable std::unordered_map<std::thread::id, Record> records_;
};

// The call target of one guest function root as the program hands it out.
// The root records its own frame in the trace of a guest failure that leaves
// it, so that call sites that know the root enter it directly.
class TracedRoot final : public values::ValueCallTarget {
 public:
  // A null-pointer failure "root" when the root is absent.
  explicit TracedRoot(std::shared_ptr<FunctionRootNode> root);
  Value call(std::span<const FrameArgument> arguments) const override;
  Value callWithValues(const values::CallValues& frame) const override;
  using ValueCallTarget::callWithValues;
  // The root itself: a caller that keeps the target calls the root.
  const values::ValueCallTarget& entry() const noexcept override { return *root_; }
  const FunctionRootNode& root() const noexcept { return *root_; }
  FunctionRootNode& mutableRoot() const noexcept { return *root_; }

 private:
  std::shared_ptr<FunctionRootNode> root_;
};

// Wraps a node that calls guest code (a call, a construction, an intrinsic
// that may call back) so that a guest failure coming out of it records the
// node as the call site of its frame. Takes the place of the node it wraps.
class TracedCallSite final : public ExpressionNode {
 public:
  // A null-pointer failure "call" when the node is absent.
  explicit TracedCallSite(ExpressionPtr call);
  Value execute(Frame& frame) const override;

 private:
  Value run(Frame& frame) const { return call_->execute(frame); }
  ExpressionPtr call_;
};

// The same for a statement that calls guest code itself (a for-each loop,
// whose iterator calls are dispatched): the statement is the call site.
class TracedStatementSite final : public StatementNode {
 public:
  // A null-pointer failure "statement" when the statement is absent.
  explicit TracedStatementSite(StatementPtr statement);
  Completion executeVoid(Frame& frame) const override;

 private:
  Completion run(Frame& frame) const { return statement_->executeVoid(frame); }
  StatementPtr statement_;
};

// The root of a function value made from a method reference, traced like a
// function root (in the trace hooks of the run that calls it): its frame has
// no name and stands at the root.
class TracedMethodReference final : public values::CallTarget {
 public:
  // A null-pointer failure "root" when the root is absent.
  explicit TracedMethodReference(std::shared_ptr<const MethodReferenceRootNode> root);
  Value call(std::span<const FrameArgument> arguments) const override;
  const MethodReferenceRootNode& root() const noexcept { return *root_; }

 private:
  std::shared_ptr<const MethodReferenceRootNode> root_;
};

// The method references of a program's closures: traced roots over method
// reference roots, one per referenced slot, source declaration and argument
// counts for as long as the program lives. A closure made again at the same
// place shares its root; and the root outlives every closure over it, since a
// failure raised inside it keeps the root as its place until the failure is
// reported, which may be after the closure is gone.
class TracedMethodReferences final : public values::MethodReferenceFactory {
 public:
  values::CallTargetPtr methodReference(const DefinitionId& slot,
                                        const std::optional<DefinitionOccurrenceId>& occurrence,
                                        std::size_t receiverTypeArguments, std::size_t reifiedArguments) const override;

 private:
  struct Key {
    DefinitionId slot;
    std::optional<DefinitionOccurrenceId> occurrence;
    std::size_t receiverTypeArguments;
    std::size_t reifiedArguments;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };
  mutable std::mutex lock_;
  mutable std::unordered_map<Key, values::CallTargetPtr, KeyHash> roots_;
};

}  // namespace vesk::interpreter
