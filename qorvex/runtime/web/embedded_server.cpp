#include "qorvex/runtime/web/embedded_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <functional>

#include "qorvex/runtime/web/controller_routes.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {

namespace classes = vesk::core::execution::host_classes;
using vesk::core::execution::HostClass;
using vesk::core::execution::HostClassPtr;

const HostClassPtr& Uri::javaClass() {
  static const auto made = HostClass::declare("java.net.URI", HostClass::Kind::Class, classes::object());
  return made;
}

bool Uri::equals(const vesk::core::execution::HostObject& other) const noexcept {
  const auto* uri = dynamic_cast<const Uri*>(&other);
  return uri && uri->text_ == text_;
}

std::size_t Uri::hashCode() const noexcept { return std::hash<std::string>{}(text_); }

const HostClassPtr& ApplicationContextProvider::javaClass() {
  static const auto made =
      HostClass::declare("io.micronaut.context.ApplicationContextProvider", HostClass::Kind::Interface, nullptr, {});
  return made;
}

const HostClassPtr& ApplicationContextLifeCycle::javaClass() {
  static const auto made =
      HostClass::declare("io.micronaut.context.ApplicationContextLifeCycle", HostClass::Kind::Interface, nullptr,
                         {ApplicationContextProvider::javaClass(), LifeCycle::javaClass()});
  return made;
}

const HostClassPtr& EmbeddedApplication::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.runtime.EmbeddedApplication", HostClass::Kind::Interface,
                                              nullptr, {ApplicationContextLifeCycle::javaClass()});
  return made;
}

const HostClassPtr& EmbeddedServer::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.runtime.server.EmbeddedServer", HostClass::Kind::Interface,
                                              nullptr, {EmbeddedApplication::javaClass()});
  return made;
}

const HostClassPtr& LoopbackEmbeddedServer::javaClass() {
  static const auto made = HostClass::declare("qorvex.runtime.web.LoopbackEmbeddedServer", HostClass::Kind::Class,
                                              classes::object(), {EmbeddedServer::javaClass()});
  return made;
}

LoopbackEmbeddedServer::LoopbackEmbeddedServer(ServerSettings settings, RequestHandlerSource handlers)
    : settings_(std::move(settings)), handlers_(std::move(handlers)) {}

LoopbackEmbeddedServer::~LoopbackEmbeddedServer() { close(); }

namespace {

// Whether `host` is an IPv4 address of the loopback network (127.0.0.0/8).
bool isLoopback(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

std::shared_ptr<ApplicationContextLifeCycle> LoopbackEmbeddedServer::start() {
  std::lock_guard guard(lock_);
  if (!server_) {
    // The interfaces served here are for this machine's own programs only.
    if (!isLoopback(settings_.host)) {
      throw vesk::core::InvalidArgumentFailure("Refusing to serve on " + settings_.host +
                                               ": only a loopback address is served");
    }
    HttpServer::Options options;
    options.host = settings_.host;
    options.port = settings_.port;
    options.keepAlive = kKeepAlive;
    options.threadName = "cli-control-http";
    auto server = std::make_unique<HttpServer>(std::move(options), handlers_());
    server->start();
    server_ = std::move(server);
  }
  return shared_from_this();
}

void LoopbackEmbeddedServer::close() {
  std::unique_ptr<HttpServer> server;
  {
    std::lock_guard guard(lock_);
    server.swap(server_);
  }
  if (server) server->stop();
}

bool LoopbackEmbeddedServer::isRunning() const {
  std::lock_guard guard(lock_);
  return server_ != nullptr;
}

std::int32_t LoopbackEmbeddedServer::getPort() {
  std::lock_guard guard(lock_);
  return server_ ? server_->port() : settings_.port;
}

std::optional<std::string> LoopbackEmbeddedServer::getHost() { return settings_.host; }

std::shared_ptr<Uri> LoopbackEmbeddedServer::getURI() {
  return std::make_shared<Uri>("http://" + settings_.host + ":" + std::to_string(getPort()));
}

namespace {

class EmbeddedServerDefinition final : public BeanDefinition {
 public:
  const HostClassPtr& beanType() const override { return LoopbackEmbeddedServer::javaClass(); }
  bool isSingleton() const override { return true; }
  vesk::core::execution::HostObjectPtr build(WebApplicationContext& context) const override {
    std::weak_ptr<WebApplicationContext> weak = context.weak_from_this();
    return std::make_shared<LoopbackEmbeddedServer>(context.server(), [weak]() -> RequestHandler {
      std::shared_ptr<WebApplicationContext> running = weak.lock();
      if (!running || !running->isRunning()) {
        throw vesk::core::IllegalStateFailure(std::string("Application context is not running"));
      }
      auto router = std::make_shared<const Router>(*running);
      return [router](HttpExchange& exchange) { router->handle(exchange); };
    });
  }
};

}  // namespace

BeanDefinitionPtr embeddedServerDefinition() {
  static const BeanDefinitionPtr definition = std::make_shared<const EmbeddedServerDefinition>();
  return definition;
}

}  // namespace qorvex::runtime::web
