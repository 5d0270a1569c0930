#include "qorvex/cli/host/cli_management_beans.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include QORVEX_CLI_SHELLS_HEADER
#include "qorvex/runtime/web/http_response.hpp"
#include "runtime/bridge/application_bridge.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace qorvex::cli::host {

namespace web = qorvex::runtime::web;
namespace classes = vesk::core::execution::host_classes;
using ServiceShell = vesk::shells::qorvex_cli::CliManagementService;
using ControllerShell = vesk::shells::qorvex_cli::CliManagementController;
using vesk::core::execution::HostClassPtr;
using vesk::core::execution::HostObject;
using vesk::core::execution::HostObjectPtr;
using vesk::core::execution::HostValue;

namespace {

class ServiceDefinition final : public web::BeanDefinition {
 public:
  const HostClassPtr& beanType() const override { return ServiceShell::javaClass(); }
  bool isSingleton() const override { return true; }
  HostObjectPtr build(web::WebApplicationContext&) const override { return ServiceShell::create(); }
};

// A text argument of the method table: a text, or the host null as none.
std::optional<std::string> textArgument(const HostValue& value) {
  if (value.isNull()) return std::nullopt;
  if (const auto* text = value.getIf<std::string>()) return *text;
  throw vesk::core::ClassCastFailure("class " + value.hostClassName() + " cannot be cast to class java.lang.String");
}

// An integer argument of the method table, from any integer that fits.
std::int32_t integerArgument(const HostValue& value) {
  if (value.isNull()) throw vesk::core::NullPointerFailure(std::nullopt);
  std::optional<std::int64_t> given = web::integerValue(value);
  if (!given) {
    throw vesk::core::ClassCastFailure("class " + value.hostClassName() + " cannot be cast to class java.lang.Integer");
  }
  const std::int64_t number = *given;
  if (number < INT32_MIN || number > INT32_MAX) {
    throw vesk::core::InvalidArgumentFailure("Integer argument out of range: " + std::to_string(number));
  }
  return static_cast<std::int32_t>(number);
}

std::shared_ptr<web::HttpResponse> responseOf(const HostValue& answer) {
  HostObjectPtr object = answer.object();
  if (!object) return nullptr;
  auto response = std::dynamic_pointer_cast<web::HttpResponse>(object);
  if (!response) {
    throw vesk::core::ClassCastFailure("class " + answer.hostClassName() +
                                       " cannot be cast to class io.micronaut.http.HttpResponse");
  }
  return response;
}

web::ArgumentBinding auth() { return {web::ArgumentBinding::Source::Header, "Authorization", classes::string(), ""}; }
web::ArgumentBinding body() { return {web::ArgumentBinding::Source::Body, "body", classes::string(), ""}; }
web::ArgumentBinding integerVariable(const char* name) {
  return {web::ArgumentBinding::Source::PathVariable, name, classes::primitive('I'), ""};
}
web::ArgumentBinding textVariable(const char* name) {
  return {web::ArgumentBinding::Source::PathVariable, name, classes::string(), ""};
}

enum Method : std::size_t {
  kCall,
  kCommand,
  kCreate,
  kDelete,
  kDocs,
  kLogout,
  kLogs,
  kMcp,
  kMetrics,
  kProxies,
  kQuick,
  kStart,
  kStatus,
  kStop,
  kUpdate
};

class ControllerDefinition final : public web::ControllerDefinition {
 public:
  ControllerDefinition()
      : methods_{
            {"call", {auth(), body(), {web::ArgumentBinding::Source::Header, "X-Vantrolox-Timeout-Ms",
                                       classes::string(), ""}}},
            {"command", {integerVariable("id"), textVariable("command"), auth()}},
            {"create", {auth(), body()}},
            {"delete", {integerVariable("id"), auth()}},
            {"docs", {auth()}},
            {"logout", {auth()}},
            {"logs", {auth()}},
            {"mcp", {auth()}},
            {"metrics", {auth()}},
            {"proxies", {auth()}},
            {"quick", {integerVariable("port"), auth()}},
            {"start", {auth()}},
            {"status", {auth()}},
            {"stop", {auth()}},
            {"update", {integerVariable("id"), auth(), body()}},
        },
        routes_{
            {"GET", "/v1/status", kStatus},
            {"GET", "/openapi.json", kDocs},
            {"GET", "/v1/logs", kLogs},
            {"GET", "/v1/metrics", kMetrics},
            {"GET", "/v1/proxies", kProxies},
            {"POST", "/v1/proxies", kCreate},
            {"PUT", "/v1/proxies/{id}", kUpdate},
            {"DELETE", "/v1/proxies/{id}", kDelete},
            {"POST", "/v1/proxies/quick/{port}", kQuick},
            {"POST", "/v1/proxies/{id}/{command}", kCommand},
            {"GET", "/v1/mcp", kMcp},
            {"POST", "/v1/mcp/start", kStart},
            {"POST", "/v1/mcp/stop", kStop},
            {"POST", "/v1/mcp/call", kCall},
            {"POST", "/v1/logout", kLogout},
        } {}

