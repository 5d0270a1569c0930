#pragma once
// The live-update capability of a run. No source of updates exists in this
// system: every run's context has none, so the runtime-update operations
// report that no update source exists.

namespace vesk::core::execution {

class ExecutionUpdates {
 public:
  virtual ~ExecutionUpdates() = default;
};

}  // namespace vesk::core::execution
