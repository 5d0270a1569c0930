#include "qorvex/runtime/operations/service_operations.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "qorvex/runtime/platform/host_platform.hpp"
#include "qorvex/runtime/service/instant.hpp"
#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {

using vesk::core::IllegalStateFailure;
using vesk::core::NumberFormatFailure;

ServiceOperations::Host ServiceOperations::systemHost() {
  return Host{MachineIdentity(), [] { return platform::computerName(); },
              [] { return platform::operatingSystemName(); }, Http::Limits{}};
}

ServiceOperations::ServiceOperations(SessionSource session) : ServiceOperations(std::move(session), systemHost()) {}

ServiceOperations::ServiceOperations(SessionSource session, Host host)
    : session_(std::move(session)), host_(std::move(host)) {
  if (!session_) throw vesk::core::NullPointerFailure(std::string("session"));
}

ServiceOperations::Session ServiceOperations::requireSession() const {
  std::optional<JsonValue> session = session_();
  if (!session) throw IllegalStateFailure(std::string("请先登录"));
  return Session{(*session)["server"].text(), (*session)["accessToken"].text()};
}

JsonValue ServiceOperations::deviceDescription() const {
  return JsonValue::object({{"deviceName", JsonValue::string(host_.computerName())},
                            {"operatingSystem", JsonValue::string(host_.operatingSystem())},
                            {"version", JsonValue::string(std::string(kClientVersion))}});
}

std::string ServiceOperations::remoteRegister() const {
  Session session = requireSession();
  std::string id = host_.identity.id();
  JsonValue answer = Http::request(session.server, "/apim/cli/installations/" + id, "PUT", session.token,
                                   Json::write(deviceDescription()), host_.limits);
  return Json::write(answer);
}

std::string ServiceOperations::proxyCreate(const std::string& port) const {
  std::int32_t number = parseInteger(port);
  if (number < 1 || number > 65535) throw IllegalStateFailure(std::string("代理操作失败：端口必须在 1–65535 之间"));
  Session session = requireSession();
  std::string id = host_.identity.id();
  JsonValue answer = Http::request(session.server, "/apim/cli/proxy/" + id + "/" + std::to_string(number), "PUT",
                                   session.token, "", host_.limits);
  return Json::write(answer);
}

std::string ServiceOperations::metrics() const {
  Session session = requireSession();
  JsonValue answer = Http::request(session.server, "/apim/system/performance", "GET", session.token, "", host_.limits);
  return Json::write(metricsDocument(answer));
}

void ServiceOperations::remoteOffline() const {
  std::optional<JsonValue> stored = session_();
  if (!stored) return;
  std::string server = (*stored)["server"].text();
  std::string token = (*stored)["accessToken"].text();
  std::string id;
  try {
    id = host_.identity.id();
  } catch (const vesk::core::Failure&) {
    // Without an id there is nothing to de-register; sign-out still goes on.
    return;
  }
  Http::Limits limits = host_.limits;
  try {
    vesk::core::HostThread::start("qorvex-deregistration", [server, token, id, limits] {
      try {
        Http::request(server, "/apim/cli/installations/" + id, "DELETE", token, "", limits);
      } catch (...) {
        // Best effort: the answer and every failure are ignored.
      }
    }).detach();
  } catch (const vesk::core::Failure&) {
    // No thread, no de-registration; sign-out still goes on.
  }
}

JsonValue ServiceOperations::metricsDocument(const JsonValue& performance) {
  const JsonValue& data = performance["data"];
  constexpr double kGiB = 1073741824.0;
  auto percent = [](double used, double total) {
    return total > 0 ? oneDecimal(used * 100 / total) + " %" : std::string("\u2014");
  };
  auto detail = [&](double used, double total) {
    return oneDecimal(used / kGiB) + " / " + oneDecimal(total / kGiB) + " GB";
  };
  double cpu = data["cpuLoadRatio"].number();
  double memoryUsed = data["memoryUsedByte"].number();
  double memoryTotal = data["memoryTotalByte"].number();
  double diskUsed = data["diskUsedByte"].number();
  double diskTotal = data["diskTotalByte"].number();
  Instant sampled = parseInstant(performance["sampledAt"].text());
  return JsonValue::object({
      {"cpu", JsonValue::string(oneDecimal(cpu * 100) + " %")},
      {"memory", JsonValue::string(percent(memoryUsed, memoryTotal))},
      {"memoryDetail", JsonValue::string(detail(memoryUsed, memoryTotal))},
      {"disk", JsonValue::string(percent(diskUsed, diskTotal))},
      {"diskDetail", JsonValue::string(detail(diskUsed, diskTotal))},
      {"device", JsonValue::string(data["hostName"].text())},
      {"system", JsonValue::string(data["osFamily"].text())},
      {"updated", JsonValue::string(localTimeOfDay(sampled))},
  });
}

std::string ServiceOperations::oneDecimal(double x) {
  if (!std::isfinite(x)) throw NumberFormatFailure(std::string("Infinite or NaN"));
  // The shortest digits that read back as x, and the power of ten of the first.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  // Digits of the integer part and of the fraction.
  std::string whole, fraction;
  if (exponent >= 0) {
    std::size_t wholeCount = static_cast<std::size_t>(exponent) + 1;
    whole = digits.substr(0, std::min(wholeCount, digits.size()));
    if (whole.size() < wholeCount) whole.append(wholeCount - whole.size(), '0');
    if (digits.size() > wholeCount) fraction = digits.substr(wholeCount);
  } else {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  // Kept: the whole digits and one fraction digit, as one decimal number in tenths.
  std::string tenths = whole + (fraction.empty() ? '0' : fraction[0]);
  bool roundUp = fraction.size() > 1 && fraction[1] >= '5';
  if (roundUp) {
    std::size_t i = tenths.size();
    while (i > 0) {
      --i;
      if (tenths[i] == '9') {
        tenths[i] = '0';
        continue;
      }
      ++tenths[i];
      break;
    }
    if (tenths[0] == '0' && std::all_of(tenths.begin(), tenths.end(), [](char c) { return c == '0'; })) {
      tenths.insert(tenths.begin(), '1');
    }
  }
  std::size_t firstNonZero = tenths.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return "0.0";
  std::string integerPart = tenths.substr(0, tenths.size() - 1);
  std::size_t lead = integerPart.find_first_not_of('0');
  integerPart = lead == std::string::npos ? "0" : integerPart.substr(lead);
  return (negative ? "-" : "") + integerPart + "." + tenths.back();
}

std::int32_t ServiceOperations::parseInteger(std::string_view text) {
  auto refuse = [&] { throw NumberFormatFailure("For input string: \"" + std::string(text) + "\""); };
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) refuse();
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') refuse();
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) refuse();
  }
  if (negative) value = -value;
  if (value > 2147483647LL) refuse();
  return static_cast<std::int32_t>(value);
}

}  // namespace qorvex::runtime
