#pragma once
// The small values every blocking platform operation uses: a non-negative
// duration, a point on the Unix time line, the result of one streamed read,
// and the timeout and cancellation of one operation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vesk::core::execution {

using ByteArray = std::vector<std::uint8_t>;

// A boolean signal: answers true when the run asks its operations to stop.
using CancellationSignal = std::function<bool()>;

// A non-negative length of time.
class PlatformDuration {
 public:
  // Fails with an invalid-argument failure for negative seconds or
  // nanoseconds outside 0..999999999, checked in that order.
  PlatformDuration(std::int64_t seconds, std::int32_t nanoseconds);

  std::int64_t seconds() const noexcept { return seconds_; }
  std::int32_t nanoseconds() const noexcept { return nanoseconds_; }

  bool operator==(const PlatformDuration&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::int64_t seconds_;
  std::int32_t nanoseconds_;
};

// A point on the Unix time line: seconds since 1970-01-01T00:00:00Z and the
// nanosecond within that second.
class PlatformInstant {
 public:
  PlatformInstant(std::int64_t epochSecond, std::int32_t nanosecond);

  std::int64_t epochSecond() const noexcept { return epochSecond_; }
  std::int32_t nanosecond() const noexcept { return nanosecond_; }

  bool operator==(const PlatformInstant&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::int64_t epochSecond_;
  std::int32_t nanosecond_;
};

// The result of one streamed read: some bytes, or the end of the stream.
class PlatformRead {
 public:
  enum class Kind : std::uint8_t { Data, Eof };
  class Data;
  class Eof;

  virtual ~PlatformRead() = default;
  virtual Kind kind() const noexcept = 0;
  virtual std::string toString() const = 0;
  virtual std::size_t hash() const noexcept = 0;
  bool operator==(const PlatformRead& other) const noexcept;

 protected:
  PlatformRead() = default;
};

// The first `length` bytes of `storage` were read. Two Data values are equal
// when they share the same storage object (not merely equal bytes) and length.
class PlatformRead::Data final : public PlatformRead {
 public:
  // A missing storage fails with a null-pointer failure "storage"; a length
  // outside 1..storage size with "data length must be within its storage".
  Data(std::shared_ptr<const ByteArray> storage, std::int32_t length);

  Kind kind() const noexcept override { return Kind::Data; }
  const std::shared_ptr<const ByteArray>& storage() const noexcept { return storage_; }
  std::int32_t length() const noexcept { return length_; }
  // The bytes that were read.
  std::span<const std::uint8_t> bytes() const noexcept { return {storage_->data(), static_cast<std::size_t>(length_)}; }

  bool operator==(const Data& other) const noexcept { return storage_ == other.storage_ && length_ == other.length_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  static std::shared_ptr<const ByteArray> requireStorage(std::shared_ptr<const ByteArray> storage);

  std::shared_ptr<const ByteArray> storage_;
  std::int32_t length_;
};

// The single end-of-stream value.
class PlatformRead::Eof final : public PlatformRead {
 public:
  static const std::shared_ptr<const Eof>& instance();

  Kind kind() const noexcept override { return Kind::Eof; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  Eof() = default;
};

std::string_view enumName(PlatformRead::Kind kind) noexcept;

// The text form of a byte array as a component of a record: "[B@" and a hex
// identity, since byte arrays compare by identity where they are components.
std::string byteArrayIdentityText(const void* storage);

// The timeout and cancellation of one blocking platform operation. Made when
// the operation starts; its deadline counts from that moment on the
// monotonic clock. Immutable and shareable between threads.
class OperationControl {
 public:
  // The longest a blocking wait sleeps before it looks at the cancellation
  // signal and the deadline again.
  static constexpr std::int64_t kWaitSliceNanos = 20'000'000;

  // A missing signal fails with a null-pointer failure "cancellation".
  OperationControl(CancellationSignal cancellation, PlatformDuration timeout);

  const CancellationSignal& cancellation() const noexcept { return cancellation_; }
  const PlatformDuration& timeout() const noexcept { return timeout_; }
  // The monotonic clock's reading when the control was made.
  std::int64_t start() const noexcept { return start_; }
  // seconds * 1e9 + nanoseconds, or INT64_MAX when that does not fit.
  std::int64_t timeoutNanos() const noexcept { return timeoutNanos_; }

  // True when the signal answers true or the current thread has been
  // interrupted; the interrupt status is only read, never cleared.
  bool cancelled() const;
  // True when the signal alone answers true.
  bool signalled() const;
  // The timeout minus the time elapsed since start; out of time below 1.
  std::int64_t remainingNanos() const noexcept;
  // min(max(remaining, 0), 20 ms).
  std::int64_t waitSliceNanos() const noexcept;

  // The monotonic clock in nanoseconds.
  static std::int64_t monotonicNanos() noexcept;

 private:
  CancellationSignal cancellation_;
  PlatformDuration timeout_;
  std::int64_t start_;
  std::int64_t timeoutNanos_;
};

}  // namespace vesk::core::execution
