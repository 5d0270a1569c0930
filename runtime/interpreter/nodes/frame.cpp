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

FrameSlot& Frame::slot(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) {
    throw core::IllegalStateFailure("frame slot " + std::to_string(index) + " is outside the frame");
  }
  return slots_[static_cast<std::size_t>(index)];
}

const values::ExecutionState* Frame::state() const {
  if (!arguments_.empty()) {
    if (const auto* state = std::get_if<const values::ExecutionState*>(&arguments_[0]); state && *state) return *state;
  }
  throw core::IllegalStateFailure("execution state argument is absent");
}

namespace {

FrameSlot::Tag tagOf(SlotKind kind) noexcept {
  switch (kind) {
    case SlotKind::Long: return FrameSlot::Tag::LONG;
    case SlotKind::Int: return FrameSlot::Tag::INT;
    case SlotKind::Double: return FrameSlot::Tag::DOUBLE;
    case SlotKind::Float: return FrameSlot::Tag::FLOAT;
    case SlotKind::Boolean: return FrameSlot::Tag::BOOLEAN;
    case SlotKind::Object: break;
  }
  return FrameSlot::Tag::OBJECT;
}

bool fitsKind(SlotKind kind, const FrameArgument& value) noexcept {
  const Value* v = std::get_if<Value>(&value);
  if (!v) return false;
  switch (kind) {
    case SlotKind::Long: return v->isLong();
    case SlotKind::Int: return v->isInteger();
    case SlotKind::Double: return v->isDouble();
    case SlotKind::Float: return v->isFloat();
    case SlotKind::Boolean: return v->isBoolean();
    case SlotKind::Object: break;
  }
  return true;
}

}  // namespace

FrameArgument readSlot(const Frame& frame, const FrameBinding& binding) {
  FrameSlot& slot = frame.slot(binding.slot());
  FrameSlot::Tag expected = tagOf(binding.kind());
  if (expected == FrameSlot::Tag::OBJECT) {
    // A plain object slot; an unset one reads as no value at all.
    return slot.value;
  }
  if (slot.tag != expected) {
    throw core::IllegalStateFailure(std::string(enumName(binding.kind())) + " frame slot " +
                                    std::to_string(binding.slot()) + " holds no value of its kind");
  }
  return slot.value;
}

Value readValue(const Frame& frame, const FrameBinding& binding) {
  FrameArgument value = readSlot(frame, binding);
  if (Value* v = std::get_if<Value>(&value)) return std::move(*v);
  // An unset object slot holds the default alternative (no state pointer).
  if (const auto* state = std::get_if<const values::ExecutionState*>(&value); state && !*state) return Value();
  throw core::IllegalStateFailure("frame slot " + std::to_string(binding.slot()) + " holds no guest value");
}

void writeSlot(const Frame& frame, const FrameBinding& binding, FrameArgument value) {
  FrameSlot& slot = frame.slot(binding.slot());
  if (!fitsKind(binding.kind(), value)) {
    throw core::IllegalStateFailure("value does not fit the " + std::string(enumName(binding.kind())) +
                                    " frame slot " + std::to_string(binding.slot()));
  }
  slot.tag = tagOf(binding.kind());
  slot.value = std::move(value);
}

void writeValue(const Frame& frame, const FrameBinding& binding, Value value) {
  writeSlot(frame, binding, FrameArgument(std::move(value)));
}

void clearSlot(const Frame& frame, const FrameBinding& binding) { frame.slot(binding.slot()).clear(); }

namespace {

thread_local std::int32_t callDepth = 0;

// The lowest address the calling thread's stack may reach, found once.
std::uintptr_t stackFloor() noexcept {
  thread_local std::uintptr_t floor = [] {
    pthread_attr_t attributes;
    std::uintptr_t low = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      void* address = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attributes, &address, &size) == 0) low = reinterpret_cast<std::uintptr_t>(address);
      pthread_attr_destroy(&attributes);
    }
    return low;
  }();
  return floor;
}

}  // namespace

CallDepthGuard::CallDepthGuard() {
  if (callDepth >= kMaxCallDepth) {
    throw GuestCallDepthFailure("Vesk call depth limit of " + std::to_string(kMaxCallDepth) + " calls exceeded");
  }
  char marker = 0;
  std::uintptr_t here = reinterpret_cast<std::uintptr_t>(&marker);
  std::uintptr_t floor = stackFloor();
  if (floor != 0 && here < floor + kStackReserve) {
    throw GuestCallDepthFailure("Vesk call depth limit of " + std::to_string(kMaxCallDepth) + " calls exceeded");
  }
  ++callDepth;
}

CallDepthGuard::~CallDepthGuard() { --callDepth; }

std::int32_t CallDepthGuard::currentDepth() noexcept { return callDepth; }

}  // namespace vesk::interpreter
