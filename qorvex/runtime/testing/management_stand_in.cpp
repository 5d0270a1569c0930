#include "qorvex/runtime/testing/management_stand_in.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <thread>

namespace qorvex::runtime::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return beast::iequals(beast::string_view(a.data(), a.size()), beast::string_view(b.data(), b.size()));
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

StandInAnswer json(int status, std::string body) {
  StandInAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

}  // namespace

std::optional<std::string> StandInRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (sameName(n, name)) return v;
  }
  return std::nullopt;
}

std::size_t StandInRequest::headerCount(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& [n, v] : headers) {
    if (sameName(n, name)) ++count;
  }
  return count;
}

std::string ManagementStandIn::quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

struct ManagementStandIn::Server {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable recorded;
  std::vector<StandInRequest> requests;
  std::optional<std::set<std::string>> accepted;
  std::string accountId = "account-1";
  std::string displayName = "Stand-in Admin";
  std::string expiresAt = "2999-01-01T00:00:00Z";
  std::string avatar = "";
  std::string performance =
      R"({"data":{"cpuLoadRatio":0.25,"memoryUsedByte":8589934592,"memoryTotalByte":17179869184,)"
      R"("diskUsedByte":107374182400,"diskTotalByte":214748364800,"hostName":"stand-in","osFamily":"Linux"},)"
      R"("sampledAt":"2025-01-31T08:00:00Z"})";
  std::string release = R"({"data":{"sha256":"","downloadUrl":""}})";
  std::map<std::pair<std::string, std::string>, StandInAnswer> fixed;

  class Session : public std::enable_shared_from_this<Session> {
   public:
    Session(Server& server, tcp::socket socket)
        : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

    void start() { readNext(); }

   private:
    void readNext() {
      parser_.emplace();
      parser_->body_limit(std::uint64_t{256} * 1024 * 1024);
      parser_->header_limit(64 * 1024);
      http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return;
        self->received();
      });
    }

    void received() {
      auto& message = parser_->get();
      StandInRequest request;
      request.method = std::string(message.method_string());
      request.target = std::string(message.target());
      for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      request.body = message.body();
      keepAlive_ = message.keep_alive();
      StandInAnswer answer = server_.owner->answer(request);
      {
        std::lock_guard guard(server_.mutex);
        server_.requests.push_back(std::move(request));
      }
      server_.recorded.notify_all();
      if (answer.neverAnswer) {
        // Hold the connection until the peer gives up or the server stops.
        auto self = shared_from_this();
        auto hold = std::make_shared<std::array<char, 1>>();
        socket_.async_read_some(asio::buffer(*hold), [self, hold](beast::error_code, std::size_t) {});
        return;
      }
      if (answer.delay.count() > 0) {
        timer_.expires_after(answer.delay);
        timer_.async_wait([self = shared_from_this(), answer](beast::error_code error) {
          if (!error) self->write(answer);
        });
        return;
      }
      write(answer);
    }

    void write(const StandInAnswer& answer) {
      auto response = std::make_shared<http::response<http::string_body>>();
      response->version(11);
      response->result(static_cast<unsigned>(answer.status));
      bool namedType = false;
      for (const auto& [name, value] : answer.headers) {
        response->insert(name, value);
        if (sameName(name, "Content-Type")) namedType = true;
      }
      if (!answer.body.empty() && !namedType) response->set(http::field::content_type, "application/json");
      response->body() = answer.body;
      response->keep_alive(keepAlive_);
      response->prepare_payload();
      http::async_write(socket_, *response,
                        [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                          if (error) return;
                          if (!self->keepAlive_) {
                            beast::error_code ignored;
                            self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                            return;
                          }
                          self->readNext();
                        });
    }

    Server& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = true;
  };

  ManagementStandIn* owner = nullptr;

  void acceptNext() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error) return;
      std::make_shared<Session>(*this, std::move(socket))->start();
      acceptNext();
    });
  }
};

ManagementStandIn::ManagementStandIn() : server_(std::make_unique<Server>()) {
  server_->owner = this;
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  server_->acceptor.open(endpoint.protocol());
  server_->acceptor.bind(endpoint);
  server_->acceptor.listen();
  server_->port = server_->acceptor.local_endpoint().port();
  server_->acceptNext();
  server_->thread = std::thread([server = server_.get()] { server->io.run(); });
}

ManagementStandIn::~ManagementStandIn() {
  server_->io.stop();
  if (server_->thread.joinable()) server_->thread.join();
}

std::uint16_t ManagementStandIn::port() const { return server_->port; }

