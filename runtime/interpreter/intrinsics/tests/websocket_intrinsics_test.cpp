// What guest programs cannot show of the WebSocket operations: a receive
// that waits with the execution lock given up, woken by a close from another
// thread; the timeout checks against the connection's endpoint; and the
// operations that stay unserved.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/execution/platform.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using core::execution::OperationControl;
using core::execution::PlatformWebSocketException;
using core::execution::WebSocketEvent;
using core::execution::WebSocketFailure;
using core::execution::WebSocketOperation;

// Stands for the guest WebSocketException, keeping what it was made of.
class WebSocketRejection final : public core::FailureKind<WebSocketRejection, core::RuntimeFailure> {
 public:
  // Copies the parts out of the platform failure, so they can still be compared after that
  // exception is gone.
  explicit WebSocketRejection(const PlatformWebSocketException& failure)
      : FailureKind(failure.messageText()),
        operation(failure.operation()),
        reason(failure.failure()),
        uri(failure.uri()) {}
  WebSocketOperation operation;
  WebSocketFailure reason;
  std::string uri;
};

class WebSocketValues final : public HostlessTestValues {
 public:
  Value enumValue(const CoreTypePtr&, std::string_view variant, std::span<const Value>) const override {
    // The view need not end in a zero byte, so it is copied into a string before c_str is taken.
    return text(std::string(variant).c_str());
  }
  Value resource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                 std::string displayName) const override {
    // Registers the connection with the state's resources, which is what makes openCount rise and
    // lets a later close reach it. The display name is needed twice, so it is copied here and not
    // moved.
    return Value(values::makeRef<values::OpaqueResource>(type, state.resources()->registerResource(displayName, value),
                                                         Value(), displayName, nullptr));
  }
  VeskThrownException webSocketException(const ExecutionState&, const PlatformWebSocketException& failure,
                                         const RuntimeLocation* location) const override {
    // The failure must carry the call's own location object, compared by address.
    EXPECT_EQ(location, &callSite());
    throw WebSocketRejection(failure);
  }
};

// A connection that stays quiet until it is closed, as the transport's does.
class QuietConnection final : public core::execution::PlatformWebSocket {
 public:
  // Announces that it is waiting, then blocks until close and always ends by throwing. It ignores
  // the operation control, so no timeout ends it: a test that receives without closing would hang.
  std::shared_ptr<const WebSocketEvent> receive(const OperationControl&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    // The condition covers spurious wakeups and the notice meant for awaitReceive, and it returns
    // at once if close came first.
    changed_.wait(lock, [&] { return closed_; });
    throw PlatformWebSocketException(WebSocketOperation::RECEIVE, WebSocketFailure::CLOSED, "ws://quiet/",
                                     "WebSocket is closed");
  }
  // The three ways of sending share one counter that the mutex does not guard, so tests should
  // send from one thread at a time.
  void sendText(const std::string&, const OperationControl&) override { ++sends; }
  void sendBinary(const core::execution::ByteArray&, const OperationControl&) override { ++sends; }
  void ping(const core::execution::ByteArray&, const OperationControl&) override { ++sends; }
  void close() noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Counts every call, even on a closed connection, so a count of 1 after two guest closes
    // proves that the second one never got here.
    ++closes;
    changed_.notify_all();
  }
  // Returns once a receive has begun to wait. The flag is never reset, so this works for the first
  // receive on a connection only.
  void awaitReceive() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waiting_; });
  }
  int sends = 0;
  int closes = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool closed_ = false;
};

class Transport final : public core::execution::WebSocketTransport {
 public:
  std::shared_ptr<core::execution::PlatformWebSocket> connect(const std::string& uri,
                                                              const std::vector<core::execution::PlatformHttpHeader>&,
                                                              const std::vector<std::string>&, std::int32_t,
                                                              const OperationControl&) const override {
    // The address alone decides the outcome; headers, limits and control are ignored, and each
    // accepted connect gives the same connection object.
    if (uri == "ws://refused/") {
      throw PlatformWebSocketException(WebSocketOperation::CONNECT, WebSocketFailure::CONNECT, uri, "refused");
    }
    return connection;
  }
  std::shared_ptr<QuietConnection> connection = std::make_shared<QuietConnection>();
};

