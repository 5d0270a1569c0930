#pragma once
// The mapper engine: for every pair of data format and guest type it compiles
// one reader plan and one writer plan from the type's serialization shape,
// keeps them for the program's life and runs them. The typed readers and
// writers of std.json, std.yaml and std.xml end here.
//
// Locks: the engine's own, then the serialization runtime's (taken inside a
// shape derivation). After the first call for a format and type, a read or a
// write costs one cache lookup under the engine's lock; plans run outside it.
// A failed derivation or compilation stores nothing, so a retry fails alike.
//
// A shape failure reaches the guest as the format's exception with the code
// prefix "VESK-SERIALIZATION-" swapped for the format's ("VESK-JSON-"),
// at the failure's path and the start location; every other failure (the
// format's own exceptions, internal errors) passes unchanged.

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/serialization/serialization_shapes.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

// Reads source text as a value of the plan's type.
class CompiledReaderPlan {
 public:
  virtual ~CompiledReaderPlan() = default;
  virtual Value read(const values::GuestString& source, const ExecutionState& state,
                     const RuntimeLocation* node) const = 0;
};

// Writes a value of the plan's type as text.
class CompiledWriterPlan {
 public:
  virtual ~CompiledWriterPlan() = default;
  virtual Value write(const Value& value, const ExecutionState& state, const RuntimeLocation* node) const = 0;
};

// One data format. Implementations are single objects that live as long as
// the process and keep no state of their own; a plan that needs more of the
// program than the shape (the annotations of its fields) asks `serialization`
// while it is compiled, under the engine's lock.
class DataFormat {
 public:
  virtual ~DataFormat() = default;
  virtual std::shared_ptr<const CompiledReaderPlan> compileReader(const ShapePtr& shape,
                                                                  const SerializationRuntime& serialization) const = 0;
  virtual std::shared_ptr<const CompiledWriterPlan> compileWriter(const ShapePtr& shape,
                                                                  const SerializationRuntime& serialization) const = 0;
  // The format's guest exception for a shape failure, for the caller to throw.
  virtual VeskThrownException shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                           const RuntimeLocation* node) const = 0;
};

class MapperEngine {
 public:
  explicit MapperEngine(const ProgramAnnotationRuntime& annotations) : serialization_(annotations) {}
  MapperEngine(const MapperEngine&) = delete;
  MapperEngine& operator=(const MapperEngine&) = delete;

  // The engine kept with the program of `annotations`.
  static MapperEngine& of(const ProgramAnnotationRuntime& annotations);

  Value read(const DataFormat& format, const core::ir::CoreTypePtr& type, const values::GuestString& source,
             const ExecutionState& state, const RuntimeLocation* node) const;
  Value write(const DataFormat& format, const core::ir::CoreTypePtr& type, const Value& value,
              const ExecutionState& state, const RuntimeLocation* node) const;

  // The cached plans, compiled on first use.
  std::shared_ptr<const CompiledReaderPlan> reader(const DataFormat& format, const core::ir::CoreTypePtr& type) const;
  std::shared_ptr<const CompiledWriterPlan> writer(const DataFormat& format, const core::ir::CoreTypePtr& type) const;

  const SerializationRuntime& serialization() const noexcept { return serialization_; }
  std::size_t readerPlans() const;
  std::size_t writerPlans() const;

 private:
  struct PlanKey {
    const DataFormat* format;
    core::ir::CoreTypePtr type;
    bool operator==(const PlanKey& other) const { return format == other.format && *type == *other.type; }
  };
  struct PlanKeyHash {
    std::size_t operator()(const PlanKey& key) const noexcept {
      return std::hash<const void*>{}(key.format) * 31 + key.type->hash();
    }
  };

  SerializationRuntime serialization_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<PlanKey, std::shared_ptr<const CompiledReaderPlan>, PlanKeyHash> readers_;
  mutable std::unordered_map<PlanKey, std::shared_ptr<const CompiledWriterPlan>, PlanKeyHash> writers_;
};

}  // namespace vesk::interpreter::serialization
