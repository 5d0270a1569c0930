#pragma once
// One allocation for what a new object's state starts with: its cells, its
// view and the view's cell list, and the state's list of views. Each cell
// is still a shared pointer of its own, counted and destroyed on its own
// (a view that keeps one cell keeps no other cell's value alive); only its
// bytes come from the block, which is freed when the last piece made
// through it goes. A piece that does not fit is allocated on its own and
// still holds the block, since its deallocation asks the block whether it
// owns the piece.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::values {

class CellBlock {
 public:
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);

  // A block of `bytes`, held by the caller until it calls release().
  static CellBlock* create(std::size_t bytes) {
    void* raw = ::operator new(sizeof(CellBlock) + bytes);
    return new (raw) CellBlock(bytes);
  }
  CellBlock(const CellBlock&) = delete;
  CellBlock& operator=(const CellBlock&) = delete;

  // `size` bytes of the block, each piece holding it; nullptr when full.
  // Only the thread filling a new state takes pieces.
  void* take(std::size_t size) noexcept {
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size > capacity_ - used_) return nullptr;
    void* at = bytes() + used_;
    used_ += size;
    holders_.fetch_add(1, std::memory_order_relaxed);
    return at;
  }
  // One more hold, for a cell allocated outside the block.
  void hold() noexcept { holders_.fetch_add(1, std::memory_order_relaxed); }
  bool owns(const void* at) const noexcept {
    const char* byte = static_cast<const char*>(at);
    return byte >= bytes() && byte < bytes() + capacity_;
  }
  // Lets go of one hold (the creator's, or a piece's).
  void release() noexcept {
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      this->~CellBlock();
      ::operator delete(static_cast<void*>(this));
    }
  }

  // Memory for an object that lives in `block` when it fits there: a piece
  // of the block, else (or without a block) memory of its own, which holds
  // no block.
  static void* pieceOr(CellBlock* block, std::size_t size) {
    if (void* at = block ? block->take(size) : nullptr) return at;
    return ::operator new(size);
  }
  // Gives back what pieceOr gave for `block`.
  static void giveBack(CellBlock* block, void* at) noexcept {
    if (block && block->owns(at)) {
      block->release();
    } else {
      ::operator delete(at);
    }
  }

 private:
  explicit CellBlock(std::size_t capacity) noexcept : capacity_(capacity) {}
  char* bytes() const noexcept { return const_cast<char*>(reinterpret_cast<const char*>(this)) + sizeof(CellBlock); }

  alignas(kAlignment) std::atomic<std::size_t> holders_{1};
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// The allocator that carves pieces out of a block; without a block it is
// the plain heap. Containers that use it keep their allocator when moved.
template <class T>
class CellAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  CellAllocator() noexcept = default;
  explicit CellAllocator(CellBlock* block) noexcept : block_(block) {}
  template <class U>
  CellAllocator(const CellAllocator<U>& other) noexcept : block_(other.block()) {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= CellBlock::kAlignment);
    if (!block_) return static_cast<T*>(::operator new(count * sizeof(T)));
    if (void* at = block_->take(count * sizeof(T))) return static_cast<T*>(at);
    T* alone = static_cast<T*>(::operator new(count * sizeof(T)));
    block_->hold();
    return alone;
  }
  void deallocate(T* at, std::size_t) noexcept {
    if (!block_ || !block_->owns(at)) ::operator delete(static_cast<void*>(at));
    if (block_) block_->release();
  }
  CellBlock* block() const noexcept { return block_; }
  template <class U>
  bool operator==(const CellAllocator<U>& other) const noexcept {
    return block_ == other.block();
  }

 private:
  CellBlock* block_ = nullptr;
};

}  // namespace vesk::values
