#pragma once
// vesk-run: runs a program artifact file through the launcher's process
// entry, the one qorvex-cli runs its own program through. The artifact is
// loaded (every group id checked against the hash of its bytes) and prepared
// here, with the standard intrinsic operations, into an executable program;
// the process entry does the rest: the standard streams, the run's
// environment, the application directory, the report of an uncaught failure
// and the exit status.
//
// The program name the launcher's rules derive (for the guest log folder) is
// the launcher's own: the value of VESK_APPLICATION_EXECUTABLE when that is
// set, else the running executable, so "vesk-run". The artifact file is data,
// not an executable, and taking its name instead would give every test
// artifact a log folder of its own. The run is a console run (not windowed),
// so the launcher puts no guest log folder into its environment.
//
// The run's values come from the host bridge's value factory of the
// prepared program, which answers service providers from the artifact's
// provider table. The run's binding runtime is the unavailable one (the
// launcher's NoHostLinks) unless the caller gives other link tables (the
// stand-in host of the end-to-end checks does). A run over the linked
// binding runtime installs the host bridge's application dispatch for the
// runtime's application class loader. An intrinsic that the standard registry has no
// operation for fails when it runs with the unsupported-operation failure
// that names it. The program is prepared without state migration support.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/bridge/application_dispatch.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/launcher/entry/native_application_program.hpp"

namespace vesk::runner {

inline constexpr std::string_view kUsage = "usage: vesk-run ARTIFACT [ARGS...]";
// The status of a command line without an artifact.
inline constexpr int kUsageStatus = 2;
// The guest package whose `main` is run, and the run's application package.
inline constexpr std::string_view kEntryPackage = "qorvex.cli";

// A guest value factory without the host bridge, for tools that run prepared
// programs without one.
class HostlessValues final : public interpreter::GuestValueFactory {
 public:
  // Throws `failure` unchanged: without the bridge there is no guest
  // exception to make from it.
  [[noreturn]] void throwAsGuest(const interpreter::ExecutionState& state, const core::Failure& failure,
                                 const interpreter::RuntimeLocation* node) const override;
  // The remaining members fail with an unsupported-operation failure.
  interpreter::Value enumValue(const interpreter::ExecutionState& state, const interpreter::CoreTypePtr& enumType,
                               std::string_view caseName) const override;
  interpreter::Value invokeHost(const interpreter::ExecutionState& state, const values::HostObject& receiver,
                                const interpreter::Value& plainReceiver, const std::string& member,
                                std::span<const interpreter::Value> arguments,
                                const interpreter::CoreTypePtr& receiverType,
                                std::span<const interpreter::CoreTypePtr> typeArguments) const override;
  void writeHostField(const interpreter::ExecutionState& state, const values::HostObject& instance,
                      const std::string& field, const interpreter::Value& value) const override;
};

// A loaded artifact, prepared to run its entry function.
class ArtifactProgram final : public launcher::RunnableProgram {
 public:
  // The preparation's failures pass out: the builder's, and an illegal-state
  // failure when the program has no entry function. Null-pointer failure
  // "artifact".
  // `shells` are the makers of the program's shells (none: a program
  // without shells).
  explicit ArtifactProgram(std::shared_ptr<const core::encoding::ProgramArtifact> artifact,
                           std::shared_ptr<const bridge::ShellMakers> shells = nullptr);

  void execute(const std::shared_ptr<const core::execution::ExecutionContext>& context) const override;
  std::string toString() const override { return "ArtifactProgram"; }

 private:
  std::shared_ptr<const core::encoding::ProgramArtifact> artifact_;
  std::shared_ptr<const interpreter::ExecutableProgram> program_;
};

// The program a run of vesk-run hands to the launcher, or the one line that
// says why there is none.
struct RunnerSetup {
  std::optional<launcher::NativeApplicationProgram> program;
  std::string problem;
};

// Loads and prepares the artifact file at `path`. A file that cannot be read
// or is malformed, or a program that cannot be prepared, gives no program and
// a one-line problem that names the file and the failure. The run's binding
// runtime comes from `links` (none given: the launcher's NoHostLinks).
RunnerSetup setUpRun(const std::filesystem::path& path,
                     std::shared_ptr<const launcher::BindingLinkTables> links = nullptr,
                     std::shared_ptr<const bridge::ShellMakers> shells = nullptr);

// The body of a runner's main: ARTIFACT [ARGS...] from the command line, set
// up with `links` and run through the launcher's process entry, which ends
// the process. Without an artifact it writes `usage` and answers
// kUsageStatus; a program that cannot be set up writes its problem and
// answers 1.
int runFromCommandLine(int argc, char** argv, std::string_view usage,
                       std::shared_ptr<const launcher::BindingLinkTables> links = nullptr,
                       std::shared_ptr<const bridge::ShellMakers> shells = nullptr);

}  // namespace vesk::runner
