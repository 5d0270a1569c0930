#pragma once
// The web framework's application context as host objects: the interfaces
// the guest binds to (io.micronaut.context.LifeCycle, BeanLocator,
// BeanContext, ApplicationContext) and the one context class behind them.
//
// A context is made by `run` from its properties and the program's bean
// definitions. `getBean(Class)` finds the definitions whose bean type is the
// class asked for or a subtype of it: exactly one must be a candidate. A
// singleton is made on its first request, under the context's lock, and the
// same object is answered afterwards; any other bean is made anew at each
// request. The embedded server (embedded_server.hpp) is a singleton bean of
// every context. `close` closes the context once: first the singletons made
// so far that are life cycles, the last made first, then the server.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace qorvex::runtime::web {

class ApplicationContext;
class WebApplicationContext;

// io.micronaut.context.LifeCycle.
class LifeCycle : public virtual vesk::core::execution::HostObject {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  virtual void close() = 0;
};

// io.micronaut.context.BeanLocator.
class BeanLocator : public virtual vesk::core::execution::HostObject {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  // The bean of the class that `type` stands for.
  virtual vesk::core::execution::HostValue getBean(
      const std::shared_ptr<vesk::core::execution::HostClassObject>& type) = 0;
};

// io.micronaut.context.BeanContext.
class BeanContext : public LifeCycle, public BeanLocator {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  // Fills the injection points of an object made elsewhere and answers it.
  virtual vesk::core::execution::HostValue inject(const vesk::core::execution::HostValue& instance) = 0;
};

// How the context makes one kind of bean. Definitions are immutable and may be
// used by several contexts at once.
class BeanDefinition {
 public:
  virtual ~BeanDefinition() = default;
  // The class of the beans made; a request for it or any of its supertypes finds the definition.
  virtual const vesk::core::execution::HostClassPtr& beanType() const = 0;
  // Whether one bean serves every request of the context.
  virtual bool isSingleton() const = 0;
  // Whether the definition takes part at all.
  virtual bool isEnabled() const { return true; }
  // A new bean, its injection points filled from `context`.
  virtual vesk::core::execution::HostObjectPtr build(WebApplicationContext& context) const = 0;
  // Fills the injection points of `bean` (an object of the bean type) from `context`.
  virtual void inject(WebApplicationContext& context, vesk::core::execution::HostObject& bean) const {}
};

using BeanDefinitionPtr = std::shared_ptr<const BeanDefinition>;

// The bean definitions of the program, defined by the program's own host
// code (its runner), as the generated link tables are.
std::vector<BeanDefinitionPtr> programBeanDefinitions();

// The value of an integer of any width (int, long, short or byte), or none
// for anything else.
std::optional<std::int64_t> integerValue(const vesk::core::execution::HostValue& value);

// The properties of a context: keys in the order given, values as host values.
using Properties = std::vector<std::pair<std::string, vesk::core::execution::HostValue>>;

// io.micronaut.context.ApplicationContext.
class ApplicationContext : public BeanContext {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();

  // A running context over the program's bean definitions, without properties.
  static std::shared_ptr<ApplicationContext> run();
  // The same with the properties of `properties` (text keys; the host null
  // stands for none) and the environment names of `environments`, which no
  // bean here depends on.
  static std::shared_ptr<ApplicationContext> run(
      const std::shared_ptr<vesk::core::execution::HostMap>& properties,
      const std::shared_ptr<vesk::core::execution::HostStringArray>& environments);
};

// The server's address as the context's properties give it.
struct ServerSettings {
  // micronaut.server.host; "127.0.0.1" when absent.
  std::string host = "127.0.0.1";
  // micronaut.server.port; 8080 when absent.
  std::uint16_t port = 8080;

  // Reads the two keys and ignores every other; a host that is not a text,
  // or a port that is not an integer from 0 to 65535 (a number, or a text of
  // decimal digits), fails with InvalidArgumentFailure naming the key.
  static ServerSettings from(const Properties& properties);
};

class EmbeddedServer;

// The one context class, always held by a shared pointer (its server reaches
// it through a weak one).
class WebApplicationContext final : public ApplicationContext,
                                    public std::enable_shared_from_this<WebApplicationContext> {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A running context; the properties are checked here (ServerSettings).
  WebApplicationContext(Properties properties, std::vector<BeanDefinitionPtr> definitions);
  ~WebApplicationContext() override;

  const Properties& properties() const noexcept { return properties_; }
  const ServerSettings& server() const noexcept { return server_; }
  const std::vector<BeanDefinitionPtr>& definitions() const noexcept { return definitions_; }

  // A null type fails with NullPointerFailure; no candidate with IllegalStateFailure
  // "No bean of type [NAME] exists.", several with IllegalStateFailure
  // "Multiple possible bean candidates found for type [NAME]: [A, B]"; a
  // closed context with IllegalStateFailure "Application context is not running";
  // a bean whose making asks for itself again, directly or through other
  // beans, with IllegalStateFailure "Circular dependency detected for bean
  // of type [NAME]: A -> B -> A".
  vesk::core::execution::HostValue getBean(
      const std::shared_ptr<vesk::core::execution::HostClassObject>& type) override;
  // The bean of `type` as a host object.
  vesk::core::execution::HostObjectPtr bean(const vesk::core::execution::HostClassPtr& type);
  // Runs the injection of the enabled definition whose bean type is the
  // instance's class, if any, and answers the instance; the host null passes.
  // A closed context fails as getBean does.
  vesk::core::execution::HostValue inject(const vesk::core::execution::HostValue& instance) override;
  // Idempotent; a failure closing one bean does not keep the others or the
  // server open, and the first one is passed on at the end.
  void close() override;
  bool isRunning() const;

 private:
  struct Made {
    const BeanDefinition* definition;
    vesk::core::execution::HostObjectPtr bean;
  };

  void checkRunning() const;

  Properties properties_;
  ServerSettings server_;
  std::vector<BeanDefinitionPtr> definitions_;
  // Guards the singletons and the running flag; recursive, since making a
  // bean asks for the beans it is injected with.
  mutable std::recursive_mutex lock_;
  std::vector<Made> singletons_;
  // The definitions whose beans are being made, outermost first.
  std::vector<const BeanDefinition*> making_;
  bool running_ = true;
};

}  // namespace qorvex::runtime::web
