#pragma once
// The host object behind every guest Bytes value: an immutable view (start
// offset and length) of a byte storage whose viewed bytes never change once
// a view shows them, so that slices share it and any thread may read it.
//
// Two sequences are equal when their viewed bytes are equal in order,
// whatever their storages and offsets; the hash starts at 1 and takes
// h = 31 * h + b for each viewed byte b read as a signed 8-bit value, in
// 32-bit wrap-around.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

class OpaqueValue;

class ByteSequence final : public core::execution::HostObject {
 public:
  using Storage = std::vector<std::uint8_t>;

  // A null-pointer failure "storage" without storage; an index-out-of-range
  // failure unless 0 <= offset, 0 <= length and offset + length fits the
  // storage.
  ByteSequence(std::shared_ptr<const Storage> storage, std::int32_t offset, std::int32_t length);
  // The same over memory that `owner` keeps alive. Bytes of `storage` outside
  // the view may be unwritten yet; the maker writes those a view will show
  // before making it, and nothing changes them afterwards.
  ByteSequence(std::shared_ptr<const void> owner, std::span<const std::uint8_t> storage, std::int32_t offset,
               std::int32_t length);
  // The whole of a new storage; an out-of-memory failure "byte sequence
  // exceeds the runtime array limit" past 2147483647 bytes.
  static std::shared_ptr<ByteSequence> of(Storage bytes);

  std::int32_t size() const noexcept { return length_; }
  // The byte at `index` (0 <= index < size(), unchecked), unsigned.
  std::uint8_t at(std::int32_t index) const noexcept { return storage_[static_cast<std::size_t>(offset_ + index)]; }
  std::span<const std::uint8_t> bytes() const noexcept {
    return storage_.subspan(static_cast<std::size_t>(offset_), static_cast<std::size_t>(length_));
  }
  // The view of [start, start + length) of this view over the same storage;
  // the caller has checked the range.
  std::shared_ptr<ByteSequence> slice(std::int32_t start, std::int32_t length) const;
  // Whether `next` views the bytes right after this view, in the same storage.
  bool continuesWith(const ByteSequence& next) const noexcept {
    return storage_.data() == next.storage_.data() && offset_ + length_ == next.offset_;
  }
  // The view from the start of this one over `length` bytes of the same
  // storage; the caller has checked that they are there.
  std::shared_ptr<ByteSequence> extended(std::int32_t length) const {
    return std::make_shared<ByteSequence>(owner_, storage_, offset_, length);
  }

  bool sameBytes(const ByteSequence& other) const noexcept;
  std::int32_t contentHash() const noexcept;

  // HostObject
  core::execution::HostClassPtr hostClass() const override;
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;

  // The sequence an opaque guest value holds, or nullptr when it is no
  // opaque value or holds something else.
  static const ByteSequence* in(const Value& value) noexcept;
  // Makes `value` compare and hash by the content of its sequence.
  static void compareByContent(OpaqueValue& value) noexcept;

 private:
  std::shared_ptr<const void> owner_;  // keeps storage_ alive
  std::span<const std::uint8_t> storage_;
  std::int32_t offset_;
  std::int32_t length_;
};

}  // namespace vesk::values
