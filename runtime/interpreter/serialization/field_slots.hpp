#pragma once
// The values and seen flags of the fields of one value type being read, by
// position in its shape's field list: on the stack for the usual small value
// type, on the heap beyond that.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

class FieldSlots {
 public:
  explicit FieldSlots(std::size_t count) : count_(count) {
    if (count > kInline) {
      moreValues_.resize(count);
      moreSeen_ = std::make_unique<bool[]>(count);
    }
  }
  FieldSlots(const FieldSlots&) = delete;
  FieldSlots& operator=(const FieldSlots&) = delete;

  std::span<Value> values() noexcept {
    return moreValues_.empty() ? std::span<Value>(inlineValues_.data(), count_) : std::span<Value>(moreValues_);
  }
  bool* seen() noexcept { return moreSeen_ ? moreSeen_.get() : inlineSeen_.data(); }

 private:
  static constexpr std::size_t kInline = 16;
  std::size_t count_;
  std::array<Value, kInline> inlineValues_;
  std::array<bool, kInline> inlineSeen_{};
  std::vector<Value> moreValues_;
  std::unique_ptr<bool[]> moreSeen_;
};

}  // namespace vesk::interpreter::serialization
