#pragma once
// The interpreter stack trace of guest failures. While a VeskGuestException
// unwinds, every guest function root it leaves adds one element (innermost
// first): the raising node for the innermost frame, and for every outer frame
// the call node through which the failure came out of the callee. The run
// takes the trace when it translates the failure.
//
// The trace under construction is kept per thread together with the failure
// it belongs to (held as an exception_ptr, so its address cannot be reused by
// a later failure while the trace refers to it).

#include <exception>
#include <memory>
#include <span>
#include <string>

#include "runtime/interpreter/failure_translation.hpp"
#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/nodes/node.hpp"

namespace vesk::interpreter {

class GuestTraceRecorder {
 public:
  GuestTraceRecorder() = delete;

  // Inside a handler of `failure`: the failure leaves the frame of `root`.
  static void leaveRoot(const values::VeskGuestException& failure, const values::RuntimeLocation* root,
                        const std::string* rootName);
  // Inside a handler of `failure`: the failure leaves the call node `site`.
  static void leaveCallSite(const values::VeskGuestException& failure, const values::RuntimeLocation* site);
  // Inside a handler of `failure`: the trace recorded for it (empty when none
  // was), and the thread's record is cleared.
  static GuestStackTrace take(const values::VeskGuestException& failure);
  // Makes `trace` the thread's record for `failure` again (after other
  // failures were raised and handled while it was pending).
  static void restore(std::exception_ptr failure, GuestStackTrace trace);
};

// The call target of one guest function root as the program hands it out.
// The root records its own frame in the trace of a guest failure that leaves
// it, so that call sites that know the root enter it directly.
class TracedRoot final : public values::CallTarget {
 public:
  // A null-pointer failure "root" when the root is absent.
  explicit TracedRoot(std::shared_ptr<FunctionRootNode> root);
  Value call(std::span<const FrameArgument> arguments) const override;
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
  StatementPtr statement_;
};

// The root of a function value made from a method reference, traced like a
// function root: its frame has no name and stands at the root.
class TracedMethodReference final : public values::CallTarget {
 public:
  // A null-pointer failure "root" when the root is absent.
  explicit TracedMethodReference(std::shared_ptr<const MethodReferenceRootNode> root);
  Value call(std::span<const FrameArgument> arguments) const override;
  const MethodReferenceRootNode& root() const noexcept { return *root_; }

 private:
  std::shared_ptr<const MethodReferenceRootNode> root_;
};

// Installs the trace recorder as the nodes' trace hooks and makes the
// closures' method references traced roots (once per process).
void installTracedMethodReferences();

}  // namespace vesk::interpreter
