#pragma once
// The caches of what a site or a program learned while it ran: a call or
// field site's receivers (InlineCache), a reflected field's cells and
// answers, the annotation runtime's answers by key object (IdentityCache).
// The prepared tree and the program are shared by every thread that runs
// them, so each cache is safe without the execution lock, by one discipline:
//  - entries are immutable once published, published through atomic
//    pointers and owned by the cache (PublishedEntries) until it dies;
//  - each entry holds strong references to whatever its key names, so a
//    key's address can never be reused by another object while the entry
//    exists;
//  - a cache has a fixed number of entries; past it, its user takes the
//    general path for what it has not met.
// Guest heap values are never entries: they belong to one run (its state
// keeps them, and only under the run's lock).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk::interpreter {

// The owner of a cache's entries: each is kept, at a stable address, until
// the owner dies. At most `Limit` are kept.
template <class Entry, std::size_t Limit>
class PublishedEntries {
 public:
  // `entry` as kept, or nullptr when `Limit` entries are kept (the caller
  // then uses its own). The caller holds lock().
  const Entry* keep(std::unique_ptr<const Entry> entry) {
    if (entries_.size() >= Limit) return nullptr;
    return entries_.emplace_back(std::move(entry)).get();
  }
  // The first kept entry that `matches`; the caller holds lock().
  template <class Match>
  const Entry* kept(Match&& matches) const {
    for (const auto& entry : entries_) {
      if (matches(*entry)) return entry.get();
    }
    return nullptr;
  }
  std::mutex& lock() const noexcept { return mutex_; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<const Entry>> entries_;
};

// A site's cache: up to `Ways` entries, tried in the order they were
// published. A site that meets more receiver kinds than the cache has ways
// stops learning and takes its general path for the rest.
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
    return add(std::move(entry), [](const Entry&) { return false; });
  }
  // The same, unless an entry that `matches` was published meanwhile (by
  // another thread): that one is answered and `entry` dropped.
  template <class Match>
  const Entry* add(std::unique_ptr<const Entry> entry, Match&& matches) {
    std::lock_guard lock(owned_.lock());
    if (const Entry* known = owned_.kept(matches)) return known;
    const Entry* kept = owned_.keep(std::move(entry));
    if (kept) ways_[used_++].store(kept, std::memory_order_release);
    return kept;
  }

 private:
  std::array<std::atomic<const Entry*>, Ways> ways_{};
  PublishedEntries<Entry, Ways> owned_;
  std::size_t used_ = 0;
};

// A program's cache in front of a locked table keyed by immutable shared
// objects (types, aggregate infos): it answers a key seen before by its
// address alone, without the table's lock or a structural hash. Its values
// are immutable data, no guest heap values. A slot may be overwritten by a
// later entry whose address maps to it; the earlier entry stays owned (and
// the locked table behind the cache still answers it).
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
    std::lock_guard lock(entries_.lock());
    if (const Entry* entry = entries_.keep(std::make_unique<const Entry>(Entry{key, std::move(value)}))) {
      slots_[slotOf(key.get())].store(entry, std::memory_order_release);
    }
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
  mutable PublishedEntries<Entry, kEntries> entries_;
};

}  // namespace vesk::interpreter
