#pragma once
// A stand-in for the remote management service, for tests only. It listens on
// 127.0.0.1 (a port the system picks, bound once and kept), answers the
// endpoints the client calls with answers of the shapes the client relies on,
// and records every request it receives: method, target, headers in wire
// order and body.
//
// Answers:
//   GET    /apim/auth/status?platform=cli         identity of the bearer token
//   PUT    /apim/cli/installations/{id}            registration {id, token, controlUrl, apiUrl, prompt}
//   DELETE /apim/cli/installations/{id}            204
//   PUT    /apim/cli/proxy/{id}/{port}             quick proxy {name, localBaseUrl, controlUrl, remoteUrl}
//   GET    /apim/system/performance                the performance document set by setPerformance()
//   GET    /apim/release/{...}                     the release document set by setRelease()
// Every /apim request whose bearer token is not accepted is answered 401.
// By default every non-empty token is accepted; acceptOnly() narrows that.
// respond() replaces the answer of one method and target (exact match, query
// included) with a fixed one, which may also be delayed or never sent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvex::runtime::testing {

struct StandInRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header (names compared without letter case), or none.
  std::optional<std::string> header(std::string_view name) const;
  // The number of header lines with that name.
  std::size_t headerCount(std::string_view name) const;
};

struct StandInAnswer {
  int status = 200;
  std::string body;
  // Sent as given; "Content-Type: application/json" is added when a body is
  // present and no Content-Type is named here.
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};
  bool neverAnswer = false;  // keep the connection open and send nothing
};

class ManagementStandIn {
 public:
  ManagementStandIn();
  ~ManagementStandIn();
  ManagementStandIn(const ManagementStandIn&) = delete;
  ManagementStandIn& operator=(const ManagementStandIn&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:" + port
  std::string origin() const;

  // Only these tokens are accepted from now on.
  void acceptOnly(std::set<std::string> tokens);
  // The identity answered for an accepted token.
  void setIdentity(std::string accountId, std::string displayName, std::string expiresAt, std::string avatar);
  // The whole body of GET /apim/system/performance.
  void setPerformance(std::string body);
  // The whole body of GET /apim/release/...
  void setRelease(std::string body);
  // A fixed answer for one method and target, ahead of the endpoints above.
  void respond(std::string method, std::string target, StandInAnswer answer);

  std::vector<StandInRequest> requests() const;
  // Waits until at least `count` requests were recorded; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();

  // The answer the stand-in gives to one request (recording excluded); used by
  // the server and open to tests that want the same answers elsewhere.
  StandInAnswer answer(const StandInRequest& request) const;

  // JSON string literal of a text (quotes and escapes), for building bodies.
  static std::string quote(std::string_view text);

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace qorvex::runtime::testing
