#pragma once
// The standard streams a run receives from its host: bytes in, text out. The
// host adapts its own streams (the console, pipes) to these.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vesk::core::execution {

class ByteInputStream {
 public:
  virtual ~ByteInputStream() = default;
  // Reads at least one byte into `buffer` and answers how many; answers 0 for
  // an empty buffer and -1 at the end of the input. Blocks until then.
  virtual std::int32_t read(std::span<std::uint8_t> buffer) = 0;
};

// A text sink (texts are UTF-8, lone surrogates in their generalised form).
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void write(std::string_view text) = 0;
  virtual void flush() = 0;
  // Flushes, then answers whether a write, flush or close of this writer has
  // failed so far; once failed, a writer keeps answering true. A writer that
  // cannot fail keeps the default, which flushes and answers false.
  virtual bool checkError() {
    flush();
    return false;
  }
};

// An input that is always at its end.
class EmptyInputStream final : public ByteInputStream {
 public:
  std::int32_t read(std::span<std::uint8_t> buffer) override { return buffer.empty() ? 0 : -1; }
};

// A writer that discards everything.
class DiscardingWriter final : public TextWriter {
 public:
  void write(std::string_view) override {}
  void flush() override {}
};

}  // namespace vesk::core::execution
