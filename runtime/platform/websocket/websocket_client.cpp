#include "runtime/platform/websocket/websocket_client.hpp"

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

#include <openssl/crypto.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/platform/websocket/websocket_handshake.hpp"
#include "runtime/platform/websocket/websocket_socket_kinds.hpp"
#include "runtime/platform/websocket/websocket_tls_trust.hpp"

namespace vesk::platform::websocket {

namespace net = boost::asio;

struct WebSocketClient::Engine {
  explicit Engine(TrustedAuthorities trust) : tls(std::move(trust)) {}
  // Destroyed in reverse order: the I/O context before the TLS context its
  // streams use.
  TlsTrust tls;
  net::io_context io;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::atomic<std::thread::id> ioThread{};
  core::HostThread thread;
};

WebSocketClient::WebSocketClient(TrustedAuthorities trust) : engine_(std::make_shared<Engine>(std::move(trust))) {}

std::shared_ptr<WebSocketClient> WebSocketClient::create(TrustedAuthorities trust) {
  std::shared_ptr<WebSocketClient> client(new WebSocketClient(std::move(trust)));
  std::shared_ptr<Engine> engine = client->engine_;
  engine->work.emplace(net::make_work_guard(engine->io));
  // The thread keeps the engine alive until its loop has ended, which lets
  // the client be dropped on the I/O thread itself.
  engine->thread = core::HostThread::start("vesk-websocket-io", [engine]() mutable {
    engine->ioThread.store(std::this_thread::get_id());
    for (;;) {
      try {
        engine->io.run();
        break;
      } catch (...) {
        // Handlers keep their failures to themselves; carry on regardless.
      }
    }
    // OpenSSL keeps per-thread state (the random generator of the first
    // handshake) that it would free only as the thread ends. A client dropped
    // on this thread detaches it, and a process may exit while it is still
    // ending; so the engine's streams go first and then that state, while
    // the thread is still running.
    engine.reset();
    OPENSSL_thread_stop();
  });
  return client;
}

WebSocketClient::~WebSocketClient() {
  engine_->work.reset();
  engine_->io.stop();
  if (!engine_->thread.joinable()) return;
  if (engine_->ioThread.load() == std::this_thread::get_id()) {
    engine_->thread.detach();
    return;
  }
  try {
    engine_->thread.join();
  } catch (const core::InterruptionFailure&) {
    core::interruption::set();
    engine_->thread.detach();
  }
}

std::shared_ptr<ClientSocket> WebSocketClient::open(std::string_view uri,
                                                    const std::vector<PlatformHttpHeader>& headers,
                                                    const std::vector<std::string>& subprotocols,
                                                    std::chrono::nanoseconds connectTimeout,
                                                    std::weak_ptr<SocketListener> listener) {
  Endpoint endpoint = parseEndpoint(uri);
  checkHandshakeHeaders(headers);
  checkSubprotocols(subprotocols);
  if (connectTimeout < std::chrono::nanoseconds::zero()) connectTimeout = std::chrono::nanoseconds::zero();
  if (endpoint.secure) {
    return startTlsSocket(shared_from_this(), engine_->io, engine_->tls, std::move(endpoint), headers, subprotocols,
                          connectTimeout, std::move(listener));
  }
  return startPlainSocket(shared_from_this(), engine_->io, engine_->tls, std::move(endpoint), headers, subprotocols,
                          connectTimeout, std::move(listener));
}

}  // namespace vesk::platform::websocket
