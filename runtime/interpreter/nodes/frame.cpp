/*
 * Implements the out-of-line half of guest call frames: checked slot reads and writes, the
 * failures they raise, and the search for a thread's lowest stack address. The inline accessors in
 * the header handle the common cases and come here for unset slots and kind mismatches. A slot's
 * tag records the kind it was last written through, and primitive reads require it to match the
 * binding's kind.
 */
#include "runtime/interpreter/nodes/frame.hpp"

#include <pthread.h>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::interpreter {

std::string_view enumName(SlotKind kind) {
  switch (kind) {
    case SlotKind::Object: return "Object";
    case SlotKind::Long: return "Long";
    case SlotKind::Int: return "Int";
    case SlotKind::Double: return "Double";
    case SlotKind::Float: return "Float";
    case SlotKind::Boolean: return "Boolean";
  }
  return "Object";
}

FrameBinding::FrameBinding(std::int32_t slot, SlotKind kind, std::optional<std::string> identity)
    : slot_(slot), kind_(kind), identity_(std::move(identity)) {
  if (slot < 0) throw core::InvalidArgumentFailure("frame slot must not be negative");
}

// An absent identity hashes like an empty one; the two still compare unequal, so this only costs a
// collision.
std::size_t FrameBinding::hash() const noexcept {
  return core::hashAll(slot_, static_cast<int>(kind_), identity_.value_or(std::string()));
}

std::string FrameBinding::toString() const {
  return core::RecordText("FrameBinding")
      .field("slot", slot_)
      .field("kind", enumName(kind_))
      .field("identity", identity_ ? *identity_ : std::string("null"))
      .str();
}

void Frame::slotOutside(std::int32_t index) {
  throw core::IllegalStateFailure("frame slot " + std::to_string(index) + " is outside the frame");
}

void Frame::stateAbsent() { throw core::IllegalStateFailure("execution state argument is absent"); }

namespace {

// Object slots hold any frame argument (type arguments included); the
// primitive kinds only a value of their own kind.
bool fitsKind(SlotKind kind, const FrameArgument& value) noexcept {
  if (kind == SlotKind::Object) return true;
  const Value* v = std::get_if<Value>(&value);
  return v && fitsSlot(kind, *v);
}

}  // namespace

FrameArgument readSlot(const Frame& frame, const FrameBinding& binding) {
  FrameSlot& slot = frame.slot(binding.slot());
  FrameSlot::Tag expected = slotTag(binding.kind());
  // Object reads skip the tag check, so they also return a scalar written through a primitive
  // binding.
  if (expected == FrameSlot::Tag::OBJECT) {
    // A plain object slot; an unset one reads as no value at all.
    if (slot.value.index() == 0 && slot.borrowedType) return FrameArgument(*slot.borrowedType);
    return slot.value;
  }
  // Tags sit one above kinds: an Int binding (2) expects INT (3), so a slot tagged LONG or UNSET
  // fails here.
  if (slot.tag != expected) {
    throw core::IllegalStateFailure(std::string(enumName(binding.kind())) + " frame slot " +
                                    std::to_string(binding.slot()) + " holds no value of its kind");
  }
  return slot.value;
}

// A borrowed type arrives from readSlot as a type argument, so it matches neither test and fails,
// as an owned type does.
Value readValueSlow(const Frame& frame, const FrameBinding& binding) {
  FrameArgument value = readSlot(frame, binding);
  if (Value* v = std::get_if<Value>(&value)) return std::move(*v);
  // An unset object slot holds the default alternative (no state pointer).
  if (const auto* state = std::get_if<const values::RunServices*>(&value); state && !*state) return Value();
  throw core::IllegalStateFailure("frame slot " + std::to_string(binding.slot()) + " holds no guest value");
}

void writeSlot(const Frame& frame, const FrameBinding& binding, FrameArgument value) {
  FrameSlot& slot = frame.slot(binding.slot());
  // Checked before anything is stored, so a refused write leaves the slot as it was. Nothing is
  // widened: an Int value does not fit a Long slot.
  if (!fitsKind(binding.kind(), value)) {
    throw core::IllegalStateFailure("value does not fit the " + std::string(enumName(binding.kind())) + " frame slot " +
                                    std::to_string(binding.slot()));
  }
  slot.tag = slotTag(binding.kind());
  slot.value = std::move(value);
  // If the new value is a null state pointer, a borrowed type left here would be read in its
  // place.
  slot.borrowedType = nullptr;
}

void clearSlot(const Frame& frame, const FrameBinding& binding) { frame.slot(binding.slot()).clear(); }

namespace detail {

constinit thread_local CallStackRecord callStack [[gnu::tls_model("local-exec")]];

// A thread whose stack cannot be found (no attributes) is guarded by the
// depth limit alone: its floor stays 0.
void findStackFloor(CallStackRecord& record) noexcept {
  pthread_attr_t attributes;
  std::uintptr_t low = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0) low = reinterpret_cast<std::uintptr_t>(address);
    pthread_attr_destroy(&attributes);
  }
  record.floor = low;
  // Set even when the lookup failed, so each thread searches only once.
  record.floorKnown = true;
}

// ActiveCall calls this before it raises the depth or links itself, so the throw leaves nothing to
// undo. With 10000 calls active, the next is refused.
void callDepthExceeded() {
  throw GuestCallDepthFailure("Vesk call depth limit of " + std::to_string(kMaxCallDepth) + " calls exceeded");
}

}  // namespace detail

}  // namespace vesk::interpreter
