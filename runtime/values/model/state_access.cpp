/*
 * Routes reads and writes of object state either to the live object or to the thread's current
 * transaction. One thread-local pointer decides this afresh on each call, so the same cell can
 * answer differently once a transaction opens or closes. The destructors consult it too, so that
 * staged work does not outlive its target.
 */
#include "runtime/values/model/state_access.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::values {

namespace detail {
constinit thread_local StateTransactionAccess* currentTransaction = nullptr;
}  // namespace detail

void setCurrentStateTransaction(StateTransactionAccess* transaction) noexcept {
  detail::currentTransaction = transaction;
}

// The derived storage is already destroyed here, so forget can rely on this object's address but
// not on its contents or overrides.
StorageBase::~StorageBase() {
  if (detail::currentTransaction) detail::currentTransaction->forget(*this);
}

StateCell::~StateCell() {
  if (detail::currentTransaction) detail::currentTransaction->forget(*this);
}

ConfigurationMap::~ConfigurationMap() {
  if (detail::currentTransaction) detail::currentTransaction->forget(*this);
}

CellValue stateCellView(const StateCell& cell) {
  if (detail::currentTransaction) return detail::currentTransaction->cellView(cell);
  return cell.stored();
}

void stateCellWrite(StateCell& cell, CellValue value) {
  if (detail::currentTransaction) {
    detail::currentTransaction->cellWrite(cell, std::move(value));
    return;
  }
  cell.store(std::move(value));
}

ConfigurationMap& stateStorage(ConfigurationMap& map) {
  return detail::currentTransaction ? detail::currentTransaction->storage(map) : map;
}

void afterStateCommit(std::function<void()> action) {
  if (detail::currentTransaction) {
    detail::currentTransaction->afterCommit(std::move(action));
    return;
  }
  action();
}

StateTransactionAccess& prepareState(const std::vector<Value>& roots, const RunServices* execution) {
  const StateTransactionOpener* opener = execution ? execution->stateTransactions() : nullptr;
  // Thrown before open is called, so the thread's current transaction stays as it was.
  if (!opener) throw core::IllegalStateFailure("runtime state transactions are unavailable");
  return opener->open(roots, *execution);
}

bool migrating(const void* scheduler) noexcept {
  if (!detail::currentTransaction) return false;
  const RunServices* execution = detail::currentTransaction->execution();
  // The scheduler is compared by address only; a migrating transaction of another run's scheduler
  // gives false.
  return execution && execution->callbackScheduler() == scheduler && detail::currentTransaction->holdsMigration();
}

}  // namespace vesk::values
