#include "runtime/core/execution/jar_binding_runtime.hpp"

#include <cstdio>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::execution {

namespace {

// The runtime of a run that was given none.
class UnavailableJarBindingRuntime final : public JarBindingRuntime {
 public:
  JarBindingResultPtr invoke(std::string_view, std::span<const HostValue>) override {
    throw JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING, "JAR binding runtime is unavailable");
  }
};

}  // namespace

std::string JavaDirectCall::toString() const {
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
  if (value.isNull()) throw NullPointerFailure("value");
  return std::make_shared<JarBindingResult::Reference>(value, value.hostClassName(),
                                                       std::vector<JarBindingClassReferencePtr>{});
}

const std::shared_ptr<JarBindingRuntime>& JarBindingRuntime::unavailable() {
  static const std::shared_ptr<JarBindingRuntime> runtime = std::make_shared<UnavailableJarBindingRuntime>();
  return runtime;
}

}  // namespace vesk::core::execution
