/*
 * Runs typed reads and writes through plans that are compiled on first use and cached by format
 * and type. read() and write() fetch a plan from reader() or writer(), run it, and turn a
 * ShapeException into the format's guest exception. One mutex guards both caches.
 */
#include "runtime/interpreter/serialization/mapper_engine.hpp"

namespace vesk::interpreter::serialization {

namespace {

// The tag the engine is kept under in the program's attachments.
constexpr char kEngineTag = 0;

}  // namespace

// The attachment is stored as void, so the cast back must name the same type that the callback
// creates.
MapperEngine& MapperEngine::of(const ProgramAnnotationRuntime& annotations) {
  std::shared_ptr<void> engine = annotations.attachment(&kEngineTag, [&annotations] {
    return std::static_pointer_cast<void>(std::make_shared<MapperEngine>(annotations));
  });
  // The program keeps the engine for as long as it lives.
  return *static_cast<MapperEngine*>(engine.get());
}

Value MapperEngine::read(const DataFormat& format, const core::ir::CoreTypePtr& type, const values::GuestString& source,
                         const ExecutionState& state, const RuntimeLocation* node) const {
  try {
    // Fetching the plan inside the try block also covers shape failures raised while it is
    // compiled. The returned pointer keeps the plan alive during the read.
    return reader(format, type)->read(source, state, node);
  } catch (const ShapeException& failure) {
    format.shapeFailure(failure, state, node).raise();
  }
}

Value MapperEngine::write(const DataFormat& format, const core::ir::CoreTypePtr& type, const Value& value,
                          const ExecutionState& state, const RuntimeLocation* node) const {
  try {
    return writer(format, type)->write(value, state, node);
  } catch (const ShapeException& failure) {
    format.shapeFailure(failure, state, node).raise();
  }
}

std::shared_ptr<const CompiledReaderPlan> MapperEngine::reader(const DataFormat& format,
                                                               const core::ir::CoreTypePtr& type) const {
  // Held through compilation, so a second thread wanting the same plan waits and then finds it.
  // The mutex is not recursive: compileReader() must not call back into this engine's reader() or
  // writer().
  std::lock_guard<std::mutex> hold(mutex_);
  PlanKey key{&format, type};
  if (auto found = readers_.find(key); found != readers_.end()) return found->second;
  auto plan = format.compileReader(serialization_.shape(type), serialization_);
  readers_.emplace(std::move(key), plan);
  return plan;
}

std::shared_ptr<const CompiledWriterPlan> MapperEngine::writer(const DataFormat& format,
                                                               const core::ir::CoreTypePtr& type) const {
  std::lock_guard<std::mutex> hold(mutex_);
  // Formats match by address and types by value, so equal types held by different pointers share a
  // plan.
  PlanKey key{&format, type};
  if (auto found = writers_.find(key); found != writers_.end()) return found->second;
  auto plan = format.compileWriter(serialization_.shape(type), serialization_);
  writers_.emplace(std::move(key), plan);
  return plan;
}

std::size_t MapperEngine::readerPlans() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return readers_.size();
}

std::size_t MapperEngine::writerPlans() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return writers_.size();
}

}  // namespace vesk::interpreter::serialization
