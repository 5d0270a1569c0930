// Host calls of a guest program through the linked binding runtime, each
// against its peers in the same run, medians over rounds that take turns:
//
//   HostCallFromMain   a void host call made by `main` (a binding thread, the
//                      wake-up at its end, the join) against a bare thread
//                      created and joined with the same 64 MiB stack, and
//                      against /usr/bin/python3 starting and joining a
//                      threading.Thread. Targets: <= 1.3x the bare thread,
//                      <= 1x CPython.
//   CallbackViaProxy   10^6 calls from host code into a guest function
//                      (a, b) -> a + b through the one proxy of a host call,
//                      against CPython's functools.reduce calling a lambda
//                      over range(10**6). Target: <= 4x CPython.
//
// Each round times ours and then the peers back to back, so that a machine
// whose load changes during the run slows both sides of a pair alike; the
// Python peer runs in a process per round, timed once it is warm (the fold:
// the median of three after two warm-up runs, as a fresh process's first
// runs are slower than CPython's steady state). Each
// benchmark reports the medians and ratio_* counters (median over median);
// a run whose guest result is wrong is an error, not a fast time.

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/bridge/run_intrinsics.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"

namespace {

using namespace vesk;
namespace t = vesk::interpreter::testing;
namespace ir = core::ir;
using core::execution::HostClass;
using core::execution::HostValue;
using Clock = std::chrono::steady_clock;

constexpr const char* kNoop = "java-v19:0:0:static_method:bench.Host:noop:()V";
constexpr const char* kFold = "java-v19:0:0:static_method:bench.Host:fold:(ILjava/util/function/BiFunction;)I";
constexpr const char* kPeerPython = "/usr/bin/python3";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// ---- The host side: one class with a void member and a fold over a BiFunction.

struct HostClasses {
  core::execution::HostClassPtr host =
      HostClass::declare("bench.Host", HostClass::Kind::Class, core::execution::host_classes::object());
  core::execution::HostClassPtr biFunction =
      HostClass::declare("java.util.function.BiFunction", HostClass::Kind::Interface);
};

const HostClasses& hostClasses() {
  static const HostClasses made;
  return made;
}

class NoopStub final : public core::execution::JavaDirectCall {
 public:
  HostValue invoke(std::span<const HostValue>) const override { return {}; }
};

// fold(count, f): acc = 0; acc = f(acc, i) for i in 0 .. count-1; answers acc.
class FoldStub final : public core::execution::JavaDirectCall {
 public:
  HostValue invoke(std::span<const HostValue> arguments) const override {
    const std::int32_t count = binding::unboxInt(arguments[0]);
    auto function = binding::objectArgument<binding::HostBiFunction>(arguments[1], *hostClasses().biFunction);
    HostValue accumulated = 0;
    for (std::int32_t i = 0; i < count; ++i) accumulated = function->apply(accumulated, HostValue(i));
    return accumulated;
  }
};

std::shared_ptr<binding::JvmJarBindingRuntime> linkedRuntime() {
  using namespace binding;
  const auto intType = java_types::primitive(JavaPrimitive::Int);
  const auto voidType = java_types::primitive(JavaPrimitive::Void);
  const auto object = java_types::reference("java.lang.Object", JavaReferenceKind::Opaque);
  const auto biFunction = java_types::callback("java.util.function.BiFunction", "apply",
                                               {java_types::variable("T", object), java_types::variable("U", object)},
                                               java_types::variable("R", object));
  LinkedCalls calls{
      {kNoop,
       {.owner = "bench.Host",
        .name = "noop",
        .descriptor = "()V",
        .kind = JavaCallableKind::StaticMethod,
        .returnType = voidType},
       std::make_shared<const NoopStub>()},
      {kFold,
       {.owner = "bench.Host",
        .name = "fold",
        .descriptor = "(ILjava/util/function/BiFunction;)I",
        .kind = JavaCallableKind::StaticMethod,
        .parameters = {intType, biFunction},
        .returnType = intType},
       std::make_shared<const FoldStub>()},
  };
  core::execution::ClassRegistry::Builder registry;
  registry.add(hostClasses().host);
  registry.add(hostClasses().biFunction);
  return JvmJarBindingRuntime::closedWorld(std::move(calls), {}, core::execution::JavaApplicationLinkage::empty(),
                                           registry.build());
}

// ---- The guest side.

t::CoreExpressionPtr hostCall(const char* key, std::vector<t::CoreExpressionPtr> values, t::CoreTypePtr result) {
  values.insert(values.begin(), t::text(key));
  std::vector<ir::CoreArgument> arguments = t::arguments(std::move(values));
  if (!result) {
    return std::make_shared<const t::CoreExpression::Intrinsic>(0, core::abi::IntrinsicId::JAR_INVOKE_VOID, nullptr,
                                                                std::move(arguments), std::nullopt,
                                                                std::vector<t::CoreTypePtr>{}, false, t::voidType());
  }
  return std::make_shared<const t::CoreExpression::Intrinsic>(0, core::abi::IntrinsicId::JAR_INVOKE, nullptr,
                                                              std::move(arguments), ir::CoreRuntimeType(result, {}),
                                                              std::vector<t::CoreTypePtr>{}, false, result);
}

std::shared_ptr<const interpreter::PreparedProgram> withMain(t::IrProgram& program,
                                                             std::vector<t::CoreStatementPtr> body,
                                                             std::vector<t::CoreTypePtr> locals) {
  auto main = t::DefinitionId(
      program.group({t::callable(std::nullopt, {}, t::integerType(), t::block(std::move(body)), std::move(locals))}),
      0);
  program.function(main, "bench", "main", 10);
  interpreter::ProgramBuilder::Options options;
  options.intrinsics = bridge::runIntrinsics();
  return interpreter::ProgramBuilder::build(program.build(), std::move(options));
}

// main: `count` void host calls in a while loop; answers the count.
std::shared_ptr<const interpreter::PreparedProgram> hostCallsProgram(std::int32_t count) {
  t::IrProgram program;
  using Op = ir::CoreBinaryOperator;
  return withMain(program,
                  {t::declare(0, t::integer(0)),
                   t::loop(t::binary(t::local(0), Op::LESS, t::integer(count), t::booleanType()),
                           {t::evaluate(hostCall(kNoop, {}, nullptr)),
                            t::assign(0, t::binary(t::local(0), Op::ADD, t::integer(1)))}),
                   t::ret(t::local(0))},
                  {t::integerType()});
}

// main: fold(count, { a, b -> a + b }).
std::shared_ptr<const interpreter::PreparedProgram> foldProgram(std::int32_t count) {
  t::IrProgram program;
  const auto function = t::functionType({t::integerType(), t::integerType()}, t::integerType());
  auto add = t::DefinitionId(
      program.group(
          {t::lambdaBody({}, {{"a", t::integerType()}, {"b", t::integerType()}}, t::integerType(),
                         t::block({t::ret(t::binary(t::local(0), ir::CoreBinaryOperator::ADD, t::local(1)))}))}),
      0);
  program.lambda(add, "add", 5);
  return withMain(program,
                  {t::ret(hostCall(kFold, {t::integer(count), t::lambda(add, {}, function)}, t::integerType()))}, {});
}

// One run of `program` with the linked runtime; answers main's Integer result.
std::int32_t runProgram(const std::shared_ptr<const interpreter::PreparedProgram>& program,
                        const std::shared_ptr<binding::JvmJarBindingRuntime>& runtime) {
  interpreter::ExecutableProgram::Setup setup;
  setup.values = std::make_shared<const interpreter::testing::PlainValues>();
  setup.entryPackage = "bench";
  setup.entryFunction = "main";
  interpreter::ExecutableProgram executable(program, std::move(setup));
  core::execution::ExecutionContext::Builder context;
  context.jarBindingRuntime(runtime);
  values::Value result = executable.execute(context.build());
  return result.isInteger() ? result.asInteger() : -1;
}

// ---- The peers.

void* nothing(void*) { return nullptr; }

// A thread created with the binding thread's stack and joined at once.
bool bareThread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, core::ThreadOptions{}.stackSize);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, &nothing, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  if (started) pthread_join(thread, nullptr);
  return started;
}

