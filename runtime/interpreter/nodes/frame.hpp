#pragma once
// Frames of guest calls: the argument array, the typed local slots, the
// bindings through which nodes read and write them, and the per-thread stacks
// that hold both so that a call allocates nothing on the heap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

using values::FrameArgument;
using values::Value;

// The kind of a frame slot. Any kind other than the five primitive ones is
// read and written as Object.
enum class SlotKind : std::uint8_t { Object, Long, Int, Double, Float, Boolean };
std::string_view enumName(SlotKind kind);

// One frame slot holding a local, a parameter, a reified type argument or an
// iterator state. `identity` is never set by the prepared program; it is kept
// as an optional text so that the record keeps its three components.
class FrameBinding {
 public:
  FrameBinding(std::int32_t slot, SlotKind kind, std::optional<std::string> identity = std::nullopt);

  std::int32_t slot() const noexcept { return slot_; }
  SlotKind kind() const noexcept { return kind_; }
  const std::optional<std::string>& identity() const noexcept { return identity_; }

  bool operator==(const FrameBinding&) const = default;
  std::size_t hash() const noexcept;
  // "FrameBinding[slot=0, kind=Object, identity=null]"
  std::string toString() const;

 private:
  std::int32_t slot_;
  SlotKind kind_;
  std::optional<std::string> identity_;
};

class IterationState;

// What a slot holds: nothing yet, or a value written through a binding of
// some kind. Object slots may hold any frame argument (type arguments
// included) or the state of a running loop; the primitive kinds hold their
// Value inline.
struct FrameSlot {
  enum class Tag : std::uint8_t { UNSET, OBJECT, LONG, INT, DOUBLE, FLOAT, BOOLEAN };
  Tag tag = Tag::UNSET;
  // Unset slots hold the absent value, so that storing a value into a slot
  // is a plain value assignment.
  FrameArgument value{std::in_place_type<Value>};
  // The state of the loop running with this slot as its hidden local.
  IterationState* iteration = nullptr;
  // A type argument the caller keeps for the whole call (see borrowType),
  // held without a count of its own; `value` then holds no alternative of
  // its own (the null state pointer), so value reads fail as for any type.
  const core::ir::CoreTypePtr* borrowedType = nullptr;
  void clear() noexcept {
    tag = Tag::UNSET;
    if (Value* held = std::get_if<Value>(&value)) {
      *held = Value();
    } else {
      value.emplace<Value>();
    }
    iteration = nullptr;
    borrowedType = nullptr;
  }
  // The type argument the slot holds, or nullptr.
  [[gnu::always_inline]] const core::ir::CoreTypePtr* type() const noexcept {
    if (const auto* held = std::get_if<core::ir::CoreTypePtr>(&value)) return held;
    return value.index() == 0 ? borrowedType : nullptr;
  }
};

// One frame per call. Slots live on the thread's slot stack for the
// duration of the call. Frames of calls through the generic entry keep the
// frame arguments they were given (the argument span points into the
// caller's argument stack); call sites that know their guest callee write
// the arguments straight into the callee's slots and give the frame only the
// run's state.
class Frame {
 public:
  Frame(std::span<const FrameArgument> arguments, std::span<FrameSlot> slots) noexcept
      : arguments_(arguments), slots_(slots), state_(stateOf(arguments)) {}
  Frame(const values::RunServices* state, std::span<FrameSlot> slots) noexcept : slots_(slots), state_(state) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  std::span<const FrameArgument> arguments() const noexcept { return arguments_; }
  std::span<FrameSlot> slots() const noexcept { return slots_; }
  [[gnu::always_inline]] FrameSlot& slot(std::int32_t index) const {
    if (static_cast<std::size_t>(static_cast<std::uint32_t>(index)) >= slots_.size()) slotOutside(index);
    return slots_[static_cast<std::size_t>(index)];
  }

  // The run's state (frame argument 0 of a generic call); "execution state
  // argument is absent" (illegal state) when missing or of another kind.
  const values::RunServices* state() const {
    if (state_) return state_;
    stateAbsent();
  }
  // The same, or nullptr when missing (for the handlers of failures).
  const values::RunServices* stateOrNull() const noexcept { return state_; }

