#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>

#include "qorvex/runtime/mcp/tests/mcp_test_support.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/platform/testing/http_test_server.hpp"

namespace qorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::failureMessage;
using testing::McpFixture;
using vesk::platform::testing::RecordedRequest;
using vesk::platform::testing::TestHttpServer;
using Socket = vesk::platform::testing::tcp::socket;

// The stand-in's current answer: a test changes it while the server's
// threads may be reading it.
class Handler {
 public:
  using Function = std::function<bool(const RecordedRequest&, Socket&, TestHttpServer&)>;

  template <class F>
  Handler& operator=(F function) {
    std::lock_guard guard(lock_);
    function_ = Function(std::move(function));
    return *this;
  }
  bool operator()(const RecordedRequest& request, Socket& socket, TestHttpServer& server) const {
    Function current;
    {
      std::lock_guard guard(lock_);
      current = function_;
    }
    return current(request, socket, server);
  }

 private:
  mutable std::mutex lock_;
  Function function_ = [](const auto&, auto& socket, auto&) {
    TestHttpServer::writeResponse(socket, 200, "OK", {{"Content-Type", "application/json"}}, R"({"ok":true})");
    return true;
  };
};

class McpRelayTest : public ::testing::Test, public McpFixture {
 protected:
  Handler handler;
  TestHttpServer server{[this](const RecordedRequest& request, Socket& socket, TestHttpServer& self) {
    return handler(request, socket, self);
  }};
  std::unique_ptr<McpService> service = makeFor(server.port());

  std::unique_ptr<McpService> makeFor(std::uint16_t serverPort) {
    auto settings = options();
    settings.port = serverPort;
    return make(instantPrepare(), settings);
  }

  void answer(int status, std::string type, std::string body) {
    handler = [=](const auto&, auto& socket, auto&) {
      std::vector<std::pair<std::string, std::string>> headers;
      if (!type.empty()) headers.emplace_back("Content-Type", type);
      TestHttpServer::writeResponse(socket, status, "Status", headers, body);
      return true;
    };
  }
};

std::string errorDocument(const char* code, const char* message, bool possiblyExecuted) {
  return Json::write(JsonValue::object({{"success", JsonValue::boolean(false)},
                                        {"code", JsonValue::string(code)},
                                        {"message", JsonValue::string(message)},
                                        {"possiblyExecuted", JsonValue::boolean(possiblyExecuted)}}));
}

TEST_F(McpRelayTest, TheToolServersAnswerIsPassedOn) {
  struct Case {
    int status;
    std::string type;
    std::string body;
    std::string relayed;
  } cases[] = {
      {200, "application/json", R"({"jsonrpc":"2.0","id":7,"result":{}})", R"({"jsonrpc":"2.0","id":7,"result":{}})"},
      {202, "", "", ""},
      {401, "application/json", R"({"error":"unauthorized"})", R"({"error":"unauthorized"})"},
      {500, "text/plain", "boom", "boom"},
      {200, "text/event-stream", "event: message\ndata:  {\"id\":1}  \n\n", R"({"id":1})"},
      {200, "text/event-stream", "data:{\"a\":1}\r\ndata:{\"b\":2}\r\n", R"({"a":1})"},
      {200, "text/event-stream", "event: ping\n\n", "{}"},
      {200, "application/json; charset=ISO-8859-1", "\"caf\xE9\"", "\"caf\xC3\xA9\""},
      {200, "application/json", "\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    answer(c.status, c.type, c.body);
    auto response = service->exchange(R"({"jsonrpc":"2.0","id":7,"method":"tools/list"})", 10s);
    EXPECT_EQ(response, (McpService::CallResponse{c.status, c.relayed}));
  }
  EXPECT_EQ((McpService::CallResponse{404, "x"}).toString(), "CallResponse[status=404, body=x]");
}

TEST_F(McpRelayTest, TheCallGoesOnceToTheFixedEndpointWithTheKey) {
  TestHttpServer decoy([](const auto&, auto& socket, auto&) {
    TestHttpServer::writeResponse(socket, 200, "OK", {}, "{}");
    return true;
  });
  std::string body = R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"url":")" + decoy.url("/mcp") +
                     R"(","endpoint":")" + decoy.url("/") + R"(","name":"State-Tool"}})";
  answer(500, "application/json", R"({"error":"internal"})");
  EXPECT_EQ(service->exchange(body, 10s).status, 500);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);  // an error status is not a reason to send again
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/mcp");
  EXPECT_EQ(request.values("Authorization"), (std::vector<std::string>{"Bearer " + service->key()}));
  EXPECT_EQ(request.values("Content-Type"), (std::vector<std::string>{"application/json"}));
  EXPECT_EQ(request.values("Accept"), (std::vector<std::string>{"application/json, text/event-stream"}));
  EXPECT_FALSE(request.has("Mcp-Session-Id"));
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(decoy.connectionCount(), 0);
}

