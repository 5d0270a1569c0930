#include "runtime/values/model/state_access.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::values {

namespace {
thread_local StateTransactionAccess* current = nullptr;

StateTransactionOpener& opener() {
  static StateTransactionOpener installed;
  return installed;
}
}  // namespace

StateTransactionAccess* currentStateTransaction() noexcept { return current; }
void setCurrentStateTransaction(StateTransactionAccess* transaction) noexcept { current = transaction; }

StorageBase::~StorageBase() {
  if (current) current->forget(*this);
}

StateCell::~StateCell() {
  if (current) current->forget(*this);
}

ConfigurationMap::~ConfigurationMap() {
  if (current) current->forget(*this);
}
void installStateTransactionOpener(StateTransactionOpener installed) { opener() = std::move(installed); }

CellValue stateCellView(const StateCell& cell) {
  if (current) return current->cellView(cell);
  return cell.stored();
}

void stateCellWrite(StateCell& cell, CellValue value) {
  if (current) {
    current->cellWrite(cell, std::move(value));
    return;
  }
  cell.store(std::move(value));
}

ConfigurationMap& stateStorage(ConfigurationMap& map) { return current ? current->storage(map) : map; }

void afterStateCommit(std::function<void()> action) {
  if (current) {
    current->afterCommit(std::move(action));
    return;
  }
  action();
}

StateTransactionAccess& prepareState(const std::vector<Value>& roots, const ExecutionState* execution) {
  if (!opener()) throw core::IllegalStateFailure("runtime state transactions are unavailable");
  StateTransactionAccess* opened = opener()(roots, execution);
  if (!opened) throw core::IllegalStateFailure("runtime state transactions are unavailable");
  return *opened;
}

bool migrating(const void* scheduler) noexcept {
  if (!current) return false;
  const ExecutionState* execution = current->execution();
  return execution && execution->callbackScheduler() == scheduler;
}

}  // namespace vesk::values