// Runs `script` with the peer interpreter; it prints one number, the seconds
// of one operation in its timed round. Answers 0 when it could not be run.
double pythonRound(const std::string& script) {
  const std::string command = std::string(kPeerPython) + " -c '" + script + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  double seconds = 0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
  return pclose(pipe) == 0 ? seconds : 0;
}

// ---- The benchmarks.

void HostCallFromMain(benchmark::State& state) {
  constexpr std::int32_t kCalls = 200;
  constexpr int kRounds = 21;
  const std::string pythonScript =
      "import threading, time\n"
      "def nothing(): pass\n"
      "def round():\n"
      "    start = time.perf_counter()\n"
      "    for _ in range(200):\n"
      "        thread = threading.Thread(target=nothing); thread.start(); thread.join()\n"
      "    return (time.perf_counter() - start) / 200\n"
      "round()\n"
      "print(round())\n";
  auto runtime = linkedRuntime();
  const auto program = hostCallsProgram(kCalls);
  std::vector<double> ours, bare, python;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto start = Clock::now();
      if (runProgram(program, runtime) != kCalls) {
        state.SkipWithError("the guest program made the wrong number of calls");
        return;
      }
      ours.push_back(secondsSince(start) / kCalls);
      start = Clock::now();
      for (std::int32_t i = 0; i < kCalls; ++i) {
        if (!bareThread()) {
          state.SkipWithError("a bare thread could not be started");
          return;
        }
      }
      bare.push_back(secondsSince(start) / kCalls);
      const double peer = pythonRound(pythonScript);
      if (peer <= 0) {
        state.SkipWithError("the Python peer could not be run");
        return;
      }
      python.push_back(peer);
    }
  }
  runtime->close();
  state.counters["us_per_call"] = median(ours) * 1e6;
  state.counters["bare_thread_us"] = median(bare) * 1e6;
  state.counters["python_thread_us"] = median(python) * 1e6;
  state.counters["ratio_bare_max_1.3"] = median(ours) / std::max(median(bare), 1e-12);
  state.counters["ratio_python_max_1"] = median(ours) / std::max(median(python), 1e-12);
}
BENCHMARK(HostCallFromMain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void CallbackViaProxy(benchmark::State& state) {
  constexpr std::int32_t kCalls = 1'000'000;
  constexpr int kRounds = 7;
  const std::string pythonScript =
      "import functools, time\n"
      "def round():\n"
      "    start = time.perf_counter()\n"
      "    functools.reduce(lambda a, b: a + b, range(10**6))\n"
      "    return time.perf_counter() - start\n"
      "round(); round()\n"
      "print(sorted(round() for _ in range(3))[1])\n";
  auto runtime = linkedRuntime();
  const auto program = foldProgram(kCalls);
  // The sum of 0 .. 10^6-1 wraps as a 32-bit Integer.
  const auto expected =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(kCalls) * (kCalls - 1) / 2));
  std::vector<double> ours, python;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const auto start = Clock::now();
      if (runProgram(program, runtime) != expected) {
        state.SkipWithError("the guest function answered a wrong result");
        return;
      }
      ours.push_back(secondsSince(start));
      const double peer = pythonRound(pythonScript);
      if (peer <= 0) {
        state.SkipWithError("the Python peer could not be run");
        return;
      }
      python.push_back(peer);
    }
  }
  runtime->close();
  state.counters["ms_per_1e6"] = median(ours) * 1e3;
  state.counters["python_ms_per_1e6"] = median(python) * 1e3;
  state.counters["ratio_python_max_4"] = median(ours) / std::max(median(python), 1e-12);
}
BENCHMARK(CallbackViaProxy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
