/*
 * Lets guest code append to the run's log file, read files sequentially, and flush or close either
 * kind. The two opening operations build a host object, LogFileResource or FileReaderResource, and
 * hand it to the run as a resource; later calls receive that resource as argument 0 and unwrap it
 * again through ManagedResource. Arguments and the runtime type are checked before a host object
 * is built, so a refused call opens nothing. Each operation is wrapped with one shared failure
 * mapping, which decides what the guest may catch.
 */
#include "runtime/interpreter/intrinsics/file_intrinsic_dispatcher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/log/rolling_log_file.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_failure.hpp"
#include "runtime/values/text/number_parsing.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using values::ByteSequence;
namespace take = intrinsic_values;

// The run's rolling log file as a file writer resource.
class LogFileResource final : public HostByteWriter {
 public:
  LogFileResource(std::filesystem::path directory, std::int64_t segmentBytes, std::int64_t retainDays,
                  std::int64_t totalBytes)
      : file_(std::move(directory), segmentBytes, retainDays, totalBytes) {}

  std::size_t write(std::span<const std::uint8_t> bytes) override { return file_.write(bytes); }
  void flush() override { file_.flush(); }
  void close() override { file_.close(); }

 private:
  log::RollingLogFile file_;
};

// A file opened for sequential reads; the descriptor is closed once. Failures
// name the path as the guest gave it.
class FileReaderResource final : public HostByteReader {
 public:
  FileReaderResource(const std::filesystem::path& resolved, std::string path) : path_(std::move(path)) {
    do {
      // O_CLOEXEC keeps the descriptor from leaking into programs the process later executes. A
      // signal can interrupt the open, which is then simply tried again.
      descriptor_ = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor_ < 0 && errno == EINTR);
    // Throwing here skips the destructor, but no descriptor was obtained, so nothing leaks.
    if (descriptor_ < 0) throw core::IoFailure(failureText(errno));
  }
  ~FileReaderResource() override { close(); }

  std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
    if (descriptor_ < 0) throw core::IoFailure(path_ + ": file is closed");
    ssize_t count;
    do {
      count = ::read(descriptor_, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) throw core::IoFailure(failureText(errno));
    // Zero means end of file only because the buffer is not empty; an empty one would also give
    // zero. fileRead guarantees this by refusing limits below 1.
    if (count == 0) return std::nullopt;
    return static_cast<std::size_t>(count);
  }
  void close() override {
    if (descriptor_ >= 0) ::close(descriptor_);
    // Resetting to -1 makes a second close, such as the destructor's after an explicit one, do
    // nothing. Otherwise it could close an unrelated file that had since been given the same
    // number.
    descriptor_ = -1;
  }

 private:
  // Takes the error as a value, so errno is read before the string building here can change it.
  std::string failureText(int error) const { return path_ + ": " + std::strerror(error); }

  std::string path_;
  int descriptor_ = -1;
};

HostResourcePtr hostOf(const Value& value) {
  const auto* resource = value.as<values::OpaqueResource>();
  auto* managed = resource ? dynamic_cast<ManagedResource*>(resource->resource().get()) : nullptr;
  if (!managed) throw core::IllegalStateFailure("file resource host value is unavailable");
  return managed->host();
}

// Host selects the side the operation needs: handing a reader to a write makes the cast yield null
// and fails here. The returned pointer shares ownership, so the host object outlives the call
// using it.
template <typename Host>
std::shared_ptr<Host> hostAs(const Value& value) {
  std::shared_ptr<Host> host = std::dynamic_pointer_cast<Host>(hostOf(value));
  if (!host) throw core::IllegalStateFailure("file resource host value is unavailable");
  return host;
}

std::filesystem::path logDirectory(const IntrinsicInvocation& call, const std::string& directory) {
  const core::execution::ExecutionContext& context = call.context();
  // Joining paths keeps an absolute right side as it is: with working directory /srv/app, "logs"
  // gives /srv/app/logs, while "/data/logs" stays /data/logs.
  if (!directory.empty()) return context.workingDirectory() / std::filesystem::path(directory);
  // HOME comes from the run's own environment, not the process's. With HOME=/home/u and no package
  // the result is /home/u/.vesk/log/application.
  const auto home = context.environment().find("HOME");
  if (home == context.environment().end() || home->second.empty()) {
    throw core::IoFailure("user home folder is unknown");
  }
  const std::string& package = context.applicationPackage();
  return std::filesystem::path(home->second) / ".vesk" / "log" / (package.empty() ? "application" : package);
}

Value openLogFile(const IntrinsicInvocation& call) {
  const std::filesystem::path directory = logDirectory(call, take::text(call.argument(0), "directory").toUtf8());
  // The three limits arrive as guest text, not as integers, hence the parsing.
  const std::int64_t segmentBytes =
      values::NumberParsing::parseLong(take::text(call.argument(1), "segmentBytes").view());
  const std::int64_t retainDays = values::NumberParsing::parseLong(take::text(call.argument(2), "retainDays").view());
  const std::int64_t totalBytes = values::NumberParsing::parseLong(take::text(call.argument(3), "totalBytes").view());
  if (!call.typeArgument()) throw core::IllegalStateFailure("log file runtime type is unavailable");
  auto file = std::make_shared<LogFileResource>(directory, segmentBytes, retainDays, totalBytes);
  const ExecutionState& run = call.run();
  return run.values()->resource(run, call.typeArgument(), file, "Application log");
}

