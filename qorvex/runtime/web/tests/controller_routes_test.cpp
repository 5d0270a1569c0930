// The router over a controller definition of the test's own: matching with
// literal segments first, argument binding from headers, bodies and integer
// path variables, and the framework's own answers.

#include "qorvex/runtime/web/controller_routes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorvex/runtime/testing/signin_test_support.hpp"
#include "qorvex/runtime/web/embedded_server.hpp"
#include "qorvex/runtime/web/framework_answers.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {
namespace {

namespace classes = vesk::core::execution::host_classes;
using vesk::core::execution::HostClass;
using vesk::core::execution::HostClassPtr;
using vesk::core::execution::HostObjectPtr;
using vesk::core::execution::HostValue;
using Source = ArgumentBinding::Source;

class EchoBean final : public vesk::core::execution::HostObject {
 public:
  static const HostClassPtr& javaClass() {
    static const auto made = HostClass::declare("test.EchoController", HostClass::Kind::Class, classes::object());
    return made;
  }
  HostClassPtr hostClass() const override { return javaClass(); }
};

// Each method answers its name and its arguments; "fail" throws.
class EchoDefinition final : public ControllerDefinition {
 public:
  EchoDefinition() {
    const HostClassPtr text = classes::string();
    const HostClassPtr integer = classes::primitive('I');
    ArgumentBinding auth{Source::Header, "Authorization", text, ""};
    methods_ = {
        {"status", {auth}},
        {"command", {{Source::PathVariable, "id", integer, ""}, {Source::PathVariable, "command", text, ""}, auth}},
        {"quick", {{Source::PathVariable, "port", integer, ""}, auth}},
        {"create", {auth, {Source::Body, "", text, ""}}},
        {"fail", {}},
        {"timeout", {{Source::Header, "X-Timeout", text, "none"}}},
    };
    routes_ = {{"GET", "/v1/status", 0},
               {"POST", "/v1/items/{id}/{command}", 1},
               {"POST", "/v1/items/quick/{port}", 2},
               {"POST", "/v1/items", 3},
               {"GET", "/v1/fail", 4},
               {"GET", "/v1/timeout", 5}};
  }
  const HostClassPtr& beanType() const override { return EchoBean::javaClass(); }
  bool isSingleton() const override { return true; }
  HostObjectPtr build(WebApplicationContext&) const override { return std::make_shared<EchoBean>(); }
  const std::vector<Route>& routes() const override { return routes_; }
  const std::vector<ExecutableMethod>& methods() const override { return methods_; }
  std::shared_ptr<HttpResponse> dispatch(vesk::core::execution::HostObject& bean, std::size_t index,
                                         std::span<const HostValue> arguments) const override {
    checkIndex(index);
    if (methods_[index].name == "fail") throw vesk::core::IllegalStateFailure(std::string("请先断开代理"));
    std::string text = methods_[index].name;
    for (const HostValue& argument : arguments) {
      text += "|" + argument.toString() + (argument.getIf<std::int32_t>() ? ":int" : "");
    }
    if (methods_[index].name == "status" && arguments[0].toString().empty()) {
      return HttpResponse::unauthorized();
    }
    return HttpResponse::ok(HostValue(text));
  }

