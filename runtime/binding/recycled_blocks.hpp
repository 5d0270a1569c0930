#pragma once
// An allocator that keeps a few freed blocks of each size per thread for the
// next allocation of that size on the same thread.
//
// Host calls and callbacks make and drop a small result object for every
// scalar they pass (each argument of every callback call), nearly always on
// one thread; taking the block back from the thread's own list costs a few
// instructions where the general allocator's free path costs a hundred. A
// block freed on another thread than the one that made it joins that other
// thread's list, which only that thread uses, so no list is ever shared. A
// thread's list is emptied when the thread ends; blocks freed after that, by
// the thread's own exit, go back to the general allocator.

#include <cstddef>
#include <new>

namespace vesk::binding {

namespace recycled {

// The blocks a thread keeps of one size at most.
inline constexpr int kKept = 32;

template <std::size_t Size>
class Blocks {
 public:
  static void* take() noexcept {
    if (ended_) return nullptr;
    List& list = list_;
    Node* node = list.head;
    if (!node) return nullptr;
    list.head = node->next;
    --list.count;
    return node;
  }
  // False when the caller must free the block itself.
  static bool keep(void* block) noexcept {
    if (ended_) return false;
    List& list = list_;
    if (list.count >= kKept) return false;
    list.head = ::new (block) Node{list.head};
    ++list.count;
    return true;
  }

 private:
  struct Node {
    Node* next;
  };
  struct List {
    Node* head = nullptr;
    int count = 0;
    ~List() {
      ended_ = true;
      while (head) {
        Node* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
  };
  static_assert(Size >= sizeof(Node));

  static inline thread_local List list_;
  // Set once the thread's list is gone; plain storage, readable to the end.
  static constinit inline thread_local bool ended_ = false;
};

}  // namespace recycled

template <class T>
class RecycledAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  RecycledAllocator() noexcept = default;
  template <class U>
  RecycledAllocator(const RecycledAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    if (count == 1) {
      if (void* block = recycled::Blocks<sizeof(T)>::take()) return static_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (count == 1 && recycled::Blocks<sizeof(T)>::keep(block)) return;
    ::operator delete(block);
  }

  template <class U>
  bool operator==(const RecycledAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace vesk::binding