  // The value carried by the last return or yield completion.
  Value& exitValue() noexcept { return exitValue_; }

 private:
  static const values::RunServices* stateOf(std::span<const FrameArgument> arguments) noexcept {
    if (arguments.empty()) return nullptr;
    const auto* state = std::get_if<const values::RunServices*>(&arguments[0]);
    return state ? *state : nullptr;
  }
  [[noreturn]] static void slotOutside(std::int32_t index);
  [[noreturn]] static void stateAbsent();

  std::span<const FrameArgument> arguments_;
  std::span<FrameSlot> slots_;
  const values::RunServices* state_;
  Value exitValue_;
};

// The slot tag that a binding of `kind` writes.
constexpr FrameSlot::Tag slotTag(SlotKind kind) noexcept {
  static_assert(static_cast<int>(FrameSlot::Tag::LONG) == static_cast<int>(SlotKind::Long) + 1 &&
                static_cast<int>(FrameSlot::Tag::BOOLEAN) == static_cast<int>(SlotKind::Boolean) + 1);
  return static_cast<FrameSlot::Tag>(static_cast<int>(kind) + 1);
}
// Whether a value may be stored through a binding of `kind`: primitive kinds
// take exactly their own scalar, Object slots anything.
constexpr bool fitsSlot(SlotKind kind, const Value& value) noexcept {
  // By table, not by switch: this sits on every local store.
  constexpr Value::Tag kTags[] = {Value::Tag::ABSENT, Value::Tag::LONG,  Value::Tag::INTEGER,
                                  Value::Tag::DOUBLE, Value::Tag::FLOAT, Value::Tag::BOOLEAN};
  static_assert(static_cast<int>(SlotKind::Boolean) == 5);
  return kind == SlotKind::Object || value.tag() == kTags[static_cast<std::size_t>(kind)];
}

