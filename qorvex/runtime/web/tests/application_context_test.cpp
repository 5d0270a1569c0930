// The application context: its properties, beans by type, injection and its
// one close; and the embedded server bean it hosts.

#include "qorvex/runtime/web/application_context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <memory>
#include <string>
#include <vector>

#include "qorvex/runtime/testing/signin_test_support.hpp"
#include "qorvex/runtime/web/embedded_server.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {

namespace {
// The definitions ApplicationContext::run finds in this test program.
std::vector<BeanDefinitionPtr>& registered() {
  static std::vector<BeanDefinitionPtr> definitions;
  return definitions;
}
}  // namespace

std::vector<BeanDefinitionPtr> programBeanDefinitions() { return registered(); }

namespace {

using vesk::core::execution::HostClass;
using vesk::core::execution::HostClassObject;
using vesk::core::execution::HostClassPtr;
using vesk::core::execution::HostObjectPtr;
using vesk::core::execution::HostValue;
namespace classes = vesk::core::execution::host_classes;

// A service interface and two classes for beans.
const HostClassPtr& greeterInterface() {
  static const auto made = HostClass::declare("test.Greeter", HostClass::Kind::Interface);
  return made;
}

// A bean that records its closing and the beans injected into it.
class Recorder : public LifeCycle {
 public:
  Recorder(HostClassPtr type, std::vector<std::string>* closed, std::string name)
      : type_(std::move(type)), closed_(closed), name_(std::move(name)) {}
  HostClassPtr hostClass() const override { return type_; }
  void close() override { closed_->push_back(name_); }
  HostObjectPtr injected;

 private:
  HostClassPtr type_;
  std::vector<std::string>* closed_;
  std::string name_;
};

class RecorderDefinition final : public BeanDefinition {
 public:
  RecorderDefinition(HostClassPtr type, bool singleton, std::vector<std::string>* closed,
                     HostClassPtr injects = nullptr)
      : type_(std::move(type)), singleton_(singleton), closed_(closed), injects_(std::move(injects)) {}
  const HostClassPtr& beanType() const override { return type_; }
  bool isSingleton() const override { return singleton_; }
  HostObjectPtr build(WebApplicationContext& context) const override {
    ++built;
    auto bean = std::make_shared<Recorder>(type_, closed_, type_->binaryName());
    inject(context, *bean);
    return bean;
  }
  void inject(WebApplicationContext& context, vesk::core::execution::HostObject& bean) const override {
    if (injects_) dynamic_cast<Recorder&>(bean).injected = context.bean(injects_);
  }
  mutable std::atomic<int> built{0};