  const HostClassPtr& beanType() const override { return ControllerShell::javaClass(); }
  // Controllers serve every request of their context with one bean.
  bool isSingleton() const override { return true; }
  HostObjectPtr build(web::WebApplicationContext& context) const override {
    std::shared_ptr<ControllerShell> controller = ControllerShell::create();
    inject(context, *controller);
    return controller;
  }
  void inject(web::WebApplicationContext& context, HostObject& bean) const override {
    auto& controller = dynamic_cast<ControllerShell&>(bean);
    auto service = std::dynamic_pointer_cast<ServiceShell>(context.bean(ServiceShell::javaClass()));
    if (!service) throw vesk::core::IllegalStateFailure(std::string("The service bean is not the service's shell"));
    controller.manager = std::move(service);
  }

  const std::vector<web::Route>& routes() const override { return routes_; }
  const std::vector<web::ExecutableMethod>& methods() const override { return methods_; }

  std::shared_ptr<web::HttpResponse> dispatch(HostObject& bean, std::size_t index,
                                              std::span<const HostValue> arguments) const override {
    checkIndex(index);
    if (arguments.size() != methods_[index].arguments.size()) {
      throw vesk::core::InvalidArgumentFailure("Method " + methods_[index].name + " takes " +
                                               std::to_string(methods_[index].arguments.size()) + " arguments, not " +
                                               std::to_string(arguments.size()));
    }
    auto* controller = dynamic_cast<ControllerShell*>(&bean);
    if (!controller) {
      throw vesk::core::ClassCastFailure("class " + bean.hostClass()->typeName() +
                                         " cannot be cast to class qorvex.cli.CliManagementController");
    }
    const auto text = [&](std::size_t at) { return textArgument(arguments[at]); };
    const auto integer = [&](std::size_t at) { return integerArgument(arguments[at]); };
    switch (static_cast<Method>(index)) {
      case kCall: return responseOf(controller->call(text(0), text(1), text(2)));
      case kCommand: return responseOf(controller->command(integer(0), text(1), text(2)));
      case kCreate: return responseOf(controller->create_(text(0), text(1)));
      case kDelete: return responseOf(controller->delete_(integer(0), text(1)));
      case kDocs: return responseOf(controller->docs(text(0)));
      case kLogout: return responseOf(controller->logout(text(0)));
      case kLogs: return responseOf(controller->logs(text(0)));
      case kMcp: return responseOf(controller->mcp(text(0)));
      case kMetrics: return responseOf(controller->metrics(text(0)));
      case kProxies: return responseOf(controller->proxies(text(0)));
      case kQuick: return responseOf(controller->quick(integer(0), text(1)));
      case kStart: return responseOf(controller->start(text(0)));
      case kStatus: return responseOf(controller->status(text(0)));
      case kStop: return responseOf(controller->stop(text(0)));
      case kUpdate: return responseOf(controller->update(integer(0), text(1), text(2)));
    }
    return nullptr;
  }

 private:
  std::vector<web::ExecutableMethod> methods_;
  std::vector<web::Route> routes_;
};

}  // namespace

std::shared_ptr<const web::ControllerDefinition> cliManagementControllerDefinition() {
  static const auto definition = std::make_shared<const ControllerDefinition>();
  return definition;
}

std::vector<web::BeanDefinitionPtr> cliManagementBeanDefinitions() {
  static const web::BeanDefinitionPtr service = std::make_shared<const ServiceDefinition>();
  return {service, cliManagementControllerDefinition()};
}

}  // namespace qorvex::cli::host
