#pragma once
// The console interface the standard streams talk to: standard handles, the
// test whether a handle is a console, and UTF-16 console reads and writes.
//
// On a Windows console the console speaks UTF-16. On Linux there is no such
// console: every standard handle is a byte stream (UTF-8 on a terminal too),
// so `system()` reports no console and the streams take the byte path.

#include <cstdint>
#include <memory>

namespace vesk::console {

class ConsoleApi {
 public:
  using Handle = std::int64_t;

  // Standard handle ids.
  static constexpr int kStandardInput = -10;
  static constexpr int kStandardOutput = -11;
  static constexpr int kStandardError = -12;
  // The handle answered for an id that names no standard handle.
  static constexpr Handle kInvalidHandle = -1;

  virtual ~ConsoleApi() = default;

  virtual Handle standardHandle(int standardId) = 0;
  // Whether the handle is attached to a console.
  virtual bool isConsole(Handle handle) = 0;
  // Writes up to `count` UTF-16 units; false on failure (see lastError).
  virtual bool writeConsole(Handle handle, const char16_t* units, std::uint32_t count, std::uint32_t& written) = 0;
  // Reads up to `capacity` UTF-16 units; false on failure (see lastError).
  virtual bool readConsole(Handle handle, char16_t* buffer, std::uint32_t capacity, std::uint32_t& read) = 0;
  // The error code of the calling thread's last failed console call.
  virtual std::uint32_t lastError() = 0;

  // The console interface of this platform.
  static std::shared_ptr<ConsoleApi> system();
};

// The Linux console interface: standard handles are the descriptors 0, 1 and
// 2, none of which is a console; console reads and writes fail the way they
// fail on a handle that is no console (error code ENOTTY).
class PosixConsoleApi final : public ConsoleApi {
 public:
  Handle standardHandle(int standardId) override;
  bool isConsole(Handle handle) override;
  bool writeConsole(Handle handle, const char16_t* units, std::uint32_t count, std::uint32_t& written) override;
  bool readConsole(Handle handle, char16_t* buffer, std::uint32_t capacity, std::uint32_t& read) override;
  std::uint32_t lastError() override;
};

}  // namespace vesk::console
