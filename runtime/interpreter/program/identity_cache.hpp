#pragma once
// A cache in front of a locked table keyed by immutable shared objects
// (types, aggregate infos): it answers a key seen before by its address
// alone, without the table's lock or a structural hash. Runs of one program
// on several threads read it at the same time, so it holds only immutable
// data that is not a guest heap value.
//
// Entries are published once and never changed or freed before the cache
// is: an entry keeps its key alive, so an address it is found under cannot
// be reused by another object meanwhile. A slot may be overwritten by a
// later entry whose address maps to it; the earlier entry stays owned (and
// the locked table behind the cache still answers it).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include <memory>

#include "runtime/core/ir/core_type.hpp"

namespace vesk::interpreter {

template <class K, class V>
class IdentityCache {
 public:
  IdentityCache() = default;
  IdentityCache(const IdentityCache&) = delete;
  IdentityCache& operator=(const IdentityCache&) = delete;

  // The value remembered for exactly this object, or nullptr.
  const V* find(const K* key) const noexcept {
    const Entry* entry = slots_[slotOf(key)].load(std::memory_order_acquire);
    return entry && entry->key.get() == key ? &entry->value : nullptr;
  }

  // Remembers `value` for `key` unless the cache is full.
  void remember(const std::shared_ptr<const K>& key, V value) const {
    if (!key) return;
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kEntries) return;
    const Entry& entry = entries_.emplace_back(Entry{key, std::move(value)});
    slots_[slotOf(key.get())].store(&entry, std::memory_order_release);
  }

 private:
  struct Entry {
    std::shared_ptr<const K> key;
    V value;
  };
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kEntries = 4096;
  static std::size_t slotOf(const K* key) noexcept {
    auto bits = reinterpret_cast<std::uintptr_t>(key);
    return static_cast<std::size_t>((bits >> 4) ^ (bits >> 12)) % kSlots;
  }

  mutable std::array<std::atomic<const Entry*>, kSlots> slots_{};
  mutable std::mutex mutex_;
  mutable std::deque<Entry> entries_;
};

template <class V>
using TypeIdentityCache = IdentityCache<core::ir::CoreType, V>;

}  // namespace vesk::interpreter
