#pragma once
// Per-node caches of what a call or field site found for the receivers it
// saw. The prepared tree is shared by every thread that runs the program, so
// the cache is safe without the execution lock: entries are immutable once
// published, published through atomic pointers and owned by the cache until
// the node dies. Each entry holds strong references to whatever its key
// names, so a key's address can never be reused by another object while the
// entry exists. A site that meets more receiver kinds than the cache has
// ways stops learning and takes its general path for the rest.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::interpreter {

template <class Entry, std::size_t Ways = 4>
class InlineCache {
 public:
  InlineCache() = default;
  InlineCache(const InlineCache&) = delete;
  InlineCache& operator=(const InlineCache&) = delete;

  // The first entry that `matches`, or nullptr.
  template <class Match>
  const Entry* find(Match&& matches) const noexcept {
    for (const auto& way : ways_) {
      const Entry* entry = way.load(std::memory_order_acquire);
      if (!entry) return nullptr;
      if (matches(*entry)) return entry;
    }
    return nullptr;
  }

  // Publishes `entry` while there is a free way; answers the entry as kept,
  // or nullptr when the cache is full (the caller then uses its own copy).
  const Entry* add(std::unique_ptr<const Entry> entry) {
    std::lock_guard lock(mutex_);
    if (owned_.size() >= Ways) return nullptr;
    const Entry* kept = entry.get();
    owned_.push_back(std::move(entry));
    ways_[owned_.size() - 1].store(kept, std::memory_order_release);
    return kept;
  }

 private:
  std::array<std::atomic<const Entry*>, Ways> ways_{};
  std::mutex mutex_;
  std::vector<std::unique_ptr<const Entry>> owned_;
};

}  // namespace vesk::interpreter
