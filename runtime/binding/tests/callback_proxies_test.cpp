/*
 * Checks how guest functions are passed to host code as Java functional interfaces. A callback
 * value goes into a call, the binding wraps it in a proxy of the declared interface, and host code
 * runs that proxy, which classifies the arguments, calls the guest and converts its answer.
 * Proxies are shared for one guest function and one interface while a holder keeps them alive.
 * They can outlive the runtime, so running one after close must be refused without reaching the
 * guest.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/binding/tests/test_facades.hpp"

namespace vesk::binding {
namespace {

using core::execution::HostObjectPtr;
using core::execution::HostValue;
using core::execution::JarBindingResult;
using testing::classes;
using testing::RecordingCallback;
using testing::refusal;
namespace keys = testing::keys;

HostValue callbackValue(const std::shared_ptr<RecordingCallback>& callback) {
  return HostValue(HostValue::Callback(callback));
}

class CallbackProxyTest : public testing::RuntimeFixture {};

TEST_F(CallbackProxyTest, CallbacksRunTheGuestFunctionAndItsFailureReachesTheCaller) {
  // Just the address matters: it is the identity of the guest function behind the callbacks made
  // from it.
  int function = 0;
  auto consumer = std::make_shared<RecordingCallback>(&function);
  // One call makes the host invoke the consumer three times, with a text, a closable object and a
  // short box, which covers the ways an argument of a type variable can arrive.
  EXPECT_EQ(call(keys::each, {callbackValue(consumer)})->kind(), JarBindingResult::Kind::Void);
  ASSERT_EQ(consumer->calls.size(), 3u);
  EXPECT_EQ(consumer->calls[0], std::vector<HostValue>{HostValue("text")});
  EXPECT_TRUE(consumer->calls[1][0].isObject());
  EXPECT_EQ(consumer->calls[2], std::vector<HostValue>{HostValue(7)});  // the short box arrives as an int
  // The guest function is handed the classification, so that a closable
  // object of the type variable stays a resource, shown by its class.
  ASSERT_EQ(consumer->classified.size(), 3u);
  EXPECT_EQ(*consumer->classified[0][0], JarBindingResult::Scalar(HostValue("text")));
  ASSERT_EQ(consumer->classified[1][0]->kind(), JarBindingResult::Kind::ResourceReference);
  EXPECT_EQ(static_cast<const core::execution::JarBindingObjectResult&>(*consumer->classified[1][0]).displayName(),
            "test.Handle");
  EXPECT_EQ(*consumer->classified[2][0], JarBindingResult::Scalar(HostValue(7)));

  auto comparator = std::make_shared<RecordingCallback>(&function);
  // The guest answers with a long where the interface returns an int, so the answer is narrowed on
  // its way back, just as arguments are on their way in.
  comparator->result = std::int64_t{-3};
  EXPECT_EQ(*call(keys::order, {callbackValue(comparator)}), JarBindingResult::Scalar(HostValue(-3)));
  EXPECT_EQ(comparator->calls[0], (std::vector<HostValue>{HostValue("a"), HostValue("b")}));

  auto failing = std::make_shared<RecordingCallback>(&function);
  // Cloned so that the callback owns a copy it can throw later, after the temporary is gone.
  failing->failure = core::IllegalStateFailure("guest failed").clone();
  try {
    // The guest's failure crosses the host code with its own type and text. It is not wrapped as a
    // host failure would be, so the guest caller can catch what its function threw.
    call(keys::later, {callbackValue(failing)});
    ADD_FAILURE() << "no failure";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "guest failed");
  }
  // Null is a legal value for a callback parameter and is passed on, while a value that is not a
  // function is refused.
  EXPECT_EQ(call(keys::later, {HostValue()})->kind(), JarBindingResult::Kind::Void);
  EXPECT_EQ(refusal([&] { call(keys::later, {HostValue("not a function")}); }).messageText(),
            "JAR callback argument is not a Vesk function");
  // The host calls this proxy without an argument although its interface declares one. The proxy
  // checks the count itself, so the guest function is not entered with a wrong shape.
  EXPECT_EQ(refusal([&] { call(keys::misshapen, {callbackValue(consumer)}); }).messageText(),
            "Java callback expected 1 arguments but received 0");
}

TEST_F(CallbackProxyTest, ACallbackThatTakesScalarsGetsThemAsTheyAreAndAnythingElseClassified) {
  // Records how each call came: as the host scalars themselves, or
  // classified (a Scalar's value, or the kind's number for anything else).
  class ScalarTaking final : public core::execution::JarBindingCallback, public ScalarArgumentsCallback {
   public:
    // The unclassified entry must stay unused; reaching it fails the test.
    HostValue invoke(std::span<const HostValue>) override {
      ADD_FAILURE() << "a proxy classifies its arguments";
      return {};
    }
    // A scalar is recorded by its value and another kind by its number, so one list of host values
    // can describe either.
    HostValue invokeClassified(std::span<const core::execution::JarBindingResultPtr> arguments) override {
      std::vector<HostValue> seen;
      for (const auto& argument : arguments) {
        seen.push_back(argument->kind() == JarBindingResult::Kind::Scalar
                           ? static_cast<const JarBindingResult::Scalar&>(*argument).value()
                           : HostValue(static_cast<std::int32_t>(argument->kind())));
      }
      calls.emplace_back("classified", std::move(seen));
      return result;
    }
    HostValue invokeScalars(std::span<const HostValue* const> arguments) override {
      std::vector<HostValue> seen;
      // The arguments arrive as pointers to values, and copies are stored so that they can be
      // compared after the call has returned.
      for (const HostValue* argument : arguments) seen.push_back(*argument);
      calls.emplace_back("scalars", std::move(seen));
      return result;
    }
    std::vector<std::pair<std::string, std::vector<HostValue>>> calls;
    HostValue result;
  };
  using Call = std::pair<std::string, std::vector<HostValue>>;
  auto consumer = std::make_shared<ScalarTaking>();
  call(keys::each, {HostValue(HostValue::Callback(consumer))});
  // A text as it is; a closable object and a short box, which the adapter
  // widens, classified.
  EXPECT_EQ(consumer->calls,
            (std::vector<Call>{
                {"scalars", {HostValue("text")}},
                {"classified", {HostValue(static_cast<std::int32_t>(JarBindingResult::Kind::ResourceReference))}},
                {"classified", {HostValue(7)}}}));

  // The fast entry is taken when every argument is a scalar that needs no conversion, as both
  // texts are here; the answer is still narrowed from long to int.
  auto comparator = std::make_shared<ScalarTaking>();
  comparator->result = std::int64_t{-3};
  EXPECT_EQ(*call(keys::order, {HostValue(HostValue::Callback(comparator))}), JarBindingResult::Scalar(HostValue(-3)));
  EXPECT_EQ(comparator->calls, (std::vector<Call>{{"scalars", {HostValue("a"), HostValue("b")}}}));
}

TEST_F(CallbackProxyTest, OneGuestFunctionGetsOneProxyWhileItLives) {
  // Two distinct addresses stand for two guest functions; their contents play no part.
  int function = 0;
  int other = 0;
  auto first = std::make_shared<RecordingCallback>(&function);
  auto again = std::make_shared<RecordingCallback>(&function);  // a second callback of the same function
  call(keys::remember, {callbackValue(first)});
  HostObjectPtr proxy = testing::takeRemembered();
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->toString(), "Vesk function as java.lang.Runnable");
  EXPECT_EQ(proxy->hostClass(), classes().runnable);
  // Another callback object with the same function identity gets the proxy made for the first.
  // Host code that compares listeners by identity, for instance to remove one, depends on this.
  call(keys::remember, {callbackValue(again)});
  EXPECT_EQ(testing::takeRemembered(), proxy);
  call(keys::remember, {callbackValue(std::make_shared<RecordingCallback>(&other))});
  EXPECT_NE(testing::takeRemembered(), proxy);
  // The same function under another interface needs another proxy, so the interface belongs to the
  // cache key as well.
  call(keys::rememberConsumer, {callbackValue(first)});
  EXPECT_NE(testing::takeRemembered(), proxy);

  // The test now holds the last strong reference, so dropping it must destroy the proxy; a strong
  // reference in the cache would keep the weak pointer alive.
  std::weak_ptr<core::execution::HostObject> gone = proxy;
  proxy.reset();
  EXPECT_TRUE(gone.expired());  // the cache does not keep the proxy alive
  call(keys::remember, {callbackValue(again)});
  HostObjectPtr renewed = testing::takeRemembered();
  ASSERT_TRUE(renewed);
  std::dynamic_pointer_cast<HostRunnable>(renewed)->run();
  EXPECT_EQ(again->calls.size(), 1u);  // the new proxy calls the callback that made it
  EXPECT_TRUE(first->calls.empty());
}

TEST_F(CallbackProxyTest, AProxyHeldAfterCloseIsRefused) {
  int function = 0;
  auto callback = std::make_shared<RecordingCallback>(&function);
  call(keys::remember, {callbackValue(callback)});
  auto proxy = std::dynamic_pointer_cast<HostRunnable>(testing::takeRemembered());
  ASSERT_TRUE(proxy);
  // The runtime is closed and then released, so the proxy has to find out that it is gone without
  // touching a destroyed runtime.
  runtime->close();
  runtime.reset();
  auto failure = refusal([&] { proxy->run(); });
  EXPECT_EQ(failure.messageText(), "JAR binding runtime is closed");
  EXPECT_TRUE(callback->calls.empty());
}

TEST_F(CallbackProxyTest, ClosingWhileHostCodeCallsAProxyRefusesTheLaterCalls) {
  class Counting final : public core::execution::JarBindingCallback {
   public:
    HostValue invoke(std::span<const HostValue>) override {
      calls.fetch_add(1);
      return {};
    }
    // Atomic because the host thread counts while the main thread polls.
    std::atomic<int> calls{0};
  };
  auto callback = std::make_shared<Counting>();
  call(keys::remember, {HostValue(HostValue::Callback(callback))});
  auto proxy = std::dynamic_pointer_cast<HostRunnable>(testing::takeRemembered());
  ASSERT_TRUE(proxy);
  std::atomic<bool> refused{false};
  std::thread host([&] {
    // Runs the proxy until it is refused, so a close that failed to stop the proxy would hang the
    // test instead of passing it.
    while (!refused.load()) {
      try {
        proxy->run();
      } catch (const core::execution::JarBindingRuntimeException& failure) {
        EXPECT_EQ(failure.messageText(), "JAR binding runtime is closed");
        refused.store(true);
      }
    }
  });
  while (callback->calls.load() == 0) std::this_thread::yield();
  runtime->close();
  host.join();
  // Read after the join, when no other thread can raise it; an equal count after one more attempt
  // proves that the refusal came before the guest was called.
  const int before = callback->calls.load();
  EXPECT_THROW(proxy->run(), core::execution::JarBindingRuntimeException);
  EXPECT_EQ(callback->calls.load(), before);
}

}  // namespace
}  // namespace vesk::binding
