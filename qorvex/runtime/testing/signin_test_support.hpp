#pragma once
// A browser stand-in for the sign-in tests: raw HTTP requests to the loopback
// callback, with exactly the headers a test chooses.

#include <boost/asio.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::runtime::testing {

struct RawAnswer {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(),
                                                  [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        return value;
      }
    }
    return std::nullopt;
  }
};

// Sends `request` as it stands and reads the answer to the end of the connection.
inline RawAnswer rawExchange(std::uint16_t port, const std::string& request) {
  namespace net = boost::asio;
  net::io_context context;
  net::ip::tcp::socket socket(context);
  socket.connect({net::ip::make_address_v4("127.0.0.1"), port});
  net::write(socket, net::buffer(request));
  std::string all;
  boost::system::error_code error;
  char bytes[4096];
  for (;;) {
    std::size_t got = socket.read_some(net::buffer(bytes), error);
    all.append(bytes, got);
    if (error) break;
  }
  RawAnswer answer;
  auto headEnd = all.find("\r\n\r\n");
  if (headEnd == std::string::npos) return answer;
  std::string head = all.substr(0, headEnd);
  answer.body = all.substr(headEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  std::string statusLine = head.substr(0, lineEnd);
  answer.status = std::stoi(statusLine.substr(statusLine.find(' ') + 1, 3));
  std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(value.begin());
      answer.headers.emplace_back(line.substr(0, colon), value);
    }
    at = end + 2;
  }
  return answer;
}

// A request as the hand-over page's script sends it.
inline std::string pagePost(std::uint16_t port, const std::string& body,
                            const std::string& contentType = "application/json",
                            const std::string& target = "/manage/auth/callback") {
  std::string p = std::to_string(port);
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p +
         "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string pageGet(std::uint16_t port, const std::string& target = "/manage/auth/callback",
                           const std::string& host = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: " + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host) +
         "\r\n\r\n";
}

}  // namespace qorvex::runtime::testing
