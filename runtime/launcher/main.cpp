// The qorvex-cli executable: the process entry over the one program built
// into it.
//
// The client's guest program is not written yet, so this executable embeds no
// program artifact and links neither the interpreter nor a host bridge. The
// program it hands to the process entry fails at once with an illegal-state
// failure that says it cannot run the guest program; the entry reports it on
// standard error and the process ends with status 1. The run's binding
// runtime comes from the launcher's NoHostLinks, the unavailable one.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"
#include "runtime/launcher/entry/native_application_main.hpp"
#include "runtime/launcher/entry/native_application_program.hpp"

namespace {

using vesk::launcher::NativeApplicationProgram;
using vesk::launcher::NoHostLinks;
using vesk::launcher::RunnableProgram;

class InterpreterMissing final : public RunnableProgram {
 public:
  void execute(const std::shared_ptr<const vesk::core::execution::ExecutionContext>&) const override {
    throw vesk::core::IllegalStateFailure(
        std::string("qorvex-cli cannot run the guest program: this build does not include the interpreter yet"));
  }
  std::string toString() const override { return "InterpreterMissing"; }
};

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  static const NativeApplicationProgram program(std::make_shared<InterpreterMissing>(), std::make_shared<NoHostLinks>(),
                                                "qorvex.cli", true);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  vesk::launcher::NativeApplicationMain::main(program, std::move(arguments));
}
