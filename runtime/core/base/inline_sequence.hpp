#pragma once
// A short sequence built in order: in place for up to N elements, in one
// allocation beyond. Calls across the host boundary lay out their arguments
// in one; nearly every call passes a few, which then cost no allocation.

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace vesk::core {

template <class T, std::size_t N>
class InlineSequence {
 public:
  // Room for `count` elements, which the caller pushes (at most that many):
  // in place when they fit, else reserved at once.
  explicit InlineSequence(std::size_t count) {
    if (count > N) {
      spilled_.reserve(count);
    } else {
      inPlace_ = reinterpret_cast<T*>(storage_);
    }
  }
  ~InlineSequence() {
    if (inPlace_) std::destroy_n(std::launder(inPlace_), made_);
  }
  InlineSequence(const InlineSequence&) = delete;
  InlineSequence& operator=(const InlineSequence&) = delete;

  // Inlined into the caller; the vector's growth path stays out of line, so
  // that a push in place costs a store and no call with saved registers.
  template <class... Arguments>
  [[gnu::always_inline]] void push(Arguments&&... arguments) {
    if (!inPlace_) [[unlikely]] {
      pushSpilled(std::forward<Arguments>(arguments)...);
      return;
    }
    std::construct_at(inPlace_ + made_, std::forward<Arguments>(arguments)...);
    ++made_;
  }
  // The elements pushed so far, in order.
  std::span<const T> view() const noexcept {
    if (!inPlace_) return spilled_;
    return {std::launder(inPlace_), made_};
  }

 private:
  template <class... Arguments>
  [[gnu::noinline]] void pushSpilled(Arguments&&... arguments) {
    spilled_.emplace_back(std::forward<Arguments>(arguments)...);
  }

  alignas(T) std::byte storage_[N * sizeof(T)];
  T* inPlace_ = nullptr;  // the storage above, when the elements fit in it
  std::size_t made_ = 0;
  std::vector<T> spilled_;
};

}  // namespace vesk::core
