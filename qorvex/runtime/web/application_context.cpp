#include "qorvex/runtime/web/application_context.hpp"

#include <algorithm>
#include <charconv>
#include <exception>

#include "qorvex/runtime/web/embedded_server.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {

namespace classes = vesk::core::execution::host_classes;
using vesk::core::execution::HostClass;
using vesk::core::execution::HostClassObject;
using vesk::core::execution::HostClassPtr;
using vesk::core::execution::HostObjectPtr;
using vesk::core::execution::HostValue;

const HostClassPtr& LifeCycle::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.context.LifeCycle", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& BeanLocator::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.context.BeanLocator", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& BeanContext::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.context.BeanContext", HostClass::Kind::Interface, nullptr,
                                              {LifeCycle::javaClass(), BeanLocator::javaClass()});
  return made;
}

const HostClassPtr& ApplicationContext::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.context.ApplicationContext", HostClass::Kind::Interface,
                                              nullptr, {BeanContext::javaClass()});
  return made;
}

const HostClassPtr& WebApplicationContext::javaClass() {
  static const auto made = HostClass::declare("qorvex.runtime.web.WebApplicationContext", HostClass::Kind::Class,
                                              classes::object(), {ApplicationContext::javaClass()});
  return made;
}

std::shared_ptr<ApplicationContext> ApplicationContext::run() {
  return std::make_shared<WebApplicationContext>(Properties{}, programBeanDefinitions());
}

std::shared_ptr<ApplicationContext> ApplicationContext::run(
    const std::shared_ptr<vesk::core::execution::HostMap>& properties,
    const std::shared_ptr<vesk::core::execution::HostStringArray>& environments) {
  Properties given;
  if (properties) {
    properties->forEach([&](const HostValue& key, const HostValue& value) {
      const auto* name = key.getIf<std::string>();
      if (!name) throw vesk::core::InvalidArgumentFailure("Property name must be a text: " + key.toString());
      given.emplace_back(*name, value);
    });
  }
  return std::make_shared<WebApplicationContext>(std::move(given), programBeanDefinitions());
}

std::optional<std::int64_t> integerValue(const HostValue& value) {
  if (const auto* i32 = value.getIf<std::int32_t>()) return *i32;
  if (const auto* i64 = value.getIf<std::int64_t>()) return *i64;
  if (const auto* i16 = value.getIf<std::int16_t>()) return *i16;
  if (const auto* i8 = value.getIf<std::int8_t>()) return *i8;
  return std::nullopt;
}

namespace {

[[noreturn]] void invalidProperty(const std::string& key, const HostValue& value, const std::string& expected) {
  throw vesk::core::InvalidArgumentFailure("Invalid value for property " + key + ": " + value.toString() + " (" +
                                           expected + ")");
}

std::uint16_t portOf(const std::string& key, const HostValue& value) {
  constexpr const char* expected = "an integer from 0 to 65535";
  std::int64_t port = -1;
  if (const auto* text = value.getIf<std::string>()) {
    const char* end = text->data() + text->size();
    auto [at, error] = std::from_chars(text->data(), end, port);
    if (text->empty() || error != std::errc() || at != end) invalidProperty(key, value, expected);
  } else if (std::optional<std::int64_t> number = integerValue(value)) {
    port = *number;
  } else {
    invalidProperty(key, value, expected);
  }
  if (port < 0 || port > 65535) invalidProperty(key, value, expected);
  return static_cast<std::uint16_t>(port);
}

}  // namespace

ServerSettings ServerSettings::from(const Properties& properties) {
  ServerSettings settings;
  for (const auto& [key, value] : properties) {
    if (key == "micronaut.server.host") {
      const auto* text = value.getIf<std::string>();
      if (!text) invalidProperty(key, value, "a text");
      settings.host = *text;
    } else if (key == "micronaut.server.port") {
      settings.port = portOf(key, value);
    }
  }
  return settings;
}

