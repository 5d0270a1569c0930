#include "di/tests/probe/probe.hpp"

#include <memory>
#include <vector>

namespace di::tests {

namespace web = qorvex::runtime::web;
using vesk::core::execution::HostClass;
using vesk::core::execution::HostClassPtr;

const HostClassPtr& Probe::javaClass() {
  static const auto made =
      HostClass::declare("di.tests.Probe", HostClass::Kind::Class, vesk::core::execution::host_classes::object());
  return made;
}

std::atomic<std::int32_t>& Probe::closed() {
  static std::atomic<std::int32_t> count{0};
  return count;
}

namespace {

class ProbeDefinition final : public web::BeanDefinition {
 public:
  const HostClassPtr& beanType() const override { return Probe::javaClass(); }
  bool isSingleton() const override { return true; }
  vesk::core::execution::HostObjectPtr build(web::WebApplicationContext& context) const override {
    std::string text;
    for (const auto& [key, value] : context.properties()) {
      text += (text.empty() ? "" : ", ") + key + "=" + value.toString() + " (" + value.hostClassName() + ")";
    }
    return std::make_shared<Probe>(text);
  }
};

}  // namespace

}  // namespace di::tests

namespace qorvex::runtime::web {

std::vector<BeanDefinitionPtr> programBeanDefinitions() { return {std::make_shared<di::tests::ProbeDefinition>()}; }

}  // namespace qorvex::runtime::web
