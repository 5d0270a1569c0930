#pragma once
// The run's host resources: host objects that must be closed (files, HTTP
// responses, WebSocket connections, host streams, host tasks, subscriptions).
//
// Each one is wrapped in a ManagedResource recorded in the run's
// ResourceScope. An owned resource is closed by the scope at the end of the
// run unless the guest closed it before; a borrowed one belongs to an owner
// object that lends it, and the run never closes it. Identity, not equality,
// decides whether two host objects are the same resource; the scope holds
// them weakly except for what it owns.
//
// Locks: every scope operation holds the scope's mutex, every resource
// operation the resource's mutex, always the resource's before its scope's.
// Neither is held while a host object is closed: a host close may re-enter
// guest code (and so wait for the execution lock) or touch the same resource
// from another thread, and holding a resource lock across it could deadlock
// with the execution thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_platform_types.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

// A host object with a close operation. Host classes that own something to
// release implement it; the scope identifies a resource by the address of
// this interface. It is a java.lang.AutoCloseable, so a host call that takes
// one (a binding stub casting to HostAutoCloseable) takes a resource.
class HostResource : public core::execution::HostAutoCloseable {
 public:
  virtual void close() = 0;
  // A resource's host type, unless its class names a more precise one.
  core::execution::HostClassPtr hostClass() const override { return core::execution::host_classes::autoCloseable(); }
};

using HostResourcePtr = std::shared_ptr<HostResource>;

// The failure of a host close: "failed to close " and the resource's name,
// with the host failure as cause. A host failure, never a guest exception.
class ResourceCloseException final : public core::FailureKind<ResourceCloseException, core::RuntimeFailure> {
 public:
  ResourceCloseException(const std::string& name, core::FailurePtr cause,
                         ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current())
      : FailureKind("failed to close " + name, std::move(cause), where) {}
  std::string_view hostTypeName() const noexcept override { return "dev.vesk.runtime.ResourceCloseException"; }
};

class ResourceScope;

class ManagedResource final : public values::ManagedResource {
 public:
  ManagedResource(const ManagedResource&) = delete;
  ManagedResource& operator=(const ManagedResource&) = delete;

  // The host object of an open resource: the owned one, or the weakly held
  // one of a borrowed resource while its lender keeps it alive. Fails with an
  // illegal-state failure "closed resource is unavailable" once the resource
  // is closed (by the run or externally) or the object no longer exists.
  HostResourcePtr host() const;
  // The same, as the value model's host object, for its resource values.
  values::HostObject hostValue() const override;

  // Closes an owned resource once: removes it from the scope's close list
  // and closes the host object. A failure of the host close becomes a
  // ResourceCloseException, recorded and raised by this and every later
  // close (the same exception object each time). A borrowed resource fails
  // with an illegal-state failure "borrowed resource must be closed by its
  // owner" and stays as it is. A close that meets another thread still
  // closing the host object returns at once.
  void close();

  // For a host object someone else already closed: marks the resource closed
  // and takes it off the scope's close list without closing the host object.
  void closedExternally();

  const std::string& name() const noexcept { return name_; }
  bool borrowed() const noexcept { return borrowed_; }
  bool closed() const;
  // The failure recorded by the first close, or null.
  core::FailurePtr failure() const;

 private:
  friend class ResourceScope;
  ManagedResource(std::weak_ptr<ResourceScope> scope, std::string name, const HostResourcePtr& host, bool borrowed,
                  std::weak_ptr<const void> owner);
  void leaveScope() const;

  // Weak: a resource value may outlive its run's scope.
  const std::weak_ptr<ResourceScope> scope_;
  const std::string name_;
  const std::weak_ptr<HostResource> weakHost_;
  const bool borrowed_;
  const std::weak_ptr<const void> owner_;
  mutable std::mutex mutex_;
  HostResourcePtr strongHost_;  // owned and not yet closed; under mutex_
  std::exception_ptr failure_;  // under mutex_
  bool closed_ = false;         // under mutex_
};

using ManagedResourcePtr = std::shared_ptr<ManagedResource>;

class ResourceScope : public std::enable_shared_from_this<ResourceScope> {
 public:
  static std::shared_ptr<ResourceScope> create();
  ResourceScope(const ResourceScope&) = delete;
  ResourceScope& operator=(const ResourceScope&) = delete;
  ~ResourceScope() = default;

  // The owned record of `resource`, new or existing (an existing record keeps
  // its name, owner and state). Failures, in this order: an illegal-state
  // failure "resource scope is closed"; a null-pointer failure "resource".
  ManagedResourcePtr registerResource(const std::string& name, const HostResourcePtr& resource);

  // The record of `resource`, new (borrowed, never closed by the run) or
  // existing (owned or borrowed). Failures: "resource scope is closed", then
  // null-pointer failures "resource" and "owner".
  ManagedResourcePtr borrow(const std::string& name, const HostResourcePtr& resource,
                            const std::shared_ptr<const void>& owner);

  // Closes the scope for good and then every owned resource still open, the
  // last registered first. Every one is attempted even when some fail; the
  // first failure is raised with the later ones attached as suppressed. A
  // second close does nothing.
  void close();

  bool closed() const;
  // Owned resources still open.
  std::size_t openCount() const;
  // Records in the identity map (owned and borrowed, closed ones included).
  std::size_t recordCount() const;

 private:
  friend class ManagedResource;

  struct IdentityKey {
    const HostResource* address;
    bool operator==(const IdentityKey&) const = default;
  };
  struct IdentityHash {
    std::size_t operator()(const IdentityKey& key) const noexcept {
      return std::hash<const HostResource*>()(key.address);
    }
  };

  // The live record of `resource`, or null; a record whose host object is
  // gone (its address reused by a new object) is dropped. Under mutex_.
  ManagedResourcePtr findLocked(const HostResource* resource);
  // Drops records whose host objects no longer exist. The sweep runs once the
  // map has doubled since the last one, so registering stays O(1) amortised
  // while the map never holds more than twice the live records. Under mutex_.
  void dropReleasedLocked();
  void removeFromCloseList(const ManagedResource* resource);
  ResourceScope() = default;

  mutable std::mutex mutex_;
  std::deque<ManagedResourcePtr> registrations_;  // owned and open, registration order
  std::unordered_map<IdentityKey, ManagedResourcePtr, IdentityHash> identities_;
  std::size_t sweepAt_ = kFirstSweep;
  static constexpr std::size_t kFirstSweep = 16;
  bool closed_ = false;
};

}  // namespace vesk::interpreter