// Binding operations on frames.
// Reads a slot, boxed by the binding's kind. Reading a primitive slot that
// holds no value of its kind is an internal error.
FrameArgument readSlot(const Frame& frame, const FrameBinding& binding);
// Reads a slot that must hold a guest value (not a type or state). The
// common case, a slot holding a value of its kind, is inline; everything
// else (unset slots, the failures) goes through readSlot.
Value readValueSlow(const Frame& frame, const FrameBinding& binding);
[[gnu::always_inline]] inline Value readValue(const Frame& frame, const FrameBinding& binding) {
  const FrameSlot& slot = frame.slot(binding.slot());
  if (const Value* value = std::get_if<Value>(&slot.value)) {
    if (binding.kind() == SlotKind::Object || slot.tag == slotTag(binding.kind())) return *value;
  }
  return readValueSlow(frame, binding);
}
// The value a slot holds, without a copy; nullptr where readValue would
// take its slow path.
[[gnu::always_inline]] inline const Value* peekValue(const Frame& frame, const FrameBinding& binding) {
  const FrameSlot& slot = frame.slot(binding.slot());
  const Value* value = std::get_if<Value>(&slot.value);
  if (value && (binding.kind() == SlotKind::Object || slot.tag == slotTag(binding.kind()))) return value;
  return nullptr;
}
// Writes a slot: primitive kinds need a value of exactly their kind.
void writeSlot(const Frame& frame, const FrameBinding& binding, FrameArgument value);
// Writes a value into its slot in place: copied from an lvalue (no
// temporary to move from and drop), moved from an rvalue; what does not fit
// the slot's kind fails in writeSlot as any other write does.
template <class V>
[[gnu::always_inline]] inline void writeValue(const Frame& frame, const FrameBinding& binding, V&& value) {
  static_assert(std::is_same_v<std::remove_cvref_t<V>, Value>);
  if (!fitsSlot(binding.kind(), value)) [[unlikely]] {
    writeSlot(frame, binding, FrameArgument(std::forward<V>(value)));  // fails
    return;
  }
  FrameSlot& slot = frame.slot(binding.slot());
  slot.tag = slotTag(binding.kind());
  if (Value* held = std::get_if<Value>(&slot.value)) {
    *held = std::forward<V>(value);
  } else {
    slot.value.emplace<Value>(std::forward<V>(value));
  }
}
// The slot that takes a type argument for `binding`, tagged as written: an
// Object slot; other kinds fail through writeSlot.
[[gnu::always_inline]] inline FrameSlot& typeSlot(const Frame& frame, const FrameBinding& binding,
                                                  const core::ir::CoreTypePtr& type) {
  if (binding.kind() != SlotKind::Object) writeSlot(frame, binding, FrameArgument(type));  // fails
  FrameSlot& slot = frame.slot(binding.slot());
  slot.tag = slotTag(binding.kind());
  return slot;
}
// Writes a type argument: Object slots take it in place, other kinds fail.
[[gnu::always_inline]] inline void writeType(const Frame& frame, const FrameBinding& binding,
                                             const core::ir::CoreTypePtr& type) {
  FrameSlot& slot = typeSlot(frame, binding, type);
  if (auto* held = std::get_if<core::ir::CoreTypePtr>(&slot.value)) {
    *held = type;
  } else {
    slot.value.emplace<core::ir::CoreTypePtr>(type);
  }
}
// Writes a type argument that stays alive, where the caller keeps it, for
// as long as the frame lives (a type its call site's descriptor keeps):
// without a count of its own. Readers find it as any type argument.
[[gnu::always_inline]] inline void borrowType(const Frame& frame, const FrameBinding& binding,
                                              const core::ir::CoreTypePtr& type) {
  FrameSlot& slot = typeSlot(frame, binding, type);
  if (slot.value.index() != 0) slot.value.emplace<0>(nullptr);
  slot.borrowedType = &type;
}
// The primitive slot kinds whose scalars nodes read and write unboxed.
template <class T>
constexpr SlotKind scalarKind() noexcept {
  static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>);
  if constexpr (std::is_same_v<T, std::int32_t>)
    return SlotKind::Int;
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return SlotKind::Long;
  else
    return SlotKind::Double;
}
// Reads the scalar of slot `index`, which a binding of T's kind writes;
// false when the slot holds none (not written yet).
template <class T>
[[gnu::always_inline]] inline bool readScalar(const Frame& frame, std::int32_t index, T& out) {
  const FrameSlot& slot = frame.slot(index);
  const Value* value = std::get_if<Value>(&slot.value);
  if (slot.tag != slotTag(scalarKind<T>()) || !value) return false;
  if constexpr (std::is_same_v<T, std::int32_t>)
    out = value->asInteger();
  else if constexpr (std::is_same_v<T, std::int64_t>)
    out = value->asLong();
  else
    out = value->asDouble();
  return true;
}
// Writes a scalar through a binding of T's kind at slot `index`.
template <class T>
[[gnu::always_inline]] inline void writeScalar(const Frame& frame, std::int32_t index, T scalar) {
  FrameSlot& slot = frame.slot(index);
  slot.tag = slotTag(scalarKind<T>());
  Value* held = std::get_if<Value>(&slot.value);
  if (!held) [[unlikely]] {
    held = &slot.value.emplace<Value>();
  }
  // Replaced in place (the old value released), without the general
  // assignment.
  std::destroy_at(held);
  if constexpr (std::is_same_v<T, std::int32_t>)
    ::new (held) Value(Value::integer(scalar));
  else if constexpr (std::is_same_v<T, std::int64_t>)
    ::new (held) Value(Value::longValue(scalar));
  else
    ::new (held) Value(Value::doubleValue(scalar));
}

// Binds one frame argument of a call to its parameter slot: a value is
// copied into the slot in place, as writeValue does.
[[gnu::always_inline]] inline void bindArgument(const Frame& frame, const FrameBinding& binding,
                                                const FrameArgument& argument) {
  if (const Value* value = std::get_if<Value>(&argument)) {
    writeValue(frame, binding, *value);
    return;
  }
  writeSlot(frame, binding, argument);
}
// Leaves the slot unset.
void clearSlot(const Frame& frame, const FrameBinding& binding);

