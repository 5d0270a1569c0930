#include "qorvex/runtime/operations/service_operations.hpp"

#include <gtest/gtest.h>

#include "qorvex/runtime/service/instant.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/temp_folder.hpp"

namespace qorvex::runtime {
namespace {

using testing::ManagementStandIn;
using testing::ScopedVariable;
using testing::StandInAnswer;

constexpr const char* kGuid = "3f2504e04f8911d39a0c0305e82c3301";

template <class Action>
std::string messageOf(Action action) {
  try {
    action();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "(no failure)";
}

class ServiceOperationsTest : public ::testing::Test {
 protected:
  ManagementStandIn service;
  std::optional<JsonValue> session;
  std::string guid = kGuid;

  void SetUp() override {
    session = JsonValue::object(
        {{"server", JsonValue::string(service.origin())}, {"accessToken", JsonValue::string("aaa.bbb.ccc")}});
  }

  ServiceOperations operations() {
    ServiceOperations::Host host{MachineIdentity([this] { return guid; }), [] { return std::string("DESK-1"); },
                                 [] { return std::string("Debian GNU/Linux 12 (bookworm)"); }, Http::Limits{}};
    return ServiceOperations([this] { return session; }, host);
  }

  std::string installationId() {
    return MachineIdentity::nameUuid("qorvex-cli:windows:3f2504e0-4f89-11d3-9a0c-0305e82c3301");
  }
};

TEST(MachineIdentityTest, IdIsTheNameUuidOfTheCanonicalGuid) {
  // Known version-3 value of the name, computed independently.
  EXPECT_EQ(MachineIdentity::nameUuid("hello"), "5d41402a-bc4b-3a76-b971-9d911017c592");
  std::string lower = MachineIdentity([] { return std::string(kGuid); }).id();
  EXPECT_EQ(lower, MachineIdentity::nameUuid("qorvex-cli:windows:3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
  for (const char* same : {"3F2504E04F8911D39A0C0305E82C3301", "3f2504e0-4f89-11d3-9a0c-0305e82c3301",
                           "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}) {
    EXPECT_EQ(MachineIdentity([same] { return std::string(same); }).id(), lower) << same;
  }
  EXPECT_EQ(messageOf([] { MachineIdentity([] { return std::string(32, '0'); }).id(); }), "Windows 机器标识无效");
  for (const char* bad : {"", "xyz", "3f2504e04f8911d39a0c0305e82c330", "3f2504e0_4f89-11d3-9a0c-0305e82c3301"}) {
    EXPECT_THROW(MachineIdentity([bad] { return std::string(bad); }).id(), vesk::core::InvalidArgumentFailure) << bad;
  }
}

TEST_F(ServiceOperationsTest, RegistrationSendsTheExactRequest) {
  JsonValue answer = Json::read(operations().remoteRegister());
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.target, "/apim/cli/installations/" + installationId());
  EXPECT_EQ(request.header("Authorization"), "Bearer aaa.bbb.ccc");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  JsonValue body = Json::read(request.body);
  ASSERT_EQ(body.members().size(), 3u);
  EXPECT_EQ(body["deviceName"].text(), "DESK-1");
  EXPECT_EQ(body["operatingSystem"].text(), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(body["version"].text(), "0.2.9");
  for (const char* member : {"id", "token", "controlUrl", "apiUrl", "prompt"})
    EXPECT_TRUE(answer[member].isString()) << member;
}

TEST_F(ServiceOperationsTest, NobodySignedIn) {
  session.reset();
  auto ops = operations();
  EXPECT_EQ(messageOf([&] { ops.remoteRegister(); }), "请先登录");
  EXPECT_EQ(messageOf([&] { ops.metrics(); }), "请先登录");
  EXPECT_EQ(messageOf([&] { ops.proxyCreate("8080"); }), "请先登录");
  ops.remoteOffline();
  EXPECT_FALSE(service.waitForRequests(1, std::chrono::milliseconds(200)));
}

TEST_F(ServiceOperationsTest, ExpiredTokenIsUnauthorized) {
  service.acceptOnly({"other.token.x"});
  EXPECT_THROW(operations().remoteRegister(), Http::Unauthorized);
  EXPECT_THROW(operations().metrics(), Http::Unauthorized);
}

TEST_F(ServiceOperationsTest, QuickProxyPortRules) {
  const char* kRange = "代理操作失败：端口必须在 1–65535 之间";
  session.reset();  // the range is checked before the session
  for (const char* port : {"0", "65536", "-1", "99999999999"}) {
    std::string message = messageOf([&] { operations().proxyCreate(port); });
    if (std::string(port) == "99999999999") {
      EXPECT_THROW(operations().proxyCreate(port), vesk::core::NumberFormatFailure);
    } else {
      EXPECT_EQ(message, kRange) << port;
    }
  }
  for (const char* port : {"abc", "", "+", "12a", " 80"}) {
    EXPECT_THROW(operations().proxyCreate(port), vesk::core::NumberFormatFailure) << port;
  }
  EXPECT_TRUE(service.requests().empty());

  SetUp();
  JsonValue answer = Json::read(operations().proxyCreate("+065535"));
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].target, "/apim/cli/proxy/" + installationId() + "/65535");
  EXPECT_EQ(requests[0].body, "");
  for (const char* member : {"name", "localBaseUrl", "controlUrl", "remoteUrl"})
    EXPECT_TRUE(answer[member].isString()) << member;
}

TEST_F(ServiceOperationsTest, SignOutDeregistersWithoutWaitingAndNeverFails) {
  operations().remoteOffline();
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(5)));
  auto request = service.requests()[0];
  EXPECT_EQ(request.method, "DELETE");
  EXPECT_EQ(request.target, "/apim/cli/installations/" + installationId());
  EXPECT_EQ(request.header("Authorization"), "Bearer aaa.bbb.ccc");

  // An installation id that cannot be computed does not stop sign-out.
  service.clearRequests();
  guid = std::string(32, '0');
  EXPECT_NO_THROW(operations().remoteOffline());
  guid = "not a guid";
  EXPECT_NO_THROW(operations().remoteOffline());
  EXPECT_FALSE(service.waitForRequests(1, std::chrono::milliseconds(200)));

  // A service that never answers does not hold sign-out up.
  guid = kGuid;
  service.respond("DELETE", "/apim/cli/installations/" + installationId(), StandInAnswer{200, "", {}, {}, true});
  auto started = std::chrono::steady_clock::now();
  operations().remoteOffline();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST(MetricsFormatTest, OneDecimalRoundsHalfUpOnShortestDigits) {
  const std::pair<double, const char*> cases[] = {
      {0.15, "0.2"},
      {12.25, "12.3"},
      {12.34, "12.3"},
      {12.5, "12.5"},
      {0.05, "0.1"},
      {0.04, "0.0"},
      {0, "0.0"},
      {-0.0, "0.0"},
      {9.95, "10.0"},
      {99.96, "100.0"},
      {1e21, "1000000000000000000000.0"},
      {-0.15, "-0.2"},
      {-0.04, "0.0"},
      {0.1234 * 100, "12.3"},
      {1e-7, "0.0"},
      {2.675, "2.7"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(ServiceOperations::oneDecimal(x), text) << x;
  EXPECT_THROW(ServiceOperations::oneDecimal(std::numeric_limits<double>::infinity()), vesk::core::NumberFormatFailure);
}

TEST(MetricsFormatTest, MetricsDocument) {
  ScopedVariable zone("TZ", "Asia/Shanghai");
  struct Case {
    const char* performance;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"data":{"cpuLoadRatio":0.1234,"memoryUsedByte":8589934592,"memoryTotalByte":17179869184,)"
       R"("diskUsedByte":0,"diskTotalByte":0,"hostName":"srv","osFamily":"Linux"},"sampledAt":"2025-01-31T08:00:00Z"})",
       R"({"cpu":"12.3 %","memory":"50.0 %","memoryDetail":"8.0 / 16.0 GB","disk":"—","diskDetail":"0.0 / 0.0 GB",)"
       R"("device":"srv","system":"Linux","updated":"16:00:00"})"},
      {R"({"data":{"cpuLoadRatio":0.125},"sampledAt":"2025-06-30T23:59:59.5+01:00"})",
       R"({"cpu":"12.5 %","memory":"—","memoryDetail":"0.0 / 0.0 GB","disk":"—","diskDetail":"0.0 / 0.0 GB",)"
       R"("device":"","system":"","updated":"06:59:59"})"},
      {R"({"data":{"cpuLoadRatio":"0.5","memoryUsedByte":"x","memoryTotalByte":true},"sampledAt":"2025-01-31T08:00:00Z"})",
       R"({"cpu":"50.0 %","memory":"0.0 %","memoryDetail":"0.0 / 0.0 GB","disk":"—","diskDetail":"0.0 / 0.0 GB",)"
       R"("device":"","system":"","updated":"16:00:00"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json::write(ServiceOperations::metricsDocument(Json::read(c.performance))), c.expected) << c.performance;
  }
  for (const char* bad :
       {R"({"data":{}})", R"({"sampledAt":"yesterday"})", R"({"sampledAt":"2025-02-30T00:00:00Z"})"}) {
    EXPECT_THROW(ServiceOperations::metricsDocument(Json::read(bad)), DateTimeParseFailure) << bad;
  }
}

TEST_F(ServiceOperationsTest, MetricsAgainstTheService) {
  ScopedVariable zone("TZ", "UTC");
  JsonValue metrics = Json::read(operations().metrics());
  EXPECT_EQ(service.requests().at(0).method, "GET");
  EXPECT_EQ(service.requests().at(0).target, "/apim/system/performance");
  EXPECT_EQ(metrics["cpu"].text(), "25.0 %");
  EXPECT_EQ(metrics["memoryDetail"].text(), "8.0 / 16.0 GB");
  EXPECT_EQ(metrics["disk"].text(), "50.0 %");
  EXPECT_EQ(metrics["updated"].text(), "08:00:00");
  EXPECT_EQ(metrics.members().size(), 8u);
}

TEST(InstantTest, ParsesServiceInstants) {
  EXPECT_EQ(parseInstant("1970-01-01T00:00:00Z"), (Instant{0, 0}));
  EXPECT_EQ(parseInstant("2025-01-31T08:00:00Z"), (Instant{1738310400, 0}));
  EXPECT_EQ(parseInstant("2025-01-31t08:00z"), (Instant{1738310400, 0}));
  EXPECT_EQ(parseInstant("2025-01-31T09:00:00.25+01:00"), (Instant{1738310400, 250000000}));
  EXPECT_EQ(parseInstant("2024-02-29T00:00:00Z").epochSecond, 1709164800);
  for (const char* bad : {"", "2025-01-31", "2025-13-01T00:00Z", "2023-02-29T00:00Z", "2025-01-31T24:00Z",
                          "2025-01-31T08:00:00", "2025-01-31T08:00:00.Z", "2025-01-31T08:00:00Z "}) {
    EXPECT_THROW(parseInstant(bad), DateTimeParseFailure) << bad;
  }
}

}  // namespace
}  // namespace qorvex::runtime
