#pragma once
// The host side of the shell fixture (hosts/hosts.bindings): host code that
// makes shells of the guest Counter, a host subclass of that shell whose
// override runs for guest calls, and a reader of a shell the guest hands over.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/bridge/application_bridge.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "vesk_shell_program_shells.hpp"

namespace vesk::runner::shellfixture {

// A host class derived from the Counter shell: add answers 1000 more than
// the guest member, which it calls from a thread of its own, so it answers
// -1 when the calling thread still holds the execution lock.
class TunedCounter final : public shells::fixture_shells::Counter {
 public:
  TunedCounter() : Counter(bridge::JavaApplicationBridge::SuperCall{}) {}
  static const core::execution::HostClassPtr& derivedClass();
  core::execution::HostClassPtr hostClass() const override { return derivedClass(); }

  // Runs the guest constructor with the label "tuned".
  static std::shared_ptr<TunedCounter> create(std::int32_t count);

  std::int32_t add(std::int32_t amount) override;
};

// A host class derived from the Reporting shell: its report keeps the
// failure as the Exception shell it receives, for host code to hand back.
class HostReporting final : public shells::fixture_shells::Reporting {
 public:
  HostReporting() : Reporting(bridge::JavaApplicationBridge::SuperCall{}) {}
  static const core::execution::HostClassPtr& derivedClass();
  core::execution::HostClassPtr hostClass() const override { return derivedClass(); }

  static std::shared_ptr<HostReporting> create();

  void report(const std::shared_ptr<shells::std_core::Exception>& error) override;
  std::shared_ptr<shells::std_core::Exception> reported() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<shells::std_core::Exception> reported_;
};

class ShellHosts final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A Counter shell made by host code, with the default label.
  static core::execution::HostValue plain(std::int32_t count);
  // A TunedCounter.
  static core::execution::HostValue tuned(std::int32_t count);
  // "count=C label=L colour=K greeting=G" of a Counter shell, read from its
  // public fields and its greeting; "not a shell" for anything else.
  static std::optional<std::string> describe(const core::execution::HostValue& value);

  // A std.filesystem.Path made by host code: the guest constructor runs.
  static core::execution::HostValue path(const std::string* value);
  // A std.core.Exception made without a guest constructor, its public
  // message field set by host code.
  static core::execution::HostValue exception(const std::string* message);
  // The std.core.Unit constant of that name (the host's enum failure for
  // any other).
  static core::execution::HostValue unit(const std::string* name);

  // A new HostReporting.
  static core::execution::HostValue reporting();
  // The last failure reported to a HostReporting, or null.
  static core::execution::HostValue reported(const core::execution::HostValue& reporting);
};

}  // namespace vesk::runner::shellfixture
