/*
 * Performs one run of a prebuilt program. execute takes a binding runtime from the link tables,
 * builds the context around it, hands the context to the runnable program and returns the exit
 * code found there afterwards. The runtime is closed once on either path: directly after a good
 * run, or by closeAndRethrow, which lets the first failure go on with a failure of the close
 * attached. The program record itself is not changed by a run.
 */
#include "runtime/launcher/entry/native_application_program.hpp"

#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

#include "runtime/console/console_api.hpp"
#include "runtime/console/native_standard_streams.hpp"
#include "runtime/console/streams.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/platform/system/system_platform.hpp"

namespace vesk::launcher {

namespace {

using core::execution::ExecutionContext;
using core::execution::JarBindingRuntime;
using core::execution::TextWriter;

std::string addressText(std::string_view kind, const void* object) {
  // Two hexadecimal digits for each byte of a pointer and the terminator, so 17 characters where
  // pointers have 8 bytes.
  char address[2 * sizeof(void*) + 1];
  std::snprintf(address, sizeof address, "%zx", reinterpret_cast<std::size_t>(object));
  return std::string(kind) + "@" + address;
}

// Closes the runtime after `failure` ended the run; a failure of the close
// goes along as a suppressed failure of the first one.
void closeAfter(JarBindingRuntime& runtime, core::Failure& failure) noexcept {
  // Nothing may escape from here: the caller is about to throw the first failure, and a second
  // exception would take its place or, through noexcept, end the process.
  try {
    runtime.close();
  } catch (...) {
    try {
      failure.addSuppressed(core::currentFailure());
    } catch (...) {
      // Out of memory while recording the close failure: the first failure still wins.
    }
  }
}

// Inside a catch block: closes the runtime and throws the failure being handled.
[[noreturn]] void closeAndRethrow(JarBindingRuntime& runtime) {
  try {
    // Throws the exception being handled once more so that the handlers below can sort it by type.
    // Called outside a catch block, this would end in std::terminate.
    throw;
  } catch (core::Failure& failure) {
    // The failure is caught by reference, so the suppressed failure is recorded on the same object
    // that the next throw sends on.
    closeAfter(runtime, failure);
    throw;
  } catch (...) {
    // A failure from outside the family becomes one of ours, so that the
    // close failure can travel with it. currentFailure() makes a new object
    // that nobody else holds.
    auto converted = std::const_pointer_cast<core::Failure>(core::currentFailure());
    closeAfter(runtime, *converted);
    converted->raise();
  }
  std::terminate();  // not reached: both branches throw
}

std::shared_ptr<core::execution::ByteInputStream> standardInput() {
  std::shared_ptr<console::ConsoleApi> api = console::ConsoleApi::system();
  console::ConsoleApi::Handle handle = api->standardHandle(console::ConsoleApi::kStandardInput);
  // The handle is checked first, so isConsole is not asked about an invalid one. Input that is no
  // console, such as a pipe or a file, is read from descriptor 0.
  if (handle != console::ConsoleApi::kInvalidHandle && api->isConsole(handle)) {
    return std::make_shared<console::NativeStandardStreams::WindowsInput>(api, handle);
  }
  return std::make_shared<console::FileDescriptorInput>(0);
}

}  // namespace

std::string RunnableProgram::toString() const { return addressText("RunnableProgram", this); }

std::string BindingLinkTables::toString() const { return addressText("BindingLinkTables", this); }

std::shared_ptr<JarBindingRuntime> NoHostLinks::closedWorld() const { return JarBindingRuntime::unavailable(); }

NativeApplicationProgram::NativeApplicationProgram(std::shared_ptr<const RunnableProgram> executable,
                                                   std::shared_ptr<const BindingLinkTables> linkTables,
                                                   std::string packageName, bool windowed)
    : executable_(std::move(executable)),
      linkTables_(std::move(linkTables)),
      packageName_(std::move(packageName)),
      windowed_(windowed) {
  // Checks the members, because the parameters were moved from and are empty by now.
  if (!executable_) throw core::NullPointerFailure(std::string("executable"));
  if (!linkTables_) throw core::NullPointerFailure(std::string("linkTables"));
}

// Mixes the same four fields that operator== compares, the two pointers by address, so equal
// records have equal hashes. A new field that hashes by something other than its equality would
// break this.
std::size_t NativeApplicationProgram::hash() const noexcept {
  std::size_t seed = std::hash<const void*>{}(executable_.get());
  seed = core::hashMix(seed, std::hash<const void*>{}(linkTables_.get()));
  seed = core::hashMix(seed, core::hashOf(packageName_));
  return core::hashMix(seed, core::hashOf(windowed_));
}

std::string NativeApplicationProgram::toString() const {
  return core::RecordText("NativeApplicationProgram")
      .field("executable", executable_)
      .field("linkTables", linkTables_)
      .field("packageName", packageName_)
      .field("windowed", windowed_)
      .str();
}

int NativeApplicationProgram::execute(const std::vector<std::string>& arguments, std::shared_ptr<TextWriter> output,
                                      const std::filesystem::path& applicationDirectory) const {
  return execute(arguments, std::move(output), applicationDirectory, ProcessFacts::current());
}

int NativeApplicationProgram::execute(const std::vector<std::string>& arguments, std::shared_ptr<TextWriter> output,
                                      const std::filesystem::path& applicationDirectory,
                                      const ProcessFacts& facts) const {
  // Taken before the try block, since there is nothing to close until a runtime exists.
  std::shared_ptr<JarBindingRuntime> runtime = linkTables_->closedWorld();
  if (!runtime) throw core::NullPointerFailure(std::string("jarBindingRuntime"));
  int status = 0;
  // The set-up of the context lies inside the block too, so a failure there also closes the
  // runtime.
  try {
    // The run's own copy; the process environment is never changed.
    std::map<std::string, std::string> environment =
        runEnvironment(facts.environment, facts.runningExecutable, windowed_);

    ExecutionContext::Builder builder;
    // The error writer is made for this run on descriptor 2, while the output writer is shared
    // with the caller.
    builder.input(standardInput())
        .error(console::NativeStandardStreams::writer(std::make_shared<console::FileDescriptorOutput>(2),
                                                      console::ConsoleApi::kStandardError))
        .environment(std::move(environment))
        .output(output)
        .arguments(arguments)
        .platform(platform::JdkSystemPlatform::standard())
        .applicationPackage(packageName_)
        .applicationDirectory(applicationDirectory)
        .jarBindingRuntime(runtime);
    std::shared_ptr<const ExecutionContext> context = builder.build();

    executable_->execute(context);

    // Flushed inside the block, so a failed flush counts as a failure of the run and not as a good
    // end.
    context->output()->flush();
    context->error()->flush();
    // Read only after the guest has returned, so the last value it stored counts.
    status = context->exitCode()->load();
  } catch (...) {
    closeAndRethrow(*runtime);
  }
  // Stands outside the try block: when this close fails, its failure goes to the caller and the
  // runtime is not closed a second time.
  runtime->close();
  return status;
}

}  // namespace vesk::launcher
