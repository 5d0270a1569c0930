#include "qorvex/runtime/service/http.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/platform/testing/http_test_server.hpp"

namespace qorvex::runtime {
namespace {

using testing::ManagementStandIn;
using testing::StandInAnswer;

// The one message for addresses that are valid URIs but not allowed as a service; text that is no
// URI fails with a different type.
constexpr const char* kRefused = "服务地址必须为 HTTPS 地址或本机 HTTP 地址";

// The pairs pin down the canonical form: the host is lower-cased, a lone trailing slash is
// dropped, and a written port is kept even when it is the default 443. Plain HTTP appears only
// with loopback hosts.
TEST(HttpOriginTest, CanonicalOrigins) {
  const std::pair<const char*, const char*> accepted[] = {
      {"https://Example.COM/", "https://example.com"},
      {"https://Example.com:443", "https://example.com:443"},
      {"https://a.example.com:8443/", "https://a.example.com:8443"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"https://[2001:DB8::1]/", "https://[2001:db8::1]"},
  };
  for (const auto& [address, origin] : accepted) EXPECT_EQ(Http::origin(address), origin) << address;
}

TEST(HttpOriginTest, RefusedAddresses) {
  const char* refused[] = {
      "http://example.com",       "https://example.com/path", "https://example.com/?",
      "https://example.com?q=1",  "https://example.com#top",  "https://example.com/#",
      "https://user@example.com", "https://@example.com",     "ftp://example.com",
      "HTTPS://example.com",      "HTTP://localhost",         "http://LOCALHOST",
      "http://127.0.0.2",         "http://[0:0:0:0:0:0:0:1]", "example.com",
      "mailto:a@example.com",     "https:example.com",        "https://",
      "https://exa_mple.com",     "https://example.com:x",    "",
  };
  for (const char* address : refused) {
    try {
      Http::origin(address);
      // Records the failure without leaving the loop, so the remaining addresses are still tried.
      ADD_FAILURE() << "accepted " << address;
    } catch (const vesk::core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), kRefused) << address;
    }
  }
  // These break URI syntax itself: a blank in the host, a bad percent escape, a scheme starting
  // with a digit and an unclosed bracket.
  for (const char* notUri : {"https://exa mple.com", "https://example.com/%zz", "1https://x", "https://[::1"}) {
    EXPECT_THROW(Http::origin(notUri), vesk::core::InvalidArgumentFailure) << notUri;
  }
}

// GoogleTest builds a fresh fixture for each test, so neither registered answers nor recorded
// requests carry over.
class HttpRequestTest : public ::testing::Test {
 protected:
  ManagementStandIn service;

  // Returns the failure's message, or a marker when nothing was thrown, so that a plain EXPECT_EQ
  // covers both outcomes and shows the difference.
  std::string failure(const std::string& path, Http::Limits limits = {}) {
    try {
      Http::request(service.origin(), path, "GET", "a.b.c", "", limits);
    } catch (const vesk::core::Failure& failure) {
      return failure.messageText();
    }
    return "(no failure)";
  }
};

TEST_F(HttpRequestTest, SendsBearerAndJsonContentTypeOnEveryMethod) {
  for (const char* method : {"GET", "PUT", "DELETE"})
    service.respond(method, "/echo", StandInAnswer{200, "{}", {}, {}, false});
  for (const char* method : {"GET", "PUT", "DELETE"}) {
    // Without this the count of one below would hold only for the first method.
    service.clearRequests();
    // The character outside ASCII shows that the body's bytes arrive unchanged.
    std::string body = std::string(method) == "PUT" ? R"({"x":"中"})" : "";
    Http::request(service.origin(), "/echo", method, "tok.en.x", body);
    auto requests = service.requests();
    // Must be an ASSERT: the lines below index the first request, which would be out of bounds on
    // an empty list.
    ASSERT_EQ(requests.size(), 1u) << method;
    EXPECT_EQ(requests[0].method, method);
    EXPECT_EQ(requests[0].target, "/echo");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok.en.x");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].headerCount("Content-Type"), 1u);
    // An Expect header would make the client ask for a go-ahead before sending the body.
    EXPECT_FALSE(requests[0].header("Expect"));
    EXPECT_EQ(requests[0].body, body);
  }
}

TEST_F(HttpRequestTest, AnswersByStatus) {
  service.respond("GET", "/empty", StandInAnswer{204, "", {}, {}, false});
  service.respond("GET", "/unauthorized", StandInAnswer{401, R"({"valid":false})", {}, {}, false});
  service.respond("GET", "/broken", StandInAnswer{500, R"({"error":"x"})", {}, {}, false});
  service.respond("GET", "/moved", StandInAnswer{302, "", {{"Location", "/apim/system/performance"}}, {}, false});
  service.respond("GET", "/text", StandInAnswer{200, "<html>", {{"Content-Type", "text/html"}}, {}, false});
  // The byte E9 is "é" in ISO-8859-1 but not valid UTF-8 here, so reading "café" below shows that
  // the declared charset is applied before the JSON is parsed.
  service.respond(
      "GET", "/latin",
      StandInAnswer{200, "\"caf\xE9\"", {{"Content-Type", "application/json; charset=ISO-8859-1"}}, {}, false});

  JsonValue empty = Http::request(service.origin(), "/empty", "GET", "t", "");
  EXPECT_TRUE(empty.isAbsent());
  EXPECT_EQ(empty["anything"].text(), "");
  EXPECT_EQ(Http::request(service.origin(), "/latin", "GET", "t", "").text(), "café");

  EXPECT_THROW(Http::request(service.origin(), "/unauthorized", "GET", "t", ""), Http::Unauthorized);
  // Sent again because EXPECT_THROW does not hand over the exception, whose missing message is
  // checked here.
  try {
    Http::request(service.origin(), "/unauthorized", "GET", "t", "");
  } catch (const Http::Unauthorized& unauthorized) {
    EXPECT_FALSE(unauthorized.message().has_value());
  }
  EXPECT_EQ(failure("/broken"), "服务器请求失败：HTTP 500");
  // A 200 answer with HTML gets past the status check and fails as malformed JSON.
  EXPECT_EQ(failure("/text"), "数据格式无效");

  service.clearRequests();
  EXPECT_EQ(failure("/moved"), "服务器请求失败：HTTP 302");
  auto requests = service.requests();
  // A followed redirect would leave a second recorded request.
  ASSERT_EQ(requests.size(), 1u) << "the redirect must not be followed";
  EXPECT_EQ(requests[0].target, "/moved");
}

