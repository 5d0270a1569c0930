/*
 * Collects the guest stack trace while a failure unwinds, and wraps roots and nodes so that they
 * report to it. Reports alternate: leaving a root appends an element, leaving a call site stores
 * the place of the next outer frame, and the next root uses that place up. If f calls g and g
 * fails, the trace is g at the raising node, then f at its call node. Recording and taking belong
 * inside a catch handler, since they compare the current exception with the one kept for the
 * thread.
 */
#include "runtime/interpreter/program/guest_trace.hpp"

#include <exception>

#include "runtime/core/ir/program.hpp"

namespace vesk::interpreter {

// Dropping the exception pointer may free the failure, after which its address can be reused, so
// the trace and site that belong to it have to go at the same time.
void GuestTraceRecorder::Record::clear() noexcept {
  failure = nullptr;
  trace.clear();
  site = nullptr;
}

// Reached only while a failure unwinds. A thread's entry lives as long as the
// recorder; it is emptied whenever its trace is taken.
GuestTraceRecorder::Record& GuestTraceRecorder::record() const {
  // The lock covers only the lookup. The reference stays usable afterwards because the map keeps
  // element addresses on a rehash, no entry is erased, and each thread works on its own entry.
  std::lock_guard lock(mutex_);
  return records_[std::this_thread::get_id()];
}

void GuestTraceRecorder::leaveRoot(const values::VeskGuestException& failure, const values::RuntimeLocation* root,
                                   const std::string* rootName) const {
  Record& current = record();
  // Rethrowing with `throw;` keeps the exception object, so the same failure compares equal in
  // each outer frame, while a newly thrown one starts a new trace.
  std::exception_ptr active = std::current_exception();
  const values::RuntimeLocation* location;
  if (!active || current.failure != active) {
    // A new failure: its own node is where the innermost frame stood.
    current.clear();
    current.failure = active;
    location = failure.location();
  } else {
    location = current.site;
  }
  current.trace.emplace_back(location, root, rootName ? std::optional<std::string>(*rootName) : std::nullopt);
  // Used up here, so that the next outer frame cannot inherit this place. If no call site reports
  // in between, that frame's element gets a null location.
  current.site = nullptr;
}

void GuestTraceRecorder::leaveCallSite(const values::VeskGuestException&, const values::RuntimeLocation* site) const {
  // A failure raised in this frame has not left a callee yet: the trace is empty or belongs to an
  // earlier failure. Nothing is stored then, and leaveRoot takes the failure's own location.
  Record& current = record();
  // Only the first call node after a callee's frame counts: enclosing call
  // nodes of the same frame (f(g()) failing in g) are not where it stood.
  if (current.site == nullptr && !current.trace.empty() && current.failure == std::current_exception()) {
    current.site = site;
  }
}

GuestStackTrace GuestTraceRecorder::take(const values::VeskGuestException&) const {
  Record& current = record();
  GuestStackTrace out;
  if (current.failure && current.failure == std::current_exception()) out = std::move(current.trace);
  // Clears on a mismatch too, so leftovers of another failure do not stay behind, and a second
  // take for the same failure gives an empty trace.
  current.clear();
  return out;
}

TracedRoot::TracedRoot(std::shared_ptr<FunctionRootNode> root) : root_(std::move(root)) {
  if (!root_) throw core::NullPointerFailure("root");
}

// The root records its own frame (through the trace hooks of the run).
Value TracedRoot::call(std::span<const FrameArgument> arguments) const { return root_->call(arguments); }

Value TracedRoot::callWithValues(const values::CallValues& frame) const { return root_->callWithValues(frame); }

namespace {
// The null check has to sit here because the base class needs the place before the constructor
// body runs. Bases are initialized before members, so the node has not yet been moved into
// `call_`.
NodePlace placeOf(const ExpressionPtr& call) {
  if (!call) throw core::NullPointerFailure("call");
  return call->place();
}
}  // namespace

TracedCallSite::TracedCallSite(ExpressionPtr call) : ExpressionNode(placeOf(call)), call_(std::move(call)) {}

Value TracedCallSite::execute(Frame& frame) const { return asCallSite<&TracedCallSite::run>(*this, frame); }

namespace {
NodePlace statementPlace(const StatementPtr& statement) {
  if (!statement) throw core::NullPointerFailure("statement");
  return statement->place();
}
}  // namespace

TracedStatementSite::TracedStatementSite(StatementPtr statement)
    : StatementNode(statementPlace(statement)), statement_(std::move(statement)) {}

Completion TracedStatementSite::executeVoid(Frame& frame) const {
  return asCallSite<&TracedStatementSite::run>(*this, frame);
}

TracedMethodReference::TracedMethodReference(std::shared_ptr<const MethodReferenceRootNode> root)
    : root_(std::move(root)) {
  if (!root_) throw core::NullPointerFailure("root");
}

Value TracedMethodReference::call(std::span<const FrameArgument> arguments) const {
  try {
    return root_->call(arguments);
  } catch (const values::VeskGuestException& failure) {
    // The run state travels as the first frame argument. With no arguments, or another kind of
    // value in that position, the exit is reported with null services.
    const auto* state = arguments.empty() ? nullptr : std::get_if<const values::RunServices*>(&arguments[0]);
    traceRootExit(failure, root_.get(), nullptr, state ? *state : nullptr);
    throw;
  }
}

// Combines the same four fields that equality compares. An absent occurrence adds 0; should a
// present one also hash to 0, equality still tells them apart.
std::size_t TracedMethodReferences::KeyHash::operator()(const Key& key) const noexcept {
  std::size_t h = core::ir::DefinitionIdHash{}(key.slot);
  h = h * 31 + (key.occurrence ? core::ir::DefinitionOccurrenceIdHash{}(*key.occurrence) : 0);
  h = h * 31 + key.receiverTypeArguments;
  return h * 31 + key.reifiedArguments;
}

values::CallTargetPtr TracedMethodReferences::methodReference(const DefinitionId& slot,
                                                              const std::optional<DefinitionOccurrenceId>& occurrence,
                                                              std::size_t receiverTypeArguments,
                                                              std::size_t reifiedArguments) const {
  const Key key{slot, occurrence, receiverTypeArguments, reifiedArguments};
  // Held from lookup to insertion, so two threads asking for the same key at once get the same
  // root.
  const std::lock_guard<std::mutex> hold(lock_);
  if (auto found = roots_.find(key); found != roots_.end()) return found->second;
  values::CallTargetPtr root =
      std::make_shared<const TracedMethodReference>(std::make_shared<const MethodReferenceRootNode>(
          slot, occurrence, static_cast<std::int32_t>(receiverTypeArguments),
          static_cast<std::int32_t>(reifiedArguments)));
  roots_.emplace(key, root);
  return root;
}

}  // namespace vesk::interpreter
