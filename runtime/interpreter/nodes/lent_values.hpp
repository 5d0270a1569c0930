#pragma once
// The values a call site hands to one call, held right at the site. Each
// position is either put (a value of its own, released when the call is
// over) or lent: an uncounted handle on a value that its lender (a local or
// a literal of the caller's frame, an answer the run keeps) holds for the
// whole call, which is given up, never released, afterwards. This is the
// only way the interpreter hands on a value without a count of its own.
// Under VESK_DEBUG_CHECKS each lent position remembers its lender and checks,
// when the call is over, that the lender still holds that very value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "runtime/interpreter/nodes/fast_path_check.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

template <std::size_t N>
class LentValues {
  static_assert(N <= 32);

 public:
  explicit LentValues(std::size_t count) noexcept : count_(count) {}
  LentValues(const LentValues&) = delete;
  LentValues& operator=(const LentValues&) = delete;
  ~LentValues() {
    for (std::uint32_t left = lent_; left != 0; left &= left - 1) {
      const auto position = static_cast<std::size_t>(std::countr_zero(left));
      if constexpr (kCheckFastPaths) {
        const values::Value* lender = lenders_[position];
        if (lender && !lender->sameInstance(values_[position])) {
          debugCheckFails("a lent value's lender no longer holds it");
        }
      }
      values_[position].forget();
    }
  }

  // The values, once every position below the count is given.
  std::span<values::Value> items() noexcept { return {values_, count_}; }
  std::span<const values::Value> items() const noexcept { return {values_, count_}; }

  // Lends `lender`'s value at `position`: the lender must hold it, unchanged,
  // until this is gone.
  void lend(std::size_t position, const values::Value& lender) noexcept {
    values_[position] = values::Value::uncounted(lender);
    lent_ |= 1u << position;
    if constexpr (kCheckFastPaths) lenders_[position] = &lender;
  }
  // Lends an answer the run keeps (a class literal's): the run holds it
  // until it ends.
  void lendKept(std::size_t position, const values::Value& answer) noexcept {
    values_[position] = values::Value::uncounted(answer);
    lent_ |= 1u << position;
    if constexpr (kCheckFastPaths) lenders_[position] = nullptr;
  }
  void put(std::size_t position, values::Value value) noexcept { values_[position] = std::move(value); }

 private:
  std::size_t count_;
  std::uint32_t lent_ = 0;
  values::Value values_[N];
  struct NoLenders {};
  [[no_unique_address]] std::conditional_t<kCheckFastPaths, const values::Value* [N], NoLenders> lenders_ {};
};

}  // namespace vesk::interpreter