std::string ManagementStandIn::origin() const { return "http://127.0.0.1:" + std::to_string(server_->port); }

void ManagementStandIn::acceptOnly(std::set<std::string> tokens) {
  std::lock_guard guard(server_->mutex);
  server_->accepted = std::move(tokens);
}

void ManagementStandIn::setIdentity(std::string accountId, std::string displayName, std::string expiresAt,
                                    std::string avatar) {
  std::lock_guard guard(server_->mutex);
  server_->accountId = std::move(accountId);
  server_->displayName = std::move(displayName);
  server_->expiresAt = std::move(expiresAt);
  server_->avatar = std::move(avatar);
}

void ManagementStandIn::setPerformance(std::string body) {
  std::lock_guard guard(server_->mutex);
  server_->performance = std::move(body);
}

void ManagementStandIn::setRelease(std::string body) {
  std::lock_guard guard(server_->mutex);
  server_->release = std::move(body);
}

void ManagementStandIn::respond(std::string method, std::string target, StandInAnswer answer) {
  std::lock_guard guard(server_->mutex);
  server_->fixed[{std::move(method), std::move(target)}] = std::move(answer);
}

std::vector<StandInRequest> ManagementStandIn::requests() const {
  std::lock_guard guard(server_->mutex);
  return server_->requests;
}

bool ManagementStandIn::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(server_->mutex);
  return server_->recorded.wait_for(lock, timeout, [&] { return server_->requests.size() >= count; });
}

void ManagementStandIn::clearRequests() {
  std::lock_guard guard(server_->mutex);
  server_->requests.clear();
}

StandInAnswer ManagementStandIn::answer(const StandInRequest& request) const {
  std::lock_guard guard(server_->mutex);
  auto fixed = server_->fixed.find({request.method, request.target});
  if (fixed != server_->fixed.end()) return fixed->second;

  std::string_view target = request.target;
  if (!startsWith(target, "/apim/")) return json(404, R"({"error":"not found"})");

  std::string token;
  if (auto authorization = request.header("Authorization"); authorization && startsWith(*authorization, "Bearer ")) {
    token = authorization->substr(7);
  }
  bool accepted = server_->accepted ? server_->accepted->count(token) > 0 : !token.empty();
  if (!accepted) return json(401, R"({"error":"unauthorized"})");

  const std::string& method = request.method;
  const std::string origin = "http://127.0.0.1:" + std::to_string(server_->port);
  const std::string wsOrigin = "ws://127.0.0.1:" + std::to_string(server_->port);

  if (method == "GET" && target == "/apim/auth/status?platform=cli") {
    return json(200, "{\"accountId\":" + quote(server_->accountId) + ",\"displayName\":" + quote(server_->displayName) +
                         ",\"expiresAt\":" + quote(server_->expiresAt) + ",\"avatar\":" + quote(server_->avatar) + "}");
  }
  constexpr std::string_view installations = "/apim/cli/installations/";
  if (startsWith(target, installations) && target.size() > installations.size()) {
    std::string id(target.substr(installations.size()));
    if (method == "PUT") {
      return json(200, "{\"id\":" + quote("device-" + id) + ",\"token\":" + quote("device-token-" + id) +
                           ",\"controlUrl\":" + quote(wsOrigin + "/ws/proxy/control-" + id + "?role=client") +
                           ",\"apiUrl\":" + quote(origin + "/apim/cli/devices/" + id) +
                           ",\"prompt\":" + quote("Connect to device " + id) + "}");
    }
    if (method == "DELETE") return json(204, "");
  }
  constexpr std::string_view proxy = "/apim/cli/proxy/";
  if (method == "PUT" && startsWith(target, proxy)) {
    std::string rest(target.substr(proxy.size()));
    auto slash = rest.find('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < rest.size()) {
      std::string id = rest.substr(0, slash);
      std::string port = rest.substr(slash + 1);
      std::string channel = "proxy-" + id + "-" + port;
      return json(200, "{\"name\":" + quote("Proxy " + port) +
                           ",\"localBaseUrl\":" + quote("http://127.0.0.1:" + port) +
                           ",\"controlUrl\":" + quote(wsOrigin + "/ws/proxy/" + channel + "?role=client") +
                           ",\"remoteUrl\":" + quote(origin + "/p/" + channel) + "}");
    }
  }
  if (method == "GET" && target == "/apim/system/performance") return json(200, server_->performance);
  if (method == "GET" && startsWith(target, "/apim/release/")) return json(200, server_->release);
  return json(404, R"({"error":"not found"})");
}

}  // namespace qorvex::runtime::testing