TEST_F(HttpRequestTest, TimeOutsAndBodyBounds) {
  service.respond("GET", "/silent", StandInAnswer{200, "", {}, {}, true});
  Http::Limits quick;
  quick.requestTimeout = std::chrono::milliseconds(300);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure("/silent", quick), "无法连接服务器");
  // The lower bound shows that the time limit ended the request and not some earlier error.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

  // With its quotes the body is 5002 bytes, above the 4096 allowed below. The last line fetches it
  // under the default limits, so the bound alone explains the failure.
  service.respond("GET", "/large", StandInAnswer{200, "\"" + std::string(5000, 'x') + "\"", {}, {}, false});
  Http::Limits small;
  small.maximumBodyBytes = 4096;
  EXPECT_EQ(failure("/large", small), "无法连接服务器");
  EXPECT_EQ(Http::request(service.origin(), "/large", "GET", "t", "").text().size(), 5000u);
}

TEST_F(HttpRequestTest, UnreachableServiceFailsToConnect) {
  std::string origin;
  {
    // Destroyed at the end of the block, which leaves an address where nothing should answer any
    // more.
    ManagementStandIn gone;
    origin = gone.origin();
  }
  try {
    Http::request(origin, "/apim/system/performance", "GET", "t", "");
    ADD_FAILURE() << "no failure";
  } catch (const vesk::core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "无法连接服务器");
    EXPECT_NE(failure.cause(), nullptr);
  }
}

TEST(HttpDroppedRequestTest, IsReportedAndNeverSentTwice) {
  // The service reads the second request on a kept-alive connection and
  // closes it without answering; the caller decides whether to try again.
  using vesk::platform::testing::RecordedRequest;
  using vesk::platform::testing::TestHttpServer;
  for (const char* method : {"GET", "PUT", "DELETE"}) {
    SCOPED_TRACE(method);
    TestHttpServer server([](const RecordedRequest&, vesk::platform::testing::tcp::socket& socket, TestHttpServer&) {
      thread_local bool answeredHere = false;  // each connection has a thread of its own
      // exchange returns the old flag and sets it: the first request on a connection sees false
      // and is answered, the second sees true and is dropped. Were the second sent on a new
      // connection, it would be answered and the test would fail.
      if (std::exchange(answeredHere, true)) return false;
      TestHttpServer::writeResponse(socket, 200, "OK", {{"Content-Type", "application/json"}}, "{}");
      return true;
    });
    std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    std::string body = std::string(method) == "PUT" ? "{}" : "";
    Http::request(origin, "/apim/cli/installations/1", method, "a.b.c", body);
    try {
      Http::request(origin, "/apim/cli/installations/1", method, "a.b.c", body);
      ADD_FAILURE() << "no failure";
    } catch (const vesk::core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), "无法连接服务器");
      EXPECT_NE(failure.cause(), nullptr);
    }
    // One answered and one dropped request; a silent resend would make three.
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

TEST_F(HttpRequestTest, InterruptCancelsAndKeepsTheFlag) {
  service.respond("GET", "/silent", StandInAnswer{200, "", {}, {}, true});
  std::string message;
  bool flagAfter = false;
  // The request blocks, so it runs on a thread that the test can interrupt. message and flagAfter
  // are written there and read only after join(), so they need no lock.
  auto thread = vesk::core::HostThread::start("http-interrupt-test", [&] {
    try {
      Http::request(service.origin(), "/silent", "GET", "t", "");
    } catch (const vesk::core::Failure& failure) {
      message = failure.messageText();
    }
    flagAfter = vesk::core::interruption::isSet();
  });
  // Waits until the service has the request, so that the interrupt hits one in flight and not a
  // thread still starting.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(5)));
  thread.interrupt();
  thread.join();
  EXPECT_EQ(message, "请求已取消");
  EXPECT_TRUE(flagAfter);
}

// A line break in the token would begin a header of its own, and a blank in the path would split
// the request line. The empty record at the end shows that both are refused before anything is
// sent.
TEST_F(HttpRequestTest, HeaderInjectionIsRefusedBeforeTheWire) {
  EXPECT_THROW(Http::request(service.origin(), "/apim/system/performance", "GET", "t\r\nX-Evil: 1", ""),
               vesk::core::InvalidArgumentFailure);
  EXPECT_THROW(Http::request(service.origin(), "/a b", "GET", "t", ""), vesk::core::InvalidArgumentFailure);
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace qorvex::runtime
