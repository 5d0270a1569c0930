/*
 * Sends one POST to the tool server and turns the ways it can end into a ToolServerCall. The
 * deadline is fixed before anything is sent, and both the wait for the headers and the reading of
 * the body run in short slices against it. When time runs out, the thread is interrupted or the
 * body grows too large, the exchange is cancelled before the result is returned. Failures reported
 * by the transfer go through failed(), which sorts them by type and by whether the answer had
 * started.
 */
#include "qorvex/runtime/mcp/tool_server_call.hpp"

#include <algorithm>
#include <vector>

#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/http.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/http/http_client.hpp"
#include "runtime/platform/http/http_rules.hpp"
#include "runtime/platform/platform_failures.hpp"

namespace qorvex::runtime {

namespace platform_http = vesk::platform::http;
using vesk::core::FailurePtr;
using vesk::core::execution::PlatformHttpHeader;

namespace {

using Clock = std::chrono::steady_clock;
// The longest single wait before the deadline is looked at again. With 50 ms left the waits are at
// most 20, 20 and 10 ms.
constexpr auto kSlice = std::chrono::milliseconds(20);

// A transfer that ended in a failure before or while the answer arrived.
ToolServerCall failed(const FailurePtr& failure, bool answerStarted) {
  const vesk::core::Failure* raw = failure.get();
  if (!answerStarted && (dynamic_cast<const vesk::platform::ConnectFailure*>(raw) ||
                         dynamic_cast<const vesk::platform::UnknownHostFailure*>(raw) ||
                         // the client's only time limit of its own is the one on connecting
                         dynamic_cast<const vesk::platform::HttpTimeoutFailure*>(raw))) {
    return {ToolServerCall::Failure::Unavailable, 0, {}, failure};
  }
  if (dynamic_cast<const vesk::core::IoFailure*>(raw)) return {ToolServerCall::Failure::ConnectionLost, 0, {}, failure};
  // Other kinds of failure are raised to the caller. A null failure matches no cast above and ends
  // as ConnectionLost without a cause.
  if (failure) failure->raise();
  return {ToolServerCall::Failure::ConnectionLost, 0, {}, nullptr};
}

ToolServerCall outcome(ToolServerCall::Failure failure) { return {failure, 0, {}, nullptr}; }

}  // namespace

ToolServerCall ToolServerCall::post(const std::string& endpoint, std::string_view body, const std::string& key,
                                    std::chrono::nanoseconds limit, std::optional<std::size_t> maximumBodyBytes) {
  const auto deadline = vesk::core::interruption::deadlineAfter(limit);

  platform_http::PreparedRequest prepared;
  prepared.url = platform_http::checkedRequestUrl(endpoint);
  prepared.method = "POST";
  std::string bearer = "Bearer " + key;
  prepared.headers = {PlatformHttpHeader("Authorization", bearer),
                      PlatformHttpHeader("Content-Type", "application/json"),
                      PlatformHttpHeader("Accept", "application/json, text/event-stream")};
  // Must follow the building of the headers, which still read `bearer`.
  wipe(bearer);
  for (const auto& header : prepared.headers) platform_http::checkRequestHeader(header);
  prepared.body = vesk::core::execution::ByteArray(body.begin(), body.end());

  auto client = Http::sharedClient();
  auto exchange = client->start(prepared);
  prepared = {};

  auto cancelled = [&] {
    // The exchange is stopped first. The interruption is then set again, because catching the
    // failure would otherwise hide it from the callers further up.
    client->cancel(exchange);
    vesk::core::interruption::set();
    return outcome(Failure::Cancelled);
  };

  // The status line and the headers.
  for (;;) {
    platform_http::HttpExchange::State state;
    try {
      // Clamped at zero, since a deadline just passed would give a negative wait.
      auto left = std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero());
      state = exchange->awaitHeaders(std::min<std::chrono::nanoseconds>(left, kSlice));
    } catch (const vesk::core::InterruptionFailure&) {
      return cancelled();
    }
    if (state == platform_http::HttpExchange::State::Failed) return failed(exchange->failure(), false);
    if (state == platform_http::HttpExchange::State::Cancelled) return outcome(Failure::ConnectionLost);
    if (state != platform_http::HttpExchange::State::Sending) break;
    // Looked at only after the state, so headers that arrive in the last slice still count.
    if (Clock::now() >= deadline) {
      client->cancel(exchange);
      return outcome(Failure::TimedOut);
    }
  }

  // The body, within the same limit.
  std::string bytes;
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    platform_http::HttpExchange::ReadResult result;
    try {
      auto left = std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero());
      result = exchange->read(buffer.data(), buffer.size(), std::min<std::chrono::nanoseconds>(left, kSlice));
    } catch (const vesk::core::InterruptionFailure&) {
      return cancelled();
    }
    using Kind = platform_http::HttpExchange::ReadResult::Kind;
    if (result.kind == Kind::Eof) break;
    if (result.kind == Kind::Failed) return failed(result.failure, true);
    if (result.kind == Kind::Cancelled) return outcome(Failure::ConnectionLost);
    if (result.kind == Kind::Data) {
      // Tested before appending, so `bytes` never exceeds the bound. With a bound of 100000 and
      // 65536 bytes held, a read of 40000 is refused; reaching exactly 100000 passes.
      if (maximumBodyBytes && bytes.size() + result.count > *maximumBodyBytes) {
        client->cancel(exchange);
        return outcome(Failure::TooLarge);
      }
      bytes.append(reinterpret_cast<const char*>(buffer.data()), result.count);
    }
    // Also reached after data came in, so a server that trickles bytes cannot stretch the limit.
    if (Clock::now() >= deadline) {
      client->cancel(exchange);
      return outcome(Failure::TimedOut);
    }
  }
  // An error status such as 401 also comes back as Failure::None; callers have to look at `status`
  // themselves.
  return {Failure::None, exchange->status(), Http::bodyText(bytes, exchange->headers()), nullptr};
}

}  // namespace qorvex::runtime
