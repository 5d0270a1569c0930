#pragma once
// The run's standard streams: a console handle is talked to in UTF-16 through
// the console interface; a handle redirected to a file or a pipe (and every
// handle on Linux) is the process's byte stream, with text encoded as UTF-8.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "runtime/console/console_api.hpp"
#include "runtime/console/streams.hpp"

namespace vesk::console {

class NativeStandardStreams {
 public:
  class WindowsWriter;
  class WindowsInput;

  // The writer for a standard handle: over a console writer when the handle
  // is a console, else encoding UTF-8 onto `fallback` (the process's standard
  // output or error). Either way it flushes after every line and every
  // formatted write.
  static std::shared_ptr<LineWriter> writer(std::shared_ptr<ByteOutput> fallback, int standardId);
  static std::shared_ptr<LineWriter> writer(std::shared_ptr<ByteOutput> fallback, int standardId,
                                            const std::shared_ptr<ConsoleApi>& api);

  NativeStandardStreams() = delete;
};

// Writes UTF-16 text to a console handle in pieces of at most 16384 units,
// without buffering. The handle is never closed.
class NativeStandardStreams::WindowsWriter final : public CharacterWriter {
 public:
  static constexpr std::uint32_t kMaxUnitsPerWrite = 16384;

  WindowsWriter(std::shared_ptr<ConsoleApi> api, ConsoleApi::Handle handle);

  // Writes `length` units of `characters` from `offset`; a range outside the
  // characters fails with an index failure before anything is written.
  void write(std::u16string_view characters, std::size_t offset, std::size_t length);
  // Writes the text's UTF-16 units, lone surrogates included.
  void write(std::string_view text) override;
  void flush() override {}
  void close() override {}

 private:
  std::mutex lock_;
  std::shared_ptr<ConsoleApi> api_;
  ConsoleApi::Handle handle_;
};

// Reads a console handle in reads of at most 4096 UTF-16 units and hands the
// UTF-8 bytes of each read out in as many calls as the caller needs. A line
// that starts with Ctrl+Z, or an empty read, ends input for good.
//
// A lone surrogate becomes "?". A high surrogate that ends one console read
// is kept back and joined with a low surrogate that starts the next one.
class NativeStandardStreams::WindowsInput final : public ByteInput {
 public:
  static constexpr std::uint32_t kUnitsPerRead = 4096;

  WindowsInput(std::shared_ptr<ConsoleApi> api, ConsoleApi::Handle handle);

  std::int32_t read(std::span<std::uint8_t> buffer) override;
  using ByteInput::read;
  void close() override {}

 private:
  std::mutex lock_;
  std::shared_ptr<ConsoleApi> api_;
  ConsoleApi::Handle handle_;
  std::string pending_;
  std::size_t position_ = 0;
  bool endOfInput_ = false;
  char16_t heldHigh_ = 0;
};

}  // namespace vesk::console
