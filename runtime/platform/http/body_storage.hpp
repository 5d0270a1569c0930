#pragma once
// The memory that a response body's reads fill, from its start to its end,
// and the policy for its pages.
//
// The storage is lent to the transport a step at a time, so that body bytes
// are copied into it as they arrive and a read mostly finds its bytes there
// already. Nothing zeroes it first: only bytes the transport or a read has
// written are ever viewed. A large storage is aligned to large pages and
// advised to use them: the body is written once from end to end, and a
// first-touch fault per 4 KiB page costs several times more than the copy
// that touches it. Once all of it is lent, its large pages are made present
// from the end, one per read, while the transport fills them from the start
// and takes the faults of those it reaches first: the faults of a fresh
// storage, which on a loaded machine cost up to milliseconds a page, then
// fall on two threads at once, and the reader would only wait otherwise.
// The memory comes from the heap, so a later body may reuse what an earlier
// one gave back, faults and all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vesk::platform::http {

class BodyStorage {
 public:
  // Where the next read goes: `read`, up to the bytes asked for, right after
  // the filled part; and, when more of the storage is lent now, `lend`, the
  // whole lent part, to be lent to the transport before the read.
  struct Room {
    std::span<std::uint8_t> lend;
    std::span<std::uint8_t> read;
  };

  // No storage: it has no room.
  BodyStorage() = default;
  // A storage of `size` bytes, none of them filled. Throws std::bad_alloc.
  explicit BodyStorage(std::size_t size);

  bool hasRoom() const noexcept { return owner_ && filled_ < bytes_.size(); }
  // The room of the next read of at most `most` bytes; it needs room. Lends
  // more of the storage and makes pages present as the policy above says.
  Room nextRead(std::size_t most) noexcept;
  // Records that the last read's room got `count` bytes.
  void filled(std::size_t count) noexcept { filled_ += count; }

  std::size_t filledSize() const noexcept { return filled_; }
  // The memory, alive as long as its owner is.
  std::span<std::uint8_t> bytes() const noexcept { return bytes_; }
  const std::shared_ptr<std::uint8_t>& owner() const noexcept { return owner_; }

  // How much more of a storage each read lends.
  static constexpr std::size_t kLentStep = std::size_t{1} << 20;

 private:
  std::shared_ptr<std::uint8_t> owner_;
  std::span<std::uint8_t> bytes_;
  std::size_t largePage_ = 0;   // the size of the large pages it is aligned to, or 0
  std::size_t lent_ = 0;        // the part lent to the transport
  std::size_t unprepared_ = 0;  // where the large pages not yet made present end
  std::size_t filled_ = 0;
};

}  // namespace vesk::platform::http
