/*
 * Adapts the token engine and the XML engine to the common interface that turns a shape into a
 * reader or writer plan. A format object makes the plan, and the plan later runs its engine with
 * the text or value, execution state and location of that one call. Token plans hand the shape to
 * their runtime on every call, while XML plans carry a layout already compiled from it. Plan
 * members are set in the constructor and not changed by a read or write.
 */
#include "runtime/interpreter/serialization/data_formats.hpp"

#include <memory>
#include <utility>

#include "runtime/interpreter/serialization/token_data_runtime.hpp"
#include "runtime/interpreter/serialization/xml_data_runtime.hpp"
#include "runtime/interpreter/serialization/xml_plan.hpp"

namespace vesk::interpreter::serialization {

namespace {

class TokenReaderPlan final : public CompiledReaderPlan {
 public:
  TokenReaderPlan(const TokenDataRuntime& runtime, ShapePtr shape) : runtime_(runtime), shape_(std::move(shape)) {}
  Value read(const values::GuestString& source, const ExecutionState& state,
             const RuntimeLocation* node) const override {
    return runtime_.decode(source, shape_, state, node);
  }

 private:
  // Not owned: the runtime must outlive the plan. The reference binds to the runtime itself, so
  // the plan does not depend on the format object that made it.
  const TokenDataRuntime& runtime_;
  ShapePtr shape_;
};

class TokenWriterPlan final : public CompiledWriterPlan {
 public:
  TokenWriterPlan(const TokenDataRuntime& runtime, ShapePtr shape) : runtime_(runtime), shape_(std::move(shape)) {}
  Value write(const Value& value, const ExecutionState& state, const RuntimeLocation* node) const override {
    return runtime_.encode(value, shape_, state, node);
  }

 private:
  const TokenDataRuntime& runtime_;
  ShapePtr shape_;
};

// JSON and YAML differ here only in the runtime passed to the constructor.
class TokenDataFormat final : public DataFormat {
 public:
  explicit TokenDataFormat(const TokenDataRuntime& runtime) : runtime_(runtime) {}
  std::shared_ptr<const CompiledReaderPlan> compileReader(const ShapePtr& shape,
                                                          const SerializationRuntime&) const override {
    // The shape is stored without being looked at, so a shape that the engine rejects shows up in
    // read, not here.
    return std::make_shared<TokenReaderPlan>(runtime_, shape);
  }
  std::shared_ptr<const CompiledWriterPlan> compileWriter(const ShapePtr& shape,
                                                          const SerializationRuntime&) const override {
    return std::make_shared<TokenWriterPlan>(runtime_, shape);
  }
  // Returns the exception instead of throwing it; raising it is left to the caller.
  VeskThrownException shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                   const RuntimeLocation* node) const override {
    return runtime_.shapeFailure(failure, state, node);
  }

 private:
  const TokenDataRuntime& runtime_;
};

class XmlReaderPlan final : public CompiledReaderPlan {
 public:
  // The plan must not be null, since read dereferences it without a check.
  explicit XmlReaderPlan(std::shared_ptr<const XmlPlan> plan) : plan_(std::move(plan)) {}
  Value read(const values::GuestString& source, const ExecutionState& state,
             const RuntimeLocation* node) const override {
    return XmlDataRuntime::decode(source, *plan_, state, node);
  }

 private:
  std::shared_ptr<const XmlPlan> plan_;
};

class XmlWriterPlan final : public CompiledWriterPlan {
 public:
  explicit XmlWriterPlan(std::shared_ptr<const XmlPlan> plan) : plan_(std::move(plan)) {}
  Value write(const Value& value, const ExecutionState& state, const RuntimeLocation* node) const override {
    return XmlDataRuntime::encode(value, *plan_, state, node);
  }

 private:
  std::shared_ptr<const XmlPlan> plan_;
};

// Each plan has its XML layout of its own, compiled from the shape.
class XmlDataFormat final : public DataFormat {
 public:
  std::shared_ptr<const CompiledReaderPlan> compileReader(const ShapePtr& shape,
                                                          const SerializationRuntime& serialization) const override {
    // The layout is compiled before the plan object exists, so an exception from the compile
    // leaves through this call and no reader is made.
    return std::make_shared<XmlReaderPlan>(XmlPlan::compile(shape, serialization));
  }
  std::shared_ptr<const CompiledWriterPlan> compileWriter(const ShapePtr& shape,
                                                          const SerializationRuntime& serialization) const override {
    return std::make_shared<XmlWriterPlan>(XmlPlan::compile(shape, serialization));
  }
  VeskThrownException shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                   const RuntimeLocation* node) const override {
    return XmlDataRuntime::shapeFailure(failure, state, node);
  }
};

}  // namespace

// The static is built on the first call, with concurrent first calls synchronised by the language,
// and later calls return the same object.
const DataFormat& jsonFormat() {
  static const TokenDataFormat format(TokenDataRuntime::json());
  return format;
}

const DataFormat& yamlFormat() {
  static const TokenDataFormat format(TokenDataRuntime::yaml());
  return format;
}

const DataFormat& xmlFormat() {
  // No runtime is passed in because the XML engine is reached through static functions and the
  // format has no fields.
  static const XmlDataFormat format;
  return format;
}

}  // namespace vesk::interpreter::serialization
