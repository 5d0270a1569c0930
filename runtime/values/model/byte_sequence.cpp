/*
 * Gives guest byte values a bounds-checked view over shared storage, compared and hashed by
 * content. Construction, slices included, ends in the constructor that takes an owner, which
 * checks the range before a view exists; later reads rely on that check. Equality and hashing are
 * reached either through the host object's own overrides or through the two free functions that
 * compareByContent installs on an opaque value, and both routes end in sameBytes and contentHash,
 * so they agree.
 */
#include "runtime/values/model/byte_sequence.hpp"

#include "runtime/core/execution/host_class.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::values {

namespace {

// Falls back to pointer identity unless both sides hold sequences, so two nulls are equal.
bool sameContent(const HostObject& left, const HostObject& right) {
  const auto* first = dynamic_cast<const ByteSequence*>(left.get());
  const auto* second = dynamic_cast<const ByteSequence*>(right.get());
  if (!first || !second) return left == right;
  return first->sameBytes(*second);
}

// The constant 0 for other objects keeps equal values hashing alike.
std::int32_t contentHashOf(const HostObject& value) {
  const auto* sequence = dynamic_cast<const ByteSequence*>(value.get());
  return sequence ? sequence->contentHash() : 0;
}

}  // namespace

// Storage is copied, not moved, because the same argument list also reads it. A null one becomes a
// null owner, which the delegated constructor refuses.
ByteSequence::ByteSequence(std::shared_ptr<const Storage> storage, std::int32_t offset, std::int32_t length)
    : ByteSequence(storage, storage ? std::span<const std::uint8_t>(*storage) : std::span<const std::uint8_t>(), offset,
                   length) {}

ByteSequence::ByteSequence(std::shared_ptr<const void> owner, std::span<const std::uint8_t> storage,
                           std::int32_t offset, std::int32_t length)
    : owner_(std::move(owner)), storage_(storage), offset_(offset), length_(length) {
  if (!owner_) throw core::NullPointerFailure(std::string("storage"));
  const auto available = static_cast<std::int64_t>(storage_.size());
  // The sum is taken in 64 bits, since offset 2147483647 plus length 1 would overflow 32. An empty
  // view at the very end passes.
  if (offset < 0 || length < 0 || static_cast<std::int64_t>(offset) + length > available) {
    throw core::IndexOutOfRangeFailure("Range [" + std::to_string(offset) + ", " + std::to_string(offset) + " + " +
                                       std::to_string(length) + ") out of bounds for length " +
                                       std::to_string(available));
  }
}

std::shared_ptr<ByteSequence> ByteSequence::of(Storage bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw core::OutOfMemoryFailure(std::string("byte sequence exceeds the runtime array limit"));
  }
  // Read before the move below empties the vector.
  const auto length = static_cast<std::int32_t>(bytes.size());
  return std::make_shared<ByteSequence>(std::make_shared<const Storage>(std::move(bytes)), 0, length);
}

std::shared_ptr<ByteSequence> ByteSequence::slice(std::int32_t start, std::int32_t length) const {
  // The constructor checks against the whole storage, not this view, so a start or length beyond
  // this view could still be accepted.
  return std::make_shared<ByteSequence>(owner_, storage_, offset_ + start, length);
}

bool ByteSequence::sameBytes(const ByteSequence& other) const noexcept {
  if (length_ != other.length_) return false;
  const auto mine = bytes();
  return std::equal(mine.begin(), mine.end(), other.bytes().begin());
}

std::int32_t ByteSequence::contentHash() const noexcept {
  std::uint32_t hash = 1;
  for (const std::uint8_t byte : bytes()) {
    // The byte as a signed value, added in unsigned arithmetic.
    hash = 31u * hash + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
  }
  return static_cast<std::int32_t>(hash);
}

core::execution::HostClassPtr ByteSequence::hostClass() const {
  static const core::execution::HostClassPtr type =
      core::execution::HostClass::declare("ByteSequence", core::execution::HostClass::Kind::Class);
  return type;
}

bool ByteSequence::equals(const HostObject& other) const noexcept {
  const auto* sequence = dynamic_cast<const ByteSequence*>(&other);
  return sequence && sameBytes(*sequence);
}

std::size_t ByteSequence::hashCode() const noexcept {
  // Passing through unsigned 32 bits stops a negative hash from being sign-extended.
  return static_cast<std::size_t>(static_cast<std::uint32_t>(contentHash()));
}

const ByteSequence* ByteSequence::in(const Value& value) noexcept {
  const auto* opaque = value.as<OpaqueValue>();
  if (!opaque) return nullptr;
  return dynamic_cast<const ByteSequence*>(opaque->value().get());
}

void ByteSequence::compareByContent(OpaqueValue& value) noexcept {
  value.setHostEquality(&sameContent, &contentHashOf);
}

}  // namespace vesk::values
