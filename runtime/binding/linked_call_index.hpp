#pragma once
// The positions of a fixed set of host-call keys, found by the whole key.
//
// Built once, then only read (by any number of threads): an open-addressing
// table of at most half its size, so a lookup hashes the key once and nearly
// always finds its slot at the first probe. Each slot keeps the full hash, so
// a probe compares key texts only when the hashes agree. Keys share long
// prefixes (the version and the module hash), so the hash takes the key eight
// bytes a step rather than byte by byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::binding {

class LinkedCallIndex {
 public:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

  LinkedCallIndex() = default;
  // Makes room for `count` keys in all.
  void reserve(std::size_t count);
  // Gives `key` the next position (0, 1, ...); false, and nothing added,
  // when it has one already.
  bool add(std::string key);

  // The position of `key`, or kAbsent.
  std::size_t find(std::string_view key) const noexcept;
  std::size_t size() const noexcept { return keys_.size(); }

  static std::uint64_t hash(std::string_view key) noexcept;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = kAbsent;
  };

  void place(std::uint64_t hash, std::size_t position) noexcept;

  std::vector<std::string> keys_;
  std::vector<Slot> slots_;  // a power of two in size, at most half used
};

}  // namespace vesk::binding
