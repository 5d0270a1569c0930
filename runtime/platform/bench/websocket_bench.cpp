// Round trips of the WebSocket transport on loopback: 10,000 text messages
// of 1 KiB, each sent and its echo received before the next is sent, over
// one connection to an echo server in the same process.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "runtime/platform/testing/loopback_server.hpp"
#include "runtime/platform/websocket/websocket_transport.hpp"

namespace {

using vesk::core::execution::OperationControl;
using vesk::core::execution::PlatformDuration;
using vesk::core::execution::WebSocketEvent;
using vesk::platform::JdkWebSocketTransport;
using vesk::platform::testing::LoopbackServer;

constexpr int kRoundTrips = 10'000;
constexpr std::size_t kMessageBytes = 1024;

OperationControl control() {
  return OperationControl([] { return false; }, PlatformDuration(10, 0));
}

void BM_WebSocketTextRoundTrip(benchmark::State& state) {
  LoopbackServer server(vesk::platform::testing::webSocketSession(vesk::platform::testing::echo));
  JdkWebSocketTransport transport;
  auto socket = transport.connect(server.uri(), {}, {}, 1 << 20, control());
  const std::string message(kMessageBytes, 'm');
  for (auto _ : state) {
    socket->sendText(message, control());
    auto event = socket->receive(control());
    if (event->kind() != WebSocketEvent::Kind::Text ||
        static_cast<const WebSocketEvent::Text&>(*event).text().size() != kMessageBytes) {
      state.SkipWithError("the echo differs from the message");
      break;
    }
    benchmark::DoNotOptimize(event);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(2 * kMessageBytes));
  socket->close();
}

BENCHMARK(BM_WebSocketTextRoundTrip)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
