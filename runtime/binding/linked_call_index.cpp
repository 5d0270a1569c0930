#include "runtime/binding/linked_call_index.hpp"

#include <bit>
#include <cstring>
#include <utility>

namespace vesk::binding {

namespace {

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;

std::uint64_t word(const char* at) noexcept {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

std::uint64_t LinkedCallIndex::hash(std::string_view key) noexcept {
  // Each word is multiplied on its own and only a rotation and an addition
  // chain them, so the words are taken at about the rate they load; the
  // rotation keeps equal words at different places from cancelling.
  const char* at = key.data();
  const std::size_t length = key.size();
  std::uint64_t state = length;
  auto take = [&state](std::uint64_t next) { state = std::rotl(state, 27) + next * kMultiplier; };
  std::size_t offset = 0;
  for (; offset + 8 <= length; offset += 8) take(word(at + offset));
  if (offset < length) {
    if (length >= 8) {
      // The last eight bytes, overlapping the last whole word.
      take(word(at + length - 8));
    } else {
      std::uint64_t last = 0;
      for (std::size_t i = 0; i < length; ++i) last |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
      take(last);
    }
  }
  state ^= state >> 31;
  state *= 0xbf58476d1ce4e5b9ULL;
  // The slot is chosen by the low bits: fold the high ones in.
  return state ^ (state >> 29);
}

void LinkedCallIndex::reserve(std::size_t count) {
  keys_.reserve(count);
  std::size_t wanted = 8;
  while (wanted < 2 * count) wanted *= 2;
  if (wanted <= slots_.size()) return;
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(wanted));
  for (const Slot& slot : old) {
    if (slot.position != kAbsent) place(slot.hash, slot.position);
  }
}

void LinkedCallIndex::place(std::uint64_t hash, std::size_t position) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].position != kAbsent) at = (at + 1) & mask;
  slots_[at] = Slot{hash, position};
}

bool LinkedCallIndex::add(std::string key) {
  if (find(key) != kAbsent) return false;
  if (2 * (keys_.size() + 1) > slots_.size()) reserve(keys_.size() + 1);
  place(hash(key), keys_.size());
  keys_.push_back(std::move(key));
  return true;
}

std::size_t LinkedCallIndex::find(std::string_view key) const noexcept {
  if (slots_.empty()) return kAbsent;
  const std::uint64_t wanted = hash(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = wanted & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.position == kAbsent) return kAbsent;
    if (slot.hash == wanted && keys_[slot.position] == key) return slot.position;
  }
}

}  // namespace vesk::binding