// Puts a stack element back to its default state (what the stacks do on
// release); cheap when it already is.
template <class T>
inline void resetElement(T& item) noexcept {
  item = T{};
}
inline void resetElement(FrameArgument& item) noexcept {
  if (item.index() != 0) {
    item.emplace<0>(nullptr);
  } else {
    *std::get_if<0>(&item) = nullptr;
  }
}
inline void resetElement(FrameSlot& slot) noexcept { slot.clear(); }

// A per-thread stack of T in segments that are allocated once and reused, so
// pushing and popping never allocate after warm-up. A block handed out is
// contiguous and stays valid until it is popped, whatever is pushed above it.
template <class T>
class SegmentedStack {
 public:
  struct Mark {
    std::size_t segment;
    std::size_t top;
  };

  Mark mark() const noexcept { return Mark{current_, top_}; }

  // `count` default elements, contiguous.
  [[gnu::always_inline]] std::span<T> push(std::size_t count) {
    if (segments_.empty() || top_ + count > segments_[current_].size) {
      advance(count);
    }
    T* base = segments_[current_].data.get() + top_;
    top_ += count;
    return std::span<T>(base, count);
  }

  // Resets every element above `mark` and makes it the top again.
  [[gnu::always_inline]] void release(Mark mark) noexcept {
    if (current_ == mark.segment && top_ >= mark.top) {
      // Within one segment: every release of a block pushed in place.
      for (std::size_t i = mark.top; i < top_; ++i) resetElement(segments_[current_].data[i]);
      top_ = mark.top;
      return;
    }
    while (current_ > mark.segment || top_ > mark.top) {
      if (top_ == 0) {
        --current_;
        top_ = segments_[current_].used;
        continue;
      }
      std::size_t floor = current_ == mark.segment ? mark.top : 0;
      for (std::size_t i = floor; i < top_; ++i) resetElement(segments_[current_].data[i]);
      top_ = floor;
    }
  }

 private:
  struct Segment {
    std::unique_ptr<T[]> data;
    std::size_t size = 0;
    std::size_t used = 0;  // the top when the next segment was started
  };

  [[gnu::noinline]] void advance(std::size_t count) {
    if (!segments_.empty()) segments_[current_].used = top_;
    std::size_t next = segments_.empty() ? 0 : current_ + 1;
    while (next < segments_.size() && segments_[next].size < count) {
      // A segment too small for this block: skip it (it stays empty).
      segments_[next].used = 0;
      ++next;
    }
    if (next == segments_.size()) {
      // Segments grow from a small first one, so that a thread that runs a
      // little guest code (a task, a callback thread) does not make and clear
      // a full-sized segment.
      std::size_t wanted = segments_.size() >= kGrowthSteps ? kSegmentSize : kFirstSegmentSize << segments_.size();
      Segment segment;
      segment.size = count > wanted ? count : wanted;
      segment.data = std::make_unique<T[]>(segment.size);
      segments_.push_back(std::move(segment));
    }
    current_ = next;
    top_ = 0;
  }

  // Small enough that a thread running one short callback makes and clears
  // only a few elements; the main thread passes the small segments at once.
  static constexpr std::size_t kFirstSegmentSize = 32;
  static constexpr std::size_t kSegmentSize = 16384;
  // kFirstSegmentSize << kGrowthSteps == kSegmentSize
  static constexpr std::size_t kGrowthSteps = 9;
  static_assert((kFirstSegmentSize << kGrowthSteps) == kSegmentSize);
  std::vector<Segment> segments_;
  std::size_t current_ = 0;
  std::size_t top_ = 0;
};

// The calling thread's stack of T (call arguments, frame slots, evaluated
// values, type arguments), one per thread.
template <class T>
SegmentedStack<T>& threadStack() noexcept {
  thread_local SegmentedStack<T> stack;
  return stack;
}
inline SegmentedStack<FrameArgument>& argumentStack() noexcept { return threadStack<FrameArgument>(); }
inline SegmentedStack<FrameSlot>& slotStack() noexcept { return threadStack<FrameSlot>(); }

