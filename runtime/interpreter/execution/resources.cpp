#include "runtime/interpreter/execution/resources.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vesk::interpreter {

ManagedResource::ManagedResource(std::weak_ptr<ResourceScope> scope, std::string name, const HostResourcePtr& host,
                                 bool borrowed, std::weak_ptr<const void> owner)
    : scope_(std::move(scope)),
      name_(std::move(name)),
      weakHost_(host),
      borrowed_(borrowed),
      owner_(std::move(owner)),
      strongHost_(borrowed ? nullptr : host) {}

HostResourcePtr ManagedResource::host() const {
  std::lock_guard guard(mutex_);
  if (strongHost_) return strongHost_;
  // A closed host object is never lent again, even while a value keeps it alive.
  if (!closed_) {
    if (auto host = weakHost_.lock()) return host;
  }
  throw core::IllegalStateFailure("closed resource is unavailable");
}

values::HostObject ManagedResource::hostValue() const { return host(); }

bool ManagedResource::closed() const {
  std::lock_guard guard(mutex_);
  return closed_;
}

core::FailurePtr ManagedResource::failure() const {
  std::exception_ptr failure;
  {
    std::lock_guard guard(mutex_);
    failure = failure_;
  }
  if (!failure) return nullptr;
  try {
    std::rethrow_exception(failure);
  } catch (...) {
    return core::currentFailure();
  }
}

void ManagedResource::leaveScope() const {
  if (auto scope = scope_.lock()) scope->removeFromCloseList(this);
}

void ManagedResource::close() {
  HostResourcePtr host;
  {
    std::lock_guard guard(mutex_);
    if (borrowed_) throw core::IllegalStateFailure("borrowed resource must be closed by its owner");
    if (closed_) {
      if (failure_) std::rethrow_exception(failure_);
      return;
    }
    closed_ = true;
    leaveScope();
    host = std::move(strongHost_);
  }
  if (!host) return;
  // The host close runs without our lock (see the header): a close that
  // re-enters guest code must not hold up threads that only look at the
  // resource.
  core::FailurePtr hostFailure = core::failureOf([&] { host->close(); });
  host.reset();
  if (!hostFailure) return;
  std::exception_ptr failure = std::make_exception_ptr(ResourceCloseException(name_, std::move(hostFailure)));
  {
    std::lock_guard guard(mutex_);
    if (!failure_) failure_ = failure;
    failure = failure_;
  }
  std::rethrow_exception(failure);
}

void ManagedResource::closedExternally() {
  HostResourcePtr dropped;  // released after the lock, in case it is the last reference
  std::lock_guard guard(mutex_);
  if (closed_) return;
  closed_ = true;
  leaveScope();
  dropped = std::move(strongHost_);
}

std::shared_ptr<ResourceScope> ResourceScope::create() { return std::shared_ptr<ResourceScope>(new ResourceScope()); }

ManagedResourcePtr ResourceScope::findLocked(const HostResource* resource) {
  auto found = identities_.find(IdentityKey{resource});
  if (found == identities_.end()) return nullptr;
  if (found->second->weakHost_.expired()) {
    // The address belongs to a new object now; the old record is gone.
    identities_.erase(found);
    return nullptr;
  }
  return found->second;
}

void ResourceScope::dropReleasedLocked() {
  if (identities_.size() < sweepAt_) return;
  std::erase_if(identities_, [](const auto& entry) { return entry.second->weakHost_.expired(); });
  sweepAt_ = std::max(kFirstSweep, identities_.size() * 2);
}

ManagedResourcePtr ResourceScope::registerResource(const std::string& name, const HostResourcePtr& resource) {
  std::lock_guard guard(mutex_);
  if (closed_) throw core::IllegalStateFailure("resource scope is closed");
  if (!resource) throw core::NullPointerFailure("resource");
  dropReleasedLocked();
  if (auto existing = findLocked(resource.get())) return existing;
  ManagedResourcePtr record(new ManagedResource(weak_from_this(), name, resource, false, {}));
  registrations_.push_back(record);
  identities_.emplace(IdentityKey{resource.get()}, record);
  return record;
}

ManagedResourcePtr ResourceScope::borrow(const std::string& name, const HostResourcePtr& resource,
                                         const std::shared_ptr<const void>& owner) {
  std::lock_guard guard(mutex_);
  if (closed_) throw core::IllegalStateFailure("resource scope is closed");
  if (!resource) throw core::NullPointerFailure("resource");
  if (!owner) throw core::NullPointerFailure("owner");
  if (auto existing = findLocked(resource.get())) return existing;
  ManagedResourcePtr record(new ManagedResource(weak_from_this(), name, resource, true, owner));
  identities_.emplace(IdentityKey{resource.get()}, record);
  return record;
}

void ResourceScope::removeFromCloseList(const ManagedResource* resource) {
  std::lock_guard guard(mutex_);
  // Resources mostly close in the reverse order of their registration (a
  // view's nodes as it unmounts them), so the search starts at the end: the
  // record is then found and erased in constant time instead of after a scan
  // of nearly the whole list.
  auto found = std::find_if(registrations_.rbegin(), registrations_.rend(),
                            [resource](const ManagedResourcePtr& record) { return record.get() == resource; });
  if (found != registrations_.rend()) registrations_.erase(std::next(found).base());
}

void ResourceScope::close() {
  std::vector<ManagedResourcePtr> records;
  {
    std::lock_guard guard(mutex_);
    if (closed_) return;
    closed_ = true;
    records.assign(registrations_.rbegin(), registrations_.rend());
    registrations_.clear();
    identities_.clear();
  }
  // Every resource is attempted whatever the others do, so that one failing
  // close cannot leave the rest of the run's resources open.
  std::exception_ptr first;
  for (const auto& record : records) {
    try {
      record->close();
    } catch (...) {
      if (!first) {
        first = std::current_exception();
        continue;
      }
      core::FailurePtr later = core::currentFailure();
      try {
        std::rethrow_exception(first);
      } catch (core::Failure& failure) {
        failure.addSuppressed(std::move(later));
      } catch (...) {
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

bool ResourceScope::closed() const {
  std::lock_guard guard(mutex_);
  return closed_;
}

std::size_t ResourceScope::openCount() const {
  std::lock_guard guard(mutex_);
  return registrations_.size();
}

std::size_t ResourceScope::recordCount() const {
  std::lock_guard guard(mutex_);
  return identities_.size();
}

}  // namespace vesk::interpreter
