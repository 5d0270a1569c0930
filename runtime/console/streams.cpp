/*
 * Carries text and bytes to and from the process's descriptors. Text passes from LineWriter
 * through a CharacterWriter such as Utf8Writer to a ByteOutput, and both writers hold their own
 * mutex for the whole call. Failures travel up as IoFailure until LineWriter turns them into a
 * flag that is never cleared. Encoded bytes may wait in Utf8Writer until a flush, a close or a
 * full buffer.
 */
#include "runtime/console/streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::console {

namespace {

// A threshold tested after a character is added, so 8191 waiting bytes plus a three-byte character
// go out as 8194.
constexpr std::size_t kEncoderBufferBytes = 8192;

[[noreturn]] void raiseErrno(int error) { throw core::IoFailure(std::string(std::strerror(error))); }

}  // namespace

std::int32_t ByteInput::read() {
  std::uint8_t one = 0;
  while (true) {
    std::int32_t count = read(std::span<std::uint8_t>(&one, 1));
    if (count < 0) return -1;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for -1.
    if (count == 1) return one;
  }
}

std::int32_t FileDescriptorInput::read(std::span<std::uint8_t> buffer) {
  // Answered before the system call, whose own 0 means end of input and becomes -1 below.
  if (buffer.empty()) return 0;
  // One read never asks for more than a signed 32-bit count can answer.
  std::size_t wanted = buffer.size() > 0x7FFFFFFF ? 0x7FFFFFFF : buffer.size();
  while (true) {
    ssize_t got = ::read(descriptor_, buffer.data(), wanted);
    if (got > 0) return static_cast<std::int32_t>(got);
    if (got == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by someone else: wait until it is readable.
      pollfd waiting{descriptor_, POLLIN, 0};
      ::poll(&waiting, 1, -1);
      continue;
    }
    raiseErrno(errno);
  }
}

// The system may take part of the bytes: if 4 of 10 are accepted, the next call offers 6 from
// offset 4.
void FileDescriptorOutput::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{descriptor_, POLLOUT, 0};
      ::poll(&waiting, 1, -1);
      continue;
    }
    // A result of 0 sets no errno, so EIO stands in for it.
    raiseErrno(put < 0 ? errno : EIO);
  }
}

Utf8Writer::Utf8Writer(std::shared_ptr<ByteOutput> out) : out_(std::move(out)) {
  if (!out_) throw core::NullPointerFailure(std::string("out"));
}

void Utf8Writer::write(std::string_view text) {
  std::lock_guard guard(lock_);
  if (closed_) throw core::IoFailure(std::string("Stream closed"));
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = core::decodeUtf8(text, pos);
    // The waiting high surrogate is settled before the new character is looked at: D83D then DE00
    // gives U+1F600, D83D then "y" gives "?y".
    if (pendingHigh_ != 0) {
      char32_t high = pendingHigh_;
      pendingHigh_ = 0;
      if (core::isLowSurrogate(cp)) {
        core::appendUtf8(buffer_, core::joinSurrogates(high, cp));
        continue;
      }
      buffer_ += '?';
    }
    if (core::isHighSurrogate(cp)) {
      pendingHigh_ = static_cast<char16_t>(cp);
    } else if (core::isLowSurrogate(cp)) {
      buffer_ += '?';
    } else {
      core::appendUtf8(buffer_, cp);
    }
    if (buffer_.size() >= kEncoderBufferBytes) drainLocked(false);
  }
}

// The caller must hold lock_.
void Utf8Writer::drainLocked(bool all) {
  if (buffer_.empty()) return;
  if (!all && buffer_.size() < kEncoderBufferBytes) return;
  // The buffer is emptied before writing, so a failed write is not repeated
  // by the next one.
  std::string chunk;
  chunk.swap(buffer_);
  out_->write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
}

void Utf8Writer::flush() {
  std::lock_guard guard(lock_);
  if (closed_) throw core::IoFailure(std::string("Stream closed"));
  // A waiting high surrogate is not in buffer_, so a flush leaves it waiting for its partner.
  drainLocked(true);
  out_->flush();
}

void Utf8Writer::close() {
  std::lock_guard guard(lock_);
  if (closed_) return;
  closed_ = true;
  if (pendingHigh_ != 0) {
    pendingHigh_ = 0;
    buffer_ += '?';
  }
  // Draining and closing are caught separately, so the byte stream is closed even when the last
  // bytes cannot be written. The earlier failure is the one raised.
  core::FailurePtr first = core::failureOf([&] {
    drainLocked(true);
    out_->flush();
  });
  core::FailurePtr closing = core::failureOf([&] { out_->close(); });
  if (first) {
    if (closing) {
      auto copy = std::const_pointer_cast<core::Failure>(first);
      copy->addSuppressed(closing);
    }
    first->raise();
  }
  if (closing) closing->raise();
}

LineWriter::LineWriter(std::shared_ptr<CharacterWriter> out) : out_(std::move(out)) {
  if (!out_) throw core::NullPointerFailure(std::string("out"));
}

template <class Body>
void LineWriter::guarded(Body&& body) {
  try {
    if (closed_) throw core::IoFailure(std::string("Stream closed"));
    body();
  } catch (const core::IoFailure&) {
    error_ = true;
  }
}

void LineWriter::print(std::string_view text) {
  std::lock_guard guard(lock_);
  guarded([&] { out_->write(text); });
}

void LineWriter::println(std::string_view text) {
  std::lock_guard guard(lock_);
  // One guard covers all three steps, so a failed text write skips the line end and the flush.
  guarded([&] {
    out_->write(text);
    out_->write(kLineSeparator);
    out_->flush();
  });
}

void LineWriter::println() { println(std::string_view()); }

void LineWriter::printFormatted(std::string text) {
  std::lock_guard guard(lock_);
  guarded([&] {
    out_->write(text);
    out_->flush();
  });
}

void LineWriter::flush() {
  std::lock_guard guard(lock_);
  guarded([&] { out_->flush(); });
}

bool LineWriter::checkError() {
  std::lock_guard guard(lock_);
  // Skipped once closed, since the guard would then count the flush itself as a failure.
  if (!closed_) guarded([&] { out_->flush(); });
  return error_;
}

void LineWriter::close() {
  std::lock_guard guard(lock_);
  if (closed_) return;
  try {
    out_->close();
  } catch (const core::IoFailure&) {
    error_ = true;
  }
  closed_ = true;
}

}  // namespace vesk::console