class Platform final : public core::execution::SystemPlatform {
 public:
  std::shared_ptr<const core::execution::SystemClock> clock() const override { return nullptr; }
  std::shared_ptr<const core::execution::HttpTransport> httpTransport() const override { return nullptr; }
  std::shared_ptr<const core::execution::WebSocketTransport> webSocketTransport() const override { return transport; }
  std::shared_ptr<Transport> transport = std::make_shared<Transport>();
};

// Gives the array the element type Any, enough for the header and subprotocol lists that connect
// passes.
Value texts(std::vector<Value> elements) {
  return Value(values::makeRef<values::ArrayValue>(core::ir::WellKnownTypes::anyType(), std::move(elements)));
}

struct WebSocketRun {
  WebSocketRun() {
    ExecutionContext::Builder builder;
    builder.platform(platform);
    context = builder.build();
    state = std::make_unique<ExecutionState>(context, nullptr, std::make_shared<const WebSocketValues>(),
                                             ResourceScope::create(), scheduler, std::make_shared<ExecutionContexts>(),
                                             std::make_shared<ApplicationLogSession>());
  }
  // Closes the scheduler while the state, which was built with it, still exists.
  ~WebSocketRun() { scheduler->close(); }

  Value call(IntrinsicId id, const std::vector<Value>& arguments) const {
    return testing::call(id, Value(), arguments, core::ir::WellKnownTypes::anyType(), state.get());
  }
  Value connect(const char* uri, std::int64_t seconds = 5, std::int32_t nanoseconds = 0) const {
    // A header is two neighbouring elements of one flat array, name then value. The timeout is
    // split into whole seconds and a nanosecond part.
    return call(IntrinsicId::WS_CONNECT,
                {text(uri), texts({text("X-Probe"), text("1")}), texts({}), Value::integer(1024),
                 Value::longValue(seconds), Value::integer(nanoseconds)});
  }

  std::shared_ptr<Platform> platform = std::make_shared<Platform>();
  std::shared_ptr<GuestCallbackScheduler> scheduler = std::make_shared<GuestCallbackScheduler>();
  std::shared_ptr<const ExecutionContext> context;
  std::unique_ptr<ExecutionState> state;
};

// Runs `action` and answers the WebSocketException it raised.
WebSocketRejection rejectionOf(const std::function<void()>& action) {
  // Returns a copy of the caught failure, so it outlives the handler. Failures of other classes
  // pass through to the test.
  try {
    action();
  } catch (const WebSocketRejection& rejection) {
    return rejection;
  }
  // Reached only when the action ended normally; there is no rejection to return then, so the test
  // fails here.
  throw core::IllegalStateFailure("no WebSocket failure");
}

TEST(WebSocketIntrinsics, AReceiveWaitsWithoutTheLockAndACloseFromAnotherThreadEndsIt) {
  WebSocketRun run;
  const Value socket = run.connect("ws://quiet/");
  std::thread closer([&] {
    // Holds the close back until the receive is really waiting, otherwise the test could pass
    // without any waiting at all.
    run.platform->transport->connection->awaitReceive();
    // Only possible while the receiving thread has given the lock up.
    run.scheduler->invoke([&] { run.call(IntrinsicId::WS_CLOSE, {socket}); });
  });
  const WebSocketRejection rejection = rejectionOf([&] {
    run.call(IntrinsicId::WS_RECEIVE, {socket, Value::longValue(60), Value::integer(0)});
  });
  // Joined before the counters are read, because the other thread wrote them and they are read
  // below without the mutex.
  closer.join();
  EXPECT_EQ(rejection.operation, WebSocketOperation::RECEIVE);
  EXPECT_EQ(rejection.reason, WebSocketFailure::CLOSED);
  EXPECT_EQ(rejection.messageText(), "WebSocket is closed");
  EXPECT_EQ(run.platform->transport->connection->closes, 1);
  // The close must also take the connection out of the open resources, not just shut the transport
  // side.
  EXPECT_EQ(run.state->resources()->openCount(), 0u);

  // Closed, the resource lends nothing: a host failure, not a WebSocketException.
  try {
    // The timeout of zero would be refused on an open connection, so the message expected below
    // shows that the resource is looked up before the timeout is checked.
    run.call(IntrinsicId::WS_SEND_TEXT, {socket, text("late"), Value::longValue(0), Value::integer(0)});
    ADD_FAILURE() << "a closed connection sent";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "closed resource is unavailable");
  }
  // Closing again is allowed and does nothing: no failure, and the connection still counts one
  // close.
  run.call(IntrinsicId::WS_CLOSE, {socket});
  EXPECT_EQ(run.platform->transport->connection->closes, 1);
}

