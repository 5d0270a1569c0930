#pragma once
// The web framework's embedded server as host objects: the interfaces the
// guest binds to (io.micronaut.context.ApplicationContextLifeCycle,
// io.micronaut.runtime.EmbeddedApplication,
// io.micronaut.runtime.server.EmbeddedServer), java.net.URI for its address,
// and the one server class, a singleton bean of every application context.
//
// The server binds the context's host and port when it starts and serves
// until it is closed, on the HTTP server of qorvex/runtime/httpserver with
// keep-alive. Each request goes to the routes of the context's controllers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "qorvex/runtime/httpserver/http_server.hpp"
#include "qorvex/runtime/web/application_context.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace qorvex::runtime::web {

// java.net.URI: an address as text.
class Uri final : public vesk::core::execution::HostObject {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit Uri(std::string text) : text_(std::move(text)) {}
  const std::string& text() const noexcept { return text_; }
  // Equal to another address of the same text.
  bool equals(const vesk::core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  std::string toString() const override { return text_; }

 private:
  std::string text_;
};

// io.micronaut.context.ApplicationContextProvider: named by the
// application's view of the life cycles, with no member of its own there.
class ApplicationContextProvider : public virtual vesk::core::execution::HostObject {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
};

// io.micronaut.context.ApplicationContextLifeCycle.
class ApplicationContextLifeCycle : public ApplicationContextProvider, public LifeCycle {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  // Starts and answers the object itself.
  virtual std::shared_ptr<ApplicationContextLifeCycle> start() = 0;
};

// io.micronaut.runtime.EmbeddedApplication.
class EmbeddedApplication : public ApplicationContextLifeCycle {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
};

// io.micronaut.runtime.server.EmbeddedServer.
class EmbeddedServer : public EmbeddedApplication {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  virtual std::int32_t getPort() = 0;
  virtual std::optional<std::string> getHost() = 0;
  virtual std::shared_ptr<Uri> getURI() = 0;
  virtual bool isServer() = 0;
};

// What serves the requests of a running server, and what makes it when the server starts.
using RequestHandler = std::function<void(HttpExchange&)>;
using RequestHandlerSource = std::function<RequestHandler()>;

// The one server class.
class LoopbackEmbeddedServer final : public EmbeddedServer,
                                     public std::enable_shared_from_this<LoopbackEmbeddedServer> {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // How long a kept connection waits for its next request.
  static constexpr std::chrono::milliseconds kKeepAlive{60'000};

  LoopbackEmbeddedServer(ServerSettings settings, RequestHandlerSource handlers);
  ~LoopbackEmbeddedServer() override;

  // Makes the request handler, binds the host and port and starts serving; a
  // server already running stays as it is. A host outside 127.0.0.0/8 is
  // refused with InvalidArgumentFailure; a bind that fails throws IoFailure
  // with the system's message. Either way the server stays stopped.
  std::shared_ptr<ApplicationContextLifeCycle> start() override;
  // Stops serving: the port refuses connections afterwards. Idempotent; a
  // closed server may be started again.
  void close() override;
  bool isRunning() const;

  // The bound port while running, else the configured one.
  std::int32_t getPort() override;
  std::optional<std::string> getHost() override;
  // "http://", the host, ":" and the port.
  std::shared_ptr<Uri> getURI() override;
  bool isServer() override { return true; }

 private:
  ServerSettings settings_;
  RequestHandlerSource handlers_;
  mutable std::mutex lock_;
  std::unique_ptr<HttpServer> server_;
};

// The definition of the server bean: a singleton serving the routes of the
// context's controllers (controller_routes.hpp), which it makes when it
// starts; starting it once its context has closed fails with
// IllegalStateFailure "Application context is not running".
BeanDefinitionPtr embeddedServerDefinition();

}  // namespace qorvex::runtime::web
