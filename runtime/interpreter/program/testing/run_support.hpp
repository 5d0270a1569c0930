#pragma once
// Running small prepared programs in tests: a value factory whose host
// failures stay host failures, a context, intrinsic operations made from
// lambdas, and stand-ins for the list intrinsics the tests need (the real
// ones live in the intrinsics layer).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/execution/context.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::testing {

// Host failures stay host failures: enough for programs that never reach the
// bridge. A factory made with Thrown::MARKED raises a failure handed to guest
// code as the illegal-state failure "thrown to the guest: <message>" instead,
// so that a test tells it from a host failure that escaped.
class PlainValues final : public GuestValueFactory {
 public:
  enum class Thrown : std::uint8_t { AS_IS, MARKED };
  explicit PlainValues(Thrown thrown = Thrown::AS_IS) noexcept : thrown_(thrown) {}

  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation*) const override {
    if (thrown_ == Thrown::MARKED) {
      throw core::IllegalStateFailure("thrown to the guest: " + failure.message().value_or(""));
    }
    failure.raise();
  }
  Value enumValue(const ExecutionState&, const CoreTypePtr&, std::string_view) const override { return Value::null(); }
  Value invokeHost(const ExecutionState&, const values::HostObject&, const Value&, const std::string&,
                   std::span<const Value>, const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    throw core::UnsupportedOperationFailure("no host members in this test");
  }
  void writeHostField(const ExecutionState&, const values::HostObject&, const std::string&,
                      const Value&) const override {
    throw core::UnsupportedOperationFailure("no host members in this test");
  }

 private:
  Thrown thrown_;
};

inline ExecutableProgram::Setup setup() {
  ExecutableProgram::Setup setup;
  setup.values = std::make_shared<const PlainValues>();
  return setup;
}

inline std::shared_ptr<const core::execution::ExecutionContext> context(
    std::shared_ptr<core::execution::TextWriter> output = nullptr) {
  core::execution::ExecutionContext::Builder builder;
  if (output) builder.output(std::move(output));
  return builder.build();
}

// A context whose cancellation signal counts its reads in `reads` and
// reports a cancellation from read `reportAt` on (never for 0).
inline std::shared_ptr<const core::execution::ExecutionContext> countingCancellation(std::shared_ptr<int> reads,
                                                                                     int reportAt) {
  core::execution::ExecutionContext::Builder builder;
  builder.cancellation([reads, reportAt] { return ++*reads >= reportAt && reportAt > 0; });
  return builder.build();
}

// An intrinsic operation that runs a lambda on (receiver, arguments, state).
class LambdaOperation final : public IntrinsicCall {
 public:
  using Body =
      std::function<Value(const Value& receiver, std::span<const Value> arguments, const values::RunServices* state)>;
  explicit LambdaOperation(Body body) : body_(std::move(body)) {}
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*,
                const values::RunServices* state) const override {
    return body_(receiver, arguments, state);
  }

 private:
  Body body_;
};

inline void addOperation(IntrinsicTable& table, core::abi::IntrinsicId id, LambdaOperation::Body body) {
  table.add(id, std::make_shared<const LambdaOperation>(std::move(body)));
}

// Iterates a snapshot of a list.
class SnapshotIterator final : public values::HostIterator {
 public:
  explicit SnapshotIterator(std::vector<Value> elements) : elements_(std::move(elements)) {}
  bool hasNext() override { return next_ < elements_.size(); }
  Value next() override { return elements_.at(next_++); }
  void forEachChild(const values::ChildVisitor& visit) const override {
    for (const auto& element : elements_) values::visitValue(element, visit);
  }
  void dropChildren() override { elements_.clear(); }

 private:
  std::vector<Value> elements_;
  std::size_t next_ = 0;
};

// LIST_ITERATOR, ITERATOR_HAS_NEXT, ITERATOR_NEXT and LIST_INDEX_READ.
inline void addListOperations(IntrinsicTable& table) {
  using core::abi::IntrinsicId;
  addOperation(table, IntrinsicId::LIST_ITERATOR, [](const Value& list, std::span<const Value>, auto) {
    return Value(values::makeRef<values::NativeIteratorValue>(
        core::ir::WellKnownTypes::integerType(),
        std::make_unique<SnapshotIterator>(list.as<values::ListValue>()->view())));
  });
  addOperation(table, IntrinsicId::ITERATOR_HAS_NEXT, [](const Value& iterator, std::span<const Value>, auto) {
    return Value::boolean(iterator.as<values::NativeIteratorValue>()->hasNext());
  });
  addOperation(table, IntrinsicId::ITERATOR_NEXT, [](const Value& iterator, std::span<const Value>, auto) {
    return iterator.as<values::NativeIteratorValue>()->next();
  });
  addOperation(table, IntrinsicId::LIST_INDEX_READ, [](const Value& list, std::span<const Value> arguments, auto) {
    return list.as<values::ListValue>()->view().at(static_cast<std::size_t>(arguments[0].asInteger()));
  });
}

// The integers of a guest list value.
inline std::vector<std::int32_t> integers(const Value& list) {
  std::vector<std::int32_t> out;
  for (const auto& element : list.as<values::ListValue>()->view()) out.push_back(element.asInteger());
  return out;
}

}  // namespace vesk::interpreter::testing
