#include "runtime/platform/websocket/websocket_client.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <openssl/crypto.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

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

  // Who runs the I/O. The I/O thread runs it unless a caller has taken it
  // over; it takes it back once no caller has run it for kDriverGrace.
  // While a caller drives, the I/O thread looks this often whether it has
  // stopped, so an idle wait costs it few wake-ups.
  static constexpr std::chrono::milliseconds kCallerCheck{20};
  enum class Driver : std::uint8_t { IoThread, Caller, Nobody };
  std::mutex driving;
  std::condition_variable driversChanged;
  Driver driver = Driver::IoThread;                // guarded by `driving`
  bool ioThreadRunning = false;                    // inside io.run(); guarded by `driving`
  bool stopping = false;                           // guarded by `driving`
  std::chrono::steady_clock::time_point released;  // when a caller last stopped driving

  // The I/O thread's loop: runs the I/O whenever it is its turn.
  void serve() {
    std::unique_lock lock(driving);
    while (!stopping) {
      // A caller that stops driving does not wake this thread (that would
      // cost the switch its driving saves): the thread looks again now and
      // then while a caller drives, and takes over once the grace is over.
      if (driver == Driver::Caller) {
        driversChanged.wait_for(lock, kCallerCheck);
        continue;
      }
      if (driver == Driver::Nobody && std::chrono::steady_clock::now() < released + kDriverGrace) {
        driversChanged.wait_until(lock, released + kDriverGrace);
        continue;
      }
      driver = Driver::IoThread;
      ioThreadRunning = true;
      // Under the lock: a caller's stop() after this ends the run below.
      io.restart();
      lock.unlock();
      for (;;) {
        try {
          io.run();
          break;
        } catch (...) {
          // Handlers keep their failures to themselves; carry on regardless.
        }
      }
      lock.lock();
      ioThreadRunning = false;
      driversChanged.notify_all();
    }
  }

  bool drive(const std::function<bool()>& done, std::chrono::nanoseconds slice) {
    // Nothing to wait for: the I/O stays where it is.
    if (done()) return true;
    const auto deadline = core::interruption::deadlineAfter(slice);
    {
      std::unique_lock lock(driving);
      if (stopping || driver == Driver::Caller) return false;
      driver = Driver::Caller;
      if (ioThreadRunning) {
        io.stop();
        driversChanged.wait(lock, [this] { return !ioThreadRunning; });
      }
      io.restart();
    }
    struct Release {
      Engine& engine;
      ~Release() {
        std::lock_guard guard(engine.driving);
        engine.driver = Driver::Nobody;
        engine.released = std::chrono::steady_clock::now();
      }
    } release{*this};
    // An interrupt wakes the run below with a handler that does nothing.
    core::InterruptWake wake([this] {
      try {
        net::post(io, [] {});
      } catch (...) {
        // The wait still ends within its slice.
      }
    });
    while (!done()) {
      core::interruption::throwIfSet();
      if (std::chrono::steady_clock::now() >= deadline) break;
      try {
        io.run_one_until(deadline);
      } catch (...) {
        // As on the I/O thread: a handler's failure stays its own.
      }
      if (io.stopped()) break;  // the client is being dropped
    }
    return true;
  }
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
    engine->serve();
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
  {
    std::lock_guard guard(engine_->driving);
    engine_->stopping = true;
  }
  engine_->driversChanged.notify_all();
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

bool WebSocketClient::drive(const std::function<bool()>& done, std::chrono::nanoseconds slice) {
  // The engine outlives a drive in which a handler drops the last hold on
  // this client.
  std::shared_ptr<Engine> engine = engine_;
  return engine->drive(done, slice);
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
