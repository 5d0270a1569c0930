#include "qorvex/runtime/binding/native_services_binding.hpp"

#include <functional>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::binding {

namespace {

NativeServices::Text text(const std::string* value) { return value ? NativeServices::Text(*value) : std::nullopt; }

// A callback as the facade takes it; the host null stays empty.
std::function<void()> action(const NativeServicesClass::Runnable& callback) {
  if (!callback) return {};
  return [callback] { callback->run(); };
}

}  // namespace

const vesk::core::execution::HostClassPtr& NativeServicesClass::javaClass() {
  static const auto made = vesk::core::execution::HostClass::declare("qorvex.runtime.NativeServices",
                                                                     vesk::core::execution::HostClass::Kind::Class,
                                                                     vesk::core::execution::host_classes::object());
  return made;
}

NativeServices& NativeServicesClass::services() {
  // Never destroyed: entry points may still run on other threads while the
  // process exits, and `close` is the application's to call.
  static NativeServices* const facade = new NativeServices();
  return *facade;
}

void NativeServicesClass::initialise() { services().folder(); }

void NativeServicesClass::copyLink(const std::string* link) { services().copyLink(text(link)); }

void NativeServicesClass::copyMcpPrompt(const std::string* remoteUrl) { services().copyMcpPrompt(text(remoteUrl)); }

void NativeServicesClass::copyText(const std::string* value) { services().copyText(text(value)); }

std::int32_t NativeServicesClass::controlPort() { return services().controlPort(); }

void NativeServicesClass::mcpCall(const std::string* body, const std::string* timeoutMillis, const Value& response) {
  MutableHttpResponse* target = nullptr;
  if (!response.isNull()) {
    target = dynamic_cast<MutableHttpResponse*>(response.object().get());
    if (!target) throw vesk::core::ClassCastFailure("class " + response.hostClassName() + " is not an HTTP response");
  }
  services().mcpCall(text(body), text(timeoutMillis), target);
}

std::optional<std::string> NativeServicesClass::loadProxies(const std::string* server) {
  return services().loadProxies(text(server));
}

std::optional<std::string> NativeServicesClass::proxyCreate(const std::string* port) {
  return services().proxyCreate(text(port));
}

std::optional<std::string> NativeServicesClass::settings(const std::string* actionText) {
  return services().settings(text(actionText));
}

std::optional<std::string> NativeServicesClass::tools(const std::string* actionText) {
  return services().tools(text(actionText));
}

void NativeServicesClass::saveProxies(const std::string* server, const std::string* json) {
  services().saveProxies(text(server), text(json));
}

std::optional<std::string> NativeServicesClass::auth(const std::string* actionText, const std::string* server) {
  return services().auth(text(actionText), text(server));
}

std::optional<std::string> NativeServicesClass::remoteOperation(const std::string* operation, const std::string* body) {
  return services().remoteOperation(text(operation), text(body));
}

void NativeServicesClass::attach(const Runnable& show, const Runnable& exit) {
  services().attach(action(show), action(exit));
}

void NativeServicesClass::close() { services().close(); }

bool NativeServicesClass::open(bool automatic) { return services().open(automatic); }

std::optional<std::string> NativeServicesClass::metrics() { return services().metrics(); }

std::optional<std::string> NativeServicesClass::remoteRegister() { return services().remoteRegister(); }

}  // namespace qorvex::runtime::binding