// A relative path is resolved against the run's working directory.
Value fileOpenRead(const IntrinsicInvocation& call) {
  const std::string path = take::text(call.argument(0), "path").toUtf8();
  // The system call takes a NUL-terminated string, so a path with an embedded NUL would be cut
  // short and name a different file than the guest gave.
  if (path.empty() || path.find('\0') != std::string::npos) throw core::InvalidArgumentFailure("invalid file path");
  if (!call.typeArgument()) throw core::IllegalStateFailure("file reader runtime type is unavailable");
  // The resolved path is what gets opened; the guest's own text goes along only for failure
  // messages. If creating the guest resource fails, releasing the reader closes its descriptor.
  auto reader =
      std::make_shared<FileReaderResource>(call.context().workingDirectory() / std::filesystem::path(path), path);
  const ExecutionState& run = call.run();
  return run.values()->resource(run, call.typeArgument(), reader, "File reader");
}

Value fileWrite(const IntrinsicInvocation& call) {
  const ByteSequence* sequence = ByteSequence::in(call.argument(1));
  if (!sequence) throw core::IllegalStateFailure("bytes host value is unavailable");
  const std::shared_ptr<HostByteWriter> writer = hostAs<HostByteWriter>(call.argument(0));
  writer->write(sequence->bytes());
  // Answers the sequence's size rather than the writer's count, relying on the HostByteWriter
  // contract that a write which returns has written exactly the bytes given.
  return Value::integer(sequence->size());
}

Value fileFlush(const IntrinsicInvocation& call) {
  hostAs<HostByteWriter>(call.argument(0))->flush();
  return Value();
}

Value fileClose(const IntrinsicInvocation& call) {
  const auto* resource = call.argument(0).as<values::OpaqueResource>();
  auto* managed = resource ? dynamic_cast<ManagedResource*>(resource->resource().get()) : nullptr;
  if (!managed) throw core::IllegalStateFailure("file resource host value is unavailable");
  // Closes the managed resource, not the host object directly, so the wrapper takes part in the
  // close. No cast to a reader or writer is made, which lets one operation serve both.
  managed->close();
  return Value();
}

Value fileRead(const IntrinsicInvocation& call) {
  const std::int32_t maximumBytes = take::integer(call.argument(1), "maximumBytes");
  if (maximumBytes < 1) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                     "maximumBytes must be positive", call.node());
  }
  const std::shared_ptr<HostByteReader> reader = hostAs<HostByteReader>(call.argument(0));
  // The buffer is allocated at the full limit and cut to what arrived. With maximumBytes 4096 and
  // 10 bytes left, the guest gets 10 bytes, and its next read gets null.
  ByteSequence::Storage storage(static_cast<std::size_t>(maximumBytes));
  const std::optional<std::size_t> count = reader->read(storage);
  if (!count) return Value::null();
  storage.resize(*count);
  const ExecutionState& run = call.run();
  return run.values()->bytes(run, ByteSequence::of(std::move(storage)));
}

// Host I/O failures, argument failures and the use of a closed resource are
// the guest's to catch; a resource-close failure and everything else pass on.
void throwFileFailures(const core::Failure& failure, const IntrinsicInvocation& call) {
  if (dynamic_cast<const ResourceCloseException*>(&failure)) return;
  if (dynamic_cast<const log::UncheckedIoFailure*>(&failure)) {
    // The guest sees the inner I/O failure's message, not the wrapper's. A missing cause or one of
    // another kind makes the cast null, and the wrapper passes on unchanged.
    if (const auto* io = dynamic_cast<const core::IoFailure*>(failure.cause().get())) {
      call.run().throwAsGuest(*io, call.node());
    }
    return;
  }
  if (dynamic_cast<const core::IoFailure*>(&failure) || dynamic_cast<const core::InvalidArgumentFailure*>(&failure)) {
    call.run().throwAsGuest(failure, call.node());
  }
  // The message is compared because IllegalStateFailure also reports internal errors, such as a
  // missing runtime type, which must not become catchable. This text must stay identical to the
  // one raised for a closed resource, or guests can no longer catch that case.
  if (dynamic_cast<const core::IllegalStateFailure*>(&failure) &&
      failure.message().value_or("") == "closed resource is unavailable") {
    call.run().throwAsGuest(failure, call.node());
  }
}

// Has to agree with kServed in the header: an id listed there without a case here resolves to
// nullptr.
DirectIntrinsic::Implementation fileImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::LOG_OPEN_FILE: return &openLogFile;
    case IntrinsicId::FILE_WRITER_WRITE: return &fileWrite;
    case IntrinsicId::FILE_WRITER_FLUSH: return &fileFlush;
    case IntrinsicId::FILE_CLOSE: return &fileClose;
    case IntrinsicId::FILE_READER_READ: return &fileRead;
    case IntrinsicId::FILE_OPEN_READ: return &fileOpenRead;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr FileIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = fileImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  // The mapping wraps the direct call, so the operations above can throw plain host failures
  // without translating them.
  return std::make_shared<const FailureMappingIntrinsic>(
      std::make_shared<const DirectIntrinsic>(intrinsic, implementation), &throwFileFailures);
}

void FileIntrinsicDispatcher::registerAll(IntrinsicTable& table) { registerServed(table, kServed, &resolve, "file"); }

}  // namespace vesk::interpreter
