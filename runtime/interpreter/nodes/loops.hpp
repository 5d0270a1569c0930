#pragma once
// For-each loops over builtin collections (through iteration intrinsics) and
// over guest objects that implement the iterable interface (through three
// dispatched calls), and the element producers of collection literals.

#include <memory>
#include <optional>
#include <vector>

#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/values/state/collections.hpp"

namespace vesk::interpreter {

// The run-time state of one execution of a loop, kept in the loop's hidden
// local while the loop runs.
class IterationState {
 public:
  IterationState(Value iterator, std::vector<Value>* target) : iterator_(std::move(iterator)), target_(target) {}
  const Value& iterator() const noexcept { return iterator_; }
  std::vector<Value>* target() const noexcept { return target_; }
  std::int32_t index() const noexcept { return index_; }
  void advance() noexcept { ++index_; }
  // The iterator, then the target's elements list when there is one.
  std::vector<Value> retainedValues() const;

 private:
  Value iterator_;
  std::vector<Value>* target_;
  std::int32_t index_ = 0;
};

class IteratorFactoryNode {
 public:
  virtual ~IteratorFactoryNode() = default;
  virtual Value create(const Frame& frame, const Value& iterable, const RuntimeLocation* loop) const = 0;
};

class IteratorCursorNode {
 public:
  virtual ~IteratorCursorNode() = default;
  virtual bool hasNext(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const = 0;
  virtual Value next(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const = 0;
};

namespace StatementNodes {

// Runs a list, array, range or map iterator intrinsic on the iterable.
class BuiltinIteratorFactory final : public IteratorFactoryNode {
 public:
  explicit BuiltinIteratorFactory(values::IntrinsicOperationPtr operation);
  Value create(const Frame& frame, const Value& iterable, const RuntimeLocation* loop) const override;
  // What the operation's iterator walks when it is the standard one of a
  // list or an array.
  IntrinsicCall::CursorSource cursorSource() const noexcept { return call_->cursorSource(); }

 private:
  values::IntrinsicOperationPtr operation_;
  const IntrinsicCall* call_;
};

class InterfaceIteratorFactory final : public IteratorFactoryNode {
 public:
  explicit InterfaceIteratorFactory(MethodDispatchNode dispatch) : dispatch_(std::move(dispatch)) {}
  Value create(const Frame& frame, const Value& iterable, const RuntimeLocation* loop) const override;

 private:
  MethodDispatchNode dispatch_;
};

// Runs the has-next and next intrinsics on a native iterator.
class BuiltinIteratorCursor final : public IteratorCursorNode {
 public:
  BuiltinIteratorCursor(values::IntrinsicOperationPtr hasNext, values::IntrinsicOperationPtr next);
  bool hasNext(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const override;
  Value next(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const override;
  // Whether both operations are the standard native iterator steps, so that
  // a loop may ask a native iterator itself.
  bool standardSteps() const noexcept;

 private:
  values::IntrinsicOperationPtr hasNext_;
  values::IntrinsicOperationPtr next_;
  const IntrinsicCall* hasNextCall_;
  const IntrinsicCall* nextCall_;
};

class InterfaceIteratorCursor final : public IteratorCursorNode {
 public:
  InterfaceIteratorCursor(MethodDispatchNode hasNext, MethodDispatchNode next)
      : hasNext_(std::move(hasNext)), next_(std::move(next)) {}
  bool hasNext(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const override;
  Value next(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const override;

 private:
  MethodDispatchNode hasNext_;
  MethodDispatchNode next_;
};

}  // namespace StatementNodes

class CollectionElementNode;

class IterationLoopNode {
 public:
  // What runs once per element: a statement (no target) or a collection
  // element that adds to the target.
  class Body {
   public:
    virtual ~Body() = default;
    [[nodiscard]] virtual Completion execute(Frame& frame, std::vector<Value>* target) const = 0;
  };
  class StatementBody;
  class ElementBody;

  IterationLoopNode(const RuntimeLocation* location, FrameBinding iteratorBinding, FrameBinding variableBinding,
                    std::optional<FrameBinding> indexBinding, ExpressionPtr iterable,
                    std::unique_ptr<const IteratorFactoryNode> factory,
                    std::unique_ptr<const IteratorCursorNode> cursor, std::unique_ptr<const Body> body);

  // Runs the loop. A break ends it (NORMAL); a return or yield of the body
  // is answered to the caller. The hidden local and the index local are
  // cleared on every way out.
  [[nodiscard]] Completion execute(Frame& frame, std::vector<Value>* target) const;

 private:
  template <class HasNext, class Next>
  Completion run(Frame& frame, IterationState& state, const core::execution::CancellationCheck* cancellation,
                 HasNext&& hasNext, Next&& next) const;
  // The cursor the standard iterator would walk, when the loop may walk it
  // itself: the iterator is the standard one of a list or an array, the
  // steps are the standard ones and the iterable is such a collection.
  std::optional<values::ListCursor> ownCursor(const Value& iterable) const;

  const RuntimeLocation* location_;  // the owning statement, for failures
  FrameBinding iteratorBinding_;
  FrameBinding variableBinding_;
  std::optional<FrameBinding> indexBinding_;
  ExpressionPtr iterable_;
  std::unique_ptr<const IteratorFactoryNode> factory_;
  std::unique_ptr<const IteratorCursorNode> cursor_;
  std::unique_ptr<const Body> body_;
  // The cursor runs the standard native iterator steps.
  bool nativeSteps_ = false;
  // With the standard steps: what the factory's iterator walks, when it is
  // the standard iterator of a list or an array.
  IntrinsicCall::CursorSource cursorSource_ = IntrinsicCall::CursorSource::NONE;
};

class IterationLoopNode::StatementBody final : public IterationLoopNode::Body {
 public:
  explicit StatementBody(StatementPtr statement);
  Completion execute(Frame& frame, std::vector<Value>* target) const override;

 private:
  StatementPtr statement_;
};

class CollectionElementNode {
 public:
  class Value;
  class Conditional;
  class Repeated;
  virtual ~CollectionElementNode() = default;
  // Adds the element's values (copies) to the target. A return or yield
  // raised inside a repeated element's body is answered.
  [[nodiscard]] virtual Completion collect(Frame& frame, std::vector<values::Value>& target) const = 0;
};
using CollectionElementPtr = std::unique_ptr<const CollectionElementNode>;

class IterationLoopNode::ElementBody final : public IterationLoopNode::Body {
 public:
  explicit ElementBody(CollectionElementPtr element);
  Completion execute(Frame& frame, std::vector<values::Value>* target) const override;

 private:
  CollectionElementPtr element_;
};

class CollectionElementNode::Value final : public CollectionElementNode {
 public:
  explicit Value(ExpressionPtr expression);
  Completion collect(Frame& frame, std::vector<values::Value>& target) const override;

 private:
  ExpressionPtr expression_;
};

class CollectionElementNode::Conditional final : public CollectionElementNode {
 public:
  Conditional(ExpressionPtr condition, CollectionElementPtr thenElement, CollectionElementPtr elseElement);
  Completion collect(Frame& frame, std::vector<values::Value>& target) const override;

 private:
  ExpressionPtr condition_;
  CollectionElementPtr thenElement_;
  CollectionElementPtr elseElement_;
};

class CollectionElementNode::Repeated final : public CollectionElementNode {
 public:
  explicit Repeated(std::unique_ptr<const IterationLoopNode> loop);
  Completion collect(Frame& frame, std::vector<values::Value>& target) const override;

 private:
  std::unique_ptr<const IterationLoopNode> loop_;
};

}  // namespace vesk::interpreter
