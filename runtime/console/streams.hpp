#pragma once
// The byte and text streams of the process's standard input, output and error.
//
// Texts are UTF-8 std::strings in which a lone UTF-16 surrogate is kept in its
// three-byte generalised form. Writers take such texts; where the text leaves
// the process as UTF-8 bytes, a surrogate that has no partner becomes "?".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "runtime/core/execution/context_streams.hpp"

namespace vesk::console {

// The line end of formatted output ("%n") on this platform.
inline constexpr std::string_view kLineSeparator = "\n";

// A source of bytes, usable as a run's input. read(buffer) reads at least one
// byte and answers the count, 0 for an empty buffer and -1 at end of input,
// blocking until then; it fails with an IoFailure.
class ByteInput : public core::execution::ByteInputStream {
 public:
  using core::execution::ByteInputStream::read;
  // One byte 0..255, or -1 at end of input.
  std::int32_t read();
  virtual void close() = 0;
};

// A sink of bytes.
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Writes all the bytes or fails with an IoFailure.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
};

// A sink of text. Failures are IoFailures.
class CharacterWriter {
 public:
  virtual ~CharacterWriter() = default;
  virtual void write(std::string_view text) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
};

// The process's standard input (descriptor 0), read without buffering.
class FileDescriptorInput final : public ByteInput {
 public:
  explicit FileDescriptorInput(int descriptor) noexcept : descriptor_(descriptor) {}
  std::int32_t read(std::span<std::uint8_t> buffer) override;
  using ByteInput::read;
  // The process owns its standard descriptors; they are never closed here.
  void close() override {}

 private:
  int descriptor_;
};

// The process's standard output or error (descriptor 1 or 2), written without
// buffering. A closed pipe is an IoFailure, never a signal.
class FileDescriptorOutput final : public ByteOutput {
 public:
  explicit FileDescriptorOutput(int descriptor) noexcept : descriptor_(descriptor) {}
  void write(std::span<const std::uint8_t> bytes) override;
  void flush() override {}
  // The process owns its standard descriptors; they are never closed here.
  void close() override {}

 private:
  int descriptor_;
};

// Encodes text as UTF-8 onto a byte stream, holding up to 8192 bytes until a
// flush. Paired surrogates are joined; a lone one is written as "?". A high
// surrogate that ends one write waits for the next write, which may complete
// the pair.
class Utf8Writer final : public CharacterWriter {
 public:
  explicit Utf8Writer(std::shared_ptr<ByteOutput> out);
  void write(std::string_view text) override;
  void flush() override;
  // Writes a waiting surrogate as "?", flushes and closes the byte stream.
  void close() override;

 private:
  void drainLocked(bool all);

  std::mutex lock_;
  std::shared_ptr<ByteOutput> out_;
  std::string buffer_;
  char16_t pendingHigh_ = 0;
  bool closed_ = false;
};

// A text writer for lines, usable as a run's output or error: flushes after
// every line and every formatted write. It never fails: a failure of the
// writer beneath sets an error state that stays set and that checkError()
// reports.
class LineWriter final : public core::execution::TextWriter {
 public:
  explicit LineWriter(std::shared_ptr<CharacterWriter> out);

  // Writes without flushing, like print.
  void write(std::string_view text) override { print(text); }

  void print(std::string_view text);
  void println(std::string_view text);
  void println();
  // A formatted write ("{}" placeholders), flushed.
  template <class... Args>
  void format(fmt::format_string<Args...> pattern, Args&&... args) {
    printFormatted(fmt::format(pattern, std::forward<Args>(args)...));
  }
  void flush() override;
  // Flushes, then answers whether any write, flush or close has failed so far.
  bool checkError() override;
  void close();

 private:
  void printFormatted(std::string text);
  template <class Body>
  void guarded(Body&& body);

  std::mutex lock_;
  std::shared_ptr<CharacterWriter> out_;
  bool error_ = false;
  bool closed_ = false;
};

}  // namespace vesk::console