// A block of `count` elements on the thread's stack of T, released (and its
// elements reset) when the scope ends.
template <class T>
class StackBlock {
 public:
  [[gnu::always_inline]] explicit StackBlock(std::size_t count)
      : stack_(threadStack<T>()), mark_(stack_.mark()), items_(stack_.push(count)) {}
  StackBlock(const StackBlock&) = delete;
  StackBlock& operator=(const StackBlock&) = delete;
  [[gnu::always_inline]] ~StackBlock() { stack_.release(mark_); }

  std::span<T> items() const noexcept { return items_; }
  T& operator[](std::size_t index) const noexcept { return items_[index]; }
  std::size_t size() const noexcept { return items_.size(); }

 private:
  SegmentedStack<T>& stack_;
  typename SegmentedStack<T>::Mark mark_;
  std::span<T> items_;
};
using ArgumentBlock = StackBlock<FrameArgument>;

// Runaway guest recursion: raised when a guest call would go deeper than the
// call-depth limit or leave the thread's stack without room for more. A host
// failure, so no guest try statement catches it; finally blocks still run.
VESK_FAILURE_KIND(GuestCallDepthFailure, core::ErrorFailure, "java.lang.StackOverflowError");

// The guest call-depth limit. Threads of the runtime are started with 64 MiB
// stacks; the stack guard below also protects threads with smaller stacks
// (the process main thread) by refusing a call when less than
// kStackReserve bytes are left.
inline constexpr std::int32_t kMaxCallDepth = 10000;
inline constexpr std::size_t kStackReserve = 256 * 1024;

// The guest call stack of the calling thread: its depth, the lowest address
// its machine stack may reach, and the innermost active guest call. One
// constant-initialised record, so a call pays one thread-local access. It is
// defined in the executable (the runtime is linked statically), so its address
// is a constant offset from the thread pointer: local-exec needs no GOT entry,
// and nothing is left for the linker to rewrite. (An initial-exec add that the
// linker turns into a lea does not set the flags the compiler's own null
// checks branch on.)
struct ActiveCall;
struct CallStackRecord {
  std::int32_t depth = 0;
  bool floorKnown = false;
  std::uintptr_t floor = 0;
  const ActiveCall* innermost = nullptr;
};
namespace detail {
extern constinit thread_local CallStackRecord callStack [[gnu::tls_model("local-exec")]];
[[noreturn]] void callDepthExceeded();
void findStackFloor(CallStackRecord& record) noexcept;
}  // namespace detail

// One running guest root on this thread for as long as it lives: counts the
// call against the depth limit, refuses it when the machine stack is nearly
// used up, and links it into the thread's chain of active calls (innermost
// first) with the package of its root, or nullptr for roots that are not
// guest functions. Lives on the machine stack: entering and leaving are a
// few loads and stores.
struct ActiveCall {
  explicit ActiveCall(const std::string* package) : packageName(package) {
    CallStackRecord& record = detail::callStack;
    if (record.depth >= kMaxCallDepth) detail::callDepthExceeded();
    if (!record.floorKnown) [[unlikely]]
      detail::findStackFloor(record);
    // The stack is measured at the frame, not at this record: an instrumented
    // build may keep addressable locals off the machine stack (the fake
    // stacks AddressSanitizer uses to find uses after return).
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < record.floor + kStackReserve) {
      detail::callDepthExceeded();
    }
    ++record.depth;
    outer = record.innermost;
    record.innermost = this;
  }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;
  ~ActiveCall() {
    CallStackRecord& record = detail::callStack;
    record.innermost = outer;
    --record.depth;
  }

  const std::string* packageName;
  const ActiveCall* outer = nullptr;
};

// Counts one guest call on this thread for as long as it lives (a root that
// is not a guest function).
class CallDepthGuard {
 public:
  CallDepthGuard() : call_(nullptr) {}
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;

  static std::int32_t currentDepth() noexcept { return detail::callStack.depth; }

 private:
  ActiveCall call_;
};

// The innermost active guest call of this thread, or nullptr.
inline const ActiveCall* innermostActiveCall() noexcept { return detail::callStack.innermost; }

}  // namespace vesk::interpreter
