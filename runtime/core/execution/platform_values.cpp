/*
 * Checks and stores the small values of blocking operations and works out how long such an
 * operation may still wait. Constructors throw on bad arguments, so the comparison, hash and text
 * methods rely on fields already in range. A streamed read is either Data, compared by the
 * identity of its storage, or the shared Eof. OperationControl turns its timeout into one
 * nanosecond count at construction and measures the remaining time and wait slices against its
 * start reading.
 */
#include "runtime/core/execution/platform_values.hpp"

#include <chrono>
#include <cstdio>
#include <limits>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::execution {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

// The nanosecond bound gives each length one form: 1.5 s is (1, 500000000), and 1000000000
// nanoseconds are refused instead of carried into the seconds.
PlatformDuration::PlatformDuration(std::int64_t seconds, std::int32_t nanoseconds)
    : seconds_(seconds), nanoseconds_(nanoseconds) {
  if (seconds < 0) throw InvalidArgumentFailure("seconds must not be negative");
  if (nanoseconds < 0 || nanoseconds > 999'999'999) {
    throw InvalidArgumentFailure("nanoseconds must be within 0..999999999");
  }
}

std::size_t PlatformDuration::hash() const noexcept { return hashAll(seconds_, nanoseconds_); }

std::string PlatformDuration::toString() const {
  return RecordText("PlatformDuration").field("seconds", seconds_).field("nanoseconds", nanoseconds_).str();
}

PlatformInstant::PlatformInstant(std::int64_t epochSecond, std::int32_t nanosecond)
    : epochSecond_(epochSecond), nanosecond_(nanosecond) {
  // Only the nanosecond is limited; epochSecond may be negative. A quarter second before 1970 is
  // (-1, 750000000).
  if (nanosecond < 0 || nanosecond > 999'999'999) {
    throw InvalidArgumentFailure("nanosecond must be within 0..999999999");
  }
}

std::size_t PlatformInstant::hash() const noexcept { return hashAll(epochSecond_, nanosecond_); }

std::string PlatformInstant::toString() const {
  return RecordText("PlatformInstant").field("epochSecond", epochSecond_).field("nanosecond", nanosecond_).str();
}

std::string byteArrayIdentityText(const void* storage) {
  // The host prints an array component as its type code and identity hash.
  auto identity = static_cast<std::uint32_t>(std::hash<const void*>{}(storage)*0x9e3779b97f4a7c15ULL >> 32);
  char text[24];
  std::snprintf(text, sizeof text, "[B@%x", identity);
  return text;
}

bool PlatformRead::operator==(const PlatformRead& other) const noexcept {
  if (kind() != other.kind()) return false;
  if (kind() == Kind::Eof) return true;
  // Both kinds are Data here, which the two downcasts depend on.
  return static_cast<const Data&>(*this) == static_cast<const Data&>(other);
}

std::string_view enumName(PlatformRead::Kind kind) noexcept {
  switch (kind) {
    case PlatformRead::Kind::Data: return "Data";
    case PlatformRead::Kind::Eof: return "Eof";
  }
  return "?";
}

// requireStorage runs in the initializer list, so a null pointer has thrown before the body reads
// the storage size.
PlatformRead::Data::Data(std::shared_ptr<const ByteArray> storage, std::int32_t length)
    : storage_(requireStorage(std::move(storage))), length_(length) {
  if (length < 1 || static_cast<std::uint64_t>(length) > storage_->size()) {
    throw InvalidArgumentFailure("data length must be within its storage");
  }
}

std::shared_ptr<const ByteArray> PlatformRead::Data::requireStorage(std::shared_ptr<const ByteArray> storage) {
  if (!storage) throw NullPointerFailure(std::string("storage"));
  return storage;
}

std::size_t PlatformRead::Data::hash() const noexcept {
  return hashAll(std::hash<const void*>{}(storage_.get()), length_);
}

std::string PlatformRead::Data::toString() const {
  return RecordText("Data").field("storage", byteArrayIdentityText(storage_.get())).field("length", length_).str();
}

const std::shared_ptr<const PlatformRead::Eof>& PlatformRead::Eof::instance() {
  // The private constructor is out of reach of make_shared, hence the plain new. Concurrent first
  // calls still create one object.
  static const std::shared_ptr<const Eof> eof(new Eof());
  return eof;
}

std::size_t PlatformRead::Eof::hash() const noexcept { return 0x0e0f0e0fu; }

std::string PlatformRead::Eof::toString() const { return "Eof"; }

OperationControl::OperationControl(CancellationSignal cancellation, PlatformDuration timeout)
    : cancellation_(std::move(cancellation)), timeout_(timeout), start_(monotonicNanos()), timeoutNanos_(0) {
  if (!cancellation_) throw NullPointerFailure(std::string("cancellation"));
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  std::int64_t seconds = timeout.seconds();
  // Dividing the limit keeps the test itself from overflowing. With 0 nanoseconds, 9223372036
  // seconds still fit, while 9223372037 become the largest value.
  if (seconds > (max - timeout.nanoseconds()) / kNanosPerSecond) {
    timeoutNanos_ = max;
  } else {
    timeoutNanos_ = seconds * kNanosPerSecond + timeout.nanoseconds();
  }
}

bool OperationControl::signalled() const { return cancellation_(); }

bool OperationControl::cancelled() const { return cancellation_() || interruption::isSet(); }

std::int64_t OperationControl::remainingNanos() const noexcept {
  // Elapsed time is never negative on the monotonic clock; subtract without
  // overflow when the timeout is the largest value.
  std::int64_t elapsed = monotonicNanos() - start_;
  // A negative elapsed time would overflow the subtraction when timeoutNanos_ is the largest
  // value.
  if (elapsed < 0) elapsed = 0;
  return timeoutNanos_ - elapsed;
}

std::int64_t OperationControl::waitSliceNanos() const noexcept {
  std::int64_t remaining = remainingNanos();
  // Past the deadline the slice is 0, not negative. With 5 ms left it is 5 ms, with 3 s left 20
  // ms.
  if (remaining < 0) remaining = 0;
  return remaining < kWaitSliceNanos ? remaining : kWaitSliceNanos;
}

std::int64_t OperationControl::monotonicNanos() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace vesk::core::execution