 private:
  std::vector<ExecutableMethod> methods_;
  std::vector<Route> routes_;
};

std::string request(const std::string& method, const std::string& target, const std::string& extra = "") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

TEST(ControllerRoutesTest, RoutesBindArgumentsAndGiveTheFrameworksAnswers) {
  auto definition = std::make_shared<EchoDefinition>();
  auto context = std::make_shared<WebApplicationContext>(Properties{{"micronaut.server.port", std::int32_t{0}}},
                                                         std::vector<BeanDefinitionPtr>{definition});
  auto server = std::dynamic_pointer_cast<LoopbackEmbeddedServer>(context->bean(EmbeddedServer::javaClass()));
  server->start();
  auto port = static_cast<std::uint16_t>(server->getPort());

  const std::string tooLarge = std::to_string(kBodyLimit + 1);
  struct Case {
    std::string request;
    int status;
    std::string body;
    std::string allow;
  };
  const std::vector<Case> cases = {
      {request("GET", "/v1/status", "Authorization: Bearer T\r\n"), 200, "status|Bearer T", ""},
      {request("GET", "/v1/status?x=1", "Authorization: first\r\nAuthorization: second\r\n"), 200, "status|first", ""},
      {request("GET", "/v1/status"), 401, "", ""},
      {request("POST", "/v1/items/quick/8080", "Authorization: a\r\n"), 200, "quick|8080:int|a", ""},
      {request("POST", "/v1/items/1/restart"), 200, "command|1:int|restart|", ""},
      // Path variables are percent-decoded; a "%" without two hexadecimal digits stays.
      {request("POST", "/v1/items/%31%32/%63onnect"), 200, "command|12:int|connect|", ""},
      {request("POST", "/v1/items/7/a%2Fb%e4%b8%80"), 200, "command|7:int|a/b\xe4\xb8\x80|", ""},
      {request("POST", "/v1/items/7/100%25%"), 200, "command|7:int|100%%|", ""},
      {request("POST", "/v1/items/7/%zz%4"), 200, "command|7:int|%zz%4|", ""},
      {request("POST", "/v1/items/%2B1/x"), 400, "{\"message\":\"Failed to convert argument [id] for value [+1]\"}",
       ""},
      {request("POST", "/v1/items/x/connect"), 400, "{\"message\":\"Failed to convert argument [id] for value [x]\"}",
       ""},
      {request("POST", "/v1/items/99999999999/connect"), 400,
       "{\"message\":\"Failed to convert argument [id] for value [99999999999]\"}", ""},
      {request("POST", "/v1/items", "Content-Length: 7\r\n") + "{\"a\":1}", 200, "create||{\"a\":1}", ""},
      {request("POST", "/v1/items", "Content-Length: " + tooLarge + "\r\n"), 413,
       "{\"message\":\"The content length exceeds the maximum allowed content length [8388608]\"}", ""},
      {request("GET", "/v1/fail"), 500, "{\"message\":\"请先断开代理\"}", ""},
      {request("GET", "/v1/timeout"), 200, "timeout|none", ""},
      {request("GET", "/v1/none"), 404, "{\"message\":\"Page Not Found\"}", ""},
      {request("DELETE", "/v1/status"), 405, "{\"message\":\"Method Not Allowed\"}", "GET"},
      {request("GET", "/v1/items/quick/1"), 405, "{\"message\":\"Method Not Allowed\"}", "POST"},
  };
  for (const Case& c : cases) {
    auto answer = testing::rawExchange(port, c.request);
    EXPECT_EQ(answer.status, c.status) << c.request;
    EXPECT_EQ(answer.body, c.body) << c.request;
    EXPECT_EQ(answer.header("Allow").value_or(""), c.allow) << c.request;
    if (!c.body.empty()) {
      EXPECT_EQ(answer.header("Content-Type"), "application/json") << c.request;
    }
  }
  context->close();
}

TEST(ControllerRoutesTest, MethodLookupByNameAndTypesAndDispatchOutsideTheTable) {
  EchoDefinition definition;
  const HostClassPtr text = classes::string();
  const HostClassPtr integer = classes::primitive('I');
  EXPECT_EQ(definition.findMethod("quick", {integer, text}), &definition.methods()[2]);
  EXPECT_EQ(definition.findMethod("quick", {text, text}), nullptr);
  EXPECT_EQ(definition.findMethod("quick", {integer}), nullptr);
  EXPECT_EQ(definition.findMethod("none", {}), nullptr);
  EchoBean bean;
  try {
    definition.dispatch(bean, 6, {});
    ADD_FAILURE() << "index 6 was dispatched";
  } catch (const vesk::core::IndexOutOfRangeFailure& failure) {
    EXPECT_STREQ(failure.what(), "Unknown executable method index: 6");
  }
}

TEST(ControllerRoutesTest, AServerWhoseContextClosedDoesNotStartAgain) {
  auto context = std::make_shared<WebApplicationContext>(Properties{{"micronaut.server.port", std::int32_t{0}}},
                                                         std::vector<BeanDefinitionPtr>{});
  auto server = std::dynamic_pointer_cast<LoopbackEmbeddedServer>(context->bean(EmbeddedServer::javaClass()));
  context->close();
  EXPECT_THROW(server->start(), vesk::core::IllegalStateFailure);
  EXPECT_FALSE(server->isRunning());
}

}  // namespace
}  // namespace qorvex::runtime::web