TEST(WebSocketIntrinsics, TimeoutsMustBePositiveAndNameTheEndpoint) {
  WebSocketRun run;
  const Value socket = run.connect("ws://quiet/");
  const struct {
    std::int64_t seconds;
    std::int32_t nanoseconds;
  } refused[] = {{0, 0}, {-1, 999999999}};
  for (const auto& timeout : refused) {
    SCOPED_TRACE(timeout.seconds);
    const Value pair[2] = {Value::longValue(timeout.seconds), Value::integer(timeout.nanoseconds)};
    // A connect has no connection yet and names the address it was given, while send and receive
    // name the endpoint that the socket was opened with.
    const struct {
      IntrinsicId id;
      std::vector<Value> arguments;
      WebSocketOperation operation;
      const char* uri;
    } cases[] = {
        {IntrinsicId::WS_CONNECT,
         {text("ws://elsewhere/"), texts({}), texts({}), Value::integer(1), pair[0], pair[1]},
         WebSocketOperation::CONNECT,
         "ws://elsewhere/"},
        {IntrinsicId::WS_SEND_TEXT, {socket, text("a"), pair[0], pair[1]}, WebSocketOperation::SEND, "ws://quiet/"},
        {IntrinsicId::WS_RECEIVE, {socket, pair[0], pair[1]}, WebSocketOperation::RECEIVE, "ws://quiet/"},
    };
    for (const auto& c : cases) {
      const WebSocketRejection rejection = rejectionOf([&] { run.call(c.id, c.arguments); });
      EXPECT_EQ(rejection.operation, c.operation);
      EXPECT_EQ(rejection.reason, WebSocketFailure::INVALID_REQUEST);
      EXPECT_EQ(rejection.uri, c.uri);
      EXPECT_EQ(rejection.messageText(), "timeout must be positive");
    }
  }
  // The refused sends must stop before the transport, so nothing was counted.
  EXPECT_EQ(run.platform->transport->connection->sends, 0);
  // One nanosecond is a timeout; a transport failure keeps its own message.
  run.call(IntrinsicId::WS_SEND_TEXT, {socket, text("a"), Value::longValue(0), Value::integer(1)});
  EXPECT_EQ(run.platform->transport->connection->sends, 1);
  const WebSocketRejection refusedConnect = rejectionOf([&] { run.connect("ws://refused/"); });
  EXPECT_EQ(refusedConnect.reason, WebSocketFailure::CONNECT);
  EXPECT_EQ(refusedConnect.messageText(), "refused");
  // Only the first socket is registered; the refused connects, whether by timeout or by the
  // transport, leave no resource behind.
  EXPECT_EQ(run.state->resources()->openCount(), 1u);
}

TEST(WebSocketIntrinsics, FinishAndSubprotocolHaveNoOperation) {
  // A lookup answers null for an id without an implementation and does not throw.
  EXPECT_EQ(standardIntrinsics()->find(IntrinsicId::WS_FINISH), nullptr);
  EXPECT_EQ(standardIntrinsics()->find(IntrinsicId::WS_SUBPROTOCOL), nullptr);
}

}  // namespace
}  // namespace vesk::interpreter::testing
