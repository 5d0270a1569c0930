// vesk-run-stand-in-host: vesk-run with a small linked binding runtime of its
// own, for the end-to-end checks of host calls. It serves these keys:
//
//   stand-in:echo        answers its one argument (a host scalar or object)
//   stand-in:throw       the host member fails: "disk full"
//   stand-in:throw-bare  the host member fails without a message
//   stand-in:call-back   calls its one argument, a guest callback, without
//                        arguments; a guest failure there is raised in the
//                        callback's place, as the linked runtime does
//
// Every other key is refused: "unknown JAR binding call " and the key.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/runner/artifact_runner.hpp"

namespace {

using vesk::core::execution::HostValue;
using vesk::core::execution::JarBindingResult;
using vesk::core::execution::JarBindingResultPtr;

class StandInRuntime final : public vesk::core::execution::JarBindingRuntime {
 public:
  bool linked() const noexcept override { return true; }

  JarBindingResultPtr invoke(std::string_view key, std::span<const HostValue> arguments) override {
    const std::string call(key);
    if (call == "stand-in:echo" && arguments.size() == 1) {
      if (arguments[0].isNull()) return JarBindingResult::Null::instance();
      if (arguments[0].isObject()) return referenceResult(arguments[0]);
      return std::make_shared<const JarBindingResult::Scalar>(arguments[0]);
    }
    if (call == "stand-in:throw" || call == "stand-in:throw-bare") {
      auto failure = call == "stand-in:throw" ? std::make_shared<const vesk::core::IoFailure>(std::string("disk full"))
                                              : std::make_shared<const vesk::core::IoFailure>();
      throw vesk::core::execution::JarBindingInvocationException("JAR binding call failed: " + call, failure);
    }
    if (call == "stand-in:call-back" && arguments.size() == 1) {
      if (const auto* callback = arguments[0].getIf<HostValue::Callback>()) {
        try {
          (*callback)->invoke({});
        } catch (const vesk::core::execution::JarBindingCallbackException& failure) {
          failure.failure()->raise();
        }
        return JarBindingResult::Void::instance();
      }
    }
    throw vesk::core::execution::JarBindingRuntimeException(vesk::core::execution::RuntimeErrorCode::JAR_BINDING,
                                                            "unknown JAR binding call " + call);
  }
};

class StandInLinks final : public vesk::launcher::BindingLinkTables {
 public:
  std::shared_ptr<vesk::core::execution::JarBindingRuntime> closedWorld() const override {
    return std::make_shared<StandInRuntime>();
  }
  std::string toString() const override { return "StandInLinks"; }
};

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  return vesk::runner::runFromCommandLine(argc, argv, "usage: vesk-run-stand-in-host ARTIFACT [ARGS...]",
                                          std::make_shared<const StandInLinks>());
}
