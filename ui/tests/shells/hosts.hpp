#pragma once
// The host side of the UI shell program (hosts/hosts.bindings): host code
// that makes a ui.State through its shell and reads and writes it, and a
// host subclass of the desktop scheduler's shell whose report keeps what it
// is given.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/bridge/application_bridge.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "vesk_ui_program_shells_shells.hpp"

namespace vesk::ui::shelltests {

// A host class derived from the JavaFxScheduler shell: its report, reached
// through the application stub of ui.UiScheduler.report, keeps the failure's
// message; later and track stay the guest members.
class ReportingScheduler final : public shells::ui_desktop::JavaFxScheduler {
 public:
  ReportingScheduler() : JavaFxScheduler(bridge::JavaApplicationBridge::SuperCall{}) {}
  static const core::execution::HostClassPtr& derivedClass();
  core::execution::HostClassPtr hostClass() const override { return derivedClass(); }

  // Runs the guest constructor with the window `application`.
  static std::shared_ptr<ReportingScheduler> create(
      const std::shared_ptr<shells::ui_desktop::FxApplication>& application);

  void report(const std::shared_ptr<shells::std_core::Exception>& error) override;
  // "host " and the message of the last failure reported, or nothing.
  std::optional<std::string> reported() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> reported_;
};

class UiShellHosts final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A ui.State made by host code on the guest's runtime: the guest
  // constructor runs.
  static core::execution::HostValue state(const core::execution::HostValue& runtime,
                                          const core::execution::HostValue& initial);
  // "value=V peek=P" of a ui.State shell: its public field and its peek.
  static std::optional<std::string> read(const core::execution::HostValue& state);
  // Writes the public field `value` of a ui.State shell.
  static void write(const core::execution::HostValue& state, const core::execution::HostValue& value);
  // A new ReportingScheduler of a ui.desktop.FxApplication shell.
  static core::execution::HostValue scheduler(const core::execution::HostValue& application);
  // Fails with an illegal-state failure of that message.
  static void fail(const std::string* message);
  // What a ReportingScheduler was last reported, or null.
  static std::optional<std::string> reported(const core::execution::HostValue& scheduler);
};

}  // namespace vesk::ui::shelltests
