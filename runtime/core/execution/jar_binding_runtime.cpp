#include "runtime/core/execution/jar_binding_runtime.hpp"

#include <cstdio>
#include <vector>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::execution {

namespace {

// The runtime of a run that was given none.
class UnavailableJarBindingRuntime final : public JarBindingRuntime {
 public:
  // Ignores its arguments and fails on each call, so a run without bindings gets its error at the
  // first host call and not at start.
  JarBindingResultPtr invoke(std::string_view, std::span<const HostValue>) override {
    throw JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING, "JAR binding runtime is unavailable");
  }
};

// The host value of a classified argument: the object or scalar itself, a
// class as its first guest reference, an enum constant as its guest enum
// value, no object as the null.
HostValue classifiedValue(const JarBindingResult& result) {
  switch (result.kind()) {
    case JarBindingResult::Kind::Scalar: return static_cast<const JarBindingResult::Scalar&>(result).value();
    case JarBindingResult::Kind::Reference:
    case JarBindingResult::Kind::BorrowedReference:
    case JarBindingResult::Kind::ResourceReference: return static_cast<const JarBindingObjectResult&>(result).value();
    case JarBindingResult::Kind::ReceiverAlias:
      // Unwraps by recursion: an alias of a Reference to x gives x, and the fact that it lay
      // inside the receiver is dropped.
      return classifiedValue(*static_cast<const JarBindingResult::ReceiverAlias&>(result).value());
    case JarBindingResult::Kind::ClassReference: {
      const auto& candidates = static_cast<const JarBindingResult::ClassReference&>(result).candidates();
      // Only the first candidate survives, so their order matters: [A, B] is passed on as A.
      return candidates.empty() ? HostValue() : HostValue(HostValue::ClassReference(candidates.front()));
    }
    case JarBindingResult::Kind::EnumReference:
      // Copies the enum value into an object of its own, so the host value does not depend on the
      // lifetime of `result`.
      return HostValue::EnumValue(std::make_shared<const JarBindingEnumValue>(
          static_cast<const JarBindingResult::EnumReference&>(result).value()));
    case JarBindingResult::Kind::Null:
    case JarBindingResult::Kind::Void:
    case JarBindingResult::Kind::ResourceClosed: return {};
  }
  return {};
}

}  // namespace

// Keeps one value per argument, in order. An absent pointer becomes the host null instead of being
// skipped, so later arguments keep their positions. The values live in a local vector, so the span
// that invoke() sees ends with the call.
HostValue JarBindingCallback::invokeClassified(std::span<const JarBindingResultPtr> arguments) {
  std::vector<HostValue> values;
  values.reserve(arguments.size());
  for (const JarBindingResultPtr& argument : arguments)
    values.push_back(argument ? classifiedValue(*argument) : HostValue());
  return invoke(values);
}

std::string JavaDirectCall::toString() const {
  // Two hex digits for each byte of a pointer and one place for the terminator: 17 characters with
  // 8-byte pointers.
  char address[2 * sizeof(void*) + 1];
  std::snprintf(address, sizeof address, "%zx", reinterpret_cast<std::size_t>(this));
  return std::string("JavaDirectCall@") + address;
}

JavaApplicationLinkage::JavaApplicationLinkage(std::map<std::string, JavaDirectCallPtr> calls,
                                               std::set<std::string> types)
    : calls_(copyElements(std::move(calls))), types_(std::move(types)) {}

const JavaApplicationLinkage& JavaApplicationLinkage::empty() {
  static const JavaApplicationLinkage value({}, {});
  return value;
}

// Map and set iterate in key order, so the order of insertion has no effect. Calls are hashed by
// address, not content: the same keys with other call objects normally give another hash, and the
// result means nothing outside this process.
std::size_t JavaApplicationLinkage::hash() const noexcept {
  std::size_t seed = hashAll(calls_.size(), types_.size());
  for (const auto& [key, call] : calls_)
    seed = hashMix(hashMix(seed, hashOf(key)), std::hash<const void*>{}(call.get()));
  for (const auto& type : types_) seed = hashMix(seed, hashOf(type));
  return seed;
}

std::string JavaApplicationLinkage::toString() const {
  std::vector<std::string> types(types_.begin(), types_.end());
  return RecordText("JavaApplicationLinkage").field("calls", calls_).field("types", types).str();
}

JarBindingResultPtr JarBindingRuntime::referenceResult(const HostValue& value) const {
  // Tested before the value is asked for its class name below; the constructor's own null test
  // would come only after that.
  if (value.isNull()) throw NullPointerFailure("value");
  return std::make_shared<JarBindingResult::Reference>(value, value.hostClassName(),
                                                       std::vector<JarBindingClassReferencePtr>{});
}

// One instance serves all callers; it has no state of its own that runs could disturb for each
// other.
const std::shared_ptr<JarBindingRuntime>& JarBindingRuntime::unavailable() {
  static const std::shared_ptr<JarBindingRuntime> runtime = std::make_shared<UnavailableJarBindingRuntime>();
  return runtime;
}

}  // namespace vesk::core::execution
