#pragma once
// The operations behind std.filesystem's file resources and the application
// log file.
//
// Served ids: LOG_OPEN_FILE, FILE_WRITER_WRITE, FILE_WRITER_FLUSH,
// FILE_CLOSE, FILE_READER_READ, FILE_OPEN_READ. Opening files for writing,
// syncing and atomic whole-file writes are declared by the guest library but
// have no operation.
//
// A file resource is a guest resource owned by the run whose host value is a
// HostByteWriter or a HostByteReader; a resource of another kind fails with
// "file resource host value is unavailable", a closed one with "closed
// resource is unavailable". The log file is the run's rolling log file: an
// empty directory text means the user's home folder joined with ".vesk",
// "log" and the run's package ("application" when it has none); any other
// text is resolved against the run's working directory. Its three limits
// are parsed as decimal 64-bit integers. A file opened for reading is a
// resource of the run (display name "File reader") over the file at the
// path, resolved against the run's working directory; an empty path or one
// holding NUL fails with "invalid file path", a file that cannot be opened
// or read with "<path>: <the system's text for the error>".
//
// Host I/O failures (also when wrapped in an unchecked I/O failure), argument
// failures and the use of a closed resource reach the guest as catchable
// exceptions carrying the host failure's message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

// A host sink of bytes behind a file writer resource.
class HostByteWriter : public HostResource {
 public:
  // Writes exactly these bytes and answers their count.
  virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
  virtual void flush() = 0;
};

// A host source of bytes behind a file reader resource.
class HostByteReader : public HostResource {
 public:
  // Reads at most buffer.size() bytes; nothing at the end of the stream.
  virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
};

class FileIntrinsicDispatcher {
 public:
  FileIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::LOG_OPEN_FILE,     core::abi::IntrinsicId::FILE_WRITER_WRITE,
      core::abi::IntrinsicId::FILE_WRITER_FLUSH, core::abi::IntrinsicId::FILE_CLOSE,
      core::abi::IntrinsicId::FILE_READER_READ,  core::abi::IntrinsicId::FILE_OPEN_READ,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