 private:
  HostClassPtr type_;
  bool singleton_;
  std::vector<std::string>* closed_;
  HostClassPtr injects_;
};

std::shared_ptr<HostClassObject> classValue(const HostClassPtr& type) {
  return std::make_shared<HostClassObject>(type);
}

std::shared_ptr<WebApplicationContext> makeContext(Properties properties, std::vector<BeanDefinitionPtr> definitions) {
  return std::make_shared<WebApplicationContext>(std::move(properties), std::move(definitions));
}

template <class Action>
std::string failureOf(Action&& action) {
  try {
    action();
  } catch (const vesk::core::Failure& failure) {
    return std::string(failure.hostTypeName()) + ": " + failure.what();
  }
  return "no failure";
}

TEST(ServerSettingsTest, ReadsHostAndPortAndRefusesAPortThatIsNoIntegerInRange) {
  struct Case {
    std::string name;
    Properties properties;
    std::string expected;  // "host:port" or the failure
  };
  auto text = [](const ServerSettings& settings) { return settings.host + ":" + std::to_string(settings.port); };
  const std::string invalidPort =
      "java.lang.IllegalArgumentException: Invalid value for property micronaut.server.port: ";
  const std::vector<Case> cases = {
      {"defaults", {}, "127.0.0.1:8080"},
      {"given", {{"micronaut.server.host", "127.0.0.1"}, {"micronaut.server.port", std::int32_t{0}}}, "127.0.0.1:0"},
      {"others ignored",
       {{"micronaut.security.enabled", false},
        {"micronaut.server.port", std::int32_t{65535}},
        {"endpoints.health.details-visible", "never"}},
       "127.0.0.1:65535"},
      {"text port", {{"micronaut.server.port", "8081"}}, "127.0.0.1:8081"},
      {"long port", {{"micronaut.server.port", std::int64_t{9000}}}, "127.0.0.1:9000"},
      {"too large",
       {{"micronaut.server.port", std::int32_t{65536}}},
       invalidPort + "65536 (an integer from 0 to 65535)"},
      {"negative", {{"micronaut.server.port", std::int32_t{-1}}}, invalidPort + "-1 (an integer from 0 to 65535)"},
      {"no digits", {{"micronaut.server.port", "80a"}}, invalidPort + "80a (an integer from 0 to 65535)"},
      {"double", {{"micronaut.server.port", 80.0}}, invalidPort + "80.0 (an integer from 0 to 65535)"},
      {"host no text",
       {{"micronaut.server.host", std::int32_t{1}}},
       "java.lang.IllegalArgumentException: Invalid value for property micronaut.server.host: 1 (a text)"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      got = text(ServerSettings::from(c.properties));
    } catch (const vesk::core::Failure& failure) {
      got = std::string(failure.hostTypeName()) + ": " + failure.what();
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(ApplicationContextTest, FindsOneBeanByItsTypeOrASupertypeAndMakesASingletonOnce) {
  std::vector<std::string> closed;
  auto hello = HostClass::declare("test.Hello", HostClass::Kind::Class, classes::object(), {greeterInterface()});
  auto other = HostClass::declare("test.Other", HostClass::Kind::Class, classes::object());
  auto helloDefinition = std::make_shared<RecorderDefinition>(hello, true, &closed);
  auto otherDefinition = std::make_shared<RecorderDefinition>(other, false, &closed, hello);
  auto context = makeContext({}, {helloDefinition, otherDefinition});

  HostValue byInterface = context->getBean(classValue(greeterInterface()));
  HostValue byClass = context->getBean(classValue(hello));
  EXPECT_EQ(byInterface.object(), byClass.object());
  EXPECT_EQ(helloDefinition->built, 1);

  // A bean that is not a singleton is made at every request, with its injection.
  HostValue first = context->getBean(classValue(other));
  HostValue second = context->getBean(classValue(other));
  EXPECT_NE(first.object(), second.object());
  EXPECT_EQ(std::dynamic_pointer_cast<Recorder>(first.object())->injected, byClass.object());

  const std::vector<std::pair<std::string, std::string>> failures = {
      {failureOf([&] { context->getBean(classValue(classes::string())); }),
       "java.lang.IllegalStateException: No bean of type [java.lang.String] exists."},
      {failureOf([&] { context->getBean(classValue(classes::object())); }),
       "java.lang.IllegalStateException: Multiple possible bean candidates found for type [java.lang.Object]: "
       "[qorvex.runtime.web.LoopbackEmbeddedServer, test.Hello, test.Other]"},
      {failureOf([&] { context->getBean(nullptr); }), "java.lang.NullPointerException: beanType"},
  };
  for (const auto& [got, expected] : failures) EXPECT_EQ(got, expected);
}

TEST(ApplicationContextTest, InjectFillsAnObjectOfADefinedClassAndPassesOthers) {
  std::vector<std::string> closed;
  auto hello = HostClass::declare("test.Hello", HostClass::Kind::Class, classes::object());
  auto user = HostClass::declare("test.User", HostClass::Kind::Class, classes::object());
  auto context = makeContext({}, {std::make_shared<RecorderDefinition>(hello, true, &closed),
                                  std::make_shared<RecorderDefinition>(user, false, &closed, hello)});
  auto made = std::make_shared<Recorder>(user, &closed, "made");
  EXPECT_EQ(context->inject(HostValue(HostObjectPtr(made))).object(), made);
  EXPECT_EQ(made->injected, context->getBean(classValue(hello)).object());

  auto stranger = std::make_shared<Recorder>(
      HostClass::declare("test.Stranger", HostClass::Kind::Class, classes::object()), &closed, "stranger");
  EXPECT_EQ(context->inject(HostValue(HostObjectPtr(stranger))).object(), stranger);
  EXPECT_EQ(stranger->injected, nullptr);
  EXPECT_TRUE(context->inject(HostValue()).isNull());
}

TEST(ApplicationContextTest, RefusesABeanWhoseMakingAsksForItselfAndStaysUsable) {
  std::vector<std::string> closed;
  auto selfish = HostClass::declare("test.Selfish", HostClass::Kind::Class, classes::object());
  auto left = HostClass::declare("test.Left", HostClass::Kind::Class, classes::object());
  auto right = HostClass::declare("test.Right", HostClass::Kind::Class, classes::object());
  auto plain = HostClass::declare("test.Plain", HostClass::Kind::Class, classes::object());
  auto context = makeContext({}, {std::make_shared<RecorderDefinition>(selfish, true, &closed, selfish),
                                  std::make_shared<RecorderDefinition>(left, true, &closed, right),
                                  std::make_shared<RecorderDefinition>(right, false, &closed, left),
                                  std::make_shared<RecorderDefinition>(plain, true, &closed)});
  EXPECT_EQ(failureOf([&] { context->getBean(classValue(selfish)); }),
            "java.lang.IllegalStateException: Circular dependency detected for bean of type [test.Selfish]: "
            "test.Selfish -> test.Selfish");
  EXPECT_EQ(failureOf([&] { context->getBean(classValue(left)); }),
            "java.lang.IllegalStateException: Circular dependency detected for bean of type [test.Left]: "
            "test.Left -> test.Right -> test.Left");
  // A failed making leaves nothing behind: the context still makes its other beans.
  EXPECT_EQ(failureOf([&] { context->getBean(classValue(right)); }),
            "java.lang.IllegalStateException: Circular dependency detected for bean of type [test.Right]: "
            "test.Right -> test.Left -> test.Right");
  EXPECT_NE(context->getBean(classValue(plain)).object(), nullptr);
}

TEST(ApplicationContextTest, ClosesOnceTheBeansLastMadeFirstThenTheServer) {
  std::vector<std::string> closed;
  auto first = HostClass::declare("test.First", HostClass::Kind::Class, classes::object());
  auto second = HostClass::declare("test.Second", HostClass::Kind::Class, classes::object());
  auto never = HostClass::declare("test.Never", HostClass::Kind::Class, classes::object());
  auto context = makeContext({{"micronaut.server.port", std::int32_t{0}}},
                             {std::make_shared<RecorderDefinition>(first, true, &closed),
                              std::make_shared<RecorderDefinition>(second, true, &closed),
                              std::make_shared<RecorderDefinition>(never, true, &closed)});
  auto server = std::dynamic_pointer_cast<LoopbackEmbeddedServer>(
      context->getBean(classValue(EmbeddedServer::javaClass())).object());
  ASSERT_TRUE(server);
  server->start();
  context->getBean(classValue(first));
  context->getBean(classValue(second));

  context->close();
  context->close();
  EXPECT_EQ(closed, (std::vector<std::string>{"test.Second", "test.First"}));
  EXPECT_FALSE(server->isRunning());
  EXPECT_FALSE(context->isRunning());
  EXPECT_EQ(failureOf([&] { context->getBean(classValue(first)); }),
            "java.lang.IllegalStateException: Application context is not running");
  EXPECT_EQ(failureOf([&] { context->inject(HostValue()); }),
            "java.lang.IllegalStateException: Application context is not running");
}

TEST(ApplicationContextTest, RunTakesThePropertiesOfAHostMapInOrderWithTheProgramsDefinitions) {
  auto hello = HostClass::declare("test.Hello", HostClass::Kind::Class, classes::object());
  std::vector<std::string> closed;
  registered() = {std::make_shared<RecorderDefinition>(hello, true, &closed)};
  auto map = std::make_shared<vesk::core::execution::HostLinkedHashMap>();
  map->put("micronaut.server.host", "127.0.0.1");
  map->put("micronaut.server.port", std::int32_t{4321});
  map->put("micronaut.security.enabled", false);
  auto context = std::dynamic_pointer_cast<WebApplicationContext>(
      ApplicationContext::run(map, std::make_shared<vesk::core::execution::HostStringArray>(0)));
  ASSERT_TRUE(context);
  ASSERT_EQ(context->properties().size(), 3u);
  EXPECT_EQ(context->properties()[1].first, "micronaut.server.port");
  EXPECT_EQ(context->server().port, 4321);
  EXPECT_TRUE(context->getBean(classValue(hello)).object());

  auto plain = std::dynamic_pointer_cast<WebApplicationContext>(ApplicationContext::run());
  EXPECT_TRUE(plain->properties().empty());
  registered().clear();

  auto badKey = std::make_shared<vesk::core::execution::HostLinkedHashMap>();
  badKey->put(std::int32_t{1}, "x");
  EXPECT_THROW(ApplicationContext::run(badKey, nullptr), vesk::core::InvalidArgumentFailure);
}

TEST(EmbeddedServerTest, ServesTheGivenAddressUntilClosedAndFailsWithTheBindFailure) {
  auto context = makeContext({{"micronaut.server.host", "127.0.0.1"}, {"micronaut.server.port", std::int32_t{0}}}, {});
  auto server = std::dynamic_pointer_cast<LoopbackEmbeddedServer>(
      context->getBean(classValue(EmbeddedServer::javaClass())).object());
  ASSERT_TRUE(server);
  EXPECT_EQ(server->start().get(), server.get());
  EXPECT_EQ(server->start().get(), server.get());  // running already
  std::int32_t port = server->getPort();
  EXPECT_GT(port, 0);
  EXPECT_EQ(server->getHost(), "127.0.0.1");
  EXPECT_EQ(server->getURI()->toString(), "http://127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(server->isServer());

  // Without a controller every path is unknown.
  auto answer = testing::rawExchange(static_cast<std::uint16_t>(port),
                                     "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  EXPECT_EQ(answer.body, "{\"message\":\"Page Not Found\"}");

  // A second context asking for the same port fails to start its server.
  auto taken = makeContext({{"micronaut.server.port", port}}, {});
  auto refused = std::dynamic_pointer_cast<LoopbackEmbeddedServer>(
      taken->getBean(classValue(EmbeddedServer::javaClass())).object());
  EXPECT_EQ(failureOf([&] { refused->start(); }), "java.io.IOException: Address already in use");
  EXPECT_FALSE(refused->isRunning());

  // Only a loopback address is served.
  for (const char* host : {"0.0.0.0", "192.168.1.1", "localhost", "128.0.0.1"}) {
    auto open = makeContext({{"micronaut.server.host", host}, {"micronaut.server.port", std::int32_t{0}}}, {});
    auto wide = std::dynamic_pointer_cast<LoopbackEmbeddedServer>(
        open->getBean(classValue(EmbeddedServer::javaClass())).object());
    EXPECT_EQ(failureOf([&] { wide->start(); }),
              std::string("java.lang.IllegalArgumentException: Refusing to serve on ") + host +
                  ": only a loopback address is served");
    EXPECT_FALSE(wide->isRunning());
  }

  context->close();
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<std::uint16_t>(port)}, error);
  EXPECT_EQ(error, boost::asio::error::connection_refused);
  // The port is free again for the other server.
  EXPECT_NO_THROW(refused->start());
  EXPECT_EQ(refused->getPort(), port);
  taken->close();
}

}  // namespace
}  // namespace qorvex::runtime::web
