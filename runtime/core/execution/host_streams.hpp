#pragma once
// Host byte streams as host objects: what a host call answers when it hands
// guest code a stream (std.io InputStream and OutputStream). The run keeps
// each one as an owned resource and closes it at the end of the run unless
// the guest closed it before.
//
// The operations block the calling thread until they are done. A failure of
// the stream itself is an IoFailure; the stream stays usable afterwards
// unless it says otherwise.

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/core/execution/host_call_value.hpp"

namespace vesk::core::execution {

class HostInputStream : public HostObject {
 public:
  // Reads at least one byte into `buffer` and answers how many; answers 0 at
  // the end of the stream (and for an empty buffer). Blocks until then.
  virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
  virtual void close() = 0;
  // java.io.InputStream unless a stream names a more precise class.
  HostClassPtr hostClass() const override;
};

class HostOutputStream : public HostObject {
 public:
  // Writes all of `bytes` or fails.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
  // java.io.OutputStream unless a stream names a more precise class.
  HostClassPtr hostClass() const override;
};

namespace host_classes {
const HostClassPtr& inputStream();   // java.io.InputStream
const HostClassPtr& outputStream();  // java.io.OutputStream
}  // namespace host_classes

}  // namespace vesk::core::execution
