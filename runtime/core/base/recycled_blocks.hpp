#pragma once
// Freed blocks of one size kept per thread for the next allocation of that
// size on the same thread.
//
// Objects made and dropped by the million on one thread (closures, the
// scalar results of host calls and callbacks) take a block back from the
// thread's own list in a few instructions where the general allocator's free
// path costs a hundred. A block freed on another thread than the one that
// made it joins that other thread's list, which only that thread uses, so no
// list is ever shared. A thread's list is emptied when the thread ends;
// blocks freed after that, by the thread's own exit, go back to the general
// allocator.
//
// Under AddressSanitizer nothing is kept: it finds a use of a freed block
// only in memory it freed itself.

#include <cstddef>
#include <cstdint>
#include <new>

namespace vesk::core {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRecyclesBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kRecyclesBlocks = false;
#else
inline constexpr bool kRecyclesBlocks = true;
#endif
#else
inline constexpr bool kRecyclesBlocks = true;
#endif

// The lists of blocks of `Size` bytes, at most `Kept` per thread. The list is
// plain thread-local data, read without a guard; the owner that frees its
// blocks at thread end is registered when the first block is kept.
template <std::size_t Size, std::uint32_t Kept>
class RecycledBlocks {
 public:
  static constexpr std::uint32_t kKept = Kept;

  // A kept block, or null when the caller must allocate one itself.
  static void* take() noexcept {
    if constexpr (!kRecyclesBlocks) return nullptr;
    List& list = list_;
    Node* node = list.head;
    if (!node) return nullptr;
    list.head = node->next;
    --list.count;
    return node;
  }

  // False when the caller must free the block itself.
  static bool keep(void* block) noexcept {
    if constexpr (!kRecyclesBlocks) return false;
    List& list = list_;
    if (list.count >= Kept || list.phase == Phase::kEnding) return false;
    if (list.phase == Phase::kUnowned) registerOwner();
    list.head = ::new (block) Node{list.head};
    ++list.count;
    return true;
  }

 private:
  struct Node {
    Node* next;
  };
  enum class Phase : std::uint8_t {
    kUnowned,  // nothing kept yet
    kOwned,    // the thread-end owner is registered
    kEnding,   // the thread is ending: blocks go straight back
  };
  struct List {
    Node* head = nullptr;
    std::uint32_t count = 0;
    Phase phase = Phase::kUnowned;
  };
  struct Owner {
    ~Owner() {
      List& list = list_;
      list.phase = Phase::kEnding;
      while (list.head) {
        Node* next = list.head->next;
        ::operator delete(static_cast<void*>(list.head));
        list.head = next;
      }
      list.count = 0;
    }
  };
  static_assert(Size >= sizeof(Node));

  [[gnu::noinline]] static void registerOwner() noexcept {
    thread_local Owner owner;
    (void)owner;
    list_.phase = Phase::kOwned;
  }

  static constinit inline thread_local List list_{};
};

// An allocator (for std::allocate_shared and the like) whose single-object
// blocks come from and go back to RecycledBlocks.
template <class T, std::uint32_t Kept = 32>
class RecycledAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  template <class U>
  struct rebind {
    using other = RecycledAllocator<U, Kept>;
  };

  RecycledAllocator() noexcept = default;
  template <class U>
  RecycledAllocator(const RecycledAllocator<U, Kept>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    if (count == 1) {
      if (void* block = RecycledBlocks<sizeof(T), Kept>::take()) return static_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (count == 1 && RecycledBlocks<sizeof(T), Kept>::keep(block)) return;
    ::operator delete(block);
  }

  template <class U>
  bool operator==(const RecycledAllocator<U, Kept>&) const noexcept {
    return true;
  }
};

}  // namespace vesk::core