TEST_F(McpRelayTest, BodiesAreMeasuredInUtf16Units) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string emojis;
  for (int i = 0; i < 524288; ++i) emojis += emoji;
  struct Case {
    std::string body;
    bool sent;
  } cases[] = {
      {std::string(1048576, 'a'), true},
      {std::string(1048577, 'a'), false},
      {emojis, true},
      {emojis + "a", false},
      {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.size());
    std::size_t before = server.requests().size();
    if (c.sent) {
      EXPECT_EQ(service->exchange(c.body, 10s).status, 200);
      ASSERT_EQ(server.requests().size(), before + 1);
      EXPECT_EQ(server.requests().back().body, c.body);
    } else {
      EXPECT_EQ(failureMessage([&] { service->exchange(c.body, 10s); }), "Invalid MCP request");
      EXPECT_EQ(server.requests().size(), before);
    }
  }
  EXPECT_EQ(failureMessage([&] { service->exchange(std::nullopt, 10s); }), "Invalid MCP request");
}

TEST_F(McpRelayTest, AFailedExchangeAnswersAnErrorDocument) {
  // Nobody listens.
  auto stopped = makeFor(testing::unusedPort());
  EXPECT_EQ(stopped->exchange("{}", 10s),
            (McpService::CallResponse{
                503, errorDocument("LOCAL_SERVICE_UNAVAILABLE", "Windows MCP 无法连接，请检查服务状态", false)}));

  // The tool takes longer than the deadline.
  handler = [](const auto&, auto&, TestHttpServer& self) {
    self.stallUntilStopped(5s);
    return false;
  };
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(service->exchange("{}", 300ms),
            (McpService::CallResponse{
                504, errorDocument("REQUEST_TIMEOUT", "Windows MCP 请求超时，请检查实际执行结果后再操作", true)}));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);

  // The answer starts and then stalls: the deadline covers the body too.
  handler = [](const auto&, auto& socket, TestHttpServer& self) {
    TestHttpServer::writeRaw(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
    self.stallUntilStopped(5s);
    return false;
  };
  EXPECT_EQ(service->exchange("{}", 300ms).status, 504);

  // The connection breaks after the request arrived.
  handler = [](const auto&, auto&, auto&) { return false; };
  EXPECT_EQ(service->exchange("{}", 10s),
            (McpService::CallResponse{
                502, errorDocument("MCP_CONNECTION_LOST", "Windows MCP 连接中断，请检查实际执行结果", true)}));
  handler = [](const auto&, auto& socket, auto&) {
    TestHttpServer::writeRaw(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
    return false;
  };
  EXPECT_EQ(service->exchange("{}", 10s).status, 502);
}

TEST_F(McpRelayTest, AnInterruptedCallerGetsTheCancelledDocumentAndKeepsItsInterrupt) {
  std::promise<void> arrived;
  handler = [&arrived](const auto&, auto&, TestHttpServer& self) {
    arrived.set_value();
    self.stallUntilStopped(10s);
    return false;
  };
  std::optional<McpService::CallResponse> response;
  bool stillInterrupted = false;
  auto caller = vesk::core::HostThread::start("relay-caller", [&] {
    response = service->exchange("{}", 30s);
    stillInterrupted = vesk::core::interruption::isSet();
  });
  arrived.get_future().wait();
  caller.interrupt();
  caller.join();
  ASSERT_TRUE(response);
  EXPECT_EQ(*response,
            (McpService::CallResponse{503, errorDocument("CANCELLED", "请求已取消，请检查实际执行结果", true)}));
  EXPECT_TRUE(stillInterrupted);
}

}  // namespace
}  // namespace qorvex::runtime
