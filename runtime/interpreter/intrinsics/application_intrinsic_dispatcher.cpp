/*
 * Serves the intrinsics through which a guest program reaches its console, arguments, environment,
 * package name, working directory and exit code. resolve maps an id to a plain function and wraps
 * it in a DirectIntrinsic. When called, that function reads its arguments through the take helpers
 * and works on the execution context of the call, so the functions here keep no state of a run
 * themselves.
 */
#include "runtime/interpreter/intrinsics/application_intrinsic_dispatcher.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
namespace take = intrinsic_values;

Value consoleWrite(const IntrinsicInvocation& call) {
  const Value& text = call.argument(0);
  const bool error = take::boolean(call.argument(1), "error");
  const core::execution::ExecutionContext& context = call.context();
  core::execution::TextWriter& writer = error ? *context.error() : *context.output();
  // A null text is written as the word null and never reaches take::text.
  writer.write(text.isNull() ? std::string("null") : take::text(text, "text").toUtf8());
  writer.flush();
  // The writer is asked for errors after the flush, so a failure that shows up only when buffered
  // text goes out is raised too, at the calling node.
  if (writer.checkError()) call.run().throwAsGuest(core::IoFailure("standard output write failed"), call.node());
  return Value();
}

Value consoleRead(const IntrinsicInvocation& call) {
  constexpr std::int32_t kLargestRead = 8192;
  const std::int32_t maximumBytes = take::integer(call.argument(0), "maximumBytes");
  // Checked before the buffer is sized: a negative count cast to size_t would become a huge
  // length.
  if (maximumBytes < 1) throw core::InvalidArgumentFailure("maximumBytes must be positive");
  // One call reads at most 8192 bytes: a request for 100000 gets a buffer of 8192, one for 10 gets
  // 10. A guest that wants more has to call again.
  values::ByteSequence::Storage buffer(static_cast<std::size_t>(std::min(maximumBytes, kLargestRead)));
  std::int32_t count = 0;
  try {
    count = call.context().input()->read(buffer);
  } catch (const core::IoFailure& failure) {
    call.run().throwAsGuest(failure, call.node());
  }
  // A negative count becomes null, while a count of 0 gives an empty byte sequence, so the guest
  // can tell the two apart.
  if (count < 0) return Value::null();
  // Cuts off the part of the buffer that the read did not fill, which would otherwise reach the
  // guest as zero bytes.
  buffer.resize(static_cast<std::size_t>(count));
  const ExecutionState& run = call.run();
  return run.values()->bytes(run, values::ByteSequence::of(std::move(buffer)));
}

Value applicationArguments(const IntrinsicInvocation& call) {
  // Built on the first call and shared by all later ones; the list itself is made anew each time.
  static const CoreTypePtr listOfStrings = values::builtinDeclared(
      "std.core.List", {values::scalarType(Value::Tag::STRING)}, core::ir::CoreValueCategory::VALUE);
  values::ListValue::Contents elements;
  for (const std::string& argument : call.context().arguments()) elements.push_back(Value::string(argument));
  return values::makeRef<values::ListValue>(listOfStrings, std::move(elements));
}

Value applicationEnvironment(const IntrinsicInvocation& call) {
  const auto& environment = call.context().environment();
  auto found = environment.find(take::text(call.argument(0), "name").toUtf8());
  // An unset variable gives null, one set to nothing gives an empty string.
  if (found == environment.end()) return Value::null();
  return Value::string(found->second);
}

Value applicationLogDebug(const IntrinsicInvocation&) { return Value::boolean(false); }

Value applicationPackage(const IntrinsicInvocation& call) { return Value::string(call.context().applicationPackage()); }

Value applicationWorkingDirectory(const IntrinsicInvocation& call) {
  return Value::string(call.context().workingDirectory().string());
}

Value applicationExitCode(const IntrinsicInvocation& call) {
  // Only stores the code: the guest carries on after this call, and a later call replaces the
  // value.
  call.context().exitCode()->store(take::integer(call.argument(0), "code"));
  return Value();
}

DirectIntrinsic::Implementation applicationImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::CONSOLE_WRITE: return &consoleWrite;
    case IntrinsicId::CONSOLE_READ: return &consoleRead;
    case IntrinsicId::APPLICATION_ARGUMENTS: return &applicationArguments;
    case IntrinsicId::APPLICATION_ENVIRONMENT: return &applicationEnvironment;
    case IntrinsicId::APPLICATION_LOG_DEBUG: return &applicationLogDebug;
    case IntrinsicId::APPLICATION_PACKAGE: return &applicationPackage;
    case IntrinsicId::APPLICATION_WORKING_DIRECTORY: return &applicationWorkingDirectory;
    case IntrinsicId::APPLICATION_EXIT_CODE: return &applicationExitCode;
    // Any other id gives nullptr, which resolve passes on as an empty pointer instead of wrapping
    // it.
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr ApplicationIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = applicationImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation);
}

void ApplicationIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "application");
}

}  // namespace vesk::interpreter
