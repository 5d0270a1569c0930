// For-each loops over built-in collections through the registered iterator
// operations, as the prepared program runs them: the loop asks the native
// iterator itself, and must still see the collections' rules.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/interpreter/intrinsics/tests/collection_test_support.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/loops.hpp"

namespace vesk::interpreter::collection_testing {
namespace {

class NoRun final : public values::RunServices {
 public:
  const values::AnnotationRuntime* annotations() const noexcept override { return nullptr; }
  const void* callbackScheduler() const noexcept override { return nullptr; }
};

// The loop body: keeps the text form of the loop variable, then runs `step`
// with the element it was handed.
class Visit final : public StatementNode {
 public:
  Visit(std::vector<std::string>& seen, std::function<void(const Value&)> step)
      : StatementNode(NodePlace()), seen_(seen), step_(std::move(step)) {}
  Completion executeVoid(Frame& frame) const override {
    Value element = readValue(frame, FrameBinding(1, SlotKind::Object));
    seen_.push_back(form(element));
    if (step_) step_(element);
    return Completion::NORMAL;
  }

 private:
  std::vector<std::string>& seen_;
  std::function<void(const Value&)> step_;
};

// Runs `for (x in iterable) body` with the iterator of `iterator`.
void runLoop(IntrinsicId iterator, const Value& iterable, std::vector<std::string>& seen,
             std::function<void(const Value&)> step = nullptr) {
  IterationLoopNode loop(
      &site(), FrameBinding(0, SlotKind::Object), FrameBinding(1, SlotKind::Object), std::nullopt,
      std::make_unique<ExpressionNodes::Literal>(NodePlace(), iterable),
      std::make_unique<StatementNodes::BuiltinIteratorFactory>(operations().find(iterator)),
      std::make_unique<StatementNodes::BuiltinIteratorCursor>(operations().find(IntrinsicId::ITERATOR_HAS_NEXT),
                                                              operations().find(IntrinsicId::ITERATOR_NEXT)),
      std::make_unique<IterationLoopNode::StatementBody>(std::make_unique<Visit>(seen, std::move(step))));
  NoRun run;
  StackBlock<FrameSlot> slots(2);
  Frame frame(&run, slots.items());
  ASSERT_EQ(loop.execute(frame, nullptr), Completion::NORMAL);
}

TEST_F(CollectionTest, ForEachWalksListsAndArraysInOrder) {
  std::vector<std::string> seen;
  runLoop(IntrinsicId::LIST_ITERATOR, Value(list({1, 2, 3})), seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
  seen.clear();
  runLoop(IntrinsicId::ARRAY_ITERATOR, Value(ints<values::ArrayValue>("Array", {4, 5})), seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"4", "5"}));
  seen.clear();
  runLoop(IntrinsicId::LIST_ITERATOR, Value(list({})), seen);
  EXPECT_TRUE(seen.empty());
}

TEST_F(CollectionTest, ForEachFailsItsNextStepOnceTheListChanged) {
  Value walked(list({1, 2, 3}));
  std::vector<std::string> seen;
  try {
    runLoop(IntrinsicId::LIST_ITERATOR, walked, seen,
            [&](const Value&) { call(IntrinsicId::LIST_ADD, walked, {integer(9)}); });
    FAIL() << "the loop went on over a changed list";
  } catch (const core::ConcurrentModificationFailure&) {
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1"}));
}

// A write to a list whose contents a copy shares replaces its buffer; the
// walk moves on to the new one and sees the write, the copy keeps its own.
TEST_F(CollectionTest, ForEachFollowsAListWhoseSharedContentsWereReplaced) {
  Value walked(list({1, 2, 3}));
  Value copy;
  std::vector<std::string> seen;
  runLoop(IntrinsicId::LIST_ITERATOR, walked, seen, [&](const Value& element) {
    if (form(element) != "1") return;
    copy = values::copy(walked);
    call(IntrinsicId::LIST_INDEX_WRITE, walked, {integer(1), integer(9)});
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "9", "3"}));
  EXPECT_EQ(form(copy), "[1, 2, 3]");
}

TEST_F(CollectionTest, ForEachVariableHoldsACopyOfTheElement) {
  Value inner(list({1}));
  auto outer = values::makeRef<values::ListValue>(builtin("List", {builtin("List", {integerType()})}));
  outer->write().push_back(inner);
  std::vector<std::string> seen;
  runLoop(IntrinsicId::LIST_ITERATOR, Value(outer), seen,
          [](const Value& element) { call(IntrinsicId::LIST_ADD, element, {integer(2)}); });
  EXPECT_EQ(seen, (std::vector<std::string>{"[1]"}));
  EXPECT_EQ(form(inner), "[1]");
}

}  // namespace
}  // namespace vesk::interpreter::collection_testing
