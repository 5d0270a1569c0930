#include "runtime/runner/artifact_runner.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/application_dispatch.hpp"
#include "runtime/bridge/guest_value_factory.hpp"
#include "runtime/bridge/run_intrinsics.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"
#include "runtime/launcher/entry/native_application_main.hpp"

namespace vesk::runner {

namespace {

using core::encoding::ProgramArtifact;

constexpr const char* kNoBridge = "this build has no host bridge";

// The problem line: always one line, however the path or the failure reads.
std::string problemLine(const std::filesystem::path& path, std::string_view what, const core::Failure& failure) {
  std::string line =
      "vesk-run: cannot " + std::string(what) + " program artifact " + path.string() + ": " + failure.toString();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// Inside a catch block: the failure being handled, as one of the family.
core::FailurePtr handledFailure() {
  core::FailurePtr failure = core::currentFailure();
  return failure ? failure : std::make_shared<const core::IllegalStateFailure>(std::string("unknown failure"));
}

// The artifact's provider table as the value factory takes it: each
// service's implementations in the artifact's order.
bridge::GuestValues::Providers providerTable(const ProgramArtifact& artifact) {
  bridge::GuestValues::Providers table;
  for (const auto& entry : artifact.providers()) {
    std::vector<core::ids::DefinitionId> implementations;
    implementations.reserve(entry.implementations().size());
    for (const auto& implementation : entry.implementations()) implementations.push_back(implementation.type());
    table.insert_or_assign(entry.service(), std::move(implementations));
  }
  return table;
}

}  // namespace

void HostlessValues::throwAsGuest(const interpreter::ExecutionState&, const core::Failure& failure,
                                  const interpreter::RuntimeLocation*) const {
  failure.raise();
  std::terminate();  // not reached: raise always throws
}

interpreter::Value HostlessValues::enumValue(const interpreter::ExecutionState&, const interpreter::CoreTypePtr&,
                                             std::string_view caseName) const {
  throw core::UnsupportedOperationFailure("cannot make the enum case " + std::string(caseName) + ": " + kNoBridge);
}

interpreter::Value HostlessValues::invokeHost(const interpreter::ExecutionState&, const values::HostObject&,
                                              const interpreter::Value&, const std::string& member,
                                              std::span<const interpreter::Value>, const interpreter::CoreTypePtr&,
                                              std::span<const interpreter::CoreTypePtr>) const {
  throw core::UnsupportedOperationFailure("cannot call the host member " + member + ": " + kNoBridge);
}

void HostlessValues::writeHostField(const interpreter::ExecutionState&, const values::HostObject&,
                                    const std::string& field, const interpreter::Value&) const {
  throw core::UnsupportedOperationFailure("cannot write the host field " + field + ": " + kNoBridge);
}

ArtifactProgram::ArtifactProgram(std::shared_ptr<const ProgramArtifact> artifact,
                                 std::shared_ptr<const bridge::ShellMakers> shells)
    : artifact_(std::move(artifact)) {
  if (!artifact_) throw core::NullPointerFailure(std::string("artifact"));
  auto prepared = interpreter::ProgramBuilder::build(
      artifact_->artifact(), interpreter::artifactBuilderOptions(*artifact_, bridge::runIntrinsics()));
  interpreter::ExecutableProgram::Setup setup;
  setup.values = std::make_shared<const bridge::GuestValues>(prepared, providerTable(*artifact_));
  // Runs over the linked binding runtime get the application dispatch.
  setup.bridge = std::make_shared<const bridge::ApplicationBridgeInstaller>(std::move(shells));
  setup.entryPackage = std::string(kEntryPackage);
  program_ = std::make_shared<const interpreter::ExecutableProgram>(std::move(prepared), std::move(setup));
}

void ArtifactProgram::execute(const std::shared_ptr<const core::execution::ExecutionContext>& context) const {
  (void)program_->execute(context);
}

RunnerSetup setUpRun(const std::filesystem::path& path, std::shared_ptr<const launcher::BindingLinkTables> links,
                     std::shared_ptr<const bridge::ShellMakers> shells) {
  if (!links) links = std::make_shared<const launcher::NoHostLinks>();
  std::shared_ptr<const ProgramArtifact> artifact;
  try {
    artifact = ProgramArtifact::loadFile(path, core::encoding::ArtifactLoadOptions{.verifyGroupIds = true});
  } catch (...) {
    return {std::nullopt, problemLine(path, "load", *handledFailure())};
  }
  try {
    auto program = std::make_shared<const ArtifactProgram>(std::move(artifact), std::move(shells));
    return {launcher::NativeApplicationProgram(std::move(program), std::move(links), std::string(kEntryPackage), false),
            {}};
  } catch (...) {
    return {std::nullopt, problemLine(path, "prepare", *handledFailure())};
  }
}

namespace {

void writeErrorLine(std::string_view text) {
  std::string line = std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int runFromCommandLine(int argc, char** argv, std::string_view usage,
                       std::shared_ptr<const launcher::BindingLinkTables> links,
                       std::shared_ptr<const bridge::ShellMakers> shells) {
  if (argc < 2) {
    writeErrorLine(usage);
    return kUsageStatus;
  }
  RunnerSetup setup = setUpRun(argv[1], std::move(links), std::move(shells));
  if (!setup.program) {
    writeErrorLine(setup.problem);
    return 1;
  }
  std::vector<std::string> arguments(argv + 2, argv + argc);
  launcher::NativeApplicationMain::main(*setup.program, std::move(arguments));
}

}  // namespace vesk::runner
