/*
 * Picks the sink of a standard stream and moves text between UTF-8 and a UTF-16 console. The
 * factory asks the console interface for the handle and puts either a console writer or a UTF-8
 * byte writer behind a LineWriter. Console output is converted to UTF-16 and sent in bounded
 * pieces; console input becomes UTF-8 bytes that wait until callers have taken them. A write or
 * read holds its object's lock throughout, so the pieces of two calls on one object do not mix.
 */
#include "runtime/console/native_standard_streams.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::console {

namespace {

constexpr char16_t kCtrlZ = 26;

// UTF-8 of UTF-16 units, a lone surrogate as "?".
void appendUnits(std::string& out, const char16_t* units, std::size_t count) {
  const std::u16string_view text(units, count);
  for (std::size_t i = 0; i < count;) {
    const char32_t codePoint = core::decodeUtf16(text, i);
    if (core::isSurrogate(codePoint)) {
      out += '?';
    } else {
      core::appendUtf8(out, codePoint);
    }
  }
}

}  // namespace

std::shared_ptr<LineWriter> NativeStandardStreams::writer(std::shared_ptr<ByteOutput> fallback, int standardId) {
  return writer(std::move(fallback), standardId, ConsoleApi::system());
}

std::shared_ptr<LineWriter> NativeStandardStreams::writer(std::shared_ptr<ByteOutput> fallback, int standardId,
                                                          const std::shared_ptr<ConsoleApi>& api) {
  if (!api) throw core::NullPointerFailure(std::string("api"));
  ConsoleApi::Handle handle = api->standardHandle(standardId);
  if (handle != ConsoleApi::kInvalidHandle && api->isConsole(handle)) {
    return std::make_shared<LineWriter>(std::make_shared<WindowsWriter>(api, handle));
  }
  // Checked on this path only: when the handle is a console, the fallback is not used and may be
  // null.
  if (!fallback) throw core::NullPointerFailure(std::string("fallback"));
  return std::make_shared<LineWriter>(std::make_shared<Utf8Writer>(std::move(fallback)));
}

NativeStandardStreams::WindowsWriter::WindowsWriter(std::shared_ptr<ConsoleApi> api, ConsoleApi::Handle handle)
    : api_(std::move(api)), handle_(handle) {
  if (!api_) throw core::NullPointerFailure(std::string("api"));
}

void NativeStandardStreams::WindowsWriter::write(std::u16string_view characters, std::size_t offset,
                                                 std::size_t length) {
  // Testing the offset first keeps the subtraction from wrapping. With 5 characters, offset 3 and
  // length 3, 3 exceeds the 2 left and the call fails before anything is written.
  if (offset > characters.size() || length > characters.size() - offset) {
    throw core::IndexOutOfRangeFailure("Range [" + std::to_string(offset) + ", " + std::to_string(offset) + " + " +
                                       std::to_string(length) + ") out of bounds for length " +
                                       std::to_string(characters.size()));
  }
  std::lock_guard guard(lock_);
  std::size_t at = offset;
  std::size_t remaining = length;
  while (remaining > 0) {
    auto asked = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, kMaxUnitsPerWrite));
    std::uint32_t written = 0;
    if (!api_->writeConsole(handle_, characters.data() + at, asked, written)) {
      throw core::IoFailure("Windows console write failed: " + std::to_string(api_->lastError()));
    }
    // A count of zero would repeat the loop forever, and one above the request would wrap the
    // unsigned remainder.
    if (written < 1 || written > asked) throw core::IoFailure(std::string("Windows console write made no progress"));
    at += written;
    remaining -= written;
  }
}

void NativeStandardStreams::WindowsWriter::write(std::string_view text) {
  std::u16string units = core::toUtf16(text);
  write(units, 0, units.size());
}

NativeStandardStreams::WindowsInput::WindowsInput(std::shared_ptr<ConsoleApi> api, ConsoleApi::Handle handle)
    : api_(std::move(api)), handle_(handle) {
  if (!api_) throw core::NullPointerFailure(std::string("api"));
}

std::int32_t NativeStandardStreams::WindowsInput::read(std::span<std::uint8_t> buffer) {
  std::lock_guard guard(lock_);
  if (buffer.empty()) return 0;
  // A read whose units all wait for a partner yields no bytes: read again.
  while (position_ >= pending_.size()) {
    if (endOfInput_) return -1;
    std::vector<char16_t> units(kUnitsPerRead);
    std::uint32_t count = 0;
    if (!api_->readConsole(handle_, units.data(), kUnitsPerRead, count)) {
      throw core::IoFailure("Windows console read failed: " + std::to_string(api_->lastError()));
    }
    // The count bounds the append below, so a larger one would read past the end of the vector.
    if (count > kUnitsPerRead) throw core::IoFailure(std::string("Invalid console read count"));
    pending_.clear();
    position_ = 0;
    // Ctrl-Z ends the input only as the first unit of a read; further in, it passes through as
    // byte 26. The end is remembered: once no bytes are pending, later calls return -1 without
    // asking the console again.
    if (count == 0 || units[0] == kCtrlZ) {
      endOfInput_ = true;
      // A half pair kept back from the previous read is delivered unpaired.
      if (heldHigh_ != 0) {
        heldHigh_ = 0;
        pending_ = "?";
        break;
      }
      return -1;
    }
    std::u16string joined;
    if (heldHigh_ != 0) joined += heldHigh_;
    heldHigh_ = 0;
    joined.append(units.data(), count);
    // Example: a read ending in D83D holds that unit back; if the next read starts with DE00, the
    // two join and give the bytes F0 9F 98 80.
    std::size_t take = joined.size();
    if (core::isHighSurrogate(joined[take - 1])) {
      // A trailing high surrogate may be completed by the next read.
      heldHigh_ = joined[take - 1];
      --take;
    }
    appendUnits(pending_, joined.data(), take);
  }
  // A small buffer drains the pending bytes over several calls, so one character's bytes may be
  // split between them.
  std::size_t n = std::min(pending_.size() - position_, buffer.size());
  n = std::min<std::size_t>(n, 0x7FFFFFFF);
  std::memcpy(buffer.data(), pending_.data() + position_, n);
  position_ += n;
  return static_cast<std::int32_t>(n);
}

}  // namespace vesk::console
