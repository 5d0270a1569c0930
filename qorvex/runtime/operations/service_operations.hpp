#pragma once
// The signed-in operations against the management service: device
// registration and de-registration, quick proxies and the server's metrics.
// Each reads the stored sign-in session afresh (its `server` origin and
// `accessToken`) and makes one request through Http::request.
//
//   remoteRegister()   PUT /apim/cli/installations/{id} with {deviceName, operatingSystem, version}
//   proxyCreate(port)  PUT /apim/cli/proxy/{id}/{port}, empty body
//   metrics()          GET /apim/system/performance, formatted as the metrics document
//   remoteOffline()    DELETE /apim/cli/installations/{id} on a thread of its own, unwaited
//
// The first three fail with "请先登录" when no sign-in session is stored and
// answer their document as compact JSON text. De-registration is best effort:
// it never fails, so that sign-out goes on even when the installation id
// cannot be computed or the service cannot be reached.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "qorvex/runtime/identity/machine_identity.hpp"
#include "qorvex/runtime/service/http.hpp"
#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime {

// The client's version, sent at registration and shown in the settings and status documents.
inline constexpr std::string_view kClientVersion = "0.2.9";

class ServiceOperations {
 public:
  // The stored sign-in session document, or none when nobody is signed in.
  using SessionSource = std::function<std::optional<JsonValue>()>;

  struct Host {
    MachineIdentity identity;
    std::function<std::string()> computerName;
    std::function<std::string()> operatingSystem;
    Http::Limits limits;
  };

  // The system's identity, computer name and operating system.
  static Host systemHost();

  // A missing session source fails with a null-pointer failure "session".
  explicit ServiceOperations(SessionSource session);
  ServiceOperations(SessionSource session, Host host);

  std::string remoteRegister() const;
  std::string proxyCreate(const std::string& port) const;
  std::string metrics() const;
  void remoteOffline() const;

  // The device description sent at registration.
  JsonValue deviceDescription() const;

  // The metrics document of a performance answer.
  static JsonValue metricsDocument(const JsonValue& performance);
  // x with one digit after the point, from the shortest decimal digits of x,
  // rounded half up (0.15 gives "0.2", 12.25 gives "12.3"). A value that is
  // not finite fails with a number-format failure.
  static std::string oneDecimal(double x);
  // A decimal 32-bit integer (optional sign and ASCII digits); anything else
  // fails with a number-format failure.
  static std::int32_t parseInteger(std::string_view text);

 private:
  struct Session {
    std::string server;
    std::string token;
  };
  Session requireSession() const;

  SessionSource session_;
  Host host_;
};

}  // namespace qorvex::runtime