WebApplicationContext::WebApplicationContext(Properties properties, std::vector<BeanDefinitionPtr> definitions)
    : properties_(std::move(properties)), server_(ServerSettings::from(properties_)) {
  definitions_.push_back(embeddedServerDefinition());
  for (auto& definition : definitions) {
    if (!definition) throw vesk::core::NullPointerFailure("definitions");
    if (definition->isEnabled()) definitions_.push_back(std::move(definition));
  }
}

WebApplicationContext::~WebApplicationContext() {
  try {
    close();
  } catch (...) {
    // A context dropped without closing has nobody to report to.
  }
}

bool WebApplicationContext::isRunning() const {
  std::lock_guard guard(lock_);
  return running_;
}

void WebApplicationContext::checkRunning() const {
  if (!running_) throw vesk::core::IllegalStateFailure(std::string("Application context is not running"));
}

HostValue WebApplicationContext::getBean(const std::shared_ptr<HostClassObject>& type) {
  if (!type) throw vesk::core::NullPointerFailure("beanType");
  return HostValue(bean(type->represented()));
}

HostObjectPtr WebApplicationContext::bean(const HostClassPtr& type) {
  std::lock_guard guard(lock_);
  checkRunning();
  std::vector<const BeanDefinition*> candidates;
  for (const auto& definition : definitions_) {
    if (type->isAssignableFrom(*definition->beanType())) candidates.push_back(definition.get());
  }
  if (candidates.empty()) throw vesk::core::IllegalStateFailure("No bean of type [" + type->typeName() + "] exists.");
  if (candidates.size() > 1) {
    std::string names;
    for (const BeanDefinition* candidate : candidates) {
      names += (names.empty() ? "" : ", ") + candidate->beanType()->typeName();
    }
    throw vesk::core::IllegalStateFailure("Multiple possible bean candidates found for type [" + type->typeName() +
                                          "]: [" + names + "]");
  }
  const BeanDefinition& definition = *candidates.front();
  if (definition.isSingleton()) {
    for (const Made& made : singletons_) {
      if (made.definition == &definition) return made.bean;
    }
  }
  // A bean whose making asks for itself, directly or through others, would
  // recurse without end.
  if (std::find(making_.begin(), making_.end(), &definition) != making_.end()) {
    std::string path;
    for (const BeanDefinition* outer : making_) path += outer->beanType()->typeName() + " -> ";
    throw vesk::core::IllegalStateFailure("Circular dependency detected for bean of type [" + type->typeName() +
                                          "]: " + path + definition.beanType()->typeName());
  }
  making_.push_back(&definition);
  HostObjectPtr made;
  try {
    made = definition.build(*this);
  } catch (...) {
    making_.pop_back();
    throw;
  }
  making_.pop_back();
  if (!definition.isSingleton()) return made;
  if (!made)
    throw vesk::core::IllegalStateFailure("Bean definition made no bean: " + definition.beanType()->typeName());
  singletons_.push_back({&definition, made});
  return made;
}

HostValue WebApplicationContext::inject(const HostValue& instance) {
  std::lock_guard guard(lock_);
  checkRunning();
  HostObjectPtr object = instance.object();
  if (!object) return instance;
  const HostClass& type = object->knownClass();
  for (const auto& definition : definitions_) {
    if (definition->beanType().get() == &type) {
      definition->inject(*this, *object);
      break;
    }
  }
  return instance;
}

void WebApplicationContext::close() {
  std::vector<Made> made;
  {
    std::lock_guard guard(lock_);
    if (!running_) return;
    running_ = false;
    made.swap(singletons_);
  }
  // The beans first, the last made first, then the server.
  std::exception_ptr first;
  std::shared_ptr<LifeCycle> server;
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    auto lifeCycle = std::dynamic_pointer_cast<LifeCycle>(it->bean);
    if (!lifeCycle) continue;
    if (std::dynamic_pointer_cast<EmbeddedServer>(it->bean)) {
      server = lifeCycle;
      continue;
    }
    try {
      lifeCycle->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (server) {
    try {
      server->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace qorvex::runtime::web
