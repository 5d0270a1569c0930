// The download client: which addresses and redirects it accepts, what it
// sends, and how its time-outs end a transfer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qorvex/runtime/mcpruntime/runtime_download.hpp"
#include "qorvex/runtime/mcpruntime/tests/stalling_server.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/temp_folder.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::mcpruntime {
namespace {

using qorvex::runtime::testing::ManagementStandIn;
using qorvex::runtime::testing::StandInAnswer;
using vesk::platform::testing::LoopbackServer;

TEST(DownloadAddress, AcceptsHttpsAndLoopbackHttpOnly) {
  for (const char* address : {"https://example.com/runtime.zip", "https://example.com:8443/r.zip?v=1",
                              "http://localhost/r.zip", "http://127.0.0.1:8080/r.zip", "http://[::1]:9/r.zip"}) {
    EXPECT_TRUE(acceptableDownloadAddress(address)) << address;
  }
  for (const char* address :
       {"http://example.com/r.zip", "http://127.0.0.2/r.zip", "http://LOCALHOST/r.zip", "HTTPS://example.com/r.zip",
        "ftp://example.com/r.zip", "file:///etc/passwd", "https:///r.zip", "https:/r.zip", "https://user@example.com/r",
        "https://user:secret@example.com/r", "", "runtime.zip", "https://exa mple.com/r.zip", "https://host:port/r",
        "https://example.com/r.zip\r\nX: y"}) {
    EXPECT_FALSE(acceptableDownloadAddress(address)) << address;
  }
}

TEST(DownloadAddress, FollowsRedirectsExceptFromHttpsToHttp) {
  EXPECT_TRUE(followsRedirect("https://a.example/x", "https://b.example/y"));
  EXPECT_TRUE(followsRedirect("http://127.0.0.1/x", "https://b.example/y"));
  EXPECT_TRUE(followsRedirect("http://127.0.0.1/x", "http://localhost/y"));
  EXPECT_FALSE(followsRedirect("https://a.example/x", "http://a.example/y"));
  EXPECT_FALSE(followsRedirect("http://127.0.0.1/x", "ftp://127.0.0.1/y"));
}

class DownloadTest : public ::testing::Test {
 protected:
  // Downloads into a fresh file; answers the status and what the file holds.
  std::pair<int, std::string> download(const std::string& address, DownloadLimits limits = {}) {
    std::string path = temp / ("file-" + std::to_string(++files));
    FILE* file = std::fopen(path.c_str(), "w+b");
    int status = downloadToFile(address, fileno(file), StopCheck(), limits);
    std::string content;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
    std::fclose(file);
    return {status, content};
  }

  qorvex::runtime::testing::TempFolder temp;
  ManagementStandIn service;
  int files = 0;
};

TEST_F(DownloadTest, SendsABareGetThroughNoProxyAndKeepsTheBody) {
  std::string body(300000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  service.respond("GET", "/files/runtime.zip", StandInAnswer{200, body, {{"Content-Type", "application/zip"}}});
  // A proxy named by the environment is not used for any address.
  qorvex::runtime::testing::ScopedVariable proxy("http_proxy", "http://127.0.0.1:9");
  qorvex::runtime::testing::ScopedVariable all("ALL_PROXY", "http://127.0.0.1:9");

  auto [status, content] = download(service.origin() + "/files/runtime.zip");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(content, body);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_FALSE(requests[0].header("Accept"));
  EXPECT_FALSE(requests[0].header("Content-Type"));
}

TEST_F(DownloadTest, FollowsRedirectsUpToFiveAndKeepsOnlyTheLastBody) {
  service.respond("GET", "/r/1", StandInAnswer{302, "moved", {{"Location", "/r/2"}}});
  service.respond("GET", "/r/2", StandInAnswer{307, "", {{"Location", service.origin() + "/r/3"}}});
  service.respond("GET", "/r/3", StandInAnswer{200, "archive", {}});
  EXPECT_EQ(download(service.origin() + "/r/1"), (std::pair<int, std::string>{200, "archive"}));

  for (int i = 0; i < 7; ++i) {
    service.respond("GET", "/loop/" + std::to_string(i),
                    StandInAnswer{301, "", {{"Location", "/loop/" + std::to_string(i + 1)}}});
  }
  service.clearRequests();
  EXPECT_EQ(download(service.origin() + "/loop/0"), (std::pair<int, std::string>{301, ""}));
  EXPECT_EQ(service.requests().size(), 6u);  // the first request and five redirects

  // A redirect it does not follow is the answer.
  service.respond("GET", "/elsewhere", StandInAnswer{302, "", {{"Location", "ftp://127.0.0.1/runtime.zip"}}});
  service.clearRequests();
  EXPECT_EQ(download(service.origin() + "/elsewhere"), (std::pair<int, std::string>{302, ""}));
  EXPECT_EQ(service.requests().size(), 1u);

  service.respond("GET", "/missing", StandInAnswer{404, "not here", {}});
  EXPECT_EQ(download(service.origin() + "/missing"), (std::pair<int, std::string>{404, ""}));
}

TEST_F(DownloadTest, EndsAnAnswerThatDoesNotBeginOrStalls) {
  DownloadLimits quick;
  quick.responseTimeout = std::chrono::milliseconds(300);
  LoopbackServer silent(testing::stallAfter(""));
  try {
    download("http://127.0.0.1:" + std::to_string(silent.port()) + "/r.zip", quick);
    ADD_FAILURE() << "no failure";
  } catch (const vesk::core::IoFailure& failure) {
    EXPECT_EQ(failure.messageText(), "request timed out");
  }

  LoopbackServer stalling(testing::stallAfter("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial"));
  try {
    download("http://127.0.0.1:" + std::to_string(stalling.port()) + "/r.zip", quick);
    ADD_FAILURE() << "no failure";
  } catch (const vesk::core::IoFailure& failure) {
    EXPECT_EQ(failure.messageText(), "download stalled");
  }

  // A body cut short by the server is a failure, not a short file.
  LoopbackServer cut([](vesk::platform::testing::Tcp::socket& socket) {
    vesk::platform::testing::beast::flat_buffer buffer;
    vesk::platform::testing::http::request<vesk::platform::testing::http::string_body> request;
    vesk::platform::testing::http::read(socket, buffer, request);
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial";
    boost::asio::write(socket, boost::asio::buffer(answer));
    // Ends the connection without closing the socket, which the server's stop still reads.
    socket.shutdown(vesk::platform::testing::Tcp::socket::shutdown_both);
  });
  EXPECT_THROW(download("http://127.0.0.1:" + std::to_string(cut.port()) + "/r.zip", quick), vesk::core::IoFailure);
}

}  // namespace
}  // namespace qorvex::runtime::mcpruntime
