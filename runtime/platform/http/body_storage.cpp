#include "runtime/platform/http/body_storage.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace vesk::platform::http {

namespace {

// Makes the memory of `size` bytes from `from` present, as writing them
// would, without writing them: bytes already written stay as they are, so
// the transport may be filling them meanwhile. Advice only.
void makePresent(std::uint8_t* from, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  (void)::madvise(from, size, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)size;
#endif
}

}  // namespace

BodyStorage::BodyStorage(std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (size >= kLargePage) largePage_ = kLargePage;
#endif
  void* memory = nullptr;
  if (::posix_memalign(&memory, largePage_ != 0 ? largePage_ : alignof(std::max_align_t), size) != 0) {
    throw std::bad_alloc();
  }
  auto* area = static_cast<std::uint8_t*>(memory);
  owner_ = std::shared_ptr<std::uint8_t>(area, [](std::uint8_t* storage) { std::free(storage); });
  bytes_ = std::span<std::uint8_t>(area, size);
#ifdef MADV_HUGEPAGE
  // Advice only, for the whole large pages of the storage: a refusal leaves
  // ordinary pages.
  if (largePage_ != 0) (void)::madvise(area, size & ~(largePage_ - 1), MADV_HUGEPAGE);
#endif
  unprepared_ = largePage_ == 0 ? 0 : size & ~(largePage_ - 1);
}

BodyStorage::Room BodyStorage::nextRead(std::size_t most) noexcept {
  Room room;
  if (largePage_ != 0 && lent_ == bytes_.size() && unprepared_ >= filled_ + 2 * largePage_) {
    unprepared_ -= largePage_;
    makePresent(bytes_.data() + unprepared_, largePage_);
  }
  if (lent_ < bytes_.size()) {
    lent_ = std::min(bytes_.size(), lent_ + kLentStep);
    room.lend = bytes_.first(lent_);
  }
  room.read = bytes_.subspan(filled_, std::min(lent_ - filled_, most));
  return room;
}

}  // namespace vesk::platform::http
